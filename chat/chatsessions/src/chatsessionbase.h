// The model of one conversation, one-to-one or in a room: its state, its
// newest messages (newest first), the signed-in user as a participant, and the
// operations and signals through which the chat windows and the transcript
// drive and follow it. Sessions send through the command bus and keep the
// thread of a conversation while messages follow each other within the hour.
//
// A session keeps only its newest RECENT_MESSAGES messages: the thread rule
// and the bound of history pages read the newest, the windows show what the
// signals bring and read older texts back from the chat history, and a
// receipt-tracking session follows its own texts that wait for a receipt
// apart from this list. A session that lives for days holds no more than one
// that has just begun.
#pragma once

#include "error_codes/errorcodes.h"
#include "object_library/chathistorydata.h"
#include "object_library/messagedata.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>

#include <deque>
#include <memory>

namespace command_library {
class Command;
class ErrorCommand;
}

namespace roster {
class Contact;
}

namespace chatsessions {

class ChatRoomMember;

class ChatSessionBase : public QObject
{
    Q_OBJECT
public:
    enum ChatSessionState : int {
        OPEN_STATE = 0,
        PARTNER_ACTIVE_STATE = 1,    // "active" without body arrived
        PARTNER_INACTIVE_STATE = 3,
        GONE_STATE = 4,              // the partner or the user left the conversation
        ENDED_STATE = 5,
    };

    // Seconds after which a conversation's thread is not continued.
    static const int INTERVAL_TIME;
    // How many of the newest messages a session keeps.
    static const int RECENT_MESSAGES;

    explicit ChatSessionBase(ChatSessionState state);
    ~ChatSessionBase() override;

    virtual bool isSimpleChatsession() const { return true; }
    virtual void addContact(std::shared_ptr<roster::Contact> contact) = 0;
    // Sends a text; a receipt-tracking session returns the receipt id.
    virtual QString sendMessage(const QString& text) = 0;
    virtual QString getId() const = 0;
    virtual void sendInactive() {}
    virtual void sendComposing() {}
    virtual void sendGone() {}
    virtual void sendPaused() {}
    virtual void receivedMessage(std::shared_ptr<object_library::ChatMessageData> message) = 0;
    virtual QList<std::shared_ptr<object_library::ChatHistoryData>> getChatHistory(const int& count);
    virtual int getRemainingChatHistoryCount() { return 0; }
    virtual void clearChatHistory() {}
    virtual void browseChatHistory() {}
    virtual bool isOffTheRecord() { return false; }
    virtual bool hasChatHistory() { return false; }
    virtual void saveReceivedChatMessage(const QString& text, const QDateTime& time);
    virtual void saveStatusMessage(const object_library::ChatHistoryData::MessageType& type, const QDateTime& time);
    virtual QList<std::shared_ptr<ChatRoomMember>> getParticipants() = 0;
    virtual QList<QString> getParticipantListJid() = 0;
    virtual std::shared_ptr<object_library::ChatMessageData> resendMessage(const QString& notificationId) = 0;
    virtual void fireChatHistoryDeleted();
    // Emits notifyAnErrorOccurs with the room error of the condition;
    // nothing for a command without error description.
    virtual void receivedError(std::shared_ptr<command_library::ErrorCommand> error);

    void setOffTheRecord(const bool& offTheRecord);

    ChatSessionState getState() const { return m_state; }
    // Ending (5) emits notifyEndChatSession.
    void setState(const ChatSessionState& state);
    void sendCommand(std::shared_ptr<command_library::Command> command);

    // Whether the session holds a message with that receipt id sent by the
    // signed-in user (ownMessage) or by somebody else: among its newest
    // messages, or among its own texts it still follows.
    bool containMessage(const QString& notificationId, const bool& ownMessage);
    // Puts the message at the front of the list; the oldest beyond
    // RECENT_MESSAGES goes.
    bool addMessage(std::shared_ptr<object_library::ChatMessageData> message);
    // The newest message, or none.
    std::shared_ptr<object_library::ChatMessageData> getFisrtSessionMessage();
    // The newest messages, newest first, at most RECENT_MESSAGES.
    QList<std::shared_ptr<object_library::ChatMessageData>> getMessages();
    // Settles the thread id of a message by the thread rule; true when a
    // new thread was started.
    bool getThreadId(QString& threadId);

    std::shared_ptr<ChatRoomMember> getOwnParticipant() const { return m_ownParticipant; }

    // Whether DEBUG lines are written: their texts are made only then.
    static bool debugLogged();

    // The room error of a stanza error condition.
    static error_codes::ChatRoomError chatRoomErrorOf(int condition);

    // The clock of the thread rule (the current time unless a test sets
    // another); process-wide.
    using Clock = QDateTime (*)();
    static void setClock(Clock clock);
    static QDateTime now();

Q_SIGNALS:
    void notifyContactAdded(std::shared_ptr<chatsessions::ChatRoomMember> member);
    void notifyContactLeave(std::shared_ptr<chatsessions::ChatRoomMember> member);
    void notifyMessagePaused();
    void notifyMessageInactive();
    void notifyMessageComposing();
    void notifyMessageGone();
    void notifyAnErrorOccurs(error_codes::ChatRoomError error);
    void notifyMessageReceived(QString message, QDateTime time, std::shared_ptr<chatsessions::ChatRoomMember> user);
    void notifyEndChatSession();
    void notifyChatHistoryDeleted();

protected:
    // An own text the session still follows although it may have left the
    // list of the newest (a receipt-tracking session's texts that wait for
    // their receipt); none by default.
    virtual std::shared_ptr<object_library::ChatMessageData> findFollowedMessage(const QString& notificationId);

    QRecursiveMutex m_mutex;

private:
    // Whole seconds from stamp to now(), as QDateTime::secsTo counts them.
    qint64 secondsSince(const QDateTime& stamp);

    ChatSessionState m_state;
    // The last message time the thread rule read, with its value since the epoch.
    QDateTime m_newestStamp;
    qint64 m_newestStampMs = 0;
    // Newest first; a message comes in at the front and the oldest leaves at
    // the back, neither moving the others.
    std::deque<std::shared_ptr<object_library::ChatMessageData>> m_messages;
    std::shared_ptr<ChatRoomMember> m_ownParticipant;
};

using ChatSessionPtr = std::shared_ptr<ChatSessionBase>;

} // namespace chatsessions

Q_DECLARE_METATYPE(std::shared_ptr<chatsessions::ChatSessionBase>)
