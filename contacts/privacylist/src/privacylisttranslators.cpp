/*
 * Turns the two privacy-list commands into jabber:iq:privacy "iq" stanzas, and their replies back
 * into transaction results. Both translateCommand methods build through newRequest: the lists
 * request as a "get", and the activation as a "set" carrying an "active" element. Both
 * translateResult methods first pass through readableReply, which checks the command type, the
 * document and an error reply. Only the lists answer is read further, with its default and list
 * names copied onto the request. registerPrivacyListTranslators subscribes each translator under
 * the command type it handles.
 */
#include "privacylisttranslators.h"

#include "command_library/privacylistcommands.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "roster_presence/stanzabuilder.h"
#include "translator/translatormanager.h"
#include "xmpp_connection/xmppstanza.h"

namespace translator {

using namespace command_library;

namespace {

const QString PRIVACY_NAMESPACE = QStringLiteral("jabber:iq:privacy");

// The request's "iq" with its empty query, from the user's full address and
// without "to": the lists belong to the user's own account.
QDomElement newRequest(std::shared_ptr<QDomDocument>& document, const QString& type, const Transaction& request,
                       const std::shared_ptr<object_library::JabberId>& user)
{
    // The caller's document pointer is replaced. The returned element is the query, so callers
    // append their children to it.
    document = stanza::newDocument(QStringLiteral("iq"));
    QDomElement iq = stanza::root(document);
    stanza::setAttribute(iq, QStringLiteral("type"), type);
    // When no user is known, an empty value is passed.
    stanza::setAttribute(iq, QStringLiteral("from"), user ? user->toString() : QString());
    // The transaction id becomes the iq id so the reply can be matched to its request.
    stanza::setAttribute(iq, QStringLiteral("id"), request.getTransactionId());
    return stanza::appendElement(iq, QStringLiteral("query"), PRIVACY_NAMESPACE);
}

// Steps every answer shares: the right request, a reply with a document, and
// an error reply recorded on the request. Null when the reply is done with.
template <typename T>
std::shared_ptr<T> readableReply(const TranslatorBase::CommandPtr& command, const TranslatorBase::StanzaPtr& reply,
                                 Transaction::TransactionResult& result)
{
    // The result starts as an error, so every early return reports an error; only a readable
    // non-error reply reaches success.
    result = Transaction::TRANSACTION_ERROR;
    const auto request = std::dynamic_pointer_cast<T>(command);
    if (!request || !reply) {
        LOG_ENTRY(ERROR) << "translateResult" << ": wrong command";
        return nullptr;
    }
    if (!reply->getStanza()) {
        LOG_ENTRY(ERROR) << "translateResult" << ": could not get the stanza's QDomDocument";
        return nullptr;
    }
    // The error description is stored on the request before returning null, and the caller then
    // returns TRANSACTION_ERROR.
    if (reply->getType() == QLatin1String("error")) {
        request->setError(TranslatorBase::createErrorDescription(reply));
        return nullptr;
    }
    result = Transaction::TRANSACTION_SUCCESS;
    return request;
}

} // namespace

TranslatorBase::StanzaPtr RequestPrivacyListsTranslator::translateCommand(CommandPtr command)
{
    const auto request = std::dynamic_pointer_cast<RequestPrivacyLists>(command);
    if (!request) {
        LOG_ENTRY(ERROR) << "translateCommand" << ": Command is not RequestPrivacyLists";
        return nullptr;
    }
    std::shared_ptr<QDomDocument> document;
    newRequest(document, QStringLiteral("get"), *request, getCurrentUserJabberId());
    return stanza::toStanza(document);
}

Transaction::TransactionResult RequestPrivacyListsTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    Transaction::TransactionResult result;
    const auto request = readableReply<RequestPrivacyLists>(command, reply, result);
    if (!request)
        return result;
    // This takes the first "query" anywhere in the reply. If there is none, the loop runs on a
    // null element, adds nothing, and still reports success.
    const QDomElement query =
        reply->getStanza()->documentElement().elementsByTagName(QStringLiteral("query")).at(0).toElement();
    // Only direct children are read and other tags are skipped. Lists are added in document order,
    // and if several "default" elements appear the last one wins.
    for (QDomElement child = query.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.tagName() == QLatin1String("default"))
            request->setDefaultPrivacyList(child.attribute(QStringLiteral("name")));
        else if (child.tagName() == QLatin1String("list"))
            request->addPrivacyList(child.attribute(QStringLiteral("name")));
    }
    return Transaction::TRANSACTION_SUCCESS;
}

TranslatorBase::StanzaPtr SetPrivacyListTranslator::translateCommand(CommandPtr command)
{
    const auto request = std::dynamic_pointer_cast<SetPrivacyList>(command);
    if (!request) {
        LOG_ENTRY(ERROR) << "translateCommand" << ": Command is not SetPrivacyList";
        return nullptr;
    }
    std::shared_ptr<QDomDocument> document;
    QDomElement query = newRequest(document, QStringLiteral("set"), *request, getCurrentUserJabberId());
    QDomElement active = stanza::appendElement(query, QStringLiteral("active"));
    // Without a name the element declines every list; servers refuse an
    // empty name.
    if (!request->getListName().isEmpty())
        stanza::setAttribute(active, QStringLiteral("name"), request->getListName());
    return stanza::toStanza(document);
}

Transaction::TransactionResult SetPrivacyListTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    Transaction::TransactionResult result;
    // The returned request is not needed; only the result matters for an activation.
    readableReply<SetPrivacyList>(command, reply, result);
    return result;
}

void registerPrivacyListTranslators()
{
    // The lambda subscribes each translator type under the command type it translates.
    TranslatorLoader::registerGroup(TranslatorLoader::PRIVACY_LIST_GROUP, [](TranslatorLoader& loader) {
        loader.subscribeTypedTranslator<RequestPrivacyListsTranslator>(REQUEST_PRIVACY_LISTS);
        loader.subscribeTypedTranslator<SetPrivacyListTranslator>(SET_PRIVACY_LIST);
    });
}

} // namespace translator
