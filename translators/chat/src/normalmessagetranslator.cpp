/*
 * Turns non-chat "message" stanzas into NormalMessage commands, and NormalMessage commands back
 * into stanzas. Incoming, messageOf finds the root "message" and translateStanzaMessage fills a
 * NormalMessageData. A normal message carrying a balance element is first offered to
 * buildBalanceCommand; when that yields nothing, it goes on as an ordinary message. Headline
 * bodies pass through headlineBody before the command is made. Outgoing, translateCommandMessage
 * gives the addressed element, to which body and subject are added when not empty.
 */
#include "normalmessagetranslator.h"

#include "command_library/chatcommands.h"
#include "command_library/velmoraoutcommands.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "object_library/messagedata.h"
#include "roster_presence/stanzabuilder.h"
#include "service_domains/serviceenums.h"
#include "translator/sessionidentity.h"
#include "translator/translatorhelper.h"
#include "translator/translatormanager.h"
#include "xmpp_connection/xmppstanza.h"

#include <QDomDocument>
#include <QDomNodeList>
#include <QRegularExpression>

namespace translator {

using namespace command_library;

void registerNormalMessageTranslators()
{
    // One class serves both kinds; translateXmppStanza tells them apart by the type it is handed.
    TranslatorLoader::registerGroup(TranslatorLoader::MESSAGING_GROUP, [](TranslatorLoader& loader) {
        loader.subscribeTypedTranslator<NormalMessageTranslator>(NORMAL_MESSAGE);
        loader.subscribeTypedTranslator<NormalMessageTranslator>(HEADLINE_MESSAGE);
    });
}

namespace {

// Used both to decide whether a normal message is tried as a balance push and to count the balance
// elements inside buildBalanceCommand.
const QString BALANCE_ELEMENT = QStringLiteral("voutbalance");

QDomElement messageOf(const TranslatorBase::StanzaPtr& stanza)
{
    // A null stanza, a null document, or a root with another name gives a null element, which
    // callers test with isNull.
    const auto document = stanza ? stanza->getStanza() : nullptr;
    return document ? document->firstChildElement(QStringLiteral("message")) : QDomElement();
}

} // namespace

QString NormalMessageTranslator::headlineBody(const QString& body)
{
    // All three groups are greedy, and "." also matches line breaks. Example: "Ann =x= &lt;a@b>
    // hi" becomes "Ann =x= <a@b> hi" after the replace. It then matches with "Ann", "=x=" and
    // "a@b", and comes out as "Ann  <a@b> hi", with two spaces before the address.
    static const QRegularExpression pattern(QStringLiteral("(.*) (=.*=) <(.*)>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    QString text = body;
    // Only "&lt;" is turned back; "&gt;" and "&amp;" stay as they are. The replace comes before
    // the match so that an address escaped as "&lt;...>" can match.
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return text;
    // What follows the address is kept: it is part of what was sent.
    return match.captured(1) + QStringLiteral("  <") + match.captured(3) + QLatin1Char('>')
           + text.mid(match.capturedEnd(0));
}

TranslatorBase::CommandPtr NormalMessageTranslator::translateXmppStanza(CommandType type, StanzaPtr stanza)
{
    // Error messages are accepted here too, although registration subscribes only the normal and
    // headline kinds.
    if (type != NORMAL_MESSAGE && type != HEADLINE_MESSAGE && type != ERROR_MESSAGE) {
        LOG_ENTRY(ERROR) << "NormalMessageTranslator::translateXmppStanza used for wrong command type";
        return nullptr;
    }
    LOG_ENTRY(DEBUG) << "NormalMessageTranslator::translateXmppStanza: Dealing with a "
                     << (type == HEADLINE_MESSAGE ? " HEADLINE MESSAGE" : " NORMAL OR ERROR MESSAGE");
    const QDomElement message = messageOf(stanza);
    if (message.isNull()) {
        LOG_ENTRY(ERROR) << "NormalMessageTranslator::translateXmppStanza trying to obtain an error description "
                            "from a non message stanza";
        return nullptr;
    }
    const auto record = std::make_shared<object_library::NormalMessageData>();
    translateStanzaMessage(record, message);
    // A missing or unrecognised kind is read as normal, so the balance check and the empty-body
    // check below apply to it.
    if (record->getType() == object_library::MESSAGE_UNKNOWN)
        record->setType(object_library::MessageTypeEnum(object_library::MESSAGE_NORMAL));
    const bool normal = record->getType() == object_library::MESSAGE_NORMAL;
    // Only a message that carries a balance element is tried as a push, so
    // ordinary messages leave no balance complaint in the log.
    if (normal && !message.elementsByTagName(BALANCE_ELEMENT).isEmpty()) {
        if (auto balance = buildBalanceCommand(message))
            return balance;
    }
    // Headlines and error messages may arrive without a body; only normal ones are refused for it.
    if (normal && record->getBody().isEmpty()) {
        LOG_ENTRY(ERROR) << "NormalMessageTranslator: Normal message without body is mal formed";
        return nullptr;
    }
    if (!validateMessage(record)) {
        LOG_ENTRY(ERROR) << "NormalMessageTranslator::translateXmppStanza: MessageData is mal formed";
        return nullptr;
    }
    record->setSubject(getClientElement(QStringLiteral("subject"), message));
    record->markAsUnread();
    record->setReceived();
    // Only headlines are reworked; a normal or error body is kept as it was read.
    if (type == HEADLINE_MESSAGE)
        record->setBody(headlineBody(record->getBody()));
    auto command = std::make_shared<NormalMessage>(record);
    // The command carries the kind it was read as, so one class can answer for kinds 32, 25 and 7.
    command->setType(type);
    return command;
}

TranslatorBase::StanzaPtr NormalMessageTranslator::translateCommand(CommandPtr command)
{
    const auto message = std::dynamic_pointer_cast<NormalMessage>(command);
    // A null command fails this cast as well and takes the same path.
    if (!message) {
        logCastError();
        LOG_ENTRY(ERROR) << "NormalMessageTranslator::translateCommand: Error when converting command from "
                            "base(command_library::Command) to subtype(command_library::NormalMessage)";
        return nullptr;
    }
    const auto record = message->getMessage();
    if (!record) {
        LOG_ENTRY(ERROR) << "NormalMessageTranslator::translateCommand: Error when converting command from "
                            "base(object_library::MessageData) to subtype(object_library::NormalMessageData)";
        return nullptr;
    }
    const auto document = std::make_shared<QDomDocument>();
    QDomElement element = translateCommandMessage(document, record);
    // Body first, then subject, each only when not empty; a record with neither gives a bare
    // addressed element.
    if (!record->getBody().isEmpty())
        stanza::appendTextElement(element, QStringLiteral("body"), record->getBody());
    if (!record->getSubject().isEmpty())
        stanza::appendTextElement(element, QStringLiteral("subject"), record->getSubject());
    // The element becomes the document's root only after its children are in place.
    document->appendChild(element);
    return std::make_shared<xmpp_connection::XMPPStanza>(document);
}

Transaction::TransactionResult NormalMessageTranslator::translateResult(CommandPtr, StanzaPtr reply)
{
    // The command is not consulted. Success only means the reply is a "message" whose sender has a
    // domain and whose kind is known; the subject read afterwards does not change the result.
    const QDomElement message = messageOf(reply);
    if (message.isNull()) {
        LOG_ENTRY(ERROR) << "NormalMessageTranslator::translateXmppStanza trying to obtain an error description "
                            "from a non message stanza";
        return Transaction::TRANSACTION_ERROR;
    }
    const auto record = std::make_shared<object_library::NormalMessageData>();
    translateStanzaMessage(record, message);
    if (!validateMessage(record)) {
        LOG_ENTRY(ERROR) << "NormalMessageTranslator::translateXmppStanza: MssageData is mal formed";
        return Transaction::TRANSACTION_ERROR;
    }
    record->setSubject(getClientElement(QStringLiteral("subject"), message));
    return Transaction::TRANSACTION_SUCCESS;
}

TranslatorBase::CommandPtr NormalMessageTranslator::buildBalanceCommand(const QDomElement& message) const
{
    const TranslatorHelper* helper = TranslatorHelper::getInstance();
    // elementsByTagName searches every descendant, so nested balance elements count too. Zero, or
    // two or more, refuse the push.
    if (message.elementsByTagName(BALANCE_ELEMENT).size() != 1) {
        LOG_ENTRY(ERROR) << "buildBalanceCommand"
                         << ": malformed voutservice account balance push stanza. missing voutbalance or there is "
                            "more than one.";
        return nullptr;
    }
    QString currency;
    if (!helper->getAttribute(message, BALANCE_ELEMENT, QStringLiteral("cur"), currency)) {
        LOG_ENTRY(ERROR) << "buildBalanceCommand"
                         << ": malformed voutservice account balance push stanza. the cur attribute is not present.";
        return nullptr;
    }
    // A currency made only of spaces is refused, like an empty one.
    currency = currency.trimmed();
    if (currency.isEmpty()) {
        LOG_ENTRY(ERROR) << "buildBalanceCommand" << ": voutservice account balance currency attribute is empty.";
        return nullptr;
    }
    QString balance;
    if (!helper->getAttribute(message, BALANCE_ELEMENT, QStringLiteral("bal"), balance)) {
        LOG_ENTRY(ERROR) << "buildBalanceCommand"
                         << ": malformed voutservice account balance push stanza. the bal attribute is not present.";
        return nullptr;
    }
    bool whole = false;
    // Reads a base-10 whole number after trimming: " 12 " gives 12 and "-3" gives -3, while
    // "12.5", "" or a value beyond int's range set whole to false.
    const int amount = balance.trimmed().toInt(&whole, 10);
    if (!whole) {
        LOG_ENTRY(ERROR) << "buildBalanceCommand" << ": voutservice account balance bal attribute bad format.";
        return nullptr;
    }
    if (!message.hasAttribute(QStringLiteral("to"))) {
        LOG_ENTRY(ERROR) << "buildBalanceCommand" << ": voutservice account balance bad recipient.";
        return nullptr;
    }
    const auto recipient = std::make_shared<object_library::JabberId>(message.attribute(QStringLiteral("to")));
    const auto user = getCurrentUserJabberId();
    // With no signed-in user, or with a recipient other than that user, the push is refused.
    if (!user || !user->compareTo(recipient, false)) {
        LOG_ENTRY(ERROR) << "buildBalanceCommand" << ": voutservice account balance bad recipient.";
        return nullptr;
    }
    if (!message.hasAttribute(QStringLiteral("from"))) {
        LOG_ENTRY(ERROR) << "buildBalanceCommand" << ": voutservice account balance bad format.";
        return nullptr;
    }
    const auto sender = std::make_shared<object_library::JabberId>(message.attribute(QStringLiteral("from")));
    const auto service = SessionIdentity::serviceJabberId(shared::ServiceEnums::VOUTSERVICE_SERVICE);
    // The sender must match the address SessionIdentity holds for the paid-call service; when it
    // holds none, the push is refused.
    if (!service || !service->compareTo(sender, false)) {
        LOG_ENTRY(ERROR) << "buildBalanceCommand" << ": voutservice account balance not from valid service.";
        return nullptr;
    }
    LOG_ENTRY(DEBUG) << "buildBalanceCommand" << "voutservice account balance jid: " << sender->toString()
                     << " currency: " << currency << " amount: " << amount;
    // Body and subject play no part; only sender, currency and amount make the command.
    return std::make_shared<VelmoraOutPushBalanceCommand>(sender, currency, amount);
}

} // namespace translator
