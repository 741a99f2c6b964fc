/*
 * Builds a stored chat history entry; -1 stands for an entry that has no storage id yet.
 */
#include "object_library/chathistorydata.h"

namespace object_library {

const int ChatHistoryData::INVALID_ID = -1;

// The notification type is not taken here; it starts as NOTIFICATION_TYPE_NONE until
// setNotificationType changes it.
ChatHistoryData::ChatHistoryData(const QString& contact, const QString& message, const QDateTime& timestamp,
                                 const ChatHistoryData::MessageType& kind, bool direction, int id,
                                 const QString& notificationId, NotificationState state)
    : m_contact(contact)
    , m_message(message)
    , m_timestamp(timestamp)
    , m_kind(kind)
    , m_direction(direction)
    , m_id(id)
    , m_notificationId(notificationId)
    , m_notificationState(state)
{
}

} // namespace object_library
