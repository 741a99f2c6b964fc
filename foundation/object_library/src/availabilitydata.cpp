/*
 * Gives presence records their status table and constructors. A status given either as an enum
 * value or as text becomes a PresenceStatusEnum, and both public constructors hand everything to
 * one private constructor, which stamps the record with the current UTC time and treats the
 * personal message as set only when its text is non-empty.
 */
#include "object_library/availabilitydata.h"

namespace object_library {

const PresenceStatus PresenceStatusInitializer::defaultValue = STATUS_UNKNOWN;
const QString PresenceStatusInitializer::defaultDescription = QStringLiteral("Unknown Status");

void PresenceStatusInitializer::initDescriptions(QMap<PresenceStatus, QString>& map)
{
    // STATUS_UNKNOWN has no entry here; it serves only as the default value, described as "Unknown
    // Status".
    map.insert(STATUS_CHAT, QStringLiteral("chat"));
    map.insert(STATUS_AWAY, QStringLiteral("away"));
    map.insert(STATUS_XA, QStringLiteral("xa"));
    map.insert(STATUS_DND, QStringLiteral("dnd"));
    map.insert(STATUS_OFFLINE, QStringLiteral("offline"));
    map.insert(STATUS_NOTIFIABLE, QStringLiteral("notifiable"));
}

const int AvailabilityData::defaultPriority = 0;

AvailabilityData::AvailabilityData(PresenceStatus show, QString personalMessage, unsigned long capabilities,
                                   int priority, QString type)
    : AvailabilityData(PresenceStatusEnum(show), personalMessage, capabilities, priority, type, true)
{
}

AvailabilityData::AvailabilityData(QString show, QString personalMessage, unsigned long capabilities,
                                   int priority, QString type)
    : AvailabilityData(PresenceStatusEnum::GetEnumFromDescription(show), personalMessage, capabilities, priority,
                       type, true)
{
}

// The unnamed bool carries nothing; it only sets this overload apart from the public constructors
// that delegate to it.
AvailabilityData::AvailabilityData(const PresenceStatusEnum& show, QString personalMessage,
                                   unsigned long capabilities, int priority, QString type, bool)
    : m_show(show)
    , m_personalMessage(personalMessage)
    , m_capabilities(capabilities)
    , m_priority(priority)
    , m_type(type)
    , m_personalMessageSet(!personalMessage.isEmpty())
    , m_timestamp(QDateTime::currentDateTimeUtc())
{
}

void AvailabilityData::setPersonalMessage(QString personalMessage)
{
    m_personalMessage = personalMessage;
    m_personalMessageSet = true;
}

} // namespace object_library
