/*
 * Keeps one client's latest presence; the priority and capability checks read that presence and
 * fall back to the default priority and to no capability when there is none.
 */
#include "resource.h"

#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"

namespace shared {

Resource::Resource(std::shared_ptr<object_library::JabberId> jid, const QString& name)
    : m_jid(std::move(jid))
    , m_name(name)
{
}

Resource::~Resource() = default;

int Resource::getPriority() const
{
    return m_availability ? m_availability->getPriority() : object_library::AvailabilityData::defaultPriority;
}

bool Resource::hasCapability(unsigned long capability) const
{
    // Without a presence even a zero capability fails; with one, the presence's own check decides.
    return m_availability && m_availability->hasCapability(capability);
}

void Resource::setAvailabilityData(std::shared_ptr<object_library::AvailabilityData> availability)
{
    m_availability = std::move(availability);
    if (m_availability)
        m_deviceType = m_availability->getDeviceType();
}

} // namespace shared
