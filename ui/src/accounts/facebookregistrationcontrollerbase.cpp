/*
 * Specializes one accounts-list row for Facebook. The constructor picks which of two gateways the
 * row follows, and the connected, disconnected and unregister paths switch it back to Facebook
 * Connect. While Facebook Connect exists, Connect never shows the password form:
 * openFacebookConnectPage opens the gateway's cached address, or asks the gateway once and lets
 * openWebBrowser open the answer or show an error box. m_urlPending links those two methods so
 * that one request is out at a time.
 */
#include "ui/accounts/facebookregistrationcontrollerbase.h"

#include "gateway_manager/facebookgateway.h"
#include "logging/logmanager.h"
#include "ui/shell/openwindowscontroller.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QUrl>

namespace desktop_ui {

namespace {
// Only what the opener would open counts as a connect address: an https
// address with a host (the gateway itself also keeps http ones).
bool opensInBrowser(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && !parsed.host().isEmpty() && parsed.scheme().toLower() == QLatin1String("https");
}
} // namespace

FacebookRegistrationControllerBase::FacebookRegistrationControllerBase(CommunityRegistrationWidget* widget,
                                                                       QScrollArea* scrollArea)
    : CommunityRegistrationController(widget, shared::VelmoraGatewaysEnum(shared::FB_GATEWAY), scrollArea)
{
    m_facebookConnectGateway = std::dynamic_pointer_cast<gateway_manager::FacebookGateway>(
        lookUpGateway(shared::VelmoraGatewaysEnum(shared::FB_GATEWAY)));
    m_olderGateway = lookUpGateway(shared::VelmoraGatewaysEnum(shared::FACEBOOK_GATEWAY));
    // The row follows the older gateway when Facebook Connect is missing, or when the older
    // gateway exists and is not AVAILABLE while Facebook Connect is; with both AVAILABLE it stays
    // on Facebook Connect.
    if (!m_facebookConnectGateway
        || (m_olderGateway && m_olderGateway->getState() != gateway_manager::GATEWAY_AVAILABLE
            && m_facebookConnectGateway->getState() == gateway_manager::GATEWAY_AVAILABLE))
        setGatewayType(shared::VelmoraGatewaysEnum(shared::FACEBOOK_GATEWAY));
}

FacebookRegistrationControllerBase::~FacebookRegistrationControllerBase()
{
    LOG_ENTRY(MEMORY) << "~FacebookRegistrationControllerBase";
}

void FacebookRegistrationControllerBase::gwConnected(GatewayState prevState, const QString& error)
{
    // The switch is made before the base handler runs, so the base handler already sees the row's
    // new kind.
    if (followsOlderGateway() && m_facebookConnectGateway
        && m_facebookConnectGateway->getState() == gateway_manager::GATEWAY_CONNECTED)
        setGatewayType(shared::VelmoraGatewaysEnum(shared::FB_GATEWAY));
    CommunityRegistrationController::gwConnected(prevState, error);
}

void FacebookRegistrationControllerBase::gwDisconnected(GatewayState prevState, const QString& error)
{
    // Same rule as gwConnected, for Facebook Connect reaching DISCONNECTED while the row still
    // follows the older gateway.
    if (followsOlderGateway() && m_facebookConnectGateway
        && m_facebookConnectGateway->getState() == gateway_manager::GATEWAY_DISCONNECTED)
        setGatewayType(shared::VelmoraGatewaysEnum(shared::FB_GATEWAY));
    CommunityRegistrationController::gwDisconnected(prevState, error);
}

void FacebookRegistrationControllerBase::afterUpdateGwInterface(GatewayState state)
{
    CommunityRegistrationController::afterUpdateGwInterface(state);
    // refresh is pure virtual here, so each concrete Facebook row adds its own drawing after every
    // base update.
    refresh();
}

void FacebookRegistrationControllerBase::unregisterGateway()
{
    // The re-authorization alert is closed first, so it no longer asks about an account that is
    // being removed.
    OpenWindowsController::getInstance()->CloseDeprecatedGatewayAlert();
    CommunityRegistrationControllerBase::unregisterGateway();
    if (followsOlderGateway()) {
        setGatewayType(shared::VelmoraGatewaysEnum(shared::FB_GATEWAY));
        // After the switch the row is redrawn from m_gateway's current state, passed as both the
        // previous and the current state.
        if (m_gateway)
            updateGwInterface(m_gateway->getState(), m_gateway->getState());
    }
}

void FacebookRegistrationControllerBase::onButtonConnectClicked()
{
    // With Facebook Connect present, authorization happens on its web page, so the base password
    // form is skipped.
    if (m_facebookConnectGateway) {
        openFacebookConnectPage();
        return;
    }
    CommunityRegistrationController::onButtonConnectClicked();
}

void FacebookRegistrationControllerBase::openFacebookConnectPage()
{
    if (!m_facebookConnectGateway) {
        LOG_ENTRY(ERROR) << "openFacebookConnectPage" << "FacebookConnect gateway is null";
        return;
    }
    // Any open re-authorization alert closes, since the connect page answers the same question.
    OpenWindowsController::getInstance()->CloseDeprecatedGatewayAlert();
    const QString url = m_facebookConnectGateway->getUrl();
    // A cached https address opens at once without asking the gateway.
    if (opensInBrowser(url)) {
        OpenWindowsController::getInstance()->OpenFacebookWebBrowser(url);
        return;
    }
    if (!m_urlPending) {
        // One answer per request: a second click before the answer asks
        // nothing more, and the answer opens one window.
        connect(m_facebookConnectGateway.get(), &gateway_manager::FacebookGateway::notifyUrl, this,
                &FacebookRegistrationControllerBase::openWebBrowser, Qt::SingleShotConnection);
        m_urlPending = true;
        m_facebookConnectGateway->requestUrl();
    }
    LOG_ENTRY(DEBUG) << "openFacebookConnectPage" << ": the connect page's address is asked of the gateway";
}

void FacebookRegistrationControllerBase::openWebBrowser(const QString& url)
{
    // The flag clears first, on every answer, so the next click may ask again.
    m_urlPending = false;
    if (!opensInBrowser(url)) {
        // The gateway gave no web address (an error, no answer in time, or
        // something else): the click must not end in nothing.
        LOG_ENTRY(WARNING) << "openWebBrowser" << ": the gateway gave no connect page";
        // The box is parented to the row's window when there is one; open() does not block, and
        // WA_DeleteOnClose frees the box once it is dismissed.
        QWidget* parent = getWidget() ? getWidget()->window() : nullptr;
        auto* box = new QMessageBox(
            QMessageBox::Warning, QCoreApplication::translate("CommunityRegistration", "Facebook"),
            QCoreApplication::translate("CommunityRegistration",
                                        "We are sorry, the Facebook connect page is not available.\nTry again later."),
            QMessageBox::Ok, parent);
        box->setObjectName(QStringLiteral("connectPageError"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return;
    }
    OpenWindowsController::getInstance()->OpenFacebookWebBrowser(url);
}

} // namespace desktop_ui
