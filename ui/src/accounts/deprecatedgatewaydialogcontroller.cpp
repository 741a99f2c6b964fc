/*
 * Drives the re-authorization dialog: it looks up the Facebook Connect gateway, asks it for its
 * connect address when none is cached, and wires the dialog's two buttons. Authorize opens the
 * address in the embedded browser, or, when there is none yet, leaves a one-time handler that
 * opens it once it arrives; Later stores the current time in the user settings. Both end by
 * closing the dialog, and m_dialog is a QPointer, so each method checks it first.
 */
#include "ui/accounts/deprecatedgatewaydialogcontroller.h"

#include "gateway_manager/facebookgateway.h"
#include "logging/logmanager.h"
#include "persistence/persistencemanager.h"
#include "persistence/usersettingscontainer.h"
#include "ui/accounts/communityregistrationcontrollerbase.h"
#include "ui/accounts/deprecatedgatewaydialog.h"
#include "ui/linux/platform.h"
#include "ui/shell/openwindowscontroller.h"

#include <QDateTime>
#include <QPixmap>
#include <QUrl>

namespace desktop_ui {

namespace {
bool isHttpsAddress(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && !parsed.host().isEmpty() && parsed.scheme().toLower() == QLatin1String("https");
}
} // namespace

DeprecatedGatewayDialogController::DeprecatedGatewayDialogController(DeprecatedGatewayDialog* dialog)
    : QObject(dialog)
    , m_dialog(dialog)
{
    m_gateway = std::dynamic_pointer_cast<gateway_manager::FacebookGateway>(
        CommunityRegistrationControllerBase::lookUpGateway(shared::VelmoraGatewaysEnum(shared::FB_GATEWAY)));
    if (m_gateway && m_gateway->getUrl().isEmpty()) {
        // This single-shot handler clears m_requestPending on the first answer, whatever it holds,
        // so an Authorize click after that asks the gateway again.
        connect(m_gateway.get(), &gateway_manager::FacebookGateway::notifyUrl, this,
                [this](const QString&) { m_requestPending = false; }, Qt::SingleShotConnection);
        m_requestPending = true;
        m_gateway->requestUrl();
    }
    // The address request above is made even when there is no dialog.
    if (!m_dialog)
        return;
    m_dialog->lblVelmoraIcon->setPixmap(QPixmap(QStringLiteral(":/communities/velmora-community-64.png")));
    m_dialog->lblCommunityIcon->setPixmap(QPixmap(QStringLiteral(":/communities/facebook-community-32.png")));
    connect(m_dialog->btnAuthorize, &QPushButton::clicked, this,
            &DeprecatedGatewayDialogController::onBtnAuthorizeClicked);
    connect(m_dialog->btnLater, &QPushButton::clicked, this, &DeprecatedGatewayDialogController::onBtnLaterClicked);
}

DeprecatedGatewayDialogController::~DeprecatedGatewayDialogController() = default;

void DeprecatedGatewayDialogController::onBtnAuthorizeClicked()
{
    const QString url = m_gateway ? m_gateway->getUrl() : QString();
    if (isHttpsAddress(url)) {
        OpenWindowsController::getInstance()->OpenFacebookWebBrowser(url);
    } else {
        LOG_ENTRY(ERROR) << "onBtnAuthorizeClicked" << " Facebook connect url is empty or couldn't create browserwidget";
        // The user asked for the page: it opens when the gateway answers
        // (once), even though this dialog is gone by then.
        if (m_gateway) {
            auto* opener = OpenWindowsController::getInstance();
            // The connection's context is the opener, not this controller, because closing the
            // dialog below can delete the controller before the gateway answers; the answer is
            // checked for https again.
            connect(
                m_gateway.get(), &gateway_manager::FacebookGateway::notifyUrl, opener,
                [opener](const QString& answer) {
                    if (isHttpsAddress(answer))
                        opener->OpenFacebookWebBrowser(answer);
                },
                Qt::SingleShotConnection);
            // While the constructor's request is still out, its answer also fires the handler just
            // connected, so no second request is sent.
            if (!m_requestPending)
                m_gateway->requestUrl();
        }
    }
    close();
}

void DeprecatedGatewayDialogController::onBtnLaterClicked()
{
    // Only the moment of the click is stored, as an ISO 8601 string under
    // LAST_FB_DEPRECATED_ALERT.
    persistence::PersistenceManager::getInstance()->getUserSettingsContainer()->setValue(
        persistence::UserSettings(persistence::LAST_FB_DEPRECATED_ALERT),
        QDateTime::currentDateTime().toString(Qt::ISODate));
    close();
}

void DeprecatedGatewayDialogController::flash()
{
    if (!m_dialog)
        return;
    Platform::getInstance()->FocusAndFlash(m_dialog);
    m_dialog->activateWindow();
}

void DeprecatedGatewayDialogController::close()
{
    if (m_dialog)
        m_dialog->close();
}

} // namespace desktop_ui
