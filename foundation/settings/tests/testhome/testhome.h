// The folders of the throw-away home every test program runs in (made by the
// common test main before the settings store exists, removed at exit).
#pragma once

#include <QString>

namespace settings_test {

QString testHome();
QString testConfigHome();
QString testDataHome();

} // namespace settings_test
