// The one-to-one session with a contact of the service's own network. Every
// text goes out with a receipt request under an id of its own and is then
// followed: the service's server accepts it (1), the peer's client confirms
// it (2), or neither happens in time (3) and the user may send it again.
// Incoming receipt requests are answered. Only acknowledgements naming a
// message this session sent count, and a state never moves back.
#pragma once

#include "chatsessions/notificationtimeoutcache.h"
#include "chatsessions/simplechatsession.h"

#include <QHash>

namespace chatsessions {

class VelmoraSimpleChatSession : public SimpleChatSession
{
    Q_OBJECT
public:
    VelmoraSimpleChatSession(std::shared_ptr<ChatRoomMember> partner, QString resource);
    ~VelmoraSimpleChatSession() override;

    // The receipt id of the message sent, or an empty text.
    QString sendMessage(const QString& text) override;
    void receivedMessage(std::shared_ptr<object_library::ChatMessageData> message) override;
    // Sends the timed-out message again under a new id and returns the new
    // record; null (and nothing sent) when the message is unknown.
    std::shared_ptr<object_library::ChatMessageData> resendMessage(const QString& notificationId) override;

    NotificationTimeoutCache* getTimeoutCache() { return &m_cache; }
    // How many own texts the session follows: those the peer has not yet
    // confirmed.
    int followedCount() const { return static_cast<int>(m_sent.size()); }

private Q_SLOTS:
    void onNotificationTimeout(const QString& notificationId);

protected:
    std::shared_ptr<object_library::ChatMessageData> findFollowedMessage(const QString& notificationId) override;

private:
    // The session's own sent message of that id that it still follows; or none.
    std::shared_ptr<object_library::ChatMessageData> findOwnMessage(const QString& notificationId);
    // Applies an acknowledgement (type 2) or receipt (type 3) of a message
    // this session sent; false when it names none.
    bool applyAcknowledgement(const std::shared_ptr<object_library::ChatMessageData>& ack);
    void answerRequest(const std::shared_ptr<object_library::ChatMessageData>& message, const QString& threadId);
    std::shared_ptr<object_library::ChatMessageData> sendTracked(const QString& text);

    NotificationTimeoutCache m_cache;
    // The messages this session sent that the peer has not confirmed yet, by
    // receipt id: acknowledgements are matched without walking the
    // conversation. A text the peer confirmed can change no more and goes
    // (a stored one is found in the history should anything name it again).
    QHash<QString, std::shared_ptr<object_library::ChatMessageData>> m_sent;
};

} // namespace chatsessions
