/*
 * Builds what views show about one roster contact from four sources: its roster item, the
 * presences of its resources, the last presence received and a profile from ProfileManager. These
 * supply the name, status, personal message and capabilities. Profiles are fetched lazily:
 * contacts built from the roster queue paced refreshes, while getProfile() refreshes at once. Name
 * changes go out through the contact's own signal and also through the RosterManager's registered
 * instance for the same address.
 */
#include "contact.h"

#include "command_library/rostercommands.h"
#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "object_library/rosteritemdata.h"
#include "profile/profilemanager.h"
#include "roster/policyrules.h"
#include "roster/roster.h"
#include "roster/rostermanager.h"
#include "shared_holders/avatarbase.h"
#include "shared_holders/profilebase.h"
#include "translator/sessionidentity.h"

namespace roster {

using object_library::AvailabilityData;
using object_library::RosterItemData;

// These descriptions are the subscription attribute's wire values; getSubscriptionStatus looks
// them up with GetEnumFromDescription.
const SubscriptionStatusValue SubscriptionStatusInitializer::defaultValue = SUBSCRIPTION_NONE;
const QString SubscriptionStatusInitializer::defaultDescription = QStringLiteral("NONE");

void SubscriptionStatusInitializer::initDescriptions(QMap<SubscriptionStatusValue, QString>& map)
{
    map.insert(SUBSCRIPTION_NONE, QStringLiteral("none"));
    map.insert(SUBSCRIPTION_TO, QStringLiteral("to"));
    map.insert(SUBSCRIPTION_FROM, QStringLiteral("from"));
    map.insert(SUBSCRIPTION_BOTH, QStringLiteral("both"));
}

// A contact counts as loaded only with both an address and a roster item; without either it starts
// removed and gets no profile.
Contact::Contact(std::shared_ptr<object_library::JabberId> jid, std::shared_ptr<RosterItemData> item)
    : shared::ContactBase(jid, QString())
    , m_item(std::move(item))
{
    if (jid && m_item) {
        shared::ContactBase::setState(shared::LOADED_STATE);
        initializeProfile();
    } else {
        shared::ContactBase::setState(shared::REMOVED_STATE);
    }
}

// Only the base part is copied; the roster item, profile, avatar and last presence of the copy
// start empty.
Contact::Contact(const Contact& other)
    : shared::ContactBase(other)
{
}

Contact::~Contact() = default;

void Contact::initializeProfile()
{
    const auto jid = getJabberId();
    const QString domain = translator::SessionIdentity::serverDomain();
    if (!jid || domain.isEmpty() || !jid->toString().contains(QStringLiteral("@%1").arg(domain)))
        return;
    // A roster of thousands makes as many contacts at once: their profiles
    // are asked for in paced batches, after the list is shown.
    if (!holdProfile(false))
        LOG_ENTRY(ERROR) << "initializeProfile" << " Profile is null";
}

std::shared_ptr<AvailabilityData> Contact::getAvailabilityData() const
{
    std::shared_ptr<AvailabilityData> best;
    // -129 lies below the lowest XMPP priority of -128, so the first online resource always wins
    // the first comparison. Offline resources are skipped, a tie goes to the later timestamp, and
    // with no online resource a new offline entry is returned.
    int bestPriority = -129;
    for (const auto& resource : getResources()) {
        const auto presence = resource ? resource->getAvailabilityData() : nullptr;
        if (!presence || presence->getShow().getValue() == object_library::STATUS_OFFLINE)
            continue;
        if (presence->getPriority() > bestPriority
            || (best && presence->getPriority() == bestPriority && best->getTimestamp() < presence->getTimestamp())) {
            best = presence;
            bestPriority = presence->getPriority();
        }
    }
    if (best)
        return best;
    return std::make_shared<AvailabilityData>(object_library::STATUS_OFFLINE, QString(), 0,
                                              AvailabilityData::defaultPriority, QString());
}

bool Contact::isNotifiable() const
{
    // An outgoing subscribe still pending rules notifiable out. Otherwise the contact is
    // notifiable when its last presence has the proxy capability and it has exactly one resource,
    // or when it has no resources and Roster lists its bare address as notifiable.
    if (m_item && m_item->getAsk() == QLatin1String("subscribe"))
        return false;
    const int resources = getResources().size();
    if (m_lastPresence && m_lastPresence->hasCapability(shared::JabberUser::SERVICE_PROXY_CAPABILITY)
        && resources == 1)
        return true;
    const auto jid = getJabberId();
    return resources == 0 && jid && Roster::getInstance()->isContactInNotifiableRoster(jid->getBareJabberId());
}

int Contact::getShowValue() const
{
    if (isNotifiable())
        return object_library::STATUS_NOTIFIABLE;
    return getAvailabilityData()->getShow().getValue();
}

QString Contact::getAvailabilityString() const
{
    return getAvailabilityData()->getShow().getDescription();
}

QString Contact::getShowDescription() const
{
    if (isNotifiable())
        return object_library::PresenceStatusEnum(object_library::STATUS_NOTIFIABLE).getDescription();
    return getAvailabilityString();
}

QString Contact::getPersonalMessage() const
{
    // For a notifiable contact, the last presence wins first, then the profile's status field.
    // While the profile is not loaded the result is empty rather than the availability message.
    if (isNotifiable()) {
        if (m_lastPresence)
            return m_lastPresence->getPersonalMessage();
        if (m_profile) {
            if (m_profile->getAllFields().contains(QStringLiteral("status")))
                return m_profile->getField(QStringLiteral("status"));
            if (m_profile->getState() != shared::LOADED_STATE)
                return QString();
        }
    }
    return getAvailabilityData()->getPersonalMessage();
}

shared::DeviceType Contact::getMainDevice()
{
    return getAvailabilityData()->getDeviceType();
}

std::shared_ptr<object_library::JabberId> Contact::getPriorJid() const
{
    return getAvailabilityData()->getFromJid();
}

QString Contact::getNickname() const
{
    return m_item && m_item->isNicknameGiven() ? m_item->getNickname() : QString();
}

QString Contact::getProfileAlias() const
{
    return m_profile ? m_profile->getField(QStringLiteral("nickname")) : QString();
}

// The name is the first non-empty of: the roster nickname, the presence alias, the profile
// nickname, then the node of the address. When the friendly form differs from the address, its
// node is used instead.
QString Contact::getName() const
{
    if (m_item && m_item->isNicknameGiven() && !m_item->getNickname().isEmpty())
        return m_item->getNickname();
    if (m_lastPresence && !m_lastPresence->getAlias().isEmpty())
        return m_lastPresence->getAlias();
    const QString alias = getProfileAlias();
    if (!alias.isEmpty())
        return alias;
    const auto jid = getJabberId();
    if (!jid) {
        LOG_ENTRY(DEBUG) << "Contact::getName(): no nickname, no profile, and no jid!";
        return QString();
    }
    const QString friendly = jid->getFriendlyJid();
    if (jid->toString() == friendly)
        return jid->getNode();
    return object_library::JabberId(friendly).getNode();
}

QList<QString> Contact::getGroupList() const
{
    return m_item ? m_item->getGroups() : QList<QString>();
}

SubscriptionStatus Contact::getSubscriptionStatus() const
{
    if (!m_item || !m_item->isSubscriptionGiven())
        return SubscriptionStatus(SUBSCRIPTION_NONE);
    return SubscriptionStatus::GetEnumFromDescription(m_item->getSubscription());
}

bool Contact::pendingSubscription() const
{
    // NONE and FROM count as pending, so only TO or BOTH means the contact's presence is received.
    const auto status = getSubscriptionStatus().getValue();
    return status != SUBSCRIPTION_TO && status != SUBSCRIPTION_BOTH;
}

unsigned long Contact::getCapabilities() const
{
    // Capability bits are ORed across all resources, and PolicyRules may then change the set.
    unsigned long bits = 0;
    for (const auto& resource : getResources()) {
        if (resource && resource->getAvailabilityData())
            bits |= resource->getAvailabilityData()->getCapabilities();
    }
    return PolicyRules::getInstance()->getPolicyCapabilities(*this, bits);
}

bool Contact::hasCapability(unsigned long capability) const
{
    // Every bit in capability must be present; a mask of several bits fails if any one is missing.
    return (getCapabilities() & capability) == capability;
}

bool Contact::isGroupchatSupported() const
{
    // Offline, unknown, extended-away and notifiable contacts never offer group chat, whatever
    // their capabilities.
    const int show = getShowValue();
    if (show == object_library::STATUS_OFFLINE || show == object_library::STATUS_UNKNOWN
        || show == object_library::STATUS_XA || isNotifiable())
        return false;
    return hasCapability(shared::JabberUser::GROUPCHAT_CAPABILITY);
}

std::shared_ptr<object_library::JabberId> Contact::getLocatableResourceJid() const
{
    for (const auto& resource : getResources()) {
        if (resource && resource->getAvailabilityData()
            && resource->getAvailabilityData()->hasCapability(shared::JabberUser::LOCATION_CAPABILITY))
            return resource->getJabberId();
    }
    return nullptr;
}

std::shared_ptr<shared::ProfileBase> Contact::getProfile()
{
    return holdProfile(true);
}

// The profile is fetched once. refreshAtOnce refreshes it now (getProfile), otherwise
// ProfileManager queues it for a paced batch. Later calls return the held profile without
// refreshing it.
std::shared_ptr<shared::ProfileBase> Contact::holdProfile(bool refreshAtOnce)
{
    if (!m_profile) {
        auto* manager = profile::ProfileManager::getInstance();
        m_profile = manager->getProfile(getJabberId());
        if (m_profile) {
            connect(m_profile.get(), &shared::DataContainer::notifyStateChanged, this, &Contact::onProfileStateChanged);
            if (refreshAtOnce)
                m_profile->refresh();
            else
                manager->refreshSoon(m_profile);
        }
    }
    return m_profile;
}

shared::ContactBase::AvatarPtr Contact::getAvatar()
{
    if (!m_avatarHolder)
        m_avatarHolder = shared::ContactBase::avatarFromSource(getJabberId());
    return m_avatarHolder;
}

std::shared_ptr<RosterItemData> Contact::ensureRosterItem()
{
    if (!m_item)
        m_item = std::make_shared<RosterItemData>(getJabberId());
    return m_item;
}

void Contact::setData(std::shared_ptr<RosterItemData> item)
{
    // A null item always counts as a change. A new item counts as one only when its nickname
    // differs from the name shown now; when no item was held before, nothing is announced.
    bool changed = false;
    if (!item)
        changed = true;
    else if (m_item)
        changed = item->getNickname() != getName();
    m_item = std::move(item);
    if (changed)
        fireNameUpdated();
}

void Contact::onUpdate(std::shared_ptr<RosterItemData> pData)
{
    if (!pData) {
        LOG_ENTRY(WARNING) << "Contact::onUpdate(): attempt to update contact '" << getName() << "' "
                           << "with a null RosterItemData pointer";
        return;
    }
    // The name is compared before and after the replacement, so only a visible change is
    // announced.
    const QString before = getName();
    m_item = std::move(pData);
    if (getName() != before)
        fireNameUpdated();
}

void Contact::onUpdatePresence(std::shared_ptr<object_library::JabberId> pJid,
                               std::shared_ptr<AvailabilityData> pAvailability)
{
    if (!pJid) {
        LOG_ENTRY(ERROR) << "onUpdatePresence" << ": JabberId is null";
        return;
    }
    const auto own = getJabberId();
    // Bare addresses are compared, so a presence from any resource of this user is accepted.
    if (!own || own->getBareJabberId() != pJid->getBareJabberId()) {
        LOG_ENTRY(ERROR) << "onUpdatePresence" << ": presence JabberId doesn't match that of the Contact's";
        LOG_ENTRY(ERROR) << "onUpdatePresence" << ": Contact  JabberId = " << (own ? own->toString() : QString());
        LOG_ENTRY(ERROR) << "onUpdatePresence" << ": presence JabberId = " << pJid->toString();
        return;
    }
    if (!pAvailability) {
        LOG_ENTRY(WARNING) << "onUpdatePresence" << ": no AvailabilityData";
        return;
    }
    updatePresence(pJid, pAvailability);
}

void Contact::onProfileStateChanged(shared::DataContainerStates, shared::DataContainerStates newState)
{
    // Only a loaded or removed profile can change the name, and only when its alias is set while
    // no roster nickname overrides it.
    if (newState != shared::LOADED_STATE && newState != shared::REMOVED_STATE)
        return;
    if (!getProfileAlias().isEmpty() && getNickname().isEmpty())
        fireNameUpdated();
}

void Contact::setAvailabilityData(std::shared_ptr<AvailabilityData> availability)
{
    if (!availability)
        return;
    const QString before = getName();
    // An unavailable presence keeps the previous alias and message. Any other presence clears the
    // last-seen date when its offline state differs from the current show value, which is read
    // before m_lastPresence is replaced.
    if (availability->getType() == QLatin1String("unavailable")) {
        availability->setAlias(m_lastPresence ? m_lastPresence->getAlias() : QString());
        availability->setPersonalMessage(m_lastPresence ? m_lastPresence->getPersonalMessage() : QString());
    } else {
        const bool presenceOffline = shownOffline(availability->getShow().getValue());
        if (presenceOffline != shownOffline(getShowValue()))
            m_lastSeen = QDateTime();
    }
    m_lastPresence = std::move(availability);
    if (getName() != before)
        fireNameUpdated();
}

void Contact::setAsk(const QString& ask)
{
    if (!m_item)
        return;
    m_item->setAsk(ask);
    announcePresenceUpdated();
}

void Contact::firePresenceUpdated()
{
    announcePresenceUpdated();
}

void Contact::fireNameUpdated()
{
    announceNameUpdated();
    auto* manager = RosterManager::getInstance();
    const auto jid = getJabberId();
    // The RosterManager is asked only while the Roster is loaded. It is sent its own registered
    // contact for this address, which may be a different object from this one.
    const auto registered = jid && Roster::getInstance()->getState() == shared::LOADED_STATE
                                ? manager->getContact(jid)
                                : nullptr;
    if (!registered) {
        LOG_ENTRY(ERROR) << "Could not get current Contact from the RosterManager!!";
        if (jid)
            LOG_ENTRY(ERROR) << "Contact's Jabber ID: " << jid->toString();
        return;
    }
    manager->fireNameUpdated(registered);
}

void Contact::requestLastSeen()
{
    // A date already known is kept and no request is sent; the answer sets the date only if the
    // contact still shows offline.
    if (m_lastSeen.isValid())
        return;
    auto request = std::make_shared<command_library::GetLastSeen>(getJabberId());
    connect(request.get(), &command_library::Transaction::notifyResponseReady, this, &Contact::onLastSeenResponseReady);
    command_processor::CommandProcessor::getInstance()->addCommand(request);
}

void Contact::onLastSeenResponseReady(command_library::Transaction::TransactionResult result)
{
    // sender() is null when the slot is invoked directly rather than through the request's signal.
    QObject* origin = sender();
    if (!origin) {
        LOG_ENTRY(WARNING) << "onLastSeenResponseReady" << ": this method is a slot and should not be invoked directly";
        return;
    }
    auto* request = dynamic_cast<command_library::GetLastSeen*>(origin);
    if (!request) {
        LOG_ENTRY(ERROR) << "onLastSeenResponseReady" << ":  Could not cast sender into a GetLastSeen";
        return;
    }
    switch (result) {
    case command_library::Transaction::TRANSACTION_SUCCESS:
        LOG_ENTRY(DEBUG) << "onLastSeenResponseReady" << ": transaction " << request->getTransactionId()
                         << " successful";
        if (shownOffline(getShowValue()))
            setLastSeenDate(request->getLastSeenDate());
        break;
    case command_library::Transaction::TRANSACTION_ERROR:
        LOG_ENTRY(ERROR) << "onLastSeenResponseReady" << ": error response from transaction "
                         << request->getTransactionId();
        break;
    case command_library::Transaction::TRANSACTION_TIMEOUT:
        LOG_ENTRY(WARNING) << "onLastSeenResponseReady" << ": timeout from transaction " << request->getTransactionId();
        break;
    default:
        LOG_ENTRY(ERROR) << "onLastSeenResponseReady" << ": unknown result " << static_cast<int>(result)
                         << " for transaction:" << request->toString();
    }
}

void Contact::setLastSeenDate(const QDateTime& date)
{
    m_lastSeen = date;
    Q_EMIT notifyLastSeenUpdated();
}

void Contact::remove()
{
    // The shared profile and avatar are marked removed before this contact lets go of them, so
    // other holders see the removal.
    if (m_profile)
        m_profile->remove();
    if (m_avatarHolder)
        m_avatarHolder->remove();
    m_profile.reset();
    m_avatarHolder.reset();
    shared::ContactBase::setState(shared::REMOVED_STATE);
}

} // namespace roster
