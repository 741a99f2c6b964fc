// The interface's one place for the route of calls to telephone numbers
// (the paid VelmoraOut service or the user's own SIP account) and for what
// windows show of it: the credit as text, whether SIP is set up and
// connected, the provider's logo, and the service's account, rates and
// refill pages. velmoraOutChanged() says that any of it may have changed.
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "ui/toolkit/sessionmanagerlistener.h"
#include "velmora_out/velmoraoutrequests.h"

namespace gateway_manager {
class Gateway;
}

namespace desktop_ui {

class VelmoraOutHelper : public SessionManagerListener
{
    Q_OBJECT
public:
    // Opens an address pattern whose "%1" stands for the service domain;
    // the window-opening controller registers it at start-up.
    using UrlOpener = std::function<void(const QString& pattern)>;
    static void setUrlOpener(UrlOpener opener);

    static const QString accountPagePattern;
    static const QString ratesPagePattern;
    // Where buying credit leads when the service names no safe refill page.
    static const QString publicSiteUrl;

    static VelmoraOutHelper* getInstance();

    bool isVelmoraOut() const;
    bool isVelmoraSip() const;
    bool isSipConnected() const;
    bool isVelmoraOutUser() const;
    // Refreshes the stored credit first; "EUR 12.50" for 1250 in euros.
    QString getVelmoraOutCredit();
    QIcon getSipIcon() const;
    void setVelmoraOut(bool useVelmoraOut);
    void updateSipGateway();
    void openAccount();
    void openRates();
    void openBuyCredit();

    std::shared_ptr<gateway_manager::Gateway> getSipGateway() const { return m_sipGateway; }

Q_SIGNALS:
    void velmoraOutChanged();

protected Q_SLOTS:
    void onEstablished() override;
    void onUpdateVelmoraOut();
    void onRefillURLRequestArrived(velmora_out::VelmoraOutResponseCodes code);

private:
    VelmoraOutHelper();
    bool hasSipLogin() const;
    static void openPattern(const QString& pattern);

    std::shared_ptr<gateway_manager::Gateway> m_sipGateway;
    std::shared_ptr<velmora_out::RefillURLRequest> m_refillRequest;
    QMetaObject::Connection m_refillConnection;
    double m_credit = 0;
    QString m_currency;
};

} // namespace desktop_ui
