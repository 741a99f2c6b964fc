/*
 * Builds, once and on first use of the singleton, a table that maps each gateway kind to a bit
 * mask of GatewayCapabilities, and answers queries from it.
 */
#include "gatewaycapabilitiesmap.h"

#include "service_domains/serviceenums.h"

namespace gateway_manager {

GatewayCapabilitiesMap* GatewayCapabilitiesMap::getInstance()
{
    static GatewayCapabilitiesMap instance;
    return &instance;
}

GatewayCapabilitiesMap::GatewayCapabilitiesMap()
{
    initializeMap();
}

GatewayCapabilitiesMap::~GatewayCapabilitiesMap() = default;

void GatewayCapabilitiesMap::initializeMap()
{
    using namespace shared;
    // Short aliases keep the table readable. For example, P | O | E | A is 0x01 | 0x02 | 0x04 |
    // 0x10 = 0x17.
    constexpr unsigned int P = PROVIDES_CONTACTS, O = OFFLINE_CHAT, E = EMAIL_USER_ID, U = USERNAME_USER_ID,
                           A = ADD_CONTACTS;
    m_map = {
        {NO_GATEWAY, P | O | U},        {ICQ_GATEWAY, P | O | U},       {MSN_GATEWAY, P | O | E | A},
        {GTALK_GATEWAY, P | O | E | A}, {AIM_GATEWAY, P | O | E | U | A}, {HYVES_GATEWAY, P | O | U},
        {JABBER_GATEWAY, 0},            {SKYPE_GATEWAY, 0},             {YAHOO_GATEWAY, P | O | E | A},
        {GADUGADU_GATEWAY, P | U},      {FACEBOOK_GATEWAY, P | E},      {MYSPACE_GATEWAY, P | E | A},
        {STUDIVZ_GATEWAY, P | E},       {SCHUELERVZ_GATEWAY, P | E},    {SIP_GATEWAY, P | E},
        {VELMORA_GATEWAY, P | O | U | A}, {TWITTER_GATEWAY, P | E | U}, {GAYET_GATEWAY, P | U},
        {AZBUZ_GATEWAY, P | U},         {FB_GATEWAY, P | E},            {BOT_GATEWAY, P | U | A},
    };
    // The OVI kind is added only if the flag is set when the singleton is built; a later change to
    // the flag is not seen.
    if (ServiceEnums::isOviActive)
        m_map.insert(OVI_GATEWAY, P | U);
}

unsigned int GatewayCapabilitiesMap::getCapabilities(const shared::VelmoraGateways& kind) const
{
    // A kind missing from the table has no capabilities, which includes OVI when it was left out.
    return m_map.value(kind, 0);
}

bool GatewayCapabilitiesMap::hasCapability(const shared::VelmoraGateways& kind,
                                           const GatewayCapabilities& capability) const
{
    return (getCapabilities(kind) & capability) != 0;
}

bool GatewayCapabilitiesMap::hasCapability(const shared::VelmoraGatewaysEnum& kind,
                                           const GatewayCapabilities& capability) const
{
    // Unwraps the enum wrapper and defers to the overload above.
    return hasCapability(kind.getValue(), capability);
}

} // namespace gateway_manager
