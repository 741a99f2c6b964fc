/*
 * Turns a conference call command into an iq set for the rp component, and reads that component's
 * reply. translateCommand picks the initiator and finds the component's address. It then lists
 * each non-null destination as a recipient, typed by recipientType. translateResult only tells an
 * error reply apart from the rest: an error's description goes onto the command, and anything else
 * counts as success.
 */
#include "calling/conferencecalltranslator.h"

#include "command_library/conferencecall.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "roster_presence/stanzabuilder.h"
#include "service_domains/serviceenums.h"
#include "services_manager/servicesmanager.h"
#include "translator/sessionidentity.h"
#include "translator/vocabulary.h"
#include "xmpp_connection/xmppstanza.h"

#include <QDomDocument>

namespace translator {

QString ConferenceCallTranslator::recipientType(const QString& domain)
{
    // Any gateway not listed below, or none, gives the default network name.
    switch (shared::ServiceEnums::getInstance()->getGatewayFromDomain(domain)) {
    case shared::GTALK_GATEWAY:
        return QStringLiteral("gtalk");
    case shared::MSN_GATEWAY:
        return QStringLiteral("msn");
    case shared::SKYPE_GATEWAY:
        return QStringLiteral("skype");
    case shared::YAHOO_GATEWAY:
        return QStringLiteral("yahoo");
    default:
        return QStringLiteral("velmora");
    }
}

// Built as a document, so addresses and names reach the wire as text and
// never as markup.
TranslatorBase::StanzaPtr ConferenceCallTranslator::translateCommand(CommandPtr command)
{
    // A failed cast is only logged here; the null check after the initiator is chosen returns the
    // null stanza.
    const auto request = std::dynamic_pointer_cast<command_library::ConferenceCall>(command);
    if (!request)
        logCastError();
    // Without an account's user the signed-in address stands as initiator.
    const auto initiatorJid = request && request->getInitiator() ? request->getInitiator() : getCurrentUserJabberId();
    // A wrong command type or no signed-in address leaves nothing to send, so the caller gets a
    // null stanza.
    if (!request || !initiatorJid) {
        LOG_ENTRY(ERROR) << "ConferenceCallTranslator::translateCommand can not create conference command";
        return nullptr;
    }
    QString to;
    // A registered rp service address wins; otherwise the address is built from the server domain,
    // e.g. example.org gives rp.example.org.
    if (const auto rp = services_manager::ServicesManager::getInstance()->getServiceJabberId(
            shared::ServiceEnums::RP_SERVICE))
        to = rp->toString();
    else
        to = QStringLiteral("rp.") + SessionIdentity::serverDomain();

    auto document = stanza::newDocument(QStringLiteral("iq"));
    QDomElement iq = stanza::root(document);
    stanza::setAttribute(iq, QStringLiteral("id"), request->getTransactionId());
    stanza::setAttribute(iq, QStringLiteral("from"), initiatorJid->toString());
    stanza::setAttribute(iq, QStringLiteral("to"), to);
    stanza::setAttribute(iq, QStringLiteral("type"), QStringLiteral("set"));
    QDomElement rp =
        stanza::appendElement(iq, QStringLiteral("rp"), serviceNamespaceBase() + QStringLiteral("/protocol/rp"));
    QDomElement initiator =
        stanza::appendTextElement(rp, QStringLiteral("initiator"), initiatorJid->toString());
    // The initiator always gets the default network name whatever its domain, unlike recipients,
    // which are typed per address.
    stanza::setAttribute(initiator, QStringLiteral("type"), QStringLiteral("velmora"));
    for (const auto& jid : request->getDestinations()) {
        // Null destinations are skipped, so the request may carry fewer recipients than
        // destinations, or none.
        if (!jid)
            continue;
        QDomElement recipient = stanza::appendTextElement(rp, QStringLiteral("recipient"), jid->toString());
        stanza::setAttribute(recipient, QStringLiteral("type"), recipientType(jid->getDomain()));
    }
    return stanza::toStanza(document);
}

command_library::Transaction::TransactionResult ConferenceCallTranslator::translateResult(CommandPtr command,
                                                                                          StanzaPtr reply)
{
    using command_library::Transaction;
    // A null reply is not treated as an error and falls through to the success path.
    if (reply && reply->getType() == QStringLiteral("error")) {
        if (const auto request = std::dynamic_pointer_cast<command_library::ConferenceCall>(command))
            request->setError(createErrorDescription(reply));
        else
            logCastError();
        return Transaction::TRANSACTION_ERROR;
    }
    // Any reply that is not an error, a null one included, is logged as unexpected yet still
    // reported as success.
    LOG_ENTRY(WARNING) << "A RP response different from error was received when it is not supposed to arrive ";
    return Transaction::TRANSACTION_SUCCESS;
}

} // namespace translator
