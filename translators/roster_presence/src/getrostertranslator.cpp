/*
 * Requests the signed-in user's roster and turns the answer into RosterItemData records on the
 * GetRoster transaction. The answer is rejected in three cases: it is an error, which is recorded
 * on the request; it has no document; or RosterHelper finds its iq's from or to attribute
 * unacceptable. Otherwise RosterHelper converts each item element, and every record it returns is
 * added.
 */
#include "getrostertranslator.h"

#include "command_library/rostercommands.h"
#include "logging/logmanager.h"
#include "namespaces.h"
#include "object_library/jabberid.h"
#include "object_library/rosteritemdata.h"
#include "rosterhelper.h"
#include "stanzabuilder.h"
#include "xmpp_connection/xmppstanza.h"

namespace translator {

using command_library::Transaction;

TranslatorBase::StanzaPtr GetRosterTranslator::translateCommand(CommandPtr command)
{
    const auto request = std::dynamic_pointer_cast<command_library::GetRoster>(command);
    if (!request) {
        LOG_ENTRY(ERROR) << "translateCommand" << ": cannot create GetRoster command";
        return nullptr;
    }
    auto document = stanza::newDocument(QStringLiteral("iq"), ns::CLIENT);
    QDomElement iq = stanza::root(document);
    stanza::setAttribute(iq, QStringLiteral("type"), QStringLiteral("get"));
    stanza::setAttribute(iq, QStringLiteral("id"), request->getTransactionId());
    // The from attribute is set only when a signed-in user is known; otherwise the request is
    // built without it. The request never carries a to.
    if (const auto user = getCurrentUserJabberId())
        stanza::setAttribute(iq, QStringLiteral("from"), user->toString());
    stanza::appendElement(iq, QStringLiteral("query"), ns::ROSTER);
    return stanza::toStanza(document);
}

Transaction::TransactionResult GetRosterTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto request = std::dynamic_pointer_cast<command_library::GetRoster>(command);
    if (!request) {
        LOG_ENTRY(ERROR) << "translateResult" << ": no GetRoster transaction present, returning error";
        return Transaction::TRANSACTION_ERROR;
    }
    if (!reply) {
        LOG_ENTRY(ERROR) << "translateResult" << ": no XMPPStanza present, returning error";
        return Transaction::TRANSACTION_ERROR;
    }
    if (reply->getType() == QLatin1String("error")) {
        request->setError(createErrorDescription(reply));
        return Transaction::TRANSACTION_ERROR;
    }
    const auto document = reply->getStanza();
    if (!document) {
        LOG_ENTRY(ERROR) << "translateResult" << ": no stanza DOM Document, returning error";
        return Transaction::TRANSACTION_ERROR;
    }
    // firstChildElement gives a null element when the document's root is not iq.
    // isToAttributeValid then fails, while isFromAttributeValid alone would pass it because its
    // from reads as empty.
    const QDomElement iq = document->firstChildElement(QStringLiteral("iq"));
    const RosterHelper* helper = RosterHelper::getInstance();
    if (!helper->isFromAttributeValid(iq)) {
        LOG_ENTRY(ERROR) << "translateResult" << ": The stanza has a wrong 'from' ( "
                         << iq.attribute(QStringLiteral("from")) << " ) attribute ";
        return Transaction::TRANSACTION_ERROR;
    }
    if (!helper->isToAttributeValid(iq)) {
        LOG_ENTRY(ERROR) << "translateResult" << ": The stanza has a wrong 'to' ( "
                         << iq.attribute(QStringLiteral("to")) << " ) attribute ";
        return Transaction::TRANSACTION_ERROR;
    }
    // Every item element in the document is read, not only those under query. Items RosterHelper
    // cannot convert, such as ones with no jid, are dropped without failing the answer.
    const QDomNodeList items = document->elementsByTagName(QStringLiteral("item"));
    LOG_ENTRY(DEBUG) << "translateResult" << ": received " << items.size() << " roster items";
    for (int i = 0; i < items.size(); ++i) {
        if (auto item = helper->fromDomToRosterItemData(items.at(i)))
            request->addRosterItemData(item);
    }
    return Transaction::TRANSACTION_SUCCESS;
}

} // namespace translator
