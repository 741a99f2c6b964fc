// One XMPP message between the chat translators, the chat sessions, the
// messaging component and the interface, with the small enumerations that
// belong to messages. Held as std::shared_ptr<MessageData> and narrowed to
// the subclass with std::dynamic_pointer_cast where needed.
#pragma once

#include "object_library/jabberid.h"
#include "stringenum/stringenum.h"

#include <QDateTime>
#include <QMap>
#include <QString>

#include <limits>
#include <memory>

namespace object_library {

enum MessageType : int {
    MESSAGE_CHAT = 0,
    MESSAGE_ERROR = 1,
    MESSAGE_GROUPCHAT = 2,
    MESSAGE_HEADLINE = 3,
    MESSAGE_NORMAL = 4,
    MESSAGE_UNKNOWN = 5,
};

struct MessageTypeInitializer {
    static void initDescriptions(QMap<MessageType, QString>& map);
    static const MessageType defaultValue;
    static const QString defaultDescription;
};

using MessageTypeEnum = shared::StringEnum<MessageTypeInitializer>;

// Chat-state notifications (XEP-0085).
enum ChatState : int {
    CHAT_STATE_ACTIVE = 0,
    CHAT_STATE_COMPOSING = 1,
    CHAT_STATE_PAUSED = 2,
    CHAT_STATE_INACTIVE = 3,
    CHAT_STATE_GONE = 4,
    CHAT_STATE_NONE = 5,
};

struct ChatStateInitializer {
    static void initDescriptions(QMap<ChatState, QString>& map);
    static const ChatState defaultValue;
    static const QString defaultDescription;
};

using ChatStateEnum = shared::StringEnum<ChatStateInitializer>;

// The delivery-receipt element ("urn:xmpp:receipts") a message carries.
enum NotificationType : int {
    NOTIFICATION_TYPE_NONE = 0,
    NOTIFICATION_TYPE_REQUEST = 1,
    NOTIFICATION_TYPE_ON_SENDER_SERVER = 2,
    NOTIFICATION_TYPE_RECEIVED = 3,
};

// How far a sent message has been confirmed; stored as its number.
enum NotificationState : int {
    NOTIFICATION_STATE_WAITING = 0,
    NOTIFICATION_STATE_CONFIRMED_BY_SERVICE = 1,
    NOTIFICATION_STATE_CONFIRMED_BY_RECIPIENT = 2,
    NOTIFICATION_STATE_TIMED_OUT = 3,
};

class MessageData
{
public:
    MessageData(MessageTypeEnum type, QString body, std::shared_ptr<JabberId> from, std::shared_ptr<JabberId> to,
                QDateTime timestamp);
    // No addresses, null body, stamped now.
    explicit MessageData(MessageType type);
    // Stamped now.
    MessageData(MessageTypeEnum type, QString body, std::shared_ptr<JabberId> from, std::shared_ptr<JabberId> to);
    virtual ~MessageData();

    void setType(const MessageTypeEnum& type) { m_type = type; }
    void setBody(const QString& body) { m_body = body; }
    void setTimestamp(const QDateTime& timestamp)
    {
        m_timestamp = timestamp;
        m_stampedAtMs = notStamped;
    }
    void setTo(const std::shared_ptr<JabberId>& to) { m_to = to; }
    void setFrom(std::shared_ptr<JabberId> from) { m_from = std::move(from); }

    MessageTypeEnum getType() const { return m_type; }
    QString getBody() const { return m_body; }
    // The local time of the stamp. A record stamped at its making works it
    // out when first asked: a local time asks the system's time zone, and
    // most records of a busy chat (receipts, chat states) are never asked.
    QDateTime getTimestamp() const
    {
        if (m_stampedAtMs != notStamped) {
            m_timestamp = QDateTime::fromMSecsSinceEpoch(m_stampedAtMs, Qt::LocalTime);
            m_stampedAtMs = notStamped;
        }
        return m_timestamp;
    }
    std::shared_ptr<JabberId> getTo() const { return m_to; }
    std::shared_ptr<JabberId> getFrom() const { return m_from; }

    // The log text.
    QString toString() const;

private:
    std::shared_ptr<JabberId> m_to;
    std::shared_ptr<JabberId> m_from;
    static constexpr qint64 notStamped = std::numeric_limits<qint64>::min();
    // Records are handled on the thread that made them: the stamp's local
    // time is filled in by the first reader.
    mutable QDateTime m_timestamp;
    mutable qint64 m_stampedAtMs = notStamped;
    QString m_body;
    MessageTypeEnum m_type;
};

class ChatMessageData : public MessageData
{
public:
    ChatMessageData();
    ChatMessageData(MessageType type, QString body, std::shared_ptr<JabberId> from, std::shared_ptr<JabberId> to);
    ChatMessageData(MessageType type, std::shared_ptr<JabberId> from, std::shared_ptr<JabberId> to,
                    ChatState state);
    ChatMessageData(MessageType type, QString body, std::shared_ptr<JabberId> from, std::shared_ptr<JabberId> to,
                    const QString& threadId);
    // The chat state named by its text; any other text gives "none".
    ChatMessageData(MessageType type, std::shared_ptr<JabberId> from, std::shared_ptr<JabberId> to,
                    QString stateText);

    void setThreadId(QString threadId) { m_threadId = threadId; }
    void setState(const ChatStateEnum& state) { m_state = state; }
    void setNotificationId(QString id) { m_notificationId = id; }
    void setNotificationState(NotificationState state) { m_notificationState = state; }
    void setNotificationType(NotificationType type) { m_notificationType = type; }

    QString getThreadId() const { return m_threadId; }
    ChatStateEnum getState() const { return m_state; }
    QString getNotificationId() const { return m_notificationId; }
    NotificationState getNotificationState() const { return m_notificationState; }
    NotificationType getNotificationType() const { return m_notificationType; }

    // The sender's bare address; empty when there is no sender.
    QString getFromBareJid() const;

    QString toString() const;

private:
    QString m_threadId;
    ChatStateEnum m_state;
    QString m_notificationId;
    NotificationState m_notificationState = NOTIFICATION_STATE_WAITING;
    NotificationType m_notificationType = NOTIFICATION_TYPE_NONE;
};

// A stored normal or headline message.
class NormalMessageData : public MessageData
{
public:
    NormalMessageData();
    NormalMessageData(QString subject, QString body, std::shared_ptr<JabberId> from, std::shared_ptr<JabberId> to,
                      QDateTime timestamp, bool received, bool read, int id);

    void setSubject(QString subject) { m_subject = subject; }
    void setId(const int& id) { m_id = id; }
    void setReceived() { m_received = true; }
    void setSent() { m_received = false; }
    void markAsRead() { m_read = true; }
    void markAsUnread() { m_read = false; }

    QString getSubject() const { return m_subject; }
    int getId() const { return m_id; }
    bool isReceived() const { return m_received; }
    bool isMarkedAsRead() const { return m_read; }

    QString toString() const;

private:
    QString m_subject;
    bool m_received = false;
    bool m_read = false;
    int m_id = 0;
};

} // namespace object_library
