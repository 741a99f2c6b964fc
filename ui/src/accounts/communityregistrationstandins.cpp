/*
 * Implements a minimal account row and its controller. The controller shows a context menu that is
 * built on first use, whose entries follow the registered flag. Its two slots only count their
 * calls, which detailsShown and removalsAsked report.
 */
#include "ui/accounts/communityregistrationstandins.h"

#include "ui/contactlist/communityactionmenu.h"

#include <QCoreApplication>

namespace desktop_ui {

CommunityRegistrationWidget::CommunityRegistrationWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CommunityRegistrationWidget"));
}

CommunityRegistrationController::CommunityRegistrationController(CommunityRegistrationWidget* widget)
    : QObject(widget)
    , m_widget(widget)
{
}

CommunityRegistrationController::~CommunityRegistrationController()
{
    // The controller owns the menu. Before the first showActionMenu the pointer is null and the
    // delete does nothing.
    delete m_menu;
}

void CommunityRegistrationController::showActionMenu(const QPoint& globalPoint)
{
    if (!m_menu)
        m_menu = new CommunityActionMenu(nullptr, this);
    m_menu->setActionAddEditAccountText(
        m_registered ? QCoreApplication::translate("CommunityRegistration", "Edit Account")
                     : QCoreApplication::translate("CommunityRegistration", "Add Account..."));
    m_menu->setActionRemoveAccoutEnabled(m_registered);
    m_menu->popup(globalPoint);
}

void CommunityRegistrationController::onHeaderWidgetDblClicked()
{
    ++m_detailsShown;
}

void CommunityRegistrationController::onButtonRemoveAccountClicked()
{
    ++m_removalsAsked;
}

} // namespace desktop_ui
