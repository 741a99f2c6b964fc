/*
 * Sends a last-activity query from the signed-in user to a contact's bare address. From the answer
 * it sets the contact's last-seen date to the current time minus the idle seconds reported.
 * Building the request needs both the user's and the contact's address. The answer passes the
 * shared reply checks before the seconds attribute of its query element is read.
 */
#include "getlastseentranslator.h"

#include "command_library/rostercommands.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "replychecks.h"
#include "stanzabuilder.h"
#include "translator/translatorhelper.h"
#include "xmpp_connection/xmppstanza.h"

#include <QDateTime>

namespace translator {

using command_library::GetLastSeen;
using command_library::Transaction;

const QString GetLastSeenTranslator::NS_LAST_SEEN = QStringLiteral("jabber:iq:last");

TranslatorBase::StanzaPtr GetLastSeenTranslator::translateCommand(CommandPtr command)
{
    const auto request = std::dynamic_pointer_cast<GetLastSeen>(command);
    if (!request) {
        LOG_ENTRY(ERROR) << "translateCommand" << ": Command is not GetLastSeenTranslator";
        return nullptr;
    }
    const auto user = getCurrentUserJabberId();
    const auto contact = request->getContactJid();
    // Both addresses are required. The log names the missing one, and the current user's when both
    // are missing.
    if (!user || !contact) {
        LOG_ENTRY(ERROR) << "translateCommand" << (user ? ": no contact JabberId" : ": no current-user JabberId");
        return nullptr;
    }
    auto document = stanza::newDocument(QStringLiteral("iq"));
    QDomElement iq = stanza::root(document);
    stanza::setAttribute(iq, QStringLiteral("type"), QStringLiteral("get"));
    stanza::setAttribute(iq, QStringLiteral("from"), user->toString());
    stanza::setAttribute(iq, QStringLiteral("to"), contact->getBareJabberId());
    stanza::setAttribute(iq, QStringLiteral("id"), request->getTransactionId());
    stanza::appendElement(iq, QStringLiteral("query"), NS_LAST_SEEN);
    return stanza::toStanza(document);
}

Transaction::TransactionResult GetLastSeenTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto request = replies::answeredRequest<GetLastSeen>(command, reply, ": wrong command");
    if (!request)
        return Transaction::TRANSACTION_ERROR;
    const auto document = replies::replyDocument(reply);
    if (!document || replies::isErrorReply(reply, *request))
        return Transaction::TRANSACTION_ERROR;
    QString text;
    // A missing seconds attribute is no failure: the transaction succeeds with no date set.
    if (TranslatorHelper::getInstance()->getNestedAttribute(*document, QStringLiteral("iq/query"),
                                                            QStringLiteral("seconds"), text)) {
        // Idle seconds that are no number, or negative, say nothing about
        // when the contact was seen: the date stays unknown.
        bool number = false;
        const int seconds = text.trimmed().toInt(&number);
        // For example, " 90 " trims to 90 and gives now minus 90 seconds, and "0" gives now. "-5"
        // or "abc" leave the date unset, and the transaction still succeeds.
        if (number && seconds >= 0)
            request->setLastSeenDate(QDateTime::currentDateTime().addSecs(-seconds));
        else
            LOG_ENTRY(WARNING) << "translateResult" << ": unreadable idle seconds " << text;
    }
    return Transaction::TRANSACTION_SUCCESS;
}

} // namespace translator
