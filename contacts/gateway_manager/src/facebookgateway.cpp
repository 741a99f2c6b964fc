/*
 * Asks the gateway, through the command processor, for the address where the user authorizes it,
 * and hands the answer to listeners through notifyUrl. The constructor sends the first request.
 * Each answer arrives in onUrlReady, which stores only an http or https address with a host in
 * m_url, and emits an empty string for a failed request or any other address.
 */
#include "facebookgateway.h"

#include "command_library/gatewaycommands.h"
#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"

#include <QUrl>

namespace gateway_manager {

using command_library::Transaction;

FacebookGateway::FacebookGateway(const QString& name, const std::shared_ptr<object_library::JabberId>& jid,
                                 const shared::VelmoraGateways& kind)
    : GatewayImplementation(name, jid, kind)
{
    // Sent at construction, so the first answer can arrive without anyone calling requestUrl.
    requestUrl();
}

bool FacebookGateway::isConnectUrl(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

void FacebookGateway::requestUrl()
{
    auto request = std::make_shared<command_library::GatewayUrlRequest>(m_jid);
    connect(request.get(), &Transaction::notifyResponseReady, this, &FacebookGateway::onUrlReady);
    command_processor::CommandProcessor::getInstance()->addCommand(request);
}

void FacebookGateway::onUrlReady(const Transaction::TransactionResult& result)
{
    if (result != Transaction::TRANSACTION_SUCCESS) {
        Q_EMIT notifyUrl(QStringLiteral(""));
        return;
    }
    const auto* request = dynamic_cast<command_library::GatewayUrlRequest*>(sender());
    if (!request)
        return;
    // The windows open the address in a browser: anything but a web address
    // (a file, a script, a custom scheme) is treated as no answer.
    const QString url = request->getUrl();
    // An empty answer passes this check, clears m_url and is emitted as empty.
    if (!url.isEmpty() && !isConnectUrl(url)) {
        LOG_ENTRY(WARNING) << "onUrlReady" << ": the gateway's connect address is not a web address; ignored";
        Q_EMIT notifyUrl(QStringLiteral(""));
        return;
    }
    m_url = url;
    Q_EMIT notifyUrl(m_url);
}

} // namespace gateway_manager
