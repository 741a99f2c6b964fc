/*
 * Builds the iq requests sent to an IM gateway, and reads their replies. Each translateCommand
 * narrows the command, gets a skeleton iq from gatewayRequest with an empty query element in the
 * right namespace, and fills that query. Each translateResult goes through acceptedRequest, which
 * fails on a wrong command type, a missing reply or an error reply. Only the URL request reads
 * anything from a successful reply.
 */
#include "gatewaytranslators.h"

#include "command_library/gatewaycommands.h"
#include "logging/logmanager.h"
#include "namespaces.h"
#include "object_library/jabberid.h"
#include "replychecks.h"
#include "stanzabuilder.h"
#include "xmpp_connection/xmppstanza.h"

namespace translator {

using namespace command_library;

namespace {

// Casts the command to the concrete request type and logs on failure. Every caller returns null or
// an error when the result is null.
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
    // The gateway JID is the target of the iq, so without it no request can be addressed.
    if (!gateway) {
        LOG_ENTRY(ERROR) << "translateCommand" << ": the command has no gateway JabberId";
        return nullptr;
    }
    auto document = stanza::newDocument(QStringLiteral("iq"));
    QDomElement iq = stanza::root(document);
    stanza::setAttribute(iq, QStringLiteral("type"), type);
    stanza::setAttribute(iq, QStringLiteral("to"), gateway->toString());
    stanza::setAttribute(iq, QStringLiteral("id"), request.getTransactionId());
    // The query is handed back through the out-parameter so callers can add their payload after
    // the call. It is set only when a document is returned.
    query = stanza::appendElement(iq, QStringLiteral("query"), queryNamespace);
    return document;
}

// The request a reply answers, when the command is of that kind, a reply came
// and it is no error (an error is recorded on the request).
template <typename T>
std::shared_ptr<T> acceptedRequest(const TranslatorBase::CommandPtr& command, const TranslatorBase::StanzaPtr& reply,
                                   const char* className)
{
    const auto request = narrow<T>(command, "translateResult", className);
    if (!request)
        return nullptr;
    if (!reply) {
        LOG_ENTRY(ERROR) << "translateResult" << "dynamic cast to command_library::" << className << " failed";
        return nullptr;
    }
    // isErrorReply decides error or success, and on error the request is not returned.
    return replies::isErrorReply(reply, *request) ? nullptr : request;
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
    // The stanza is marked secret because it carries the user's password.
    auto result = stanza::toStanza(document);
    result->setSecret(true);
    return result;
}

Transaction::TransactionResult GatewayRegistrationTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const bool accepted = acceptedRequest<GatewayRegistration>(command, reply, "GatewayRegistration") != nullptr;
    return accepted ? Transaction::TRANSACTION_SUCCESS : Transaction::TRANSACTION_ERROR;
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
    // An empty remove child inside the register query asks the gateway to drop the registration.
    stanza::appendElement(query, QStringLiteral("remove"));
    return stanza::toStanza(document);
}

Transaction::TransactionResult GatewayUnregistrationTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const bool accepted = acceptedRequest<GatewayUnregistration>(command, reply, "GatewayUnregistration") != nullptr;
    return accepted ? Transaction::TRANSACTION_SUCCESS : Transaction::TRANSACTION_ERROR;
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
    const auto request = acceptedRequest<GatewayUrlRequest>(command, reply, "GatewayUrlRequest");
    if (!request)
        return Transaction::TRANSACTION_ERROR;
    // The URL is the text of the reply root's first child element. A reply without one still
    // succeeds, with an empty URL.
    const auto document = reply->getStanza();
    const QDomElement payload = document ? document->documentElement().firstChildElement() : QDomElement();
    request->setUrl(payload.isNull() ? QString() : payload.text());
    return Transaction::TRANSACTION_SUCCESS;
}

} // namespace translator
