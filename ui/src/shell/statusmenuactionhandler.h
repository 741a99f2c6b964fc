// The presence-status menu for outside the main window (the tray menu holds
// it): one entry per status the user can pick, and Sign Out when asked. It
// follows the signed-in user: enabled while the session is established, the
// check mark on the current status.
#pragma once

#include <QMenu>
#include <QPointer>

#include "ui/toolkit/sessionmanagerlistener.h"

class QAction;

namespace shared {
class ContactBase;
}

namespace desktop_ui {

class StatusMenuActionHandler : public SessionManagerListener
{
    Q_OBJECT
public:
    StatusMenuActionHandler(QObject* parent, bool withSignOffEntry);
    ~StatusMenuActionHandler() override;

    QMenu* getMenu() const { return m_menu; }

public Q_SLOTS:
    void onMenuActionTriggered(QAction* action);
    void onPresenceUpdated(const shared::ContactBase& contact);
    void onEstablished() override;
    void onSessionEnded(error_codes::SessionEndedCause cause) override;
    void onSignInError(error_codes::SignInError error) override;

private:
    void initialize(bool withSignOffEntry);
    void stopFollowingUser();

    QPointer<QMenu> m_menu;
};

} // namespace desktop_ui
