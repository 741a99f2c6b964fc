/*
 * Asks the notification proxy of the user's server, addressed as "proxy." before the server
 * domain, for the notifiable roster. Each address in the answer is added to the
 * GetNotifiableRoster transaction. The request needs the signed-in user's address. The answer must
 * be a non-error reply, its type compared in any letter case, that holds a roster element.
 */
#include "getnotifiablerostertranslator.h"

#include "command_library/rostercommands.h"
#include "logging/logmanager.h"
#include "namespaces.h"
#include "object_library/jabberid.h"
#include "replychecks.h"
#include "stanzabuilder.h"
#include "xmpp_connection/xmppstanza.h"

namespace translator {

using command_library::GetNotifiableRoster;
using command_library::Transaction;

TranslatorBase::StanzaPtr GetNotifiableRosterTranslator::translateCommand(CommandPtr command)
{
    const auto request = std::dynamic_pointer_cast<GetNotifiableRoster>(command);
    if (!request) {
        LOG_ENTRY(ERROR) << "translateCommand" << " error getting command";
        return nullptr;
    }
    const auto user = getCurrentUserJabberId();
    if (!user) {
        LOG_ENTRY(ERROR) << "translateCommand" << " error getting current jabber id";
        return nullptr;
    }
    auto document = stanza::newDocument(QStringLiteral("iq"));
    QDomElement iq = stanza::root(document);
    stanza::setAttribute(iq, QStringLiteral("id"), request->getTransactionId());
    stanza::setAttribute(iq, QStringLiteral("from"), user->toString());
    // For example, a server domain of example.com gives the address proxy.example.com.
    stanza::setAttribute(iq, QStringLiteral("to"), QStringLiteral("proxy.") + getServerDomain());
    stanza::setAttribute(iq, QStringLiteral("type"), QStringLiteral("get"));
    stanza::appendElement(iq, QStringLiteral("roster"), ns::NOTIFICATIONS);
    return stanza::toStanza(document);
}

Transaction::TransactionResult GetNotifiableRosterTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto request = replies::answeredRequest<GetNotifiableRoster>(command, reply, " error getting command");
    if (!request || replies::isErrorReply(reply, *request, Qt::CaseInsensitive))
        return Transaction::TRANSACTION_ERROR;
    const auto document = reply->getStanza();
    // Only the first roster element found anywhere in the reply is read. If there is none, the
    // reply counts as an error.
    const QDomElement roster = document ? document->elementsByTagName(QStringLiteral("roster")).at(0).toElement()
                                        : QDomElement();
    if (roster.isNull())
        return Transaction::TRANSACTION_ERROR;
    // Items are read in document order, including any nested deeper under roster. Items with an
    // empty or missing jid are skipped. Every other item makes one addJID call, so repeated items
    // give repeated calls.
    const QDomNodeList items = roster.elementsByTagName(QStringLiteral("item"));
    for (int i = 0; i < items.size(); ++i) {
        const QString jid = items.at(i).toElement().attribute(QStringLiteral("jid"));
        if (jid.isEmpty())
            continue;
        request->addJID(jid);
        LOG_ENTRY(DEBUG) << "translateResult" << " reading notifiable JID: " << jid;
    }
    return Transaction::TRANSACTION_SUCCESS;
}

} // namespace translator
