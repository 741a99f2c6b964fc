/*
 * Gives the message-type and chat-state enumerations their text names, and builds and prints the
 * message records. Each Initializer fills the map that StringEnum uses to translate between a
 * value and its text, and also supplies a default value and description. Some MessageData
 * constructors keep a given timestamp, while others record only the current epoch milliseconds,
 * which getTimestamp turns into local time on its first read. The chat and normal subclasses add
 * their own fields and extend the base log text with them.
 */
#include "object_library/messagedata.h"

namespace object_library {

// MESSAGE_UNKNOWN is the fallback value and has no entry in the map below.
const MessageType MessageTypeInitializer::defaultValue = MESSAGE_UNKNOWN;
const QString MessageTypeInitializer::defaultDescription = QStringLiteral("Unknown Message");

void MessageTypeInitializer::initDescriptions(QMap<MessageType, QString>& map)
{
    // The texts are the XMPP message type attribute values.
    map.insert(MESSAGE_CHAT, QStringLiteral("chat"));
    map.insert(MESSAGE_ERROR, QStringLiteral("error"));
    map.insert(MESSAGE_GROUPCHAT, QStringLiteral("groupchat"));
    map.insert(MESSAGE_HEADLINE, QStringLiteral("headline"));
    map.insert(MESSAGE_NORMAL, QStringLiteral("normal"));
}

const ChatState ChatStateInitializer::defaultValue = CHAT_STATE_NONE;
const QString ChatStateInitializer::defaultDescription = QStringLiteral("Unknown state");

void ChatStateInitializer::initDescriptions(QMap<ChatState, QString>& map)
{
    map.insert(CHAT_STATE_ACTIVE, QStringLiteral("active"));
    map.insert(CHAT_STATE_COMPOSING, QStringLiteral("composing"));
    map.insert(CHAT_STATE_PAUSED, QStringLiteral("paused"));
    map.insert(CHAT_STATE_INACTIVE, QStringLiteral("inactive"));
    map.insert(CHAT_STATE_GONE, QStringLiteral("gone"));
    // Unlike MESSAGE_UNKNOWN, the default state has its own text, so "none" reads back as
    // CHAT_STATE_NONE.
    map.insert(CHAT_STATE_NONE, QStringLiteral("none"));
}

// Keeps the given timestamp as it is and leaves m_stampedAtMs at notStamped, so getTimestamp
// returns it without any conversion.
MessageData::MessageData(MessageTypeEnum type, QString body, std::shared_ptr<JabberId> from,
                         std::shared_ptr<JabberId> to, QDateTime timestamp)
    : m_to(std::move(to))
    , m_from(std::move(from))
    , m_timestamp(timestamp)
    , m_body(body)
    , m_type(type)
{
}

// Records only epoch milliseconds now; the QDateTime is built later by getTimestamp, which a
// record such as a chat state may never call.
MessageData::MessageData(MessageType type)
    : m_stampedAtMs(QDateTime::currentMSecsSinceEpoch())
    , m_type(type)
{
}

// Uses the same deferred stamping as the type-only constructor, with addresses and body added.
MessageData::MessageData(MessageTypeEnum type, QString body, std::shared_ptr<JabberId> from,
                         std::shared_ptr<JabberId> to)
    : m_to(std::move(to))
    , m_from(std::move(from))
    , m_stampedAtMs(QDateTime::currentMSecsSinceEpoch())
    , m_body(body)
    , m_type(type)
{
}

MessageData::~MessageData() = default;

QString MessageData::toString() const
{
    // The getTimestamp call below may fill in the deferred local time, so printing a record also
    // builds its stamp.
    QString text = QStringLiteral("Message type ") + m_type.getDescription() + QLatin1Char('\n');
    const QDateTime timestamp = getTimestamp();
    // A default-constructed QDateTime, for a record given no stamp, is left out of the text.
    if (!timestamp.isNull() && timestamp.isValid())
        text += QStringLiteral("[timeStamp]: ") + timestamp.toString(Qt::TextDate) + QLatin1Char('\n');
    // From and to share one line: the sender part ends in a space and the recipient part in a
    // newline, and a missing address leaves its part out.
    if (m_from)
        text += QStringLiteral("[form]: ") + m_from->toString() + QLatin1Char(' ');
    if (m_to)
        text += QStringLiteral("[to]: ") + m_to->toString() + QLatin1Char('\n');
    if (!m_body.isEmpty())
        text += QStringLiteral("[body]: \n") + m_body + QLatin1Char('\n');
    return text;
}

// The default chat record has unknown type and no state, and is stamped now by the base
// constructor.
ChatMessageData::ChatMessageData()
    : MessageData(MESSAGE_UNKNOWN)
    , m_state(CHAT_STATE_NONE)
{
}

// A message with a body counts as active.
ChatMessageData::ChatMessageData(MessageType type, QString body, std::shared_ptr<JabberId> from,
                                 std::shared_ptr<JabberId> to)
    : MessageData(type, body, std::move(from), std::move(to))
    , m_state(CHAT_STATE_ACTIVE)
{
}

// A record without a body that carries only the given chat state.
ChatMessageData::ChatMessageData(MessageType type, std::shared_ptr<JabberId> from, std::shared_ptr<JabberId> to,
                                 ChatState state)
    : MessageData(type, QLatin1String(""), std::move(from), std::move(to))
    , m_state(state)
{
}

ChatMessageData::ChatMessageData(MessageType type, QString body, std::shared_ptr<JabberId> from,
                                 std::shared_ptr<JabberId> to, const QString& threadId)
    : MessageData(type, body, std::move(from), std::move(to))
    , m_threadId(threadId)
    , m_state(CHAT_STATE_ACTIVE)
{
}

// GetEnumFromDescription reads the texts registered in ChatStateInitializer; for example
// "composing" gives CHAT_STATE_COMPOSING.
ChatMessageData::ChatMessageData(MessageType type, std::shared_ptr<JabberId> from, std::shared_ptr<JabberId> to,
                                 QString stateText)
    : MessageData(type, QLatin1String(""), std::move(from), std::move(to))
    , m_state(ChatStateEnum::GetEnumFromDescription(stateText))
{
}

QString ChatMessageData::getFromBareJid() const
{
    // getFrom returns a shared_ptr copy, so the null check and the call below use the same object.
    const std::shared_ptr<JabberId> from = getFrom();
    return from ? from->getBareJabberId() : QString();
}

QString ChatMessageData::toString() const
{
    // The thread id is added only when set, but the state line is always written, "none" included.
    QString text = MessageData::toString();
    if (!m_threadId.isEmpty())
        text += QStringLiteral("[threadId]: ") + m_threadId + QLatin1Char(' ');
    text += QStringLiteral("[state]: \n") + m_state.getDescription() + QLatin1Char('\n');
    return text;
}

// Normal records have the fixed type MESSAGE_NORMAL and are stamped now.
NormalMessageData::NormalMessageData()
    : MessageData(MESSAGE_NORMAL)
{
}

// The timestamp is stored as given, unlike in the constructors that stamp now.
NormalMessageData::NormalMessageData(QString subject, QString body, std::shared_ptr<JabberId> from,
                                     std::shared_ptr<JabberId> to, QDateTime timestamp, bool received, bool read,
                                     int id)
    : MessageData(MESSAGE_NORMAL, body, std::move(from), std::move(to), timestamp)
    , m_subject(subject)
    , m_received(received)
    , m_read(read)
    , m_id(id)
{
}

QString NormalMessageData::toString() const
{
    QString text = MessageData::toString();
    if (!m_subject.isEmpty())
        text += QStringLiteral("[subject]: ") + m_subject + QLatin1Char('\n');
    // The flags print as 1 or 0, and the id always prints, as 0 when it was never set.
    text += QStringLiteral("[Received]: ") + QString::number(m_received ? 1 : 0) + QLatin1Char('\n');
    text += QStringLiteral("[Read]: ") + QString::number(m_read ? 1 : 0) + QLatin1Char('\n');
    text += QStringLiteral("[Id]: ") + QString::number(m_id) + QLatin1Char('\n');
    return text;
}

} // namespace object_library
