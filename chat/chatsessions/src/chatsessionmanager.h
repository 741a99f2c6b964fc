// The registry of open chat sessions and the receiver of the chat messages,
// message errors and room notices that concern sessions as a whole. It
// hands each incoming chat message to the session of the sender's bare JID,
// opens a one-to-one session for a sender without one when the message is
// a text, routes message errors to the session of their sender and ends
// every session at sign-out. Started in login step 8 (a key step).
//
// Session ids compare node and domain without regard to letter case.
#pragma once

#include "shared/manager.h"

#include <QList>
#include <QMap>
#include <QString>

#include <memory>

namespace command_library {
class ErrorCommand;
class GroupChatInvitation;
class LeaveChatroom;
}

namespace object_library {
class ChatMessageData;
class JabberId;
}

namespace shared {
class ContactBase;
}

namespace chatsessions {

class ChatSessionBase;
class ChatRoomMember;
class Chatroom;
class ChatroomChatSession;
class MessageReceived;
class SimpleChatSession;

class ChatSessionManager : public shared::Manager
{
    Q_OBJECT
public:
    static ChatSessionManager* getInstance();
    // Places the manager in login step 8 and installs the chat translators.
    static void registerLoginStep();
    ~ChatSessionManager() override;

    void startup() override;
    void shutdown() override;

    // The one-to-one session with the member or contact, opened if needed;
    // null when the id is held by a session of another kind.
    std::shared_ptr<SimpleChatSession> startSimpleChatSession(std::shared_ptr<ChatRoomMember> member);
    std::shared_ptr<SimpleChatSession> startSimpleChatSession(std::shared_ptr<shared::ContactBase> contact);
    // Builds and registers a new one-to-one session (a receipt-tracking one
    // for the service's own network).
    std::shared_ptr<SimpleChatSession> createSimpleChatSession(std::shared_ptr<ChatRoomMember> member,
                                                               QString resource);

    // The session table: store (replacing the entry of the same id), find,
    // and every session. Group chat sessions are kept here too.
    void storeSession(std::shared_ptr<ChatSessionBase> session);
    std::shared_ptr<ChatSessionBase> getSession(const QString& id);
    QList<std::shared_ptr<ChatSessionBase>> getSessions();
    static QString sessionKey(const QString& id);

    // Group chat in the session table.
    std::shared_ptr<ChatroomChatSession> createChatroomChatSession(std::shared_ptr<Chatroom> room,
                                                                   QList<std::shared_ptr<ChatRoomMember>> members,
                                                                   QString password);
    std::shared_ptr<ChatroomChatSession> startChatroomChatSession(
        QList<std::shared_ptr<shared::ContactBase>> contacts);
    std::shared_ptr<ChatroomChatSession> startChatroomChatSession(std::shared_ptr<Chatroom> room, QString password);
    std::shared_ptr<ChatroomChatSession> getChatroomChatSession(std::shared_ptr<object_library::JabberId> roomJid);
    // Joins the room of an invitation that was offered to the user
    // (notifyChatroomInvitation), with the invitation's password, and
    // announces the session like a joined invitation, marked as joined on
    // the user's request; null when no
    // invitation of that room is waiting or its session is open already.
    std::shared_ptr<ChatroomChatSession> acceptChatroomInvitation(const QString& roomJid);
    // Forgets an offered invitation.
    void declineChatroomInvitation(const QString& roomJid);
    // The rooms whose invitations wait for the user (bare, lower case).
    QList<QString> getOfferedInvitations();

    // Takes the session out of the table and ends it; false when absent.
    bool removeGroupChatSession(QString const& id);
    void removeChatroomChatSession(QString id);

    // Deletes every stored conversation and tells every open session.
    void clearChatHistory();
    void setEnableChatHistory(bool const& enable);
    bool isEnableChatHistory();
    void setChatHistoryPageSize(int const& size);
    int getChatHistoryPageSize();

    void setOpenChatInTabbedWindow(bool value);
    bool isOpenChatInTabbedWindow() const { return m_openChatInTabbedWindow; }

Q_SIGNALS:
    void notifyNewChatroomChatSession(std::shared_ptr<chatsessions::ChatroomChatSession> chatSession);
    void notifyNewSimpleChatSession(std::shared_ptr<chatsessions::SimpleChatSession> chatSession);
    // An invitation that is not joined by itself: its sender is no roster
    // contact, the room hides who sent it (a semi-anonymous room names the
    // inviter by the inviter's room address), or the room is on another
    // server's service. The inviter is as the room gave it.
    void notifyChatroomInvitation(std::shared_ptr<object_library::JabberId> room,
                                  std::shared_ptr<object_library::JabberId> inviter);

public Q_SLOTS:
    void onReceivedMessage(std::shared_ptr<object_library::ChatMessageData> message);
    void onGroupChatInvite(std::shared_ptr<command_library::GroupChatInvitation> invitation);
    void onErrorReceived(std::shared_ptr<command_library::ErrorCommand> error);
    void onSessionInterrupted(QString message) override;
    void onSessionRestored() override;
    void onChatroomError(std::shared_ptr<command_library::ErrorCommand> error);
    void onUserLeaveChatroom(std::shared_ptr<command_library::LeaveChatroom> leave);

private:
    ChatSessionManager();
    void registerToCommandProcessor();
    void unregisterFromCommandProcessor();
    // onRequest: the user accepted the invitation (the session says so).
    std::shared_ptr<ChatroomChatSession> joinInvitation(
        const std::shared_ptr<command_library::GroupChatInvitation>& invitation, bool onRequest = false);

    QMap<QString, std::shared_ptr<ChatSessionBase>> m_sessions;
    // Invitations offered to the user, by room (at most MAX_OFFERED).
    QMap<QString, std::shared_ptr<command_library::GroupChatInvitation>> m_offeredInvitations;
    std::shared_ptr<MessageReceived> m_chatReceiver;
    std::shared_ptr<MessageReceived> m_errorReceiver;
    std::shared_ptr<MessageReceived> m_invitationReceiver;
    std::shared_ptr<MessageReceived> m_leaveReceiver;
    bool m_openChatInTabbedWindow = false;
};

} // namespace chatsessions
