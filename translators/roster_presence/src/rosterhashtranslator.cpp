/*
 * Asks the server domain for the roster hash and stores the text of the answer's hash element on
 * the RosterHash transaction. The answer is read only after the shared checks pass: the command is
 * of the right kind, and the reply exists, has a document and is not of type error.
 */
#include "rosterhashtranslator.h"

#include "command_library/rostercommands.h"
#include "logging/logmanager.h"
#include "namespaces.h"
#include "object_library/jabberid.h"
#include "replychecks.h"
#include "stanzabuilder.h"
#include "translator/translatorhelper.h"
#include "xmpp_connection/xmppstanza.h"

namespace translator {

using command_library::RosterHash;
using command_library::Transaction;

TranslatorBase::StanzaPtr RosterHashTranslator::translateCommand(CommandPtr command)
{
    const auto request = std::dynamic_pointer_cast<RosterHash>(command);
    if (!request) {
        LOG_ENTRY(ERROR) << "translateCommand" << ": cannot create RosterHash command";
        return nullptr;
    }
    auto document = stanza::newDocument(QStringLiteral("iq"));
    QDomElement iq = stanza::root(document);
    stanza::setAttribute(iq, QStringLiteral("type"), QStringLiteral("get"));
    stanza::setAttribute(iq, QStringLiteral("id"), request->getTransactionId());
    if (const auto user = getCurrentUserJabberId())
        stanza::setAttribute(iq, QStringLiteral("from"), user->toString());
    // The request is sent to the server domain itself. The from attribute is set only when a
    // signed-in user is known.
    stanza::setAttribute(iq, QStringLiteral("to"), getServerDomain());
    stanza::appendElement(iq, QStringLiteral("query"), ns::rosterHash());
    return stanza::toStanza(document);
}

Transaction::TransactionResult RosterHashTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto request = replies::answeredRequest<RosterHash>(command, reply, ": wrong command");
    if (!request)
        return Transaction::TRANSACTION_ERROR;
    const auto document = replies::replyDocument(reply);
    if (!document || replies::isErrorReply(reply, *request))
        return Transaction::TRANSACTION_ERROR;
    const TranslatorHelper* helper = TranslatorHelper::getInstance();
    int code = 0;
    // An error element with a readable code under iq fails the answer, even though the type check
    // above passed.
    if (helper->getNestedAttribute(*document, QStringLiteral("iq/error"), QStringLiteral("code"), code)) {
        LOG_ENTRY(DEBUG) << "translateResult" << ": an error occurred, code = " << code;
        return Transaction::TRANSACTION_ERROR;
    }
    const QDomNodeList hashes = helper->getNestedNodes(*document, QStringLiteral("iq/query/hash"));
    QString hash;
    // Only the first iq/query/hash element is read. If there is none, or its text cannot be read
    // by getNodeTextChild, the answer is an error and the hash is left unset.
    if (hashes.isEmpty() || !helper->getNodeTextChild(hashes.at(0), hash)) {
        LOG_ENTRY(ERROR) << "translateResult" << ": no iq/query nested tag found";
        return Transaction::TRANSACTION_ERROR;
    }
    request->setRosterHash(hash);
    LOG_ENTRY(DEBUG) << "translateResult" << ": success, hash=" << hash;
    return Transaction::TRANSACTION_SUCCESS;
}

} // namespace translator
