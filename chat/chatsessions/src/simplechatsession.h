// A one-to-one conversation with a contact on any network: text messages
// and chat-state notices out and in, replies to the resource that wrote
// last, the conversation in the chat history with paging, export, deletion
// and the off-the-record switch. Contacts of the service's own network get
// VelmoraSimpleChatSession, which adds delivery receipts.
#pragma once

#include "chatsessions/chatsessionbase.h"

namespace object_library {
class JabberId;
}

namespace chatsessions {

class SimpleChatSession : public ChatSessionBase
{
    Q_OBJECT
public:
    // The partner is never null; a non-empty resource binds the session to
    // that resource of the partner.
    SimpleChatSession(std::shared_ptr<ChatRoomMember> partner, QString resource);
    ~SimpleChatSession() override;

    void addContact(std::shared_ptr<roster::Contact> contact) override;
    // Returns the empty text.
    QString sendMessage(const QString& text) override;
    // The partner's bare address.
    QString getId() const override;
    void sendInactive() override;
    void sendComposing() override;
    void sendGone() override;
    void sendPaused() override;
    void receivedMessage(std::shared_ptr<object_library::ChatMessageData> message) override;
    QList<std::shared_ptr<object_library::ChatHistoryData>> getChatHistory(const int& count) override;
    int getRemainingChatHistoryCount() override;
    void clearChatHistory() override;
    void browseChatHistory() override;
    bool isOffTheRecord() override;
    bool hasChatHistory() override;
    void saveReceivedChatMessage(const QString& text, const QDateTime& time) override;
    void saveStatusMessage(const object_library::ChatHistoryData::MessageType& type, const QDateTime& time) override;
    QList<std::shared_ptr<ChatRoomMember>> getParticipants() override;
    QList<QString> getParticipantListJid() override;
    // Nothing to resend without receipts: null.
    std::shared_ptr<object_library::ChatMessageData> resendMessage(const QString& notificationId) override;
    void fireChatHistoryDeleted() override;
    // A conversation reports every stanza error as an unidentified one.
    void receivedError(std::shared_ptr<command_library::ErrorCommand> error) override;

    void setOffTheRecord(const bool& offTheRecord);

    std::shared_ptr<ChatRoomMember> getPartner() const { return m_partner; }
    // The address of the resource that wrote last, else the partner's.
    std::shared_ptr<object_library::JabberId> getDestinationJabberId() const;
    // Replies go to that resource of the partner from now on.
    void updateChatJabberId(QString resource);
    void sendStateMessageData(object_library::ChatState state);
    int getHistoryCursor() const { return m_cursor; }

Q_SIGNALS:
    void notifyMessageReceived(std::shared_ptr<object_library::ChatMessageData> message,
                               std::shared_ptr<chatsessions::ChatRoomMember> user);
    // Emitted by the receipt-tracking session only.
    void notifyMessageDelivery(std::shared_ptr<object_library::ChatMessageData> msg);

protected:
    QString destinationBareJid() const;
    // The newest message's time, or now.
    QDateTime historyBound();
    // The chat-state part of receiving shared with the receipt-tracking
    // session: emits the state's signal and sets the session state; false
    // (with an ERROR line) for a state that is none of the five.
    bool applyChatState(const std::shared_ptr<object_library::ChatMessageData>& message);
    // Takes over the sender's resource when it differs from the chat JID.
    void followSender(const std::shared_ptr<object_library::ChatMessageData>& message);
    // Shows and stores an incoming text (thread rule applied).
    void showReceived(const std::shared_ptr<object_library::ChatMessageData>& message, QString threadId);

private:
    std::shared_ptr<ChatRoomMember> m_partner;
    std::shared_ptr<object_library::JabberId> m_chatJid;
    int m_cursor;
};

} // namespace chatsessions
