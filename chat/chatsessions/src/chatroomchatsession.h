// One group conversation bound to one room: it joins the room under the
// user's occupant address (room/own node), configures a room the server has
// just created for it and then invites its members one invitation each,
// sends and receives the room's messages, and follows the other occupants'
// arrivals and departures from their presences.
//
// Occupants are told apart by their exact occupant address (the room's bare
// address without regard to case, the nickname exactly): a nickname that
// only looks like a member's in other letter case is somebody else. A
// member chosen for the group chat turns active when a presence names its
// real address, given by a room of the own server's group-chat service: a
// room of another server's service names its occupants by nickname only.
// Every group session hears every room's commands and acts only on its own
// room's.
#pragma once

#include "chatsessions/chatsessionbase.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

namespace command_library {
class ErrorCommand;
class LeaveChatroom;
class ParticipantInformation;
}

namespace chatsessions {

class Chatroom;
class MessageReceived;

class ChatroomChatSession : public ChatSessionBase
{
    Q_OBJECT
public:
    ChatroomChatSession(std::shared_ptr<Chatroom> room, QList<std::shared_ptr<ChatRoomMember>> members,
                        QString password);
    // A session that registers nothing and sends nothing.
    explicit ChatroomChatSession(std::shared_ptr<Chatroom> room);
    ~ChatroomChatSession() override;

    bool isSimpleChatsession() const override { return false; }
    // Invites one contact into the room.
    void addContact(std::shared_ptr<roster::Contact> contact) override;
    QString sendMessage(const QString& text) override;
    QString getId() const override;
    // Leaves the room.
    void sendGone() override;
    void receivedMessage(std::shared_ptr<object_library::ChatMessageData> message) override;
    // The active members (never the user).
    QList<std::shared_ptr<ChatRoomMember>> getParticipants() override;
    QList<QString> getParticipantListJid() override;
    std::shared_ptr<object_library::ChatMessageData> resendMessage(const QString&) override { return nullptr; }
    void registerToCommandProcesor();

    bool isChatroomChatSession() const;
    // The user asked for this room (answered Join to its invitation): its
    // window comes forward, where an invitation joined by itself waits.
    bool isJoinedOnRequest() const { return m_joinedOnRequest; }
    void setJoinedOnRequest(bool joined) { m_joinedOnRequest = joined; }
    std::shared_ptr<Chatroom> getChatroom() const { return m_room; }
    std::shared_ptr<object_library::JabberId> getChatroomUserJabberId() const;
    std::shared_ptr<ChatRoomMember> getMemberFromNickName(const QString& nickName);
    std::shared_ptr<ChatRoomMember> getMemberFromJabberId(std::shared_ptr<object_library::JabberId> jid);
    // The active member who is that occupant, by exact occupant address.
    std::shared_ptr<ChatRoomMember> getMemberFromOccupantJid(std::shared_ptr<object_library::JabberId> occupant);
    bool compareChatroomJid(std::shared_ptr<object_library::JabberId> chatroomJid,
                            std::shared_ptr<ChatRoomMember> member);
    bool isMyChatroomJid(std::shared_ptr<object_library::JabberId> jid) const;
    void leaveChatroomChatSession();
    // Every member, whatever its status.
    QList<std::shared_ptr<ChatRoomMember>> getMembers();

public Q_SLOTS:
    void onParticipantInformation(std::shared_ptr<command_library::ParticipantInformation> participantInformation);
    void onUserInformation(std::shared_ptr<command_library::ParticipantInformation> participantInformation);
    void onChatroomReady(QString chatroomJid);
    void onLeaveChatroom(std::shared_ptr<command_library::LeaveChatroom> leave);
    void onChatroomError(std::shared_ptr<command_library::ErrorCommand> error);
    void onParticipantOffline(const QString& nickname);

private:
    void onRoomPresence(std::shared_ptr<command_library::ParticipantInformation> information);
    void onRoomDeparture(std::shared_ptr<command_library::LeaveChatroom> leave);
    void unregisterFromCommandProcessor();
    void addMember(const std::shared_ptr<ChatRoomMember>& member, const QString& occupant);
    void removeMember(const std::shared_ptr<ChatRoomMember>& member);
    // The key of an occupant address: bare room address in lower case, "/",
    // the nickname exactly.
    static QString occupantKey(const std::shared_ptr<object_library::JabberId>& occupant);

    std::shared_ptr<MessageReceived> m_errorReceiver;
    std::shared_ptr<MessageReceived> m_participantReceiver;
    std::shared_ptr<MessageReceived> m_leaveReceiver;
    std::shared_ptr<Chatroom> m_room;
    QList<std::shared_ptr<ChatRoomMember>> m_members;
    // Occupant key of each member seen in the room.
    QHash<const ChatRoomMember*, QString> m_occupants;
    bool m_joinedOnRequest = false;
};

} // namespace chatsessions
