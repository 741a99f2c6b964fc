/*
 * Builds one call history entry; it has no setters, so time, duration, direction, type, contact
 * and result are all fixed here.
 */
#include "object_library/callhistoryentrydata.h"

namespace object_library {

CallHistoryEntryData::CallHistoryEntryData(QDateTime timestamp, int duration, CallDirection direction,
                                           CallType type, QString contact, CallResult result)
    : m_timestamp(timestamp)
    , m_duration(duration)
    , m_direction(direction)
    , m_type(type)
    , m_contact(contact)
    , m_result(result)
{
}

} // namespace object_library
