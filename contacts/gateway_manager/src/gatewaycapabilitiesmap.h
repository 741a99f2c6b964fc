// What each IM network bridged by the service supports, by gateway kind:
// whether its contacts enter the roster, whether its offline contacts can be
// chatted with, which user ids it takes and whether contacts can be added.
#pragma once

#include "service_domains/velmoragateways.h"

#include <QMap>

namespace gateway_manager {

class GatewayCapabilitiesMap
{
public:
    enum GatewayCapabilities : unsigned int {
        PROVIDES_CONTACTS = 0x01,
        OFFLINE_CHAT = 0x02,
        EMAIL_USER_ID = 0x04,
        USERNAME_USER_ID = 0x08,
        ADD_CONTACTS = 0x10,
    };

    static GatewayCapabilitiesMap* getInstance();
    virtual ~GatewayCapabilitiesMap();

    unsigned int getCapabilities(const shared::VelmoraGateways& kind) const;
    // True when the kind shares at least one bit with the argument.
    virtual bool hasCapability(const shared::VelmoraGateways& kind, const GatewayCapabilities& capability) const;
    virtual bool hasCapability(const shared::VelmoraGatewaysEnum& kind, const GatewayCapabilities& capability) const;

private:
    GatewayCapabilitiesMap();
    void initializeMap();

    QMap<shared::VelmoraGateways, unsigned int> m_map;
};

} // namespace gateway_manager
