/*
 * Builds the two-entry menu of a community account row and lets the row's controller adjust it.
 * The constructor stores the controller and calls initialize, which creates the add/edit and
 * remove entries and wires them to the controller's slots. Without a controller nothing is
 * created, and both setters then only log. Remove starts disabled until the controller enables it.
 */
#include "ui/contactlist/communityactionmenu.h"

#include "logging/logmanager.h"
#include "ui/accounts/communityregistrationwidget.h"
#include "ui/accounts/linux/communityregistrationcontroller.h"

#include <QAction>
#include <QCoreApplication>

namespace desktop_ui {

CommunityActionMenu::CommunityActionMenu(CommunityRegistrationWidget* parent,
                                         const CommunityRegistrationController* controller)
    : SafeMenu(parent)
    , m_controller(controller)
{
    LOG_ENTRY(MEMORY) << "CommunityActionMenu";
    setObjectName(QStringLiteral("CommunityActionMenu"));
    initialize();
}

CommunityActionMenu::~CommunityActionMenu()
{
    LOG_ENTRY(MEMORY) << "~CommunityActionMenu";
}

void CommunityActionMenu::initialize()
{
    // With no controller both actions stay null, which the setters check for.
    if (!m_controller) {
        LOG_ENTRY(ERROR) << "initialize" << " pController is null.";
        return;
    }
    // The controller's slots change the row, not the controller's identity.
    auto* controller = const_cast<CommunityRegistrationController*>(m_controller);
    // Each action is created only while its pointer is null, so a second initialize call adds no
    // duplicates.
    if (!m_actionAddEditAccount) {
        m_actionAddEditAccount =
            new QAction(QCoreApplication::translate("CommuityRegistration", "Add Account..."), this);
        connect(m_actionAddEditAccount, &QAction::triggered, controller,
                &CommunityRegistrationController::onHeaderWidgetDblClicked);
        addAction(m_actionAddEditAccount);
    }
    if (!m_actionRemoveAccount) {
        m_actionRemoveAccount = new QAction(QCoreApplication::translate("CommuityRegistration", "Remove Account"), this);
        // Disabled until the controller calls setActionRemoveAccoutEnabled.
        m_actionRemoveAccount->setEnabled(false);
        connect(m_actionRemoveAccount, &QAction::triggered, controller,
                &CommunityRegistrationController::onButtonRemoveAccountClicked);
        addAction(m_actionRemoveAccount);
    }
}

void CommunityActionMenu::setActionAddEditAccountText(const QString& text)
{
    if (!m_actionAddEditAccount) {
        LOG_ENTRY(ERROR) << "setActionAddEditAccountText" << " actionAddEditAccount is null.";
        return;
    }
    // A "&" in the text is shown as such, never taken for an accelerator.
    QString shown = text;
    m_actionAddEditAccount->setText(shown.replace(QLatin1Char('&'), QStringLiteral("&&")));
}

void CommunityActionMenu::setActionRemoveAccoutEnabled(bool enabled)
{
    if (!m_actionRemoveAccount) {
        LOG_ENTRY(ERROR) << "setActionRemoveAccoutEnabled" << " actionRemoveAccount is null.";
        return;
    }
    m_actionRemoveAccount->setEnabled(enabled);
}

} // namespace desktop_ui
