// The rooms of the service's conference component: instant rooms for group
// chats (a fresh, unguessable name, or a given room), and rooms created by
// name: the manager joins the room so that the server creates it, has it
// configure itself as a persistent room, leaves it again and keeps it,
// reporting notifyChatroomCreated or notifyChatroomUnsuccess. Started in
// login step 11; shutdown() forgets every room being created.
#pragma once

#include "error_codes/errorcodes.h"
#include "shared/manager.h"

#include <QMap>
#include <QString>

#include <memory>

namespace command_library {
class Command;
class ErrorCommand;
class LeaveChatroom;
class ParticipantInformation;
}

namespace object_library {
class JabberId;
}

namespace chatsessions {

class Chatroom;
class MessageReceived;

class ChatroomManager : public shared::Manager
{
    Q_OBJECT
public:
    // One room being created by name, with the receivers that follow it.
    struct NewChatrooms {
        explicit NewChatrooms(std::shared_ptr<Chatroom> room);
        std::shared_ptr<Chatroom> chatroom;
        std::shared_ptr<MessageReceived> participantReceiver;
        std::shared_ptr<MessageReceived> leaveReceiver;
        std::shared_ptr<MessageReceived> errorReceiver;
    };

    // "_groupchat_<user's node>_<random>_@conference.<server domain>"
    static const QString groupChatName;

    static ChatroomManager* getInstance();
    // Places the manager in login step 11 and installs the room translators.
    static void registerLoginStep();
    ~ChatroomManager() override;

    void startup() override;
    void shutdown() override;

    std::shared_ptr<Chatroom> createInstantChatroom();
    std::shared_ptr<Chatroom> createInstantChatroom(std::shared_ptr<object_library::JabberId> jid);
    // A room created by name; null (and notifyChatroomUnsuccess 5, nothing
    // sent) for a name that is no room name.
    std::shared_ptr<Chatroom> createNewChatroom(QString name, bool passwordProtected, QString password);
    void setChatroomConfiguration(std::shared_ptr<Chatroom>) {}

    QString getChatroomName();
    std::shared_ptr<object_library::JabberId> getChatroomUserJabberId(const QString& chatroomJid);
    // Whether a text can be the node of a room address.
    static bool isValidRoomName(const QString& name);
    // Whether a room is on a group-chat service of the user's own server:
    // "conference.<server domain>", or one that the server lists in its
    // service discovery. Only such a room's word about who its occupants
    // really are is taken, and only its invitations may be joined by
    // themselves; any other room service may claim any address.
    static bool isOwnRoomService(const std::shared_ptr<object_library::JabberId>& room);

    // The rooms created by name, and those still being created (keys: bare
    // room addresses in lower case).
    QList<QString> getCreatedChatrooms();
    QList<QString> getNewChatrooms();

    void startNewChatroom(std::shared_ptr<NewChatrooms> record, std::shared_ptr<object_library::JabberId> jid,
                          QString password);
    void leaveNewChatroom(std::shared_ptr<NewChatrooms> record, QString& chatroomJid);
    void removeNewChatrooms(std::shared_ptr<NewChatrooms> record);
    void sendCommand(std::shared_ptr<command_library::Command> command);

Q_SIGNALS:
    void notifyChatroomCreated(QString chatroomJid);
    void notifyChatroomUnsuccess(error_codes::ChatRoomError error);

public Q_SLOTS:
    void onUserInformation(std::shared_ptr<command_library::ParticipantInformation> information);
    void onErrorReceived(std::shared_ptr<command_library::ErrorCommand> error);
    void onUserLeaveChatroom(std::shared_ptr<command_library::LeaveChatroom> leave);
    void onChatroomReady(QString chatroomJid);
    void onChatroomError(QString chatroomJid, error_codes::ChatRoomError error);

private:
    ChatroomManager();
    void onRoomPresence(std::shared_ptr<command_library::ParticipantInformation> information);
    void onRoomDeparture(std::shared_ptr<command_library::LeaveChatroom> leave);
    std::shared_ptr<NewChatrooms> recordOf(const std::shared_ptr<object_library::JabberId>& jid);
    void unregisterReceivers(const std::shared_ptr<NewChatrooms>& record);

    QMap<QString, std::shared_ptr<Chatroom>> m_chatrooms;
    QMap<QString, std::shared_ptr<NewChatrooms>> m_newChatrooms;
};

} // namespace chatsessions
