// Any user known by an XMPP address: the address, a display name, the
// capability bits and the outside network the address belongs to.
#pragma once

#include "service_domains/velmoragateways.h"

#include <QString>

#include <memory>

namespace object_library {
class JabberId;
}

namespace shared {

class JabberUser
{
public:
    // Bits of what a user's client can do, as presences announce them. A
    // test for several bits succeeds only when all are set.
    enum JabberUserCapabilities : unsigned long {
        NO_CAPABILITY = 0x0,
        GROUPCHAT_CAPABILITY = 0x4,
        VOICE_CAPABILITY = 0x8,
        VOICE_RELAY_CAPABILITY = 0x10,
        LOCATION_CAPABILITY = 0x400,
        NOTIFIABLE_ON_CAPABILITY = 0x4000,
        NOTIFIABLE_OFF_CAPABILITY = 0x8000,
        SERVICE_PROXY_CAPABILITY = 0x10000,
        JINGLE_V2_CAPABILITY = 0x20000,
        WIFI_CONNECTION_CAPABILITY = 0x40000,
        CARRIER_CONNECTION_CAPABILITY = 0x80000,
        MESSAGE_ACK_CAPABILITY = 0x100000,
    };

    // Without an address the user is taken for one of the service itself.
    JabberUser(std::shared_ptr<object_library::JabberId> jid, const QString& name, unsigned long capabilities);
    virtual ~JabberUser();

    virtual QString getName() const { return m_name; }
    virtual unsigned long getCapabilities() const { return m_capabilities; }
    virtual bool hasCapability(unsigned long capability) const
    {
        return (m_capabilities & capability) == capability;
    }
    virtual void setCapabilities(unsigned long capabilities) { m_capabilities = capabilities; }
    virtual void setCapability(unsigned long capability) { m_capabilities |= capability; }

    std::shared_ptr<object_library::JabberId> getJabberId() const { return m_jid; }
    VelmoraGatewaysEnum getGateway() const { return m_gateway; }
    bool isAnnouncementUser() const;

protected:
    void setName(const QString& name) { m_name = name; }

private:
    std::shared_ptr<object_library::JabberId> m_jid;
    QString m_name;
    unsigned long m_capabilities;
    VelmoraGatewaysEnum m_gateway;
};

} // namespace shared
