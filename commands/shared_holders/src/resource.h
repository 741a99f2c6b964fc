// One signed-in client of a user, with the latest presence it sent, its
// priority and the kind of device it runs on.
#pragma once

#include "service_domains/devicetype.h"

#include <QString>

#include <memory>

namespace object_library {
class JabberId;
class AvailabilityData;
}

namespace shared {

class Resource
{
public:
    Resource(std::shared_ptr<object_library::JabberId> jid, const QString& name);
    virtual ~Resource();

    std::shared_ptr<object_library::JabberId> getJabberId() const { return m_jid; }
    QString getName() const { return m_name; }
    std::shared_ptr<object_library::AvailabilityData> getAvailabilityData() const { return m_availability; }
    DeviceType getDeviceType() const { return m_deviceType; }

    // The presence's priority, or the default priority without a presence.
    int getPriority() const;
    bool hasCapability(unsigned long capability) const;
    // An empty presence keeps the device kind.
    void setAvailabilityData(std::shared_ptr<object_library::AvailabilityData> availability);
    void determineDeviceType() {}

private:
    std::shared_ptr<object_library::JabberId> m_jid;
    QString m_name;
    std::shared_ptr<object_library::AvailabilityData> m_availability;
    DeviceType m_deviceType = UNKNOWN_DEVICE;
};

} // namespace shared
