#include "testhome.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>

namespace settings_test {

namespace {

struct ThrowAwayHome {
    ThrowAwayHome()
    {
        home = dir.path();
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/.cache")));
        qunsetenv("XDG_CURRENT_DESKTOP");
    }
    QTemporaryDir dir;
    QString home;
};

ThrowAwayHome& throwAwayHome()
{
    static ThrowAwayHome instance;
    return instance;
}

// Load time: before main and before anything opens the settings store.
[[maybe_unused]] const bool environmentReady = (throwAwayHome(), true);

} // namespace

QString testHome()
{
    return throwAwayHome().home;
}

QString testConfigHome()
{
    return testHome() + QStringLiteral("/.config");
}

QString testDataHome()
{
    return testHome() + QStringLiteral("/.local/share");
}

} // namespace settings_test
