/*
 * Specializes the community account row for Facebook accounts on Linux. The constructor points the
 * sheet at its Facebook page, hides OK and wires the re-authorize button, and refresh picks which
 * notice and buttons show. Double-clicking the header or pressing re-authorize leads to the
 * connect page when the Facebook Connect gateway is available, and the removal question names only
 * the gateway.
 */
#include "ui/accounts/linux/facebookregistrationcontroller.h"

#include "gateway_manager/facebookgateway.h"
#include "logging/logmanager.h"
#include "ui/accounts/communityregistrationwidget.h"
#include "ui/accounts/linux/communityregistrationdetailwidget.h"

#include <QCoreApplication>

namespace desktop_ui {

FacebookRegistrationController::FacebookRegistrationController(CommunityRegistrationWidget* widget,
                                                               QScrollArea* scrollArea)
    : FacebookRegistrationControllerBase(widget, scrollArea)
{
    LOG_ENTRY(MEMORY) << "FacebookRegistrationController";
    // If either inherited widget pointer or the gateway is missing, the constructor stops and
    // leaves the sheet as setupUi built it, with no connections made.
    if (!m_detailWidget || !m_headerWidget) {
        LOG_ENTRY(ERROR) << "HeaderWidget or DetailWidget nulls";
        return;
    }
    if (!m_gateway) {
        LOG_ENTRY(ERROR) << "FacebookRegistrationController" << "Gateway is null";
        return;
    }
    m_detailWidget->buttonOk->hide();
    connect(m_detailWidget->buttonReauthorize, &QPushButton::clicked, this,
            &FacebookRegistrationController::openFacebookConnectPage);
    m_detailWidget->stackedWidget->setCurrentWidget(m_detailWidget->pageFacebookConnect);
    // Passing the current state as both the old and the new state draws the interface for that
    // state without any transition between two states.
    updateGwInterface(m_gateway->getState(), m_gateway->getState());
    m_detailWidget->labelFacebookUsername->hide();
    m_headerWidget->labelConnectedUsername->hide();
    refresh();
}

FacebookRegistrationController::~FacebookRegistrationController()
{
    LOG_ENTRY(MEMORY) << "~FacebookRegistrationController";
}

void FacebookRegistrationController::setVisibleButtons()
{
    if (!m_detailWidget) {
        LOG_ENTRY(ERROR) << "setVisibleButtons" << "Detail widget is null";
        return;
    }
    m_detailWidget->buttonCancel->hide();
    m_detailWidget->buttonCancelConnection->hide();
    m_detailWidget->buttonConnect->hide();
    m_detailWidget->buttonOk->hide();
    m_detailWidget->buttonRemoveAccount->show();
    m_detailWidget->buttonClose->show();
}

void FacebookRegistrationController::refresh()
{
    if (!m_detailWidget || !m_headerWidget) {
        LOG_ENTRY(ERROR) << "refresh" << "DetailWidget or HeaderWidget are null";
        return;
    }
    if (m_headerWidget->labelConnectedUsername->isVisible())
        m_headerWidget->labelConnectedUsername->hide();
    // The notice is hidden by default; only a row that follows the older gateway shows it, and
    // then Remove Account and Close are its only buttons.
    m_detailWidget->frameReauthorize->hide();
    m_headerWidget->labelReauthorize->hide();
    if (followsOlderGateway()) {
        m_detailWidget->frameReauthorize->show();
        m_headerWidget->labelReauthorize->show();
        setVisibleButtons();
        return;
    }
    // When the Facebook Connect gateway is available, show its page with Close, leaving Remove
    // Account and the connection buttons as they are.
    if (m_facebookConnectGateway && m_facebookConnectGateway->getState() == gateway_manager::GATEWAY_AVAILABLE) {
        m_detailWidget->stackedWidget->setCurrentWidget(m_detailWidget->pageFacebookConnect);
        m_detailWidget->buttonCancel->hide();
        m_detailWidget->buttonOk->hide();
        m_detailWidget->buttonClose->show();
        return;
    }
    setVisibleButtons();
}

void FacebookRegistrationController::openFacebookConnectPage()
{
    // Hides the connection details first, but only while the sheet is on screen.
    if (m_detailWidget && m_detailWidget->isVisible())
        hideConnectionDetails(true);
    FacebookRegistrationControllerBase::openFacebookConnectPage();
}

void FacebookRegistrationController::onHeaderWidgetDblClicked()
{
    // Same test as the second case in refresh; when it holds, the header opens the connect page
    // instead of the generic double-click behavior.
    if (!followsOlderGateway() && m_facebookConnectGateway
        && m_facebookConnectGateway->getState() == gateway_manager::GATEWAY_AVAILABLE) {
        openFacebookConnectPage();
        return;
    }
    CommunityRegistrationController::onHeaderWidgetDblClicked();
}

QString FacebookRegistrationController::getRemoveAccountMessage(const QString&, const QString& gatewayName)
{
    // The user argument is ignored; with gatewayName Facebook, the result is "Are you sure you
    // want to remove your Facebook account?"
    return QCoreApplication::translate("CommunityRegistration", "Are you sure you want to remove your %1 account?")
        .arg(gatewayName);
}

} // namespace desktop_ui
