// Every settings test runs in a throw-away home folder: the environment is
// pointed at it when the program is loaded, before the settings store exists,
// and the folder is removed at exit.
#pragma once

#include <QString>

namespace settings_test {

QString testHome();
QString testConfigHome();
QString testDataHome();

} // namespace settings_test
