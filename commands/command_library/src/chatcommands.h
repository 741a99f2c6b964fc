// Commands of one-to-one and group chat: messages, normal and headline
// messages, entering and leaving a room, the presence of its participants,
// invitations, and reading and submitting a room's configuration form. Only
// the two configuration requests wait for an answer.
#pragma once

#include "command_library/transaction.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QDomDocument;

namespace object_library {
class MessageData;
class NormalMessageData;
class RoomParticipantData;
}

namespace command_library {

class ChatMessage : public Command
{
public:
    // Kind CHAT_MESSAGE for a one-to-one message, GROUPCHAT_MESSAGE for a room.
    ChatMessage(const CommandType& type, std::shared_ptr<object_library::MessageData> message);

    std::shared_ptr<object_library::MessageData> getMessage() const { return m_message; }
    std::shared_ptr<object_library::JabberId> getFromJid() const override;
    QString toString() const override;

private:
    std::shared_ptr<object_library::MessageData> m_message;
};

class NormalMessage : public Command
{
public:
    NormalMessage();
    explicit NormalMessage(std::shared_ptr<object_library::NormalMessageData> message);

    std::shared_ptr<object_library::NormalMessageData> getMessage() const { return m_message; }
    void setMessage(const std::shared_ptr<object_library::NormalMessageData>& message) { m_message = message; }
    void setType(CommandType type) { setCommandType(type); }
    std::shared_ptr<object_library::JabberId> getFromJid() const override;

private:
    std::shared_ptr<object_library::NormalMessageData> m_message;
};

// Base of the room commands: the room address, which is also the sender that
// receivers are keyed by.
class MultiUserChatCommand : public Command
{
public:
    std::shared_ptr<object_library::JabberId> getChatroomJid() const { return m_room; }
    std::shared_ptr<object_library::JabberId> getFromJid() const override { return m_room; }
    QString toString() const override;

protected:
    MultiUserChatCommand(const CommandType& type, std::shared_ptr<object_library::JabberId> room);
    // The room line of the log text; empty without a room.
    QString roomLine() const;

private:
    std::shared_ptr<object_library::JabberId> m_room;
};

class ChatroomStateMessage : public MultiUserChatCommand
{
public:
    ChatroomStateMessage(std::shared_ptr<object_library::JabberId> room,
                         std::shared_ptr<object_library::MessageData> message, int status);
    std::shared_ptr<object_library::MessageData> getMessage() const { return m_message; }
    int getStatus() const { return m_status; }
    QString toString() const override;

private:
    std::shared_ptr<object_library::MessageData> m_message;
    int m_status;
};

class GroupChatInvitation : public MultiUserChatCommand
{
public:
    GroupChatInvitation(std::shared_ptr<object_library::JabberId> room,
                        QList<std::shared_ptr<object_library::JabberId>> jids);
    QList<std::shared_ptr<object_library::JabberId>> getJabberIds() const { return m_jids; }
    // The first address of the list, or none.
    std::shared_ptr<object_library::JabberId> getParticipantJid() const;
    // The room password an incoming invitation carried; never logged.
    QString getPassword() const { return m_password; }
    void setPassword(const QString& password) { m_password = password; }
    QString toString() const override;

private:
    QList<std::shared_ptr<object_library::JabberId>> m_jids;
    QString m_password;
};

class LeaveChatroom : public MultiUserChatCommand
{
public:
    explicit LeaveChatroom(std::shared_ptr<object_library::JabberId> room);
    LeaveChatroom(std::shared_ptr<object_library::JabberId> room, QString nickname,
                  std::shared_ptr<object_library::RoomParticipantData> participant,
                  std::shared_ptr<object_library::JabberId> to);
    QString getNickname() const { return m_nickname; }
    std::shared_ptr<object_library::RoomParticipantData> getParticipantData() const { return m_participant; }
    std::shared_ptr<object_library::JabberId> getToJid() const { return m_to; }
    // Every status code of the departure (110: the user's own).
    QList<int> getStatusCodes() const { return m_statusCodes; }
    void setStatusCodes(const QList<int>& codes) { m_statusCodes = codes; }
    bool hasStatusCode(int code) const { return m_statusCodes.contains(code); }
    QString toString() const override;

private:
    QString m_nickname;
    std::shared_ptr<object_library::RoomParticipantData> m_participant;
    std::shared_ptr<object_library::JabberId> m_to;
    QList<int> m_statusCodes;
};

class MultiUserChatPresence : public MultiUserChatCommand
{
public:
    MultiUserChatPresence(std::shared_ptr<object_library::JabberId> room,
                          std::shared_ptr<object_library::JabberId> from, QString password);
    std::shared_ptr<object_library::JabberId> getUserJid() const { return m_from; }
    QString getPassword() const { return m_password; }
    // Says whether a password is there, never the password itself.
    QString toString() const override;

private:
    std::shared_ptr<object_library::JabberId> m_from;
    QString m_password;
};

class ParticipantInformation : public MultiUserChatCommand
{
public:
    ParticipantInformation(std::shared_ptr<object_library::JabberId> room,
                           std::shared_ptr<object_library::JabberId> participant,
                           std::shared_ptr<object_library::RoomParticipantData> data,
                           std::shared_ptr<object_library::JabberId> to, int status);
    std::shared_ptr<object_library::RoomParticipantData> getParticipantData() const { return m_data; }
    std::shared_ptr<object_library::JabberId> getParticipantJid() const { return m_participant; }
    std::shared_ptr<object_library::JabberId> getToJid() const { return m_to; }
    // The one code the room managers decide by: 201 (room created) when the
    // presence carries it, else its first code, -1 for none.
    int getStatus() const { return m_status; }
    // Every status code of the presence, in document order.
    QList<int> getStatusCodes() const { return m_statusCodes; }
    void setStatusCodes(const QList<int>& codes);
    bool hasStatusCode(int code) const { return m_statusCodes.contains(code); }
    QString toString() const override;

private:
    std::shared_ptr<object_library::RoomParticipantData> m_data;
    std::shared_ptr<object_library::JabberId> m_participant;
    std::shared_ptr<object_library::JabberId> m_to;
    int m_status;
    QList<int> m_statusCodes;
};

class ConfigureChatroomRequest : public Transaction
{
public:
    explicit ConfigureChatroomRequest(std::shared_ptr<object_library::JabberId> room);
    // The form's elements as text, for the log and for readers of text.
    QString getDescription() const { return m_description; }
    void setDescription(const QString& description) { m_description = description; }
    // The data form of the answer (its "x" element as the root of a
    // document of its own); none before the answer.
    std::shared_ptr<QDomDocument> getForm() const { return m_form; }
    void setForm(std::shared_ptr<QDomDocument> form) { m_form = std::move(form); }
    std::shared_ptr<object_library::JabberId> getChatroomJid() const { return m_room; }
    QString toString() const override;

private:
    QString m_description;
    std::shared_ptr<QDomDocument> m_form;
    std::shared_ptr<object_library::JabberId> m_room;
};

// One field of a data form to submit. The translator writes each value as
// escaped element text; no caller ever supplies markup.
struct FormField {
    QString var;
    QString type;
    QStringList values;

    bool operator==(const FormField& other) const
    {
        return var == other.var && type == other.type && values == other.values;
    }
};

class SetChatroomConfiguration : public Transaction
{
public:
    SetChatroomConfiguration(std::shared_ptr<object_library::JabberId> room, QList<FormField> fields);
    std::shared_ptr<object_library::JabberId> getChatroomJid() const { return m_room; }
    QList<FormField> getFormFields() const { return m_fields; }
    QString toString() const override;

private:
    std::shared_ptr<object_library::JabberId> m_room;
    QList<FormField> m_fields;
};

} // namespace command_library
