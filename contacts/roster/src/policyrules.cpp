/*
 * Turns a contact's capability bits into the ones the user may use. A subscription of none clears
 * everything; otherwise the call bit, the file and contact-sharing bits and then the chat bit are
 * each set or cleared in that order, later rules overriding the input. Example: input
 * CHAT|CALL|FILES|CONTACTS|CONTACTS_TOO (0x1C9), another gateway, contact online, user without
 * CALL: 0x1C1, then (0x1C1 & ~0x180) | 0x40 = 0x41, chat kept, result 0x41.
 */
#include "policyrules.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "gateway_manager/gatewaycapabilitiesmap.h"
#include "logging/logmanager.h"
#include "roster/contact.h"

namespace roster {

PolicyRules* PolicyRules::getInstance()
{
    // Made on the first call and shared by every caller.
    static PolicyRules instance;
    return &instance;
}

PolicyRules::~PolicyRules() = default;

unsigned long PolicyRules::getPolicyCapabilities(const Contact& contact, unsigned long capabilities) const
{
    constexpr unsigned long CHAT = 0x1, CALL = 0x8, FILES = 0x40, CONTACTS = 0x80, CONTACTS_TOO = 0x100;
    if (contact.getSubscriptionStatus().getValue() == SUBSCRIPTION_NONE)
        return 0;
    unsigned long result = capabilities;
    int show = contact.getShowValue();
    // Every later rule treats an unknown show as offline.
    if (show == object_library::STATUS_UNKNOWN)
        show = object_library::STATUS_OFFLINE;
    const bool offline = show == object_library::STATUS_OFFLINE;

    unsigned long userBits = 0;
    const auto user = account_manager::AccountManager::getInstance()->getCurrentUser();
    if (user)
        userBits = user->getCapabilities();
    else
        LOG_ENTRY(WARNING) << "getPolicyCapabilities" << ": no CurrentUser instance";
    // CALL is never added: it survives only with a current user that has CALL and a contact that
    // is not offline.
    if (!(user && (userBits & CALL) && !offline))
        result &= ~CALL;

    const shared::VelmoraGateways kind = contact.getGateway().getValue();
    // No gateway or the own network forces the file and both contact-sharing bits on, even
    // offline; offline or a bot clears them; any other gateway online keeps FILES and loses the
    // sharing bits.
    if (kind == shared::NO_GATEWAY || kind == shared::VELMORA_GATEWAY)
        result |= FILES | CONTACTS | CONTACTS_TOO;
    else if (offline || kind == shared::BOT_GATEWAY)
        result &= ~(FILES | CONTACTS | CONTACTS_TOO);
    else
        result = (result & ~(CONTACTS | CONTACTS_TOO)) | FILES;

    // Offline contacts keep chat only where the gateway map grants OFFLINE_CHAT for their kind.
    const bool chat = !offline
                      || gateway_manager::GatewayCapabilitiesMap::getInstance()->hasCapability(
                          kind, gateway_manager::GatewayCapabilitiesMap::OFFLINE_CHAT);
    result = chat ? (result | CHAT) : (result & ~CHAT);
    return result;
}

} // namespace roster
