/*
 * A contact is a Jabber user holding a map from resource name to Resource, where each Resource
 * keeps its latest availability. The presence getters read only the first entry of that map.
 * updatePresence adds, updates or drops a resource and announces only real changes, both through
 * Qt signals and to registered observer pointers. Avatar holders come from factory functions
 * registered process-wide. The big avatar is made lazily on first request and refreshed whenever
 * the normal avatar changes. Until a factory is registered, the lookups that use it yield null.
 */
#include "contactbase.h"

#include "logging/logmanager.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "shared_holders/avatarbase.h"
#include "shared_holders/profilebase.h"

#include <QVarLengthArray>

#include <algorithm>

namespace shared {

namespace {

ContactBase::BigAvatarSource& bigAvatarSource()
{
    static ContactBase::BigAvatarSource source;
    return source;
}

ContactBase::AvatarSource& avatarSource()
{
    static ContactBase::AvatarSource source;
    return source;
}

logging::LoggerBase& contactLog(logging::LogLevel level, int line)
{
    return logging::LogManager::getInstance()->getLogger(level, line, QStringLiteral("src/contactbase.cpp"));
}

} // namespace

void ContactBase::setBigAvatarSource(BigAvatarSource source)
{
    bigAvatarSource() = std::move(source);
}

void ContactBase::setAvatarSource(AvatarSource source)
{
    avatarSource() = std::move(source);
}

ContactBase::AvatarPtr ContactBase::avatarFromSource(std::shared_ptr<object_library::JabberId> jid)
{
    // Yields null when no factory is registered or the jid is null.
    return avatarSource() && jid ? avatarSource()(std::move(jid)) : nullptr;
}

ContactBase::ContactBase(std::shared_ptr<object_library::JabberId> jid, const QString& name,
                         std::shared_ptr<ProfileBase> profile, AvatarPtr avatar)
    : QObject(nullptr)
    , JabberUser(std::move(jid), name, 0)
    , m_profile(std::move(profile))
    , m_avatar(std::move(avatar))
{
}

ContactBase::ContactBase(std::shared_ptr<object_library::JabberId> jid, const QString& name)
    : ContactBase(std::move(jid), name, nullptr, nullptr)
{
}

// QObject cannot be copied, so the copy gets a fresh parentless QObject. It has no signal
// connections, and its observer list starts empty.
ContactBase::ContactBase(const ContactBase& other)
    : QObject(nullptr)
    , JabberUser(other)
    , m_profile(other.m_profile)
    , m_resources(other.m_resources)
    , m_avatar(other.m_avatar)
    , m_bigAvatar(other.m_bigAvatar)
    , m_state(other.m_state)
{
}

ContactBase::~ContactBase() = default;

std::shared_ptr<Resource> ContactBase::firstResource() const
{
    return m_resources.isEmpty() ? nullptr : m_resources.first();
}

std::shared_ptr<object_library::AvailabilityData> ContactBase::getAvailabilityData() const
{
    const auto resource = firstResource();
    return resource ? resource->getAvailabilityData() : nullptr;
}

int ContactBase::getShowValue() const
{
    const auto availability = getAvailabilityData();
    // Without any resource or availability, the value is STATUS_UNKNOWN.
    return availability ? static_cast<int>(availability->getShow().getValue())
                        : static_cast<int>(object_library::STATUS_UNKNOWN);
}

QString ContactBase::getShowDescription() const
{
    const auto availability = getAvailabilityData();
    return availability ? availability->getShow().getDescription() : QString();
}

QString ContactBase::getPersonalMessage() const
{
    const auto availability = getAvailabilityData();
    return availability ? availability->getPersonalMessage() : QString();
}

DeviceType ContactBase::getMainDevice()
{
    const auto availability = getAvailabilityData();
    return availability ? availability->getDeviceType() : UNKNOWN_DEVICE;
}

void ContactBase::setState(DataContainerStates state)
{
    // The signal fires even when the new state equals the old one.
    const DataContainerStates previous = m_state;
    m_state = state;
    Q_EMIT notifyStateChanged(previous, state);
}

bool ContactBase::isBotContact() const
{
    return getGateway() == VelmoraGatewaysEnum(BOT_GATEWAY);
}

void ContactBase::updatePresence(std::shared_ptr<object_library::JabberId> jid,
                                 std::shared_ptr<object_library::AvailabilityData> availability)
{
    if (!jid) {
        contactLog(logging::WARNING, __LINE__) << "updatePresence" << ": JabberId pointer is null!";
        return;
    }
    if (!availability) {
        contactLog(logging::WARNING, __LINE__) << "updatePresence" << ": AvailabilityData pointer is null!";
        return;
    }
    const QString name = jid->getResource();
    auto it = m_resources.find(name);
    // An unknown resource is inserted before the offline check, so an offline presence for it is
    // inserted and then removed again below.
    if (it == m_resources.end())
        it = m_resources.insert(name, std::make_shared<Resource>(jid, name));
    const std::shared_ptr<Resource> resource = it.value();
    if (!resource) {
        contactLog(logging::WARNING, __LINE__) << "updatePresence" << ":  Resource pointer is null!";
        return;
    }
    // The previous values are read before the new availability replaces them, so the comparison
    // below has something to compare against.
    const auto previous = resource->getAvailabilityData();
    const int previousShow = previous ? static_cast<int>(previous->getShow().getValue())
                                      : static_cast<int>(object_library::STATUS_UNKNOWN);
    const QString previousMessage = previous ? previous->getPersonalMessage() : QString();
    const unsigned long previousCapabilities = previous ? previous->getCapabilities() : 0;

    const int show = static_cast<int>(availability->getShow().getValue());
    if (show == object_library::STATUS_OFFLINE) {
        m_resources.remove(name);
    } else {
        // This timestamp breaks ties between equal priorities in getResourceWithCapability.
        availability->setTimestamp(QDateTime::currentDateTimeUtc());
        resource->setAvailabilityData(availability);
    }
    // Example: the first presence of a resource has previous show UNKNOWN and is always announced.
    // Going from online to offline changes show and is announced. A repeat with the same show,
    // message and capabilities stays silent.
    const bool unchanged = previousShow != object_library::STATUS_UNKNOWN && show == previousShow
                           && availability->getPersonalMessage() == previousMessage
                           && availability->getCapabilities() == previousCapabilities;
    if (!unchanged)
        announcePresenceUpdated();
}

void ContactBase::addObserver(ContactObserver* observer)
{
    // Null pointers and duplicates are ignored, so removeObserver only ever needs to erase one
    // match.
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void ContactBase::removeObserver(ContactObserver* observer)
{
    const auto found = std::find(m_observers.begin(), m_observers.end(), observer);
    if (found != m_observers.end())
        m_observers.erase(found);
}

namespace {

// Tells each observer registered now that is still registered when its turn
// comes: one may remove another (or itself) while being told.
template <typename Tell>
void tellObservers(const std::vector<ContactObserver*>& observers, Tell tell)
{
    if (observers.empty())
        return;
    // The snapshot keeps the loop valid while callbacks change the live vector; up to four entries
    // stay inline.
    QVarLengthArray<ContactObserver*, 4> now(observers.begin(), observers.end());
    for (ContactObserver* observer : now) {
        // The lookup runs against the live vector, so an observer removed earlier in this loop is
        // skipped. One added during the loop is not told.
        if (std::find(observers.begin(), observers.end(), observer) != observers.end())
            tell(observer);
    }
}

} // namespace

void ContactBase::announcePresenceUpdated()
{
    // Qt listeners are told before the observers.
    Q_EMIT notifyPresenceUpdated(*this);
    tellObservers(m_observers, [this](ContactObserver* observer) { observer->contactPresenceUpdated(*this); });
}

void ContactBase::announceNameUpdated()
{
    Q_EMIT notifyNameUpdated(*this);
    tellObservers(m_observers, [this](ContactObserver* observer) { observer->contactNameUpdated(*this); });
}

std::shared_ptr<Resource> ContactBase::getResourceWithCapability(unsigned long capability) const
{
    std::shared_ptr<Resource> best;
    for (const auto& resource : m_resources) {
        if (!resource || !resource->getAvailabilityData() || !resource->hasCapability(capability))
            continue;
        // Example: priorities 5 and 3 pick the 5. Two resources at 5 pick the newer timestamp.
        // With equal timestamps, the one met first is kept.
        if (!best || resource->getPriority() > best->getPriority()
            || (resource->getPriority() == best->getPriority()
                && resource->getAvailabilityData()->getTimestamp() > best->getAvailabilityData()->getTimestamp()))
            best = resource;
    }
    return best;
}

ContactBase::AvatarPtr ContactBase::getBigAvatar()
{
    // Only a non-null result is cached, so a null from the factory leads to another factory call
    // next time.
    if (m_bigAvatar)
        return m_bigAvatar;
    if (!bigAvatarSource()) {
        contactLog(logging::WARNING, __LINE__) << "getBigAvatar" << ": no source of big avatars registered";
        return nullptr;
    }
    m_bigAvatar = bigAvatarSource()(getJabberId());
    // This is reached once per cached big avatar, so the connection is made only once. It is made
    // only if the normal avatar exists at that moment.
    if (m_bigAvatar && m_avatar)
        connect(m_avatar.get(), &AvatarBase::notifyAvatarChanged, this, &ContactBase::onAvatarChangedContactBase);
    return m_bigAvatar;
}

void ContactBase::onAvatarChangedContactBase(QByteArray, QString)
{
    // Any change of the normal avatar triggers a refresh of the big one, and the changed bytes and
    // mime are ignored.
    if (m_bigAvatar)
        m_bigAvatar->refresh();
}

} // namespace shared
