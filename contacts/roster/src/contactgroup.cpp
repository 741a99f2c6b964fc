/*
 * Keeps one named group's members keyed by bare address, so each user appears once whatever
 * resource it was added under. The roster changes membership directly through addItem and
 * removeItem, and through onContactUpdated, which compares the contact's state and group list with
 * current membership and signals only a change. appendContact and removeContact leave m_members as
 * it is and pass the whole new member list to RosterManager::updateGroup. Sorting, the online
 * count and the capability union are worked out afresh over the members on each call.
 */
#include "contactgroup.h"

#include "logging/logmanager.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"

#include <map>

namespace roster {

ContactGroup::ContactGroup(const QString& name)
    : m_name(name)
{
}

ContactGroup::~ContactGroup() = default;

// Only the name and the member map are copied; the QObject base and its connections stay with this
// object, since QObject cannot be copied.
ContactGroup& ContactGroup::operator=(const ContactGroup& other)
{
    if (this != &other) {
        m_name = other.m_name;
        m_members = other.m_members;
    }
    return *this;
}

std::shared_ptr<Contact> ContactGroup::getItem(std::shared_ptr<object_library::JabberId> jid) const
{
    if (!jid) {
        LOG_ENTRY(ERROR) << "getItem" << ": JabberId is null";
        return nullptr;
    }
    // Any resource of the same user finds the same contact; an absent address gives a null pointer
    // from QMap::value.
    return m_members.value(jid->getBareJabberId());
}

QList<std::shared_ptr<Contact>> ContactGroup::getItems(RosterSortOptions options) const
{
    // Any value outside the three sort options gives an empty list rather than a default order.
    if (options != SORT_BY_NAME && options != SORT_BY_STATUS && options != SORT_BY_COMMUNITY)
        return {};
    // A later member under an equal key goes in front of the earlier ones:
    // equal keys come out in descending bare-address order.
    std::multimap<QString, std::shared_ptr<Contact>> sorted;
    for (auto it = m_members.constBegin(); it != m_members.constEnd(); ++it) {
        const auto& contact = it.value();
        QString key;
        // A null member keeps an empty key and so sorts before every named one; in community order
        // so does a contact without an address.
        if (contact) {
            if (options == SORT_BY_NAME) {
                key = contact->getName().toLower();
            } else if (options == SORT_BY_STATUS) {
                key = contact->getShowDescription().toLower();
                // An empty show description sorts as "chat", so between "busy" and "offline".
                if (key.isEmpty())
                    key = QStringLiteral("chat");
            } else if (contact->getJabberId()) {
                key = contact->getJabberId()->getDomain().toLower();
            }
        }
        sorted.emplace_hint(sorted.lower_bound(key), key, contact);
    }
    QList<std::shared_ptr<Contact>> result;
    result.reserve(static_cast<int>(sorted.size()));
    for (const auto& entry : sorted)
        result.append(entry.second);
    return result;
}

QList<std::shared_ptr<Contact>> ContactGroup::getContacts() const
{
    QList<std::shared_ptr<Contact>> result;
    // Null entries are skipped, so the list can be shorter than count().
    for (const auto& contact : m_members) {
        if (contact)
            result.append(contact);
    }
    return result;
}

bool ContactGroup::addItem(std::shared_ptr<Contact> contact)
{
    // addItem reports true in every case, including when nothing is stored.
    if (!contact)
        return true;
    const auto jid = contact->getJabberId();
    if (!jid) {
        LOG_ENTRY(ERROR) << "addItem" << ": Contact has no JabberId!";
        return true;
    }
    // QMap::insert replaces an entry under the same bare address, so a second Contact object for
    // that user takes the first one's place.
    m_members.insert(jid->getBareJabberId(), contact);
    LOG_ENTRY(DEBUG) << "addItem" << " Contact: " << jid->toString() << " added to Contact Group: " << m_name;
    return true;
}

bool ContactGroup::removeItem(std::shared_ptr<Contact> contact)
{
    if (!contact) {
        LOG_ENTRY(ERROR) << "removeItem" << ": could not cast RosterItem into a Contact";
        return false;
    }
    const auto jid = contact->getJabberId();
    if (!jid) {
        LOG_ENTRY(ERROR) << "removeItem" << ": Contact has no JabberId!";
        return false;
    }
    // True only if an entry existed; the debug line is written either way.
    const bool removed = m_members.remove(jid->getBareJabberId()) > 0;
    LOG_ENTRY(DEBUG) << "removeItem" << " Contact: " << jid->toString() << " removed from Contact Group: " << m_name;
    return removed;
}

void ContactGroup::removeAllItems()
{
    m_members.clear();
}

int ContactGroup::countOnLine() const
{
    int online = 0;
    for (const auto& contact : m_members) {
        // Anything other than STATUS_OFFLINE counts as online, STATUS_UNKNOWN included.
        if (contact && contact->getShowValue() != object_library::STATUS_OFFLINE)
            ++online;
    }
    return online;
}

unsigned long ContactGroup::getCapabilities() const
{
    // Union of the members' bits; an empty group gives 0.
    unsigned long bits = 0;
    for (const auto& contact : m_members) {
        if (contact)
            bits |= contact->getCapabilities();
    }
    return bits;
}

bool ContactGroup::hasCapability(unsigned long capability) const
{
    // Stops at the first member that has the bit.
    for (const auto& contact : m_members) {
        if (contact && contact->hasCapability(capability))
            return true;
    }
    return false;
}

bool ContactGroup::appendContact(std::shared_ptr<Contact> contact)
{
    if (!contact) {
        LOG_ENTRY(ERROR) << "appendContact" << ": null Contact pointer";
        return false;
    }
    // Built from getContacts, so null entries are left out; a contact already in the group is
    // listed twice.
    QList<std::shared_ptr<Contact>> members = getContacts();
    members.append(contact);
    return RosterManager::getInstance()->updateGroup(m_name, members, QString());
}

bool ContactGroup::removeContact(std::shared_ptr<Contact> contact)
{
    if (!contact) {
        LOG_ENTRY(ERROR) << "removeContact" << ": null Contact pointer";
        return false;
    }
    const auto jid = contact->getJabberId();
    if (!jid) {
        LOG_ENTRY(ERROR) << "removeContact" << ": Contact has a null JID";
        return false;
    }
    const QString key = jid->getBareJabberId();
    // A contact that is not a member sends nothing to the manager and gives false.
    if (!m_members.contains(key)) {
        LOG_ENTRY(WARNING) << "removeContact" << ": Group does not contain contact whose JID is '" << key << "'";
        return false;
    }
    // The new list is every other non-null member, in bare-address order.
    QList<std::shared_ptr<Contact>> members;
    for (auto it = m_members.constBegin(); it != m_members.constEnd(); ++it) {
        if (it.key() != key && it.value())
            members.append(it.value());
    }
    return RosterManager::getInstance()->updateGroup(m_name, members, QString());
}

void ContactGroup::onContactUpdated(std::shared_ptr<Contact> contact)
{
    if (!contact) {
        LOG_ENTRY(DEBUG) << "onContactUpdated" << ": pointer to Contact is null";
        return;
    }
    // A removed contact never belongs, whatever groups it still names.
    const bool belongs = contact->getState() != shared::REMOVED_STATE && contact->getGroupList().contains(m_name);
    const auto jid = contact->getJabberId();
    if (!jid) {
        LOG_ENTRY(WARNING) << "onContactUpdated" << ": Contact " << contact->getName() << " has no JabberId";
        return;
    }
    const QString key = jid->getBareJabberId();
    const bool member = m_members.contains(key);
    // Only a change of membership is acted on: an existing member stays as stored and no signal is
    // sent, even if this is a different object for the same address.
    if (belongs && !member) {
        m_members.insert(key, contact);
        Q_EMIT notifyContactAdded(contact);
    } else if (!belongs && member) {
        m_members.remove(key);
        Q_EMIT notifyContactRemoved(contact);
    }
}

} // namespace roster
