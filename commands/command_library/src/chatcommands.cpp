/*
 * Builds chat, plain-message and group-chat commands and renders them as indented text for logs.
 * Each toString begins with a bracketed kind name and adds one tab-indented line for each field
 * that is set, so absent addresses or records add nothing. The group-chat kinds share the room
 * address and its line through MultiUserChatCommand. ParticipantInformation keeps a single status
 * and a list of status codes in step, and code 201 takes priority whenever it is present.
 */
#include "chatcommands.h"

#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "object_library/messagedata.h"
#include "object_library/roomparticipantdata.h"

namespace command_library {

namespace {

// Every field line is a tab, the label, the value and a newline: label "[status]: " with value "3"
// gives "\t[status]: 3\n". Each label carries its own separator.
QString line(const QString& label, const QString& value)
{
    return QStringLiteral("\t") + label + value + QStringLiteral("\n");
}

} // namespace

ChatMessage::ChatMessage(const CommandType& type, std::shared_ptr<object_library::MessageData> message)
    : Command(type)
    , m_message(std::move(message))
{
}

std::shared_ptr<object_library::JabberId> ChatMessage::getFromJid() const
{
    // A missing message and a message without a sender both return null, and both are logged as
    // errors.
    std::shared_ptr<object_library::JabberId> from = m_message ? m_message->getFrom() : nullptr;
    if (!from)
        LOG_ENTRY(ERROR) << "ChatMessage::getFromJid: Message without from jabber id";
    return from;
}

QString ChatMessage::toString() const
{
    // Only ChatMessageData renders itself here. Any other MessageData subtype logs the command
    // type name and yields an empty string.
    const auto chat = std::dynamic_pointer_cast<object_library::ChatMessageData>(m_message);
    if (chat)
        return chat->toString();
    LOG_ENTRY(ERROR) << "ChatMessage::toString: Error when converting command from base type: "
                     << getCommandTypeName(getType());
    return QString();
}

NormalMessage::NormalMessage() : Command(NORMAL_MESSAGE) {}

NormalMessage::NormalMessage(std::shared_ptr<object_library::NormalMessageData> message)
    : Command(NORMAL_MESSAGE)
    , m_message(std::move(message))
{
}

std::shared_ptr<object_library::JabberId> NormalMessage::getFromJid() const
{
    // Unlike ChatMessage::getFromJid, this returns null without logging.
    return m_message ? m_message->getFrom() : nullptr;
}

MultiUserChatCommand::MultiUserChatCommand(const CommandType& type, std::shared_ptr<object_library::JabberId> room)
    : Command(type)
    , m_room(std::move(room))
{
}

QString MultiUserChatCommand::roomLine() const
{
    // Prints the full address text, whereas the two configuration requests below print only the
    // bare address.
    return m_room ? line(QStringLiteral("[chatroomJabberId]: "), m_room->toString()) : QString();
}

QString MultiUserChatCommand::toString() const
{
    return roomLine();
}

ChatroomStateMessage::ChatroomStateMessage(std::shared_ptr<object_library::JabberId> room,
                                           std::shared_ptr<object_library::MessageData> message, int status)
    : MultiUserChatCommand(CHATROOM_STATE_MESSAGE, std::move(room))
    , m_message(std::move(message))
    , m_status(status)
{
}

QString ChatroomStateMessage::toString() const
{
    QString text = QStringLiteral("[ChatroomStateMessage]\n") + roomLine();
    if (m_message)
        text += line(QStringLiteral("[message]: "), m_message->toString());
    text += line(QStringLiteral("[status]: "), QString::number(m_status));
    return text;
}

GroupChatInvitation::GroupChatInvitation(std::shared_ptr<object_library::JabberId> room,
                                         QList<std::shared_ptr<object_library::JabberId>> jids)
    : MultiUserChatCommand(GROUPCHAT_INVITATION, std::move(room))
    , m_jids(std::move(jids))
{
}

std::shared_ptr<object_library::JabberId> GroupChatInvitation::getParticipantJid() const
{
    // Only the first invited address is reported, here and in toString(); an empty list gives
    // null.
    return m_jids.isEmpty() ? nullptr : m_jids.first();
}

QString GroupChatInvitation::toString() const
{
    QString text = QStringLiteral("[GroupChatInvitation]\n") + roomLine();
    if (const auto participant = getParticipantJid())
        text += line(QStringLiteral("[participantJabberId]: "), participant->getBareJabberId());
    return text;
}

LeaveChatroom::LeaveChatroom(std::shared_ptr<object_library::JabberId> room)
    : LeaveChatroom(std::move(room), QString(), nullptr, nullptr)
{
}

LeaveChatroom::LeaveChatroom(std::shared_ptr<object_library::JabberId> room, QString nickname,
                             std::shared_ptr<object_library::RoomParticipantData> participant,
                             std::shared_ptr<object_library::JabberId> to)
    : MultiUserChatCommand(LEAVE_CHATROOM, std::move(room))
    , m_nickname(std::move(nickname))
    , m_participant(std::move(participant))
    , m_to(std::move(to))
{
}

QString LeaveChatroom::toString() const
{
    QString text = QStringLiteral("[LeaveChatroom]\n") + roomLine();
    // The participant record and the nickname share one label, so both lines appear under it when
    // both are set.
    if (m_participant)
        text += line(QStringLiteral("[participantInformation] "), m_participant->toString());
    if (!m_nickname.isEmpty())
        text += line(QStringLiteral("[participantInformation] "), m_nickname);
    if (!m_statusCodes.isEmpty()) {
        QStringList codes;
        // Codes are joined with single spaces: 110 and 307 give "110 307".
        for (int code : m_statusCodes)
            codes << QString::number(code);
        text += line(QStringLiteral("[statusCodes]: "), codes.join(QLatin1Char(' ')));
    }
    return text;
}

MultiUserChatPresence::MultiUserChatPresence(std::shared_ptr<object_library::JabberId> room,
                                             std::shared_ptr<object_library::JabberId> from, QString password)
    : MultiUserChatCommand(MULTIUSER_CHAT_PRESENCE, std::move(room))
    , m_from(std::move(from))
    , m_password(std::move(password))
{
}

QString MultiUserChatPresence::toString() const
{
    QString text = QStringLiteral("[MultiUserChatPresence]\n") + roomLine();
    if (m_from)
        text += line(QStringLiteral("[fromJabberId] "), m_from->getBareJabberId());
    // Only a mask is printed, so the password text never reaches the log string.
    if (!m_password.isEmpty())
        text += line(QStringLiteral("[password] "), QStringLiteral("***"));
    return text;
}

ParticipantInformation::ParticipantInformation(std::shared_ptr<object_library::JabberId> room,
                                               std::shared_ptr<object_library::JabberId> participant,
                                               std::shared_ptr<object_library::RoomParticipantData> data,
                                               std::shared_ptr<object_library::JabberId> to, int status)
    : MultiUserChatCommand(PARTICIPANT_INFORMATION, std::move(room))
    , m_data(std::move(data))
    , m_participant(std::move(participant))
    , m_to(std::move(to))
    , m_status(status)
{
    // A status of -1 means none, so no code is listed for it.
    if (status != -1)
        m_statusCodes.append(status);
}

void ParticipantInformation::setStatusCodes(const QList<int>& codes)
{
    m_statusCodes = codes;
    // 201 wins regardless of its position: {110, 201} gives 201, {307, 110} gives 307, and an
    // empty list gives -1.
    m_status = codes.contains(201) ? 201 : (codes.isEmpty() ? -1 : codes.first());
}

QString ParticipantInformation::toString() const
{
    QString text = QStringLiteral("[ParticipantInformation]\n") + roomLine();
    if (m_participant)
        text += line(QStringLiteral("[participantJabberId]: "), m_participant->getBareJabberId());
    if (m_data)
        text += line(QStringLiteral("[participantInformation]: "), m_data->toString());
    // A status of 0 adds no line; any other value, including -1, is printed.
    if (m_status != 0)
        text += line(QStringLiteral("[status]: "), QString::number(m_status));
    // A single code is skipped because, through the constructor and setStatusCodes, it always
    // equals m_status.
    if (m_statusCodes.size() > 1) {
        QStringList codes;
        for (int code : m_statusCodes)
            codes << QString::number(code);
        text += line(QStringLiteral("[statusCodes]: "), codes.join(QLatin1Char(' ')));
    }
    return text;
}

// Both configuration requests use a fixed time-out of 120000.
ConfigureChatroomRequest::ConfigureChatroomRequest(std::shared_ptr<object_library::JabberId> room)
    : Transaction(CONFIGURE_CHATROOM_REQUEST, 120000, true)
    , m_room(std::move(room))
{
}

QString ConfigureChatroomRequest::toString() const
{
    QString text = QStringLiteral("[ConfigureChatroomRequest]\n");
    if (m_room)
        text += line(QStringLiteral("[chatroomJabberId]: "), m_room->getBareJabberId());
    return text;
}

SetChatroomConfiguration::SetChatroomConfiguration(std::shared_ptr<object_library::JabberId> room,
                                                   QList<FormField> fields)
    : Transaction(SET_CHATROOM_CONFIGURATION, 120000, true)
    , m_room(std::move(room))
    , m_fields(std::move(fields))
{
}

// Only the room is rendered; the form fields are left out of the text.
QString SetChatroomConfiguration::toString() const
{
    QString text = QStringLiteral("[SetChatroomConfiguration]\n");
    if (m_room)
        text += line(QStringLiteral("[chatroomJabberId]: "), m_room->getBareJabberId());
    return text;
}

} // namespace command_library
