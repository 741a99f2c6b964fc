// The X desktop of the xdesktop ctest fixture (Xvfb, openbox, trayer): its
// display is taken before the test main makes the application object, so
// that Qt runs on X there. Without the fixture the program stays offscreen
// and its cases fail under ctest.
#pragma once

#include <QByteArray>
#include <QGuiApplication>
#include <QProcess>
#include <QString>

#include "testsupport.h"

namespace platform_test {

inline bool useFixtureDisplay()
{
    const QByteArray display = test_support::readFile(test_support::serverPath("VELMORA_XDESKTOP_DISPLAY_FILE")).trimmed();
    if (display.isEmpty())
        return false;
    qputenv("DISPLAY", display);
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

inline bool onFixtureDisplay()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// The window manager's state atoms of a window, as xprop prints them.
inline QString windowState(unsigned long window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_WM_STATE")});
    if (!xprop.waitForFinished(test_support::scaled(5000)))
        return QString();
    return QString::fromUtf8(xprop.readAllStandardOutput());
}

} // namespace platform_test
