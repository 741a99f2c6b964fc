// The desktop's pop-up notifications as the main window uses them. Only the
// accepted-invitation pop-up exists so far; it goes through the tray entry
// when the desktop shows one.
#pragma once

#include <QObject>
#include <QString>

namespace desktop_ui {

class NotificationManager : public QObject
{
    Q_OBJECT
public:
    // Created on first use.
    static NotificationManager* getInstance();

    // A contact took the user's invitation: "Invitation accepted" with the
    // contact's display name and the text, when pop-ups can be shown.
    void notifySubscriptionAccepted(QString jid, QString text);

Q_SIGNALS:
    // Every pop-up asked for, whether or not the desktop can show it.
    void notificationRequested(QString title, QString message);

private:
    NotificationManager();
    ~NotificationManager() override;
};

} // namespace desktop_ui
