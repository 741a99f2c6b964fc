// The context menu of a community (gateway) account row on the accounts
// page: add or edit the account, remove it. The row's controller builds it
// once, sets its entries before each showing and carries out the actions.
#pragma once

#include "ui/toolkit/safemessagebox.h"

class QAction;

namespace desktop_ui {

class CommunityRegistrationController;
class CommunityRegistrationWidget;

// No signals or slots of its own: its actions go straight to the controller.
class CommunityActionMenu : public SafeMenu
{
public:
    CommunityActionMenu(CommunityRegistrationWidget* parent, const CommunityRegistrationController* controller);
    ~CommunityActionMenu() override;

    void setActionAddEditAccountText(const QString& text);
    void setActionRemoveAccoutEnabled(bool enabled);

    QAction* addEditAccountAction() const { return m_actionAddEditAccount; }
    QAction* removeAccountAction() const { return m_actionRemoveAccount; }

private:
    void initialize();

    const CommunityRegistrationController* m_controller;
    QAction* m_actionAddEditAccount = nullptr;
    QAction* m_actionRemoveAccount = nullptr;
};

} // namespace desktop_ui
