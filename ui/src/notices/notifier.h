// The desktop's pop-up notifications behind one small interface: the
// notification manager posts every pop-up through a Notifier and learns of
// the user's click from it. The back end of this platform is the
// freedesktop notification service on the session bus.
#pragma once

#include "ui/toolkit/sessionmanagerlistener.h"

#include <QString>

namespace desktop_ui {

class Notifier : public SessionManagerListener
{
    Q_OBJECT
public:
    // The kind of a pop-up, handed back with its click. 0 and 3 are unused.
    enum Type {
        NEW_NORMAL_MESSAGE = 1,
        NEW_CHAT_MESSAGE = 2,
        INCOMING_FILE = 4,
        HEADLINE = 5,
        GATEWAY_ERROR = 6,
        SUBSCRIPTION_REQUEST = 7,
        SUBSCRIPTION_ACCEPTED = 8,
        NOTIFIER_HOME_PAGE = 9,
    };
    Q_ENUM(Type)

    ~Notifier() override;

    // Posts one pop-up; true when it went to the desktop.
    virtual bool notify(Notifier::Type type, QString jid, QString title, QString content, QString displayName) = 0;

    // The back end of this platform; the caller owns it.
    static Notifier* newNotifier();

Q_SIGNALS:
    // A pop-up was clicked: the JID text and the type it was posted with.
    void notifyNotificationClickedOut(QString jid, desktop_ui::Notifier::Type type);

protected:
    Notifier() = default;
};

} // namespace desktop_ui
