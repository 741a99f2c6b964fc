/*
 * Translates XMPP chat and group-chat message stanzas into ChatMessage commands, and ChatMessage
 * commands back into message stanzas. Incoming, translateXmppStanza drops anything that is not a
 * non-error message and lets the base class fill a ChatMessageData. It then reads the chat state,
 * thread, receipt and delay payloads found in one Payloads pass, and keeps the record only when it
 * validates as chat or groupchat. Outgoing, translateCommand checks the addressee and any receipt
 * id and writes the stanza straight to text. registerChatTranslators and addChatSessionTranslators
 * both go through installGroup, whose group callback reads a shared map of named hooks each time
 * it runs.
 */
#include "chatmessagetranslator.h"

#include "command_library/chatcommands.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "object_library/messagedata.h"
#include "roster_presence/stanzabuilder.h"
#include "translator/translatormanager.h"
#include "xmpp_connection/xmppstanza.h"

#include <QMap>
#include <QTimeZone>

namespace translator {

using namespace command_library;
using object_library::ChatMessageData;

const QString ChatMessageTranslator::CHAT_STATES_NAMESPACE = QStringLiteral("http://jabber.org/protocol/chatstates");
const QString ChatMessageTranslator::RECEIPTS_NAMESPACE = QStringLiteral("urn:xmpp:receipts");
const QString ChatMessageTranslator::DELAY_NAMESPACE = QStringLiteral("urn:xmpp:delay");
const QString ChatMessageTranslator::LEGACY_DELAY_NAMESPACE = QStringLiteral("jabber:x:delay");

namespace {

// Whether DEBUG lines are written: their texts are made only then.
bool debugLogged()
{
    // A level at or below DEBUG lets DEBUG lines through, except the XMPP level, which this check
    // counts as not writing them.
    const int threshold = logging::LogManager::getInstance()->getCurrentLevel().getValue();
    return threshold <= logging::DEBUG && threshold != logging::XMPP;
}

const QString CLIENT_NAMESPACE = QStringLiteral("jabber:client");
// A legacy stamp carries no zone: year, month and day run together, a literal T, then hours,
// minutes and seconds separated by colons; readDelay sets the result to UTC.
const QString LEGACY_STAMP_FORMAT = QStringLiteral("yyyyMMddThh:mm:ss");

// The message's own payloads that the translator reads: for each namespace,
// the first direct child that declares it; a payload nested deeper (a
// forwarded copy, say) is not this message's own. Found in one pass over the
// children, as every chat text and receipt passes here.
struct Payloads {
    QDomElement state;
    QDomElement receipt;
    QDomElement delay;
    QDomElement legacyDelay;

    explicit Payloads(const QDomElement& message)
    {
        // Only an xmlns attribute written on the child itself is compared; a child that gets its
        // namespace from a prefix or an ancestor lands in no slot.
        const QString xmlns = QStringLiteral("xmlns");
        for (QDomElement child = message.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            const QString ns = child.attribute(xmlns);
            QDomElement* slot = ns == ChatMessageTranslator::CHAT_STATES_NAMESPACE   ? &state
                                : ns == ChatMessageTranslator::RECEIPTS_NAMESPACE     ? &receipt
                                : ns == ChatMessageTranslator::DELAY_NAMESPACE        ? &delay
                                : ns == ChatMessageTranslator::LEGACY_DELAY_NAMESPACE ? &legacyDelay
                                                                                      : nullptr;
            // The isNull test keeps the first match: a second chat-state child, for example, never
            // replaces the first.
            if (slot && slot->isNull())
                *slot = child;
        }
    }
};

// Every message kind that a receipt element may turn into a chat.
bool takesReceiptAsChat(const QString& type)
{
    // A message without a type attribute reads as an empty string here; groupchat, headline and
    // any other kind keep the type the base class gave them when a receipt arrives.
    return type.isEmpty() || type == QLatin1String("chat") || type == QLatin1String("normal");
}

// The moment the message was first sent, from its delay stamp; the creation
// time when there is no stamp, the current time for one that cannot be read.
void readDelay(const Payloads& payloads, const std::shared_ptr<ChatMessageData>& data)
{
    QDomElement delay = payloads.delay;
    bool legacy = false;
    // The newer delay element wins; the legacy one is used only when the newer one is missing or
    // its stamp is empty, and then the legacy format applies.
    if (delay.isNull() || delay.attribute(QStringLiteral("stamp")).isEmpty()) {
        delay = payloads.legacyDelay;
        legacy = true;
    }
    const QString stamp = delay.isNull() ? QString() : delay.attribute(QStringLiteral("stamp")).trimmed();
    // With no stamp in either element, the timestamp already in the record is left unchanged.
    if (stamp.isEmpty())
        return;
    QDateTime time;
    if (legacy) {
        time = QDateTime::fromString(stamp, LEGACY_STAMP_FORMAT);
        time.setTimeZone(QTimeZone::utc());
    } else {
        // ISODateWithMs takes an optional fraction of a second and a trailing Z or offset; a
        // result with Z or an offset is not local time and keeps its zone, and only a zone-less
        // one becomes UTC.
        time = QDateTime::fromString(stamp, Qt::ISODateWithMs);
        // A stamp without zone is UTC by definition.
        if (time.isValid() && time.timeSpec() == Qt::LocalTime)
            time.setTimeZone(QTimeZone::utc());
    }
    // The stored time is local: a stamp of 12:00 UTC read on a machine two hours east of UTC is
    // kept as 14:00 local time, and an unreadable stamp gives the current time.
    data->setTimestamp(time.isValid() ? time.toLocalTime() : QDateTime::currentDateTime());
}

QMap<QString, TranslatorLoader::GroupHook>& extraHooks()
{
    // A function-local static is built on first call, so it exists whenever a hook is added,
    // whatever order static objects start in; QMap iterates by key, so hooks run in name order,
    // not in the order they were added.
    static QMap<QString, TranslatorLoader::GroupHook> hooks;
    return hooks;
}

void installGroup()
{
    // The callback captures nothing and reads extraHooks when it runs, so it sees every hook
    // stored up to then; an empty std::function stored under some name is skipped.
    TranslatorLoader::registerGroup(TranslatorLoader::CHAT_SESSION_GROUP, [](TranslatorLoader& loader) {
        loader.subscribeTypedTranslator<ChatMessageTranslator>(ChatMessageTranslator::getCommandTypesToSubscribe());
        for (const auto& hook : extraHooks())
            if (hook)
                hook(loader);
    });
}

} // namespace

QList<CommandType> ChatMessageTranslator::getCommandTypesToSubscribe()
{
    return {CHAT_MESSAGE, GROUPCHAT_MESSAGE};
}

TranslatorBase::CommandPtr ChatMessageTranslator::translateXmppStanza(CommandType type, StanzaPtr stanza)
{
    const auto document = stanza ? stanza->getStanza() : nullptr;
    // A null stanza, a null document and a document whose top element is not message all end in
    // the same null result.
    const QDomElement message = document ? document->firstChildElement(QStringLiteral("message")) : QDomElement();
    if (message.isNull()) {
        LOG_ENTRY(ERROR) << "ChatMessageTranslator::translateXmppStanza trying to obtain an error description from a "
                            "non message stanza";
        return nullptr;
    }
    const QString typeText = message.attribute(QStringLiteral("type"));
    if (typeText == QLatin1String("error")) {
        LOG_ENTRY(DEBUG) << "ChatMessageTranslator::translateXmppStanza: an error message is no chat message";
        return nullptr;
    }

    auto data = std::make_shared<ChatMessageData>();
    translateStanzaMessage(data, message);

    const Payloads payloads(message);
    const QDomElement& stateElement = payloads.state;
    object_library::ChatStateEnum state = object_library::ChatStateEnum::GetEnumFromDescription(
        stateElement.isNull() ? QString() : stateElement.tagName());
    // With no state element the description is empty; a CHAT_STATE_NONE result is taken as active,
    // so a message with neither a state nor a receipt needs a body.
    if (state == object_library::CHAT_STATE_NONE)
        state = object_library::CHAT_STATE_ACTIVE;
    data->setState(state);
    data->setThreadId(getElement(QStringLiteral("thread"), message));

    const QDomElement& receipt = payloads.receipt;
    // A request takes the message's own id; received and on-sender-server take the id attribute of
    // the receipt element. Any other element name in the receipts namespace sets no notification
    // type but still copies its id.
    if (!receipt.isNull()) {
        if (takesReceiptAsChat(typeText))
            data->setType(object_library::MESSAGE_CHAT);
        const QString name = receipt.tagName();
        if (name == QLatin1String("request")) {
            data->setNotificationType(object_library::NOTIFICATION_TYPE_REQUEST);
            data->setNotificationId(message.attribute(QStringLiteral("id")));
        } else {
            if (name == QLatin1String("on-sender-server"))
                data->setNotificationType(object_library::NOTIFICATION_TYPE_ON_SENDER_SERVER);
            else if (name == QLatin1String("received"))
                data->setNotificationType(object_library::NOTIFICATION_TYPE_RECEIVED);
            data->setNotificationId(receipt.attribute(QStringLiteral("id")));
        }
    } else if (state == object_library::CHAT_STATE_ACTIVE && data->getBody().isEmpty()) {
        // Only an active state needs a body: a message with any other state and no body passes
        // here.
        LOG_ENTRY(DEBUG) << "ChatMessageTranslator::translateXmppStanza: MessageData is mal formed (Active without "
                            "body)";
        return nullptr;
    }

    readDelay(payloads, data);

    const bool chatKind = data->getType() == object_library::MESSAGE_CHAT
                          || data->getType() == object_library::MESSAGE_GROUPCHAT;
    // After a receipt may have turned an untyped or normal message into chat, only chat and
    // groupchat records go on; a headline message, say, ends here.
    if (!validateMessage(data) || !chatKind) {
        LOG_ENTRY(ERROR) << "ChatMessageTranslator::translateXmppStanza: MssageData is mal formed";
        return nullptr;
    }
    auto command = std::make_shared<ChatMessage>(type, data);
    if (debugLogged())
        LOG_ENTRY(DEBUG) << "ChatMessageTranslator::translateXmppStanza: ChatMessage \n" << command->toString();
    return command;
}

TranslatorBase::StanzaPtr ChatMessageTranslator::translateCommand(CommandPtr command)
{
    const auto chat = std::dynamic_pointer_cast<ChatMessage>(command);
    if (!chat) {
        logCastError();
        LOG_ENTRY(ERROR) << "ChatMessageTranslator::translateCommand: Error when converting command from "
                            "base(command_library::Command) to subtype(command_library::ChatMessage)";
        return nullptr;
    }
    const auto data = std::dynamic_pointer_cast<ChatMessageData>(chat->getMessage());
    if (!data) {
        logCastError();
        LOG_ENTRY(ERROR) << "ChatMessageTranslator::translateCommand: Error when converting command from "
                            "base(object_library::MessageData) to subtype(object_library::ChatMessageData)";
        return nullptr;
    }
    if (!data->getTo() || data->getTo()->getDomain().isEmpty()) {
        LOG_ENTRY(ERROR) << "ChatMessageTranslator::translateCommand: a message needs an addressee";
        return nullptr;
    }
    const bool receipt = data->getNotificationType() == object_library::NOTIFICATION_TYPE_RECEIVED;
    const bool request = data->getNotificationType() == object_library::NOTIFICATION_TYPE_REQUEST;
    // A receipt and a request both put their id on the wire, so an empty id is refused.
    if ((receipt || request) && data->getNotificationId().isEmpty()) {
        LOG_ENTRY(ERROR) << "ChatMessageTranslator::translateCommand: a receipt or its request needs an id";
        return nullptr;
    }

    // Written straight to text: every text is sent and few are read back
    // as documents.
    stanza::TextWriter writer;
    writer.writeStartElement(QStringLiteral("message"));
    if (data->getFrom())
        writer.writeAttribute(QStringLiteral("from"), data->getFrom()->toString());
    writer.writeAttribute(QStringLiteral("to"), data->getTo()->toString());
    if (!receipt)
        writer.writeAttribute(QStringLiteral("type"), data->getType().getDescription());
    writer.writeAttribute(QStringLiteral("xmlns"), CLIENT_NAMESPACE);
    // For a receipt the same id goes on the message and on its received element; for a request it
    // goes only on the message.
    if (receipt || request)
        writer.writeAttribute(QStringLiteral("id"), data->getNotificationId());
    // A receipt carries only the received element: thread, body, request and chat state are not
    // written, even when set.
    if (receipt) {
        writer.writeEmptyElement(QStringLiteral("received"));
        writer.writeAttribute(QStringLiteral("xmlns"), RECEIPTS_NAMESPACE);
        writer.writeAttribute(QStringLiteral("id"), data->getNotificationId());
    } else {
        if (!data->getThreadId().isEmpty())
            writer.writeTextElement(QStringLiteral("thread"), data->getThreadId());
        if (!data->getBody().isEmpty())
            writer.writeTextElement(QStringLiteral("body"), data->getBody());
        if (request) {
            writer.writeEmptyElement(QStringLiteral("request"));
            writer.writeAttribute(QStringLiteral("xmlns"), RECEIPTS_NAMESPACE);
        }
        // CHAT_STATE_NONE writes nothing; any other state becomes an empty element named by its
        // description.
        if (data->getState() != object_library::CHAT_STATE_NONE) {
            writer.writeEmptyElement(data->getState().getDescription());
            writer.writeAttribute(QStringLiteral("xmlns"), CHAT_STATES_NAMESPACE);
        }
    }
    writer.writeEndElement();
    auto result = xmpp_connection::XMPPStanza::fromWrittenText(writer.take());
    if (debugLogged())
        LOG_ENTRY(DEBUG) << "ChatMessageTranslator::translateCommand: " << result->toLogString();
    return result;
}

void registerChatTranslators()
{
    installGroup();
}

void addChatSessionTranslators(const QString& name, std::function<void(TranslatorLoader&)> hook)
{
    extraHooks().insert(name, std::move(hook));
    // Installing again after the insert is what makes a hook added after registerChatTranslators
    // part of the group.
    installGroup();
}

} // namespace translator
