// A private session bus for the platform tests, with the desktop stub of
// tests/peers owning the file manager, screen saver, notification and tray
// watcher names. Started once per program, before anything opens the bus.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace platform_test {

class DesktopBus
{
public:
    // Starts dbus-daemon and the stub (idle value for the screen saver);
    // false when either is missing.
    static bool start(int idleMs);
    static void stop();
    static bool running();
    // The stub's records of one kind, oldest first.
    static QList<QJsonObject> records(const QString& kind);
    static void clearRecords();
    // Asks the stub to click every tray item it knows.
    static void activateTrayItems();
    // Asks the notification server to report a click on an action of one
    // of its notifications (ActionInvoked from its own bus name).
    static void invokeNotificationAction(uint id, const QString& action);
    // Makes the notification server keep its answers to Notify back until
    // released, as a slow server would.
    static void holdNotifyAnswers(bool hold);
    // Makes the notification server give its well-known name up, so that
    // another program may take it, or take it back; waits until done.
    static bool ownNotificationsName(bool own);
};

} // namespace platform_test
