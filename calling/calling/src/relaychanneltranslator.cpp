/*
 * Builds the relay channel iq get for a RelayChannelRequest and, when the answer arrives, copies
 * the channel's host and ports into that request. A failed cast, a missing or error reply, an
 * empty document, or an absent iq or channel element yields TRANSACTION_ERROR and leaves the
 * request's values untouched.
 */
#include "calling/relaychanneltranslator.h"

#include "command_library/relaychannelrequest.h"
#include "object_library/jabberid.h"
#include "roster_presence/stanzabuilder.h"
#include "translator/sessionidentity.h"
#include "xmpp_connection/xmppstanza.h"

#include <QDomDocument>

namespace translator {

TranslatorBase::StanzaPtr RelayChannelRequestTranslator::translateCommand(CommandPtr command)
{
    const auto request = std::dynamic_pointer_cast<command_library::RelayChannelRequest>(command);
    if (!request) {
        logCastError();
        return nullptr;
    }
    auto document = stanza::newDocument(QStringLiteral("iq"));
    QDomElement iq = stanza::root(document);
    stanza::setAttribute(iq, QStringLiteral("type"), QStringLiteral("get"));
    // The from attribute is left out when no current user JID is known.
    if (const auto user = getCurrentUserJabberId())
        stanza::setAttribute(iq, QStringLiteral("from"), user->toString());
    stanza::setAttribute(iq, QStringLiteral("to"),
                         QStringLiteral("relay.") + SessionIdentity::serverDomain());
    // The request's transaction id becomes the iq id, so the answer's id can be tied back to this
    // command.
    stanza::setAttribute(iq, QStringLiteral("id"), request->getTransactionId());
    QDomElement channel =
        stanza::appendElement(iq, QStringLiteral("channel"), QString::fromLatin1(relay_ns::CHANNEL));
    // The channel element goes out empty apart from its namespace and the udp protocol; host and
    // ports are read only from the answer.
    stanza::setAttribute(channel, QStringLiteral("protocol"), QStringLiteral("udp"));
    return stanza::toStanza(document);
}

command_library::Transaction::TransactionResult RelayChannelRequestTranslator::translateResult(CommandPtr command,
                                                                                               StanzaPtr reply)
{
    using command_library::Transaction;
    const auto request = std::dynamic_pointer_cast<command_library::RelayChannelRequest>(command);
    if (!request) {
        logCastError();
        return Transaction::TRANSACTION_ERROR;
    }
    // A reply whose type is "error" fails even if it carries a channel element.
    if (!reply || reply->getType() == QStringLiteral("error"))
        return Transaction::TRANSACTION_ERROR;
    const std::shared_ptr<QDomDocument> document = reply->getStanza();
    if (!document || !document->hasChildNodes())
        return Transaction::TRANSACTION_ERROR;
    const QDomElement iq = document->firstChildElement(QStringLiteral("iq"));
    const QDomElement channel = iq.firstChildElement(QStringLiteral("channel"));
    if (iq.isNull() || channel.isNull())
        return Transaction::TRANSACTION_ERROR;
    // A port that is not a decimal number reads as 0; gathering makes no
    // candidate of it.
    request->setLocalPort(channel.attribute(QStringLiteral("localport")).toInt());
    request->setRemotePort(channel.attribute(QStringLiteral("remoteport")).toInt());
    // A missing host attribute reads as an empty string, just as a missing port reads as 0.
    request->setHost(channel.attribute(QStringLiteral("host")));
    return Transaction::TRANSACTION_SUCCESS;
}

} // namespace translator
