/*
 * Holds the signed-in user's contact list as one all-contacts group plus one group per name a
 * contact lists, and keeps it in step with the server. refresh sends a GetRoster request; success
 * stores the items as a pending local copy, marks the roster loaded, turns each item into a
 * contact, gateway or removal, asks for the notifiable list and schedules the copy write, while a
 * timeout falls back to the stored copy. Presences for unknown addresses wait in the presence
 * cache until the contact arrives or the timer expires them. m_mutex guards the groups, the
 * notifiable list and the cache.
 */
#include "roster.h"

#include "command_library/rostercommands.h"
#include "command_processor/commandprocessor.h"
#include "gateway_manager/gatewaycapabilitiesmap.h"
#include "gateway_manager/gatewaymanager.h"
#include "logging/logmanager.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "object_library/rosteritemdata.h"
#include "persistence/persistencemanager.h"
#include "persistence/rostercontainer.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "roster/subscriptionrequesthelper.h"
#include "shared_holders/profilebase.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QPointer>
#include <QTimer>
#include <QTimerEvent>

namespace roster {

using object_library::JabberId;
using object_library::RosterItemData;

namespace {

int& signInTimeout()
{
    // Used by every refresh made while the roster is not loaded; setSignInRequestTimeout changes
    // it for all later ones.
    static int timeout = Roster::SIGN_IN_REQUEST_TIMEOUT;
    return timeout;
}

Roster::LocalCopyScheduler& localCopyScheduler()
{
    // Empty until setLocalCopyScheduler installs one; processSuccessfulResponse then uses a
    // zero-delay single shot.
    static Roster::LocalCopyScheduler scheduler;
    return scheduler;
}

} // namespace

void Roster::setSignInRequestTimeout(int milliseconds)
{
    signInTimeout() = milliseconds;
}

Roster* Roster::getInstance()
{
    // The first call constructs the roster, which runs initialize.
    static Roster instance;
    return &instance;
}

Roster::Roster()
    : shared::DataContainer(true)
{
    // TIMER_INTERVAL is in seconds; each tick runs the presence cache cleanup in timerEvent.
    m_cleanupTimerId = startTimer(TIMER_INTERVAL * 1000);
    initialize();
    // A quit that does not sign out first still leaves the copy written.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                [this] { writePendingLocalCopy(); });
    // A gateway that comes online asks for its contacts' profiles here.
    gateway_manager::GatewayImplementation::setProfileRequester(
        [](shared::VelmoraGatewaysEnum kind) { Roster::getInstance()->requestProfilesForGateway(kind); });
}

Roster::~Roster()
{
    if (m_cleanupTimerId != 0)
        killTimer(m_cleanupTimerId);
}

void Roster::setLocalCopyScheduler(LocalCopyScheduler scheduler)
{
    localCopyScheduler() = std::move(scheduler);
}

// Can run on a live roster: it reuses the all-contacts group object, so anyone holding it sees it
// emptied rather than replaced.
void Roster::initialize()
{
    // A roster that goes leaves its local copy written: a quit right after
    // the list showed loses nothing.
    writePendingLocalCopy();
    // Taken after the copy write, which does not lock.
    QMutexLocker lock(&m_mutex);
    if (m_allGroup)
        m_allGroup->removeAllItems();
    else
        m_allGroup = std::make_shared<ContactGroup>(QString::fromLatin1(RosterManager::ALL_GROUP_NAME));
    m_groups.clear();
    // m_groups always holds the all-contacts group under ALL_GROUP_NAME.
    m_groups.insert(QString::fromLatin1(RosterManager::ALL_GROUP_NAME), m_allGroup);
    m_notifiableJids.clear();
    // Nothing of a session outlives it: presences kept for strangers and
    // subscription requests waiting for a profile end here.
    m_presenceCache.clear();
    // Until a load, writePendingLocalCopy reports false when nothing is pending.
    m_source = NOT_LOADED;
    changeState(shared::INITIAL_STATE);
    // A request left unanswered by the session that ended must not hold
    // back the next sign-in's.
    forgetLastRefresh();
    // The helper is made once; later resets clear it and keep its connection.
    if (!m_subscriptionHelper) {
        m_subscriptionHelper = std::make_shared<SubscriptionRequestHelper>();
        connect(m_subscriptionHelper.get(), &SubscriptionRequestHelper::notifySubscriptionRequestReady, this,
                &Roster::onSubscriptionRequestReady);
    } else {
        m_subscriptionHelper->clear();
    }
}

void Roster::refresh()
{
    auto request = std::make_shared<command_library::GetRoster>();
    // 5 in the initial state and 30 otherwise is passed to refreshImplementation; the sign-in
    // timeout is set only while not loaded.
    const int interval = getState() == shared::INITIAL_STATE ? 5 : 30;
    if (getState() != shared::LOADED_STATE)
        request->setTimeout(signInTimeout());
    LOG_ENTRY(DEBUG) << "refresh" << ": asking refresh of Roster timeout set to: " << interval;
    refreshImplementation(request, interval);
}

void Roster::processSuccessfulResponse()
{
    const auto transaction = getTransaction();
    // A missing transaction or one that is not a GetRoster leaves the roster failed.
    if (!transaction) {
        LOG_ENTRY(ERROR) << "processSuccessfulResponse" << ": transaction is null!";
        changeState(shared::FAILED_STATE);
        return;
    }
    LOG_ENTRY(DEBUG) << "processSuccessfulResponse" << " for transaction " << transaction->toString();
    const auto roster = std::dynamic_pointer_cast<command_library::GetRoster>(transaction);
    if (!roster) {
        logCastError();
        LOG_ENTRY(ERROR) << "processSuccessfulResponse" << ": could not cast transaction into GetRoster";
        changeState(shared::FAILED_STATE);
        return;
    }
    const auto items = roster->getRosterItems();
    // The contacts come first; the local copy takes the server's roster once
    // the list is shown. Until it has, the stored hash still names the copy
    // as it was (the roster manager writes the new one with the copy).
    writePendingLocalCopy();
    m_pendingCopy = items;
    m_copyPending = true;
    // Set before the write, so a call made while the copy is pending still finds FROM_SERVER.
    m_source = FROM_SERVER;
    changeState(shared::LOADED_STATE);
    LOG_ENTRY(DEBUG) << "processSuccessfulResponse" << ": roster was asked to server; the local copy follows.";
    processRosterArrival(items);
    getNotifiableRoster();
    // The QPointer makes the deferred write a no-op if the roster is gone; if initialize, a load
    // or quitting already wrote the copy, it finds nothing pending.
    QPointer<Roster> self(this);
    const auto write = [self] {
        if (self)
            self->writePendingLocalCopy();
    };
    // An installed scheduler receives the write and decides when to run it; otherwise it runs from
    // the event loop after this call.
    if (localCopyScheduler())
        localCopyScheduler()(write);
    else
        QTimer::singleShot(0, this, write);
}

bool Roster::writePendingLocalCopy()
{
    // With nothing pending, true only for a server roster that was saved or one loaded from the
    // local copy; a fallback load, an unsaved server roster or no roster give false.
    if (!m_copyPending)
        return m_source == FROM_SERVER || m_source == FROM_LOCAL_COPY;
    // The flag is cleared and the list taken before saving, so a call made during the save finds
    // nothing pending; std::exchange leaves m_pendingCopy empty.
    m_copyPending = false;
    const auto items = std::exchange(m_pendingCopy, {});
    const bool saved = persistence::PersistenceManager::getInstance()->getRosterContainer()->saveRoster(items);
    // After a failed save the source becomes FROM_SERVER_UNSAVED, so later calls report false.
    m_source = saved ? FROM_SERVER : FROM_SERVER_UNSAVED;
    LOG_ENTRY(DEBUG) << "writePendingLocalCopy" << (saved ? ": the local copy holds the server's roster"
                                                          : ": the local copy could not take the server's roster");
    Q_EMIT notifyLocalCopyWritten(saved);
    return saved;
}

void Roster::processErrorResponse()
{
    LOG_ENTRY(ERROR) << "processErrorResponse" << ": transaction error.";
    changeState(shared::FAILED_STATE);
}

void Roster::processTimeoutResponse()
{
    LOG_ENTRY(WARNING) << "processTimeoutResponse"
                       << ": timeout from transaction. GetRoster transaction timeout. Getting roster from persistance.";
    // The stored copy stands in with FROM_FALLBACK; when there is none, the roster goes to
    // refreshing and asks again.
    if (!loadLocalCopy(FROM_FALLBACK)) {
        changeState(shared::REFRESHING_STATE);
        refresh();
    }
}

bool Roster::loadFromPersistence()
{
    return loadLocalCopy(FROM_LOCAL_COPY);
}

bool Roster::loadLocalCopy(Source source)
{
    // A pending server roster is saved first, so the load reads it rather than the older copy.
    writePendingLocalCopy();
    const auto items = persistence::PersistenceManager::getInstance()->getRosterContainer()->loadRoster();
    // An empty stored roster counts as failure and leaves the state unchanged.
    if (items.isEmpty()) {
        LOG_ENTRY(ERROR) << "loadFromPersistence" << " cannot load roster from persistence.";
        return false;
    }
    m_source = source;
    changeState(shared::LOADED_STATE);
    processRosterArrival(items);
    getNotifiableRoster();
    return true;
}

std::shared_ptr<ContactGroup> Roster::getContacts()
{
    QMutexLocker lock(&m_mutex);
    // Null unless loaded, though the group object always exists.
    if (getState() != shared::LOADED_STATE) {
        LOG_ENTRY(WARNING) << "getContacts" << ": state is " << static_cast<int>(getState())
                           << ", therefore no contacts are available";
        return nullptr;
    }
    return m_allGroup;
}

std::shared_ptr<ContactGroup> Roster::getGroup(const QString& name)
{
    QMutexLocker lock(&m_mutex);
    if (getState() != shared::LOADED_STATE)
        return nullptr;
    return m_groups.value(name);
}

QMap<QString, std::shared_ptr<ContactGroup>> Roster::getGroups()
{
    QMutexLocker lock(&m_mutex);
    if (getState() != shared::LOADED_STATE)
        return {};
    // A copy of the map; the groups in it are the same objects.
    return m_groups;
}

void Roster::processRosterArrival(const QList<std::shared_ptr<RosterItemData>>& items)
{
    // The start and end signals bracket every batch, even an empty one.
    Q_EMIT notifyArrivalStarted();
    for (const auto& item : items) {
        if (!item) {
            LOG_ENTRY(ERROR) << "processRosterArrival" << ": No RosterItemData in list";
            continue;
        }
        const auto jid = item->getContactJid();
        if (!jid) {
            LOG_ENTRY(ERROR) << "processRosterArrival" << ": no JID in RosterItemData";
            continue;
        }
        // A user address with or without resource becomes a contact, a gateway address goes to its
        // gateway, and any other type is logged and skipped.
        switch (jid->getType()) {
        case JabberId::JID_USER_WITH_RESOURCE:
        case JabberId::JID_BARE_USER:
            processContact(jid, item);
            break;
        case JabberId::JID_GATEWAY:
            processGateway(jid, item);
            break;
        default:
            LOG_ENTRY(WARNING) << "processRosterArrival"
                               << ": JabberId type is neither CONTACT, nor BARE_JID, nor GATEWAY";
        }
    }
    Q_EMIT notifyArrivalEnded();
    LOG_ENTRY(DEBUG) << "processRosterArrival" << ": Roster arrived";
}

void Roster::processGateway(std::shared_ptr<JabberId> jid, std::shared_ptr<RosterItemData> item)
{
    // Only gateway items with subscription "both" reach their gateway; an address with no gateway
    // is ignored.
    if (!jid || !item || item->getSubscription() != QLatin1String("both"))
        return;
    if (const auto gateway = gateway_manager::GatewayManager::getInstance()->getGateway(jid))
        gateway->rosterItemArrived();
}

void Roster::processContact(std::shared_ptr<JabberId> jid, std::shared_ptr<RosterItemData> item)
{
    if (!jid) {
        LOG_ENTRY(ERROR) << "processContact" << ": null JabberId";
        return;
    }
    if (!item) {
        LOG_ENTRY(ERROR) << "processContact" << ": null RosterItemData";
        return;
    }
    const auto existing = m_allGroup->getItem(jid);
    const bool removal = item->getSubscription() == QLatin1String("remove");
    auto* manager = RosterManager::getInstance();
    // Removing a known contact: a copy of m_groups taken under the lock is walked without it, and
    // each group drops the member, the all-contacts one included, so updateContactGroups is left
    // mainly to delete named groups now empty.
    if (existing && removal) {
        QMap<QString, std::shared_ptr<ContactGroup>> groups;
        {
            QMutexLocker lock(&m_mutex);
            groups = m_groups;
        }
        for (const auto& group : groups) {
            if (!group)
                continue;
            const auto member = group->getItem(jid);
            if (member && !group->removeItem(member))
                LOG_ENTRY(ERROR) << "processContact" << ": could not remove item";
        }
        {
            QMutexLocker lock(&m_mutex);
            m_notifiableJids.removeAll(jid->getBareJabberId());
        }
        existing->remove();
        updateContactGroups(existing);
        manager->fireContactRemoved(jid);
        return;
    }
    // A known contact keeps its object; only its data is replaced before the groups are rechecked.
    if (existing) {
        existing->setData(item);
        updateContactGroups(existing);
        manager->fireContactUpdated(existing);
        return;
    }
    // A removal for an unknown address is ignored.
    if (removal)
        return;
    auto contact = std::make_shared<Contact>(jid, item);
    // The contact is built first to learn its gateway; one whose gateway lacks PROVIDES_CONTACTS
    // is dropped unannounced.
    if (!gateway_manager::GatewayCapabilitiesMap::getInstance()->hasCapability(
            contact->getGateway(), gateway_manager::GatewayCapabilitiesMap::PROVIDES_CONTACTS))
        return;
    if (!m_allGroup->addItem(contact))
        LOG_ENTRY(ERROR) << "processContact" << ": could not add item";
    updateContactGroups(contact, true);
    manager->fireContactAdded(contact);
    // Presences cached before the contact existed are replayed only after it is announced.
    applyCachedPresence(jid);
}

void Roster::updateContactGroups(std::shared_ptr<Contact> contact, bool fresh)
{
    // The lock is held for the whole group update, including the signals it emits.
    QMutexLocker lock(&m_mutex);
    if (!contact)
        return;
    const auto jid = contact->getJabberId();
    if (!jid) {
        LOG_ENTRY(WARNING) << "updateContactGroups" << ": null JabberId pointer for Contact '" << contact->getName()
                           << "' passed";
        return;
    }
    // Keeps the all-contacts group in step with the removed state: removed contacts leave it,
    // others are added if absent.
    const bool removed = contact->getState() == shared::REMOVED_STATE;
    const auto found = m_allGroup->getItem(jid);
    if (found && removed) {
        if (!m_allGroup->removeItem(found))
            LOG_ENTRY(ERROR) << "updateContactGroups" << ": could not remove item";
    } else if (!found && !removed) {
        if (!m_allGroup->addItem(contact))
            LOG_ENTRY(ERROR) << "updateContactGroups" << ": could not add item";
    }
    const QString all = QString::fromLatin1(RosterManager::ALL_GROUP_NAME);
    const QList<QString> named = removed ? QList<QString>() : contact->getGroupList();
    // A snapshot is walked because groups are removed from m_groups inside the loop.
    const auto snapshot = m_groups;
    for (auto it = snapshot.constBegin(); it != snapshot.constEnd(); ++it) {
        if (!it.value() || it.key() == all)
            continue;
        // A new contact joins only the groups it names; asking every group
        // made a roster of thousands cost groups times contacts look-ups.
        if (fresh && !named.contains(it.key()))
            continue;
        it.value()->onContactUpdated(contact);
        // A group left without members is deleted and its name announced.
        if (it.value()->count() == 0) {
            m_groups.remove(it.key());
            Q_EMIT notifyGroupDeleted(it.key());
        }
    }
    // A removed contact makes no group: it would only be announced and
    // deleted again at once.
    for (const QString& name : named) {
        // Groups the contact names but that do not exist yet are made, announced, then given the
        // contact; the same empty check undoes one that gained no member.
        if (m_groups.contains(name))
            continue;
        auto group = std::make_shared<ContactGroup>(name);
        m_groups.insert(name, group);
        Q_EMIT notifyGroupAdded(name);
        group->onContactUpdated(contact);
        if (group->count() == 0) {
            m_groups.remove(name);
            Q_EMIT notifyGroupDeleted(name);
        }
    }
}

// fromCache is true only for presences replayed from the cache, so one for an address still
// unknown is dropped, not cached again.
void Roster::updatePresence(std::shared_ptr<JabberId> jid, std::shared_ptr<object_library::AvailabilityData> availability,
                            bool fromCache)
{
    if (!jid) {
        LOG_ENTRY(ERROR) << "updatePresence" << ": JabberId is null";
        return;
    }
    LOG_ENTRY(DEBUG) << "updatePresence" << ": JabberId  " << jid->toString();
    const auto contact = m_allGroup->getItem(jid);
    if (contact) {
        contact->updatePresence(jid, availability);
        // A null presence still reaches the contact but leaves the notifiable list alone; for an
        // unknown address the cache logs and drops it.
        if (!availability)
            return;
        const QString bare = jid->getBareJabberId();
        QMutexLocker lock(&m_mutex);
        // The on bit is tested first: a presence with both bits adds an absent address and only
        // removes a present one.
        if (availability->hasCapability(shared::JabberUser::NOTIFIABLE_ON_CAPABILITY)
            && !m_notifiableJids.contains(bare)) {
            LOG_ENTRY(DEBUG) << "Adding contact to Notifiable Roster:" << bare;
            m_notifiableJids.append(bare);
        } else if (availability->hasCapability(shared::JabberUser::NOTIFIABLE_OFF_CAPABILITY)
                   && m_notifiableJids.contains(bare)) {
            m_notifiableJids.removeAll(bare);
            LOG_ENTRY(DEBUG) << "Removing contact from Notifiable Roster:" << bare;
        }
        return;
    }
    if (fromCache) {
        LOG_ENTRY(DEBUG) << "updatePresence" << ": JabberId doesn't match any in the Roster";
        return;
    }
    QMutexLocker lock(&m_mutex);
    // Stored under the bare address; append drops a null presence.
    m_presenceCache.append(jid, availability);
    LOG_ENTRY(DEBUG) << "updatePresence" << ": JabberId doesn't match any in the Roster; caching presence info for "
                     << jid->toString();
}

void Roster::applyCachedPresence(std::shared_ptr<JabberId> jid)
{
    // updatePresence takes m_mutex again while this holds it, so the mutex has to allow recursive
    // locking. The loop drains every unexpired presence, oldest first.
    QMutexLocker lock(&m_mutex);
    while (const auto presence = m_presenceCache.next(jid)) {
        // Each presence goes to the resource it came from.
        const auto sender = presence->getFromJid() ? presence->getFromJid() : jid;
        updatePresence(sender, presence, true);
    }
}

void Roster::getNotifiableRoster()
{
    auto request = std::make_shared<command_library::GetNotifiableRoster>();
    // The answer arrives in onNotifiableRosterResponseReady, which finds the request through
    // sender().
    connect(request.get(), &command_library::Transaction::notifyResponseReady, this,
            &Roster::onNotifiableRosterResponseReady);
    command_processor::CommandProcessor::getInstance()->addCommand(request);
}

void Roster::onNotifiableRosterResponseReady(command_library::Transaction::TransactionResult result)
{
    QMutexLocker lock(&m_mutex);
    LOG_ENTRY(DEBUG) << "NotifiableRoster arrived";
    auto* request = dynamic_cast<command_library::GetNotifiableRoster*>(sender());
    // A failed answer or an unexpected sender changes nothing.
    if (result != command_library::Transaction::TRANSACTION_SUCCESS || !request)
        return;
    // Addresses are only added here, never removed, and contacts are refreshed only while the
    // roster is loaded.
    for (const QString& jid : request->getNotifiableJIDs()) {
        if (m_notifiableJids.contains(jid))
            continue;
        m_notifiableJids.append(jid);
        if (getState() == shared::LOADED_STATE) {
            if (const auto contact = RosterManager::getInstance()->getContact(jid))
                contact->firePresenceUpdated();
        }
    }
}

bool Roster::isContactInNotifiableRoster(const QString& jid)
{
    QMutexLocker lock(&m_mutex);
    return m_notifiableJids.contains(jid);
}

bool Roster::isContactInNotifiableRoster(std::shared_ptr<shared::ContactBase> contact)
{
    if (!contact || !contact->getJabberId())
        return false;
    // Compared by bare address, as the list stores them.
    return isContactInNotifiableRoster(contact->getJabberId()->getBareJabberId());
}

void Roster::requestProfilesForGateway(shared::VelmoraGatewaysEnum kind)
{
    QMutexLocker lock(&m_mutex);
    if (getState() != shared::LOADED_STATE) {
        LOG_ENTRY(WARNING) << "requestProfilesForGateway" << ": state is " << static_cast<int>(getState())
                           << ", therefore no profile request is available";
        return;
    }
    // getProfile is called for each contact of that gateway kind; its result is only checked for
    // null.
    for (const auto& contact : m_allGroup->getItems(SORT_BY_COMMUNITY)) {
        if (!contact || contact->getGateway() != kind)
            continue;
        if (!contact->getProfile())
            LOG_ENTRY(WARNING) << "requestProfilesForGateway" << ": profile is null";
    }
}

void Roster::subscriptionRequestReceived(std::shared_ptr<JabberId> jid)
{
    // The nickname comes back later through onSubscriptionRequestReady.
    if (m_subscriptionHelper && jid)
        m_subscriptionHelper->getSusbscriptionRequest(jid);
}

void Roster::onSubscriptionRequestReady(std::shared_ptr<JabberId> jabberId, QString nickName)
{
    // A null address is dropped, not forwarded.
    if (jabberId)
        RosterManager::getInstance()->fireSubscriptionRequestReceived(jabberId, nickName);
}

// Any timer event of this object runs the cleanup; its id is not checked.
void Roster::timerEvent(QTimerEvent*)
{
    QMutexLocker lock(&m_mutex);
    LOG_ENTRY(DEBUG) << "timerEvent" << ": cleaning up presence cache";
    m_presenceCache.cleanup();
}

} // namespace roster
