#include "gatewaytranslators.h"

#include "command_library/gatewaycommands.h"
#include "logging/logmanager.h"
#include "namespaces.h"
#include "object_library/jabberid.h"
#include "stanzabuilder.h"
#include "xmpp_connection/xmppstanza.h"

namespace translator {

using namespace command_library;

namespace {

template <typename T>
std::shared_ptr<T> narrow(const TranslatorBase::CommandPtr& command, const char* operation, const char* className)
{
    auto narrowed = std::dynamic_pointer_cast<T>(command);
    if (!narrowed)
        LOG_ENTRY(ERROR) << operation << "dynamic cast to command_library::" << className << " failed";
    return narrowed;
}

// An iq to the gateway with its payload element; none without a gateway.
std::shared_ptr<QDomDocument> gatewayRequest(const QString& type, const Transaction& request,
                                             const std::shared_ptr<object_library::JabberId>& gateway,
                                             QDomElement& query, const QString& queryNamespace)
{
    if (!gateway) {
        LOG_ENTRY(ERROR) << "translateCommand" << ": the command has no gateway JabberId";
        return nullptr;
    }
    auto document = stanza::newDocument(QStringLiteral("iq"));
    QDomElement iq = stanza::root(document);
    stanza::setAttribute(iq, QStringLiteral("type"), type);
    stanza::setAttribute(iq, QStringLiteral("to"), gateway->toString());
    stanza::setAttribute(iq, QStringLiteral("id"), request.getTransactionId());
    query = stanza::appendElement(iq, QStringLiteral("query"), queryNamespace);
    return document;
}

Transaction::TransactionResult plainResult(Transaction& request, const TranslatorBase::StanzaPtr& reply)
{
    if (reply->getType() == QLatin1String("error")) {
        request.setError(TranslatorBase::createErrorDescription(reply));
        return Transaction::TRANSACTION_ERROR;
    }
    return Transaction::TRANSACTION_SUCCESS;
}

} // namespace

TranslatorBase::StanzaPtr GatewayRegistrationTranslator::translateCommand(CommandPtr command)
{
    const auto request = narrow<GatewayRegistration>(command, "translateCommand", "GatewayRegistration");
    if (!request)
        return nullptr;
    QDomElement query;
    const auto document =
        gatewayRequest(QStringLiteral("set"), *request, request->getGatewayJid(), query, ns::REGISTER);
    if (!document)
        return nullptr;
    stanza::appendTextElement(query, QStringLiteral("username"), request->getUsername());
    stanza::appendTextElement(query, QStringLiteral("password"), request->getPassword());
    auto result = stanza::toStanza(document);
    result->setSecret(true);
    return result;
}

Transaction::TransactionResult GatewayRegistrationTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto request = narrow<GatewayRegistration>(command, "translateResult", "GatewayRegistration");
    if (!request || !reply) {
        if (request)
            LOG_ENTRY(ERROR) << "translateResult" << "dynamic cast to command_library::GatewayRegistration failed";
        return Transaction::TRANSACTION_ERROR;
    }
    return plainResult(*request, reply);
}

TranslatorBase::StanzaPtr GatewayUnregistrationTranslator::translateCommand(CommandPtr command)
{
    const auto request = narrow<GatewayUnregistration>(command, "translateCommand", "GatewayUnregistration");
    if (!request)
        return nullptr;
    QDomElement query;
    const auto document =
        gatewayRequest(QStringLiteral("set"), *request, request->getGatewayJid(), query, ns::REGISTER);
    if (!document)
        return nullptr;
    stanza::appendElement(query, QStringLiteral("remove"));
    return stanza::toStanza(document);
}

Transaction::TransactionResult GatewayUnregistrationTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto request = narrow<GatewayUnregistration>(command, "translateResult", "GatewayUnregistration");
    if (!request || !reply) {
        if (request)
            LOG_ENTRY(ERROR) << "translateResult" << "dynamic cast to command_library::GatewayUnregistration failed";
        return Transaction::TRANSACTION_ERROR;
    }
    return plainResult(*request, reply);
}

TranslatorBase::StanzaPtr GatewayUrlRequestTranslator::translateCommand(CommandPtr command)
{
    const auto request = narrow<GatewayUrlRequest>(command, "translateCommand", "GatewayUrlRequest");
    if (!request)
        return nullptr;
    QDomElement query;
    const auto document =
        gatewayRequest(QStringLiteral("get"), *request, request->getDomain(), query, ns::FACEBOOK_CONNECT);
    return document ? stanza::toStanza(document) : nullptr;
}

Transaction::TransactionResult GatewayUrlRequestTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto request = narrow<GatewayUrlRequest>(command, "translateResult", "GatewayUrlRequest");
    if (!request || !reply) {
        if (request)
            LOG_ENTRY(ERROR) << "translateResult" << "dynamic cast to command_library::GatewayUrlRequest failed";
        return Transaction::TRANSACTION_ERROR;
    }
    if (plainResult(*request, reply) == Transaction::TRANSACTION_ERROR)
        return Transaction::TRANSACTION_ERROR;
    const auto document = reply->getStanza();
    const QDomElement payload = document ? document->documentElement().firstChildElement() : QDomElement();
    request->setUrl(payload.isNull() ? QString() : payload.text());
    return Transaction::TRANSACTION_SUCCESS;
}

} // namespace translator
