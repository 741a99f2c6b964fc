// The presence-status menu: enabled while a session is established.
#pragma once

#include <QMenu>
#include <QPointer>

#include "ui/sessionmanagerlistener.h"

namespace desktop_ui {

// Reacts to session events through the SessionManagerListener overrides and owns the unparented
// menu it builds, handing it out through getMenu.
class StatusMenuActionHandler : public SessionManagerListener
{
    Q_OBJECT
public:
    StatusMenuActionHandler(QObject* parent, bool withSignOff);
    ~StatusMenuActionHandler() override;

    QMenu* getMenu() const { return m_menu; }

public Q_SLOTS:
    void onEstablished() override;
    void onSessionEnded(error_codes::SessionEndedCause cause) override;
    void onSignInError(error_codes::SignInError error) override;

private:
    // A QPointer, so the slots and getMenu see null rather than a dangling pointer if the menu is
    // deleted by someone else.
    QPointer<QMenu> m_menu;
};

} // namespace desktop_ui
