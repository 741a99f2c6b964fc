/*
 * Stores a user's address, name and capability bits, and derives the gateway once, at
 * construction, from the address's domain; a user without an address gets the service's own
 * gateway.
 */
#include "jabberuser.h"

#include "object_library/jabberid.h"
#include "service_domains/serviceenums.h"

namespace shared {

JabberUser::JabberUser(std::shared_ptr<object_library::JabberId> jid, const QString& name, unsigned long capabilities)
    : m_jid(std::move(jid))
    , m_name(name)
    , m_capabilities(capabilities)
    , m_gateway(m_jid ? ServiceEnums::getInstance()->getGatewayFromDomain(m_jid->getDomain()) : VELMORA_GATEWAY)
{
}

JabberUser::~JabberUser() = default;

bool JabberUser::isAnnouncementUser() const
{
    return m_jid && m_jid->isAnnouncement();
}

} // namespace shared
