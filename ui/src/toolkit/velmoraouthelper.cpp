/*
 * Tracks how calls to phone numbers go out and what windows show of it. Settings say whether
 * VelmoraOut is chosen, the gateway manager supplies the SIP gateway, and the VelmoraOutManager's
 * cached balance supplies credit and currency. onEstablished resets this state for each session
 * and subscribes to cache updates; onUpdateVelmoraOut copies a successful balance and emits
 * velmoraOutChanged only when it differs. The account and rates pages go through an opener
 * registered from outside. Buying credit first asks for a refill address and opens it only if it
 * is an https address with a host.
 */
#include "ui/toolkit/velmoraouthelper.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

#include "gateway_manager/gateway.h"
#include "gateway_manager/gatewaymanager.h"
#include "gateway_manager/sipgateway.h"
#include "logging/logmanager.h"
#include "settings/settingsmanager.h"
#include "ui/toolkit/imagegenerator.h"
#include "velmora_out/velmoraoutmanager.h"

namespace desktop_ui {

namespace {

VelmoraOutHelper::UrlOpener& urlOpener()
{
    // Empty until setUrlOpener is called; openPattern checks for that.
    static VelmoraOutHelper::UrlOpener opener;
    return opener;
}

} // namespace

const QString VelmoraOutHelper::accountPagePattern = QStringLiteral("https://services.%1/redir/velmoraout/my_account");
const QString VelmoraOutHelper::ratesPagePattern = QStringLiteral("https://services.%1/redir/velmoraout/rates");
const QString VelmoraOutHelper::publicSiteUrl = QStringLiteral("https://www.velmora.com/");

void VelmoraOutHelper::setUrlOpener(UrlOpener opener)
{
    urlOpener() = std::move(opener);
}

VelmoraOutHelper* VelmoraOutHelper::getInstance()
{
    // Built on the first call; every caller shares this one object.
    static VelmoraOutHelper instance;
    return &instance;
}

VelmoraOutHelper::VelmoraOutHelper() = default;

bool VelmoraOutHelper::isVelmoraOut() const
{
    // An unset setting is an invalid QVariant and counts as not using VelmoraOut.
    const QVariant value = settings::SettingsManager::getBehaviorSetting(settings::UseVelmoraOut);
    return value.isValid() && value.toBool();
}

bool VelmoraOutHelper::hasSipLogin() const
{
    return m_sipGateway && !m_sipGateway->getUsername().isEmpty();
}

bool VelmoraOutHelper::isVelmoraSip() const
{
    const QVariant value = settings::SettingsManager::getBehaviorSetting(settings::UseVelmoraOut);
    // Needs the setting to be present and false; an unset setting makes this false as well.
    return value.isValid() && !value.toBool() && hasSipLogin()
           && m_sipGateway->getState() != gateway_manager::GATEWAY_AVAILABLE;
}

bool VelmoraOutHelper::isSipConnected() const
{
    return hasSipLogin() && m_sipGateway->getState() == gateway_manager::GATEWAY_CONNECTED;
}

bool VelmoraOutHelper::isVelmoraOutUser() const
{
    const auto balance = velmora_out::VelmoraOutManager::getInstance()->getCachedAccountBalance();
    // Reads m_credit as last stored by onUpdateVelmoraOut, so it is not refreshed here.
    return balance && balance->getResponseCode() != velmora_out::RESPONSE_NOT_FOUND && m_credit > 0;
}

void VelmoraOutHelper::onEstablished()
{
    // UniqueConnection keeps a session that is established again from adding a second connection.
    connect(velmora_out::VelmoraOutManager::getInstance(), &velmora_out::VelmoraOutManager::notifyCacheUpdated, this,
            &VelmoraOutHelper::onUpdateVelmoraOut, Qt::UniqueConnection);
    // Clears the previous session's credit before the new balance is read.
    m_credit = 0;
    m_currency = QString();
    updateSipGateway();
    onUpdateVelmoraOut();
    Q_EMIT velmoraOutChanged();
}

void VelmoraOutHelper::onUpdateVelmoraOut()
{
    const auto balance = velmora_out::VelmoraOutManager::getInstance()->getCachedAccountBalance();
    // No user (404), no answer in time, an error answer, or a request still
    // waiting for its answer (no currency yet): the last credit shown stays.
    if (!balance || balance->getResponseCode() != velmora_out::RESPONSE_SUCCESS || balance->getCurrency().isEmpty())
        return;
    const double amount = balance->getAmount();
    // The comparison is made before the fields are overwritten; otherwise the change could never
    // be seen.
    const bool changed = balance->getCurrency() != m_currency || amount != m_credit;
    m_currency = balance->getCurrency();
    m_credit = amount;
    if (changed)
        Q_EMIT velmoraOutChanged();
}

QString VelmoraOutHelper::getVelmoraOutCredit()
{
    // Refreshing here is why this method is not const.
    onUpdateVelmoraOut();
    QString amount;
    // The credit is stored in hundredths: 1999 becomes "19.99". Before any successful balance it
    // reads "0.00" with an empty currency.
    amount.setNum(m_credit / 100, 'f', 2);
    // Going through translate lets a language reorder currency and amount.
    return QCoreApplication::translate("CreditFormat", "%1 %2").arg(m_currency, amount);
}

QIcon VelmoraOutHelper::getSipIcon() const
{
    QIcon icon;
    const auto sip = std::dynamic_pointer_cast<gateway_manager::SipGateway>(m_sipGateway);
    // Without a gateway the icon stays empty and nothing is logged.
    if (!sip) {
        if (m_sipGateway)
            LOG_ENTRY(ERROR) << "getSipIcon" << ": the SIP gateway is not a SipGateway";
        return icon;
    }
    // The logo belongs to the provider of the gateway's current type; no provider data, or no such
    // logo resource, gives an empty icon.
    const auto provider = sip->getGatewayData(sip->getCurrentType());
    if (!provider)
        return icon;
    const QPixmap logo =
        ImageGenerator::getInstance()->GetPixmap(provider->id + QStringLiteral("_logo_32"), QStringLiteral(":/sip_providers/"));
    if (!logo.isNull())
        icon.addPixmap(logo, QIcon::Normal, QIcon::Off);
    return icon;
}

void VelmoraOutHelper::setVelmoraOut(bool useVelmoraOut)
{
    // Only the source for the chosen route is refreshed before the setting is stored; the signal
    // is always emitted.
    if (useVelmoraOut)
        onUpdateVelmoraOut();
    else
        updateSipGateway();
    settings::SettingsManager::setBehaviorSetting(settings::UseVelmoraOut, useVelmoraOut);
    Q_EMIT velmoraOutChanged();
}

void VelmoraOutHelper::updateSipGateway()
{
    // Drops every connection from the old gateway, so a replaced gateway no longer emits
    // velmoraOutChanged.
    if (m_sipGateway)
        disconnect(m_sipGateway.get(), nullptr, this, nullptr);
    m_sipGateway = gateway_manager::GatewayManager::getInstance()->getGatewayByType(shared::SIP_GATEWAY);
    // Only a gateway that has no user name yet is followed, for when its registration settings
    // arrive and when its state changes.
    if (m_sipGateway && m_sipGateway->getUsername().isEmpty()) {
        connect(m_sipGateway.get(), &gateway_manager::Gateway::notifyGatewayRegistrationSettingsArrived, this,
                &VelmoraOutHelper::velmoraOutChanged);
        connect(m_sipGateway.get(), &gateway_manager::Gateway::notifyUpdateState, this,
                &VelmoraOutHelper::velmoraOutChanged);
    }
}

void VelmoraOutHelper::openPattern(const QString& pattern)
{
    // The pattern goes to the opener with "%1" still unfilled.
    if (urlOpener())
        urlOpener()(pattern);
    else
        LOG_ENTRY(WARNING) << "openPattern" << ": no window controller to open " << pattern;
}

void VelmoraOutHelper::openAccount()
{
    openPattern(accountPagePattern);
}

void VelmoraOutHelper::openRates()
{
    openPattern(ratesPagePattern);
}

void VelmoraOutHelper::openBuyCredit()
{
    // Cuts off the earlier request, so its answer, if it comes later, does nothing.
    if (m_refillConnection)
        disconnect(m_refillConnection);
    m_refillRequest = velmora_out::VelmoraOutManager::getInstance()->requestRefillURL();
    // Without a request, the error path sends the user to the public site.
    if (!m_refillRequest) {
        onRefillURLRequestArrived(velmora_out::RESPONSE_UNKNOWN_ERROR);
        return;
    }
    m_refillConnection = connect(m_refillRequest.get(), &velmora_out::VelmoraOutRequestBase::notifyResponseArrived,
                                 this, &VelmoraOutHelper::onRefillURLRequestArrived);
}

void VelmoraOutHelper::onRefillURLRequestArrived(velmora_out::VelmoraOutResponseCodes code)
{
    // Any failure, or an answer with no request behind it, opens the public site.
    if (!m_refillRequest || code != velmora_out::RESPONSE_SUCCESS) {
        QDesktopServices::openUrl(QUrl(publicSiteUrl));
        return;
    }
    // One answer per request: later signals from it are ignored.
    disconnect(m_refillConnection);
    // StrictMode makes a malformed address invalid, which leads to the public site below.
    const QUrl url = QUrl::fromEncoded(m_refillRequest->getUrl().toUtf8(), QUrl::StrictMode);
    // Only a page over https is opened; anything else (http, javascript:,
    // a file) sends the user to the public site instead.
    if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty())
        QDesktopServices::openUrl(url);
    else
        QDesktopServices::openUrl(QUrl(publicSiteUrl));
}

} // namespace desktop_ui
