// The Facebook gateway: the user authorizes it on a web page the gateway
// names, so besides its registration it asks for that connect address and
// hands it to the windows, which open it in the embedded browser.
#pragma once

#include "gateway_manager/gateway.h"

#include <QString>

namespace gateway_manager {

class FacebookGateway : public GatewayImplementation
{
    Q_OBJECT
public:
    FacebookGateway(const QString& name, const std::shared_ptr<object_library::JabberId>& jid,
                    const shared::VelmoraGateways& kind);

    // Asks the gateway for its connect address; every call sends a request.
    void requestUrl();
    // The last address the gateway answered; empty before the first answer.
    QString getUrl() const { return m_url; }

    // Only a web address opens in the browser: an https or http URL with a host.
    static bool isConnectUrl(const QString& url);

Q_SIGNALS:
    void notifyUrl(const QString& url);

public Q_SLOTS:
    void onUrlReady(const command_library::Transaction::TransactionResult& result);

private:
    QString m_url;
};

} // namespace gateway_manager
