// One entry of a chat history as the account's storage writes and reads it.
#pragma once

#include "object_library/messagedata.h"

#include <QDateTime>
#include <QString>

namespace object_library {

class ChatHistoryData
{
public:
    // Stored as its number.
    enum MessageType : int {
        TEXT_ENTRY = 0,  // shown like a chat message
        CONTACT_OFFLINE_ENTRY = 1,  // the contact will receive the messages later
        CONTACT_ONLINE_ENTRY = 2,
        CHAT_MESSAGE_ENTRY = 3,
        FILE_ENTRY = 4,  // a file sent or received through the file store
        DAY_SEPARATOR_ENTRY = 5,  // made by the history reader, never stored
        RECORDING_ON_ENTRY = 6,
        RECORDING_OFF_ENTRY = 7,
    };

    // The id of an entry not yet stored.
    static const int INVALID_ID;

    ChatHistoryData(const QString& contact, const QString& message, const QDateTime& timestamp,
                    const ChatHistoryData::MessageType& kind, bool direction, int id, const QString& notificationId,
                    NotificationState state);

    void setNotificationState(NotificationState state) { m_notificationState = state; }
    void setNotificationType(NotificationType type) { m_notificationType = type; }

    QString getContact() const { return m_contact; }
    QString getMessage() const { return m_message; }
    QDateTime getTimestamp() const { return m_timestamp; }
    MessageType getMessageType() const { return m_kind; }
    // True for what the user sent (and for the entries of the client itself).
    bool getDirection() const { return m_direction; }
    int getId() const { return m_id; }
    QString getNotificationId() const { return m_notificationId; }
    NotificationState getNotificationState() const { return m_notificationState; }
    NotificationType getNotificationType() const { return m_notificationType; }

private:
    QString m_contact;
    QString m_message;
    QDateTime m_timestamp;
    MessageType m_kind;
    bool m_direction;
    int m_id;
    QString m_notificationId;
    NotificationState m_notificationState;
    NotificationType m_notificationType = NOTIFICATION_TYPE_NONE;
};

} // namespace object_library
