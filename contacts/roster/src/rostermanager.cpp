/*
 * Ties the roster to sign-in and to the server. As login step 5 it registers a receiver for
 * availability and roster-change commands, asks the server for the roster's hash and compares it
 * with the hash stored in the user settings, then has the roster either load its local copy or
 * fetch a fresh one. It follows the roster's state changes to report startup success or failure
 * once per session, and stores the hash only when the local copy holds the roster that hash names.
 * Lookups go to the roster's "All" group, through a friendly-address index that is rebuilt lazily
 * after any change. Edits go out as presence subscriptions or ChangeRosterItem commands carrying
 * the contact's whole new group list; renames and group changes also update the local roster item
 * first, and the replies are only logged.
 */
#include "rostermanager.h"

#include "command_library/rostercommands.h"
#include "command_processor/commandprocessor.h"
#include "gateway_manager/gatewaymanager.h"
#include "logging/logmanager.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "object_library/rosteritemdata.h"
#include "persistence/persistencemanager.h"
#include "persistence/usersettingscontainer.h"
#include "profile/profilemanager.h"
#include "roster/contact.h"
#include "roster/roster.h"
#include "session_manager/loginsequencecontroller.h"
#include "shared_holders/contactbase.h"

#include <QMap>
#include <QMutexLocker>

namespace roster {

using command_library::ChangeRosterItem;
using command_library::Transaction;
using object_library::JabberId;
using object_library::RosterItemData;

namespace {

// The pseudo-group every contact is in; the server holds no group by this name, so every group
// edit below refuses it.
const QString ALL = QString::fromLatin1(RosterManager::ALL_GROUP_NAME);

// Group names as a roster set carries them: no empty name, none twice.
QList<QString> cleanGroups(const QList<QString>& groups)
{
    // Keeps the first occurrence in its original order: {"", "Work", "Work", "Family"} becomes
    // {"Work", "Family"}.
    QList<QString> clean;
    for (const QString& group : groups) {
        if (!group.isEmpty() && !clean.contains(group))
            clean.append(group);
    }
    return clean;
}

// A function-local static, so the value set through setHashTimeout outlives any call and starts at
// the command's default.
int& hashTimeout()
{
    static int timeout = command_library::RosterHash::TIMEOUT;
    return timeout;
}

} // namespace

void RosterManager::setHashTimeout(int milliseconds)
{
    // Only hash requests made by later startup() calls use the new value.
    hashTimeout() = milliseconds;
}

RosterManager* RosterManager::getInstance()
{
    // One instance for the whole program, built on first use.
    static RosterManager instance;
    return &instance;
}

RosterManager::RosterManager()
    : m_roster(Roster::getInstance())
{
    // Every roster state change both drops the friendly-address index and drives the startup
    // outcome.
    connect(m_roster, &shared::DataContainer::notifyStateChanged, this, &RosterManager::onRosterStateChanged);
    // A roster the server sent is written to the local copy later; the hash is stored when that
    // write finishes.
    connect(m_roster, &Roster::notifyLocalCopyWritten, this, &RosterManager::onLocalCopyWritten);
    // One receiver object is shared by all three registrations, so registerReceiver(false) can
    // find the same functor again.
    m_receiver = std::make_shared<RosterManagerFunctor>();
}

void RosterManager::registerLoginSteps()
{
    // The profile manager takes step 2 and this manager step 5; the lambdas defer creating the
    // singletons until the controller asks for them.
    session_manager::LoginSequenceController::registerStepManager(2, [] { return profile::ProfileManager::getInstance(); });
    gateway_manager::GatewayManager::registerLoginStep();
    session_manager::LoginSequenceController::registerStepManager(5, [] { return getInstance(); });
}

void RosterManager::registerReceiver(bool on)
{
    auto* processor = command_processor::CommandProcessor::getInstance();
    // A single table drives both registering and unregistering, so the two stay symmetric.
    const struct {
        command_library::CommandType type;
        int jidType;
    } registrations[] = {
        {command_library::AVAILABILITY, JabberId::JID_BARE_USER},
        {command_library::AVAILABILITY, JabberId::JID_USER_WITH_RESOURCE},
        {command_library::CHANGE_ROSTER_ITEM, -1},
    };
    for (const auto& registration : registrations) {
        if (on) {
            processor->registerFunctor(m_receiver, registration.type, registration.jidType);
        } else if (!processor->unregisterFunctor(m_receiver, registration.type, registration.jidType)) {
            // A failed unregistration is only logged; the loop goes on with the remaining entries.
            LOG_ENTRY(DEBUG) << "shutdown" << ": can't un-registered functor AVAILABILITTY";
        }
    }
}

void RosterManager::startup()
{
    LOG_ENTRY(DEBUG) << "startup" << ": acquiring lock";
    QMutexLocker lock(&m_mutex);
    // The receiver is registered before the hash request is queued, so availability and
    // roster-change commands are handled from the start of the session.
    registerReceiver(true);
    LOG_ENTRY(DEBUG) << "startup" << ": registered functor";
    auto request = std::make_shared<command_library::RosterHash>();
    request->setTimeout(hashTimeout());
    // The answer arrives in onHashResponseReady, which decides between the local copy and the
    // server.
    connect(request.get(), &Transaction::notifyResponseReady, this, &RosterManager::onHashResponseReady);
    command_processor::CommandProcessor::getInstance()->addCommand(request);
}

void RosterManager::shutdown()
{
    LOG_ENTRY(DEBUG) << "shutdown" << ": acquiring lock";
    QMutexLocker lock(&m_mutex);
    registerReceiver(false);
    // Resetting to 0 lets the next LOADED state of a later session report startup success again.
    m_startState = 0;
    Q_EMIT notifyDisconnected();
    // Emptying the roster is also what finally writes any pending local copy.
    m_roster->initialize();
}

void RosterManager::onHashResponseReady(Transaction::TransactionResult result)
{
    // sender() is null when the slot is called directly rather than through the signal.
    QObject* origin = sender();
    if (!origin) {
        LOG_ENTRY(WARNING) << "onHashResponseReady" << ": this method is a slot and should not be invoked directly";
        return;
    }
    auto* request = dynamic_cast<command_library::RosterHash*>(origin);
    if (!request) {
        LOG_ENTRY(ERROR) << "onHashResponseReady" << ":  Could not cast sender into a RosterHash";
        return;
    }
    switch (result) {
    case Transaction::TRANSACTION_SUCCESS: {
        LOG_ENTRY(DEBUG) << "onHashResponseReady" << ": transaction " << request->getTransactionId() << " successful";
        const QString serverHash = request->getRosterHash();
        const QVariant stored = persistence::PersistenceManager::getInstance()->getUserSettingsContainer()->getValue(
            persistence::ROSTER_HASH);
        // When no usable value is stored, m_rosterHash keeps what it already held.
        if (stored.isValid() && stored.canConvert<QString>())
            m_rosterHash = stored.toString();
        // Equal hashes mean the local copy still matches the server; for example, stored "abc" and
        // server "abc" load the copy.
        if (m_rosterHash == serverHash) {
            LOG_ENTRY(DEBUG) << "onHashResponseReady"
                             << ": Local roster hash and server roster hash are equals. Getting roster from persistance.";
            // A successful load returns without touching m_startState; the roster's state change
            // then reports success.
            if (m_roster->loadFromPersistence())
                return;
            // The local copy could not be loaded even though the hash matched, so the roster is
            // fetched from the server instead.
            m_roster->refresh();
            m_startState = 2;
        } else {
            LOG_ENTRY(DEBUG) << "onHashResponseReady"
                             << ": Local roster hash and server roster hash are NOT equals. Getting roster from server.";
            // Remembered now, so that storeRosterHash writes the server's hash once the fetched
            // roster is in the local copy.
            m_rosterHash = serverHash;
            m_roster->refresh();
            m_startState = 2;
        }
        break;
    }
    case Transaction::TRANSACTION_ERROR:
        LOG_ENTRY(WARNING) << "onHashResponseReady" << ": error from transaction " << request->getTransactionId()
                           << " Roster hash transaction error. Getting roster from server.";
        // With no known hash, an empty string is what gets stored, so the next sign-in's
        // comparison fails and the roster is fetched again.
        m_rosterHash.clear();
        m_roster->refresh();
        m_startState = 2;
        break;
    case Transaction::TRANSACTION_TIMEOUT:
        LOG_ENTRY(WARNING) << "onHashResponseReady" << ": timeout from transaction " << request->getTransactionId()
                           << " Roster hash transaction timeout. Getting roster from server.";
        m_rosterHash.clear();
        m_roster->refresh();
        m_startState = 2;
        break;
    default:
        LOG_ENTRY(ERROR) << "onHashResponseReady" << ": unknown result " << static_cast<int>(result)
                         << " for transaction:" << request->toString();
    }
}

void RosterManager::onRosterStateChanged(shared::DataContainerStates, shared::DataContainerStates newState)
{
    // Any state change can replace contacts, so the friendly-address index is dropped first.
    invalidateIndex();
    if (newState == shared::INITIAL_STATE || newState == shared::REFRESHING_STATE)
        return;
    if (newState == shared::LOADED_STATE) {
        // m_startState 3 means success was already reported this session; later loads, such as
        // timed refreshes, report nothing here.
        if (m_startState == 3)
            return;
        m_startState = 3;
        Q_EMIT notifyStartupSuccess();
        // A server's roster not yet in the local copy leaves the stored hash
        // naming the copy as it is; the copy's writing stores the new one.
        if (!m_roster->localCopyPending())
            storeRosterHash();
        return;
    }
    // Any other state counts as a failed start; resetting to 0 lets a later LOADED state report
    // success.
    m_startState = 0;
    Q_EMIT notifyStartupFailure(error_codes::ROSTER_ERROR);
}

void RosterManager::storeRosterHash()
{
    // The hash names the local copy: it is kept only when the copy holds
    // the roster it names.
    const Roster::Source source = m_roster->getSource();
    // For example, a fallback to the local copy after the server's roster failed stores an empty
    // string, so the next sign-in fetches from the server instead of trusting the copy.
    const QString hash =
        source == Roster::FROM_SERVER || source == Roster::FROM_LOCAL_COPY ? m_rosterHash : QStringLiteral("");
    // A cleared hash is a null QString; it is stored as an empty string instead.
    persistence::PersistenceManager::getInstance()->getUserSettingsContainer()->setValue(
        persistence::ROSTER_HASH, hash.isNull() ? QStringLiteral("") : hash);
}

void RosterManager::onLocalCopyWritten(bool)
{
    // The flag is not read: storeRosterHash goes by the roster's source, which picks between the
    // real hash and an empty one.
    storeRosterHash();
}

std::shared_ptr<Contact> RosterManager::getContact(std::shared_ptr<JabberId> jid)
{
    // Unlike isJidInRoster, this does not check that the roster is loaded.
    const auto all = m_roster->getContacts();
    if (!all) {
        LOG_ENTRY(ERROR) << "getContact" << ": Roster::getContacts() returns a null pointer";
        return nullptr;
    }
    return all->getItem(jid);
}

std::shared_ptr<Contact> RosterManager::getContact(const QString& jid)
{
    return getContact(std::make_shared<JabberId>(jid));
}

std::shared_ptr<Contact> RosterManager::getContactByJidString(const QString& text)
{
    const auto all = m_roster->getContacts();
    if (!all) {
        LOG_ENTRY(ERROR) << "getContactByJidString" << ": Roster::getContacts() returns a null pointer";
        return nullptr;
    }
    const JabberId jid(text);
    // Only user addresses, with or without a resource, can name a contact; server or gateway
    // addresses return null.
    if (jid.getType() != JabberId::JID_USER_WITH_RESOURCE && jid.getType() != JabberId::JID_BARE_USER) {
        LOG_ENTRY(WARNING) << "getContactByJidString"
                           << ": passed JabberId string isn't of CONTACT or BARE_JID type; returning null Contact pointer";
        return nullptr;
    }
    // The index is rebuilt lazily after invalidateIndex; walking the contacts in name order and
    // skipping keys already seen means that, when two contacts share a friendly address, the one
    // that sorts first by name wins.
    if (!m_indexValid) {
        m_friendlyIndex.clear();
        for (const auto& contact : all->getItems(SORT_BY_NAME)) {
            if (!contact || !contact->getJabberId())
                continue;
            const QString friendly = contact->getJabberId()->getFriendlyJid();
            if (!m_friendlyIndex.contains(friendly))
                m_friendlyIndex.insert(friendly, contact);
        }
        m_indexValid = true;
    }
    // The index holds weak references, so a contact dropped since the rebuild yields null, as does
    // an unknown key.
    return m_friendlyIndex.value(jid.getFriendlyJid()).lock();
}

QList<std::shared_ptr<Contact>> RosterManager::findContacts(const QString& filter, std::shared_ptr<JabberId> jid,
                                                            unsigned long capabilities, RosterSortOptions order,
                                                            const QString& group) const
{
    // An empty group name searches every contact; an unknown group name gives an empty list.
    const auto source = group.isEmpty() ? m_roster->getContacts() : m_roster->getGroup(group);
    QList<std::shared_ptr<Contact>> result;
    if (!source)
        return result;
    for (const auto& contact : source->getItems(order)) {
        if (!contact)
            continue;
        // The address filter compares bare addresses, and contacts that have no address at all
        // pass it.
        if (jid && contact->getJabberId() && contact->getJabberId()->getBareJabberId() != jid->getBareJabberId())
            continue;
        // An empty filter matches every name.
        if (!contact->getName().contains(filter, Qt::CaseInsensitive))
            continue;
        // Every requested capability bit must be set: a request of 0b101 passes 0b111 but rejects
        // 0b100, and 0 passes all.
        if ((contact->getCapabilities() & capabilities) != capabilities)
            continue;
        result.append(contact);
    }
    return result;
}

bool RosterManager::isJidInRoster(std::shared_ptr<JabberId> jid)
{
    // Until the roster has finished loading, no address counts as being on it.
    if (!jid || m_roster->getState() != shared::LOADED_STATE)
        return false;
    const auto all = m_roster->getContacts();
    return all && all->getItem(jid) != nullptr;
}

bool RosterManager::isJidInRoster(const QString& jid)
{
    if (jid.isEmpty())
        return false;
    return isJidInRoster(std::make_shared<JabberId>(jid));
}

void RosterManager::fireContactAdded(std::shared_ptr<Contact> contact)
{
    // Additions, updates, renames and removals can change names or addresses, so each drops the
    // index; presence and subscription signals leave it as it is.
    invalidateIndex();
    Q_EMIT notifyContactAdded(contact);
}
void RosterManager::fireContactUpdated(std::shared_ptr<Contact> contact)
{
    invalidateIndex();
    Q_EMIT notifyContactUpdated(contact);
}
void RosterManager::firePresenceUpdated(std::shared_ptr<Contact> contact) { Q_EMIT notifyPresenceUpdated(contact); }
void RosterManager::fireNameUpdated(std::shared_ptr<Contact> contact)
{
    invalidateIndex();
    Q_EMIT notifyNameUpdated(contact);
}
void RosterManager::fireSubscriptionAccepted(std::shared_ptr<Contact> contact)
{
    Q_EMIT notifySubscriptionAccepted(contact);
}
void RosterManager::fireContactRemoved(std::shared_ptr<JabberId> jid)
{
    invalidateIndex();
    Q_EMIT notifyContactRemoved(jid);
}
void RosterManager::fireSubscriptionRequestReceived(std::shared_ptr<JabberId> jid, const QString& nickName)
{
    Q_EMIT notifySubscriptionRequestReceived(jid, nickName);
}

// ---- edits -----------------------------------------------------------------

void RosterManager::sendSubscription(const std::shared_ptr<JabberId>& jid, const QString& type)
{
    // A presence carrying no status text and the default priority, whose only payload is the
    // subscription type it is given.
    auto presence = std::make_shared<object_library::AvailabilityData>(
        QString(), QString(), 0, object_library::AvailabilityData::defaultPriority, type);
    presence->setToJid(jid);
    command_processor::CommandProcessor::getInstance()->addCommand(
        std::make_shared<command_library::AvailabilityCommand>(presence));
}

bool RosterManager::subscribePresence(std::shared_ptr<JabberId> jid)
{
    if (!jid) {
        LOG_ENTRY(ERROR) << "subscribePresence" << ": null JabberId";
        return false;
    }
    // This returns true once the presence is queued, whatever the server later answers.
    sendSubscription(jid, QStringLiteral("subscribe"));
    LOG_ENTRY(DEBUG) << "subscribePresence" << ": sent presence subscription request for JID '" << jid->toString()
                     << "'";
    return true;
}

bool RosterManager::replySubscriptionRequest(std::shared_ptr<JabberId> jid, bool accept)
{
    if (!jid) {
        LOG_ENTRY(ERROR) << "replySubscriptionRequest" << ": null JabberId";
        return false;
    }
    sendSubscription(jid, accept ? QStringLiteral("subscribed") : QStringLiteral("unsubscribed"));
    LOG_ENTRY(DEBUG) << "replySubscriptionRequest" << ": sent reply to subscription request for JID '"
                     << jid->toString() << "'";
    // Declining also sends a roster removal for the address.
    if (!accept)
        removeContact(jid);
    return true;
}

bool RosterManager::addContact(std::shared_ptr<JabberId> jid, shared::VelmoraGateways)
{
    QMutexLocker lock(&m_mutex);
    if (!jid)
        return false;
    return subscribePresence(jid);
}

bool RosterManager::addContact(std::shared_ptr<JabberId> jid, const QString& group, shared::VelmoraGateways)
{
    QMutexLocker lock(&m_mutex);
    if (!jid)
        return false;
    auto item = std::make_shared<RosterItemData>(jid);
    item->setContactJid(jid);
    // A roster set carries no empty group.
    item->setGroups(cleanGroups({group}));
    auto change = std::make_shared<ChangeRosterItem>(item, jid, ChangeRosterItem::ADD_CONTACT);
    connect(change.get(), &Transaction::notifyResponseReady, this, &RosterManager::onResponseReady);
    command_processor::CommandProcessor::getInstance()->addCommand(change);
    LOG_ENTRY(DEBUG) << "addContact" << ": sent ADD_CONTACT request";
    // The roster set is queued before the subscription.
    return subscribePresence(jid);
}

bool RosterManager::removeContact(std::shared_ptr<JabberId> jid)
{
    QMutexLocker lock(&m_mutex);
    if (!jid) {
        LOG_ENTRY(ERROR) << "removeContact" << ": JabberId is null";
        return false;
    }
    auto item = std::make_shared<RosterItemData>(jid);
    // A missing contact is only logged; the removal is sent anyway.
    if (m_roster->getState() != shared::LOADED_STATE || !getContact(jid))
        LOG_ENTRY(DEBUG) << "removeContact" << ": JabberId '" << jid->toString() << "' does not belong to the roster";
    // The subscription value "remove" is what marks this roster set as a removal.
    item->setSubscription(QStringLiteral("remove"));
    auto change = std::make_shared<ChangeRosterItem>(item, jid, ChangeRosterItem::REMOVE_CONTACT);
    connect(change.get(), &Transaction::notifyResponseReady, this, &RosterManager::onResponseReady);
    command_processor::CommandProcessor::getInstance()->addCommand(change);
    LOG_ENTRY(DEBUG) << "removeContact" << ": sent REMOVE_CONTACT request";
    return true;
}

bool RosterManager::renameContact(std::shared_ptr<JabberId> jid, QString name)
{
    QMutexLocker lock(&m_mutex);
    if (!jid) {
        LOG_ENTRY(ERROR) << "renameContact" << ": JabberId is null";
        return false;
    }
    const auto contact = m_roster->getState() == shared::LOADED_STATE ? getContact(jid) : nullptr;
    if (!contact) {
        LOG_ENTRY(WARNING) << "renameContact" << ": JabberId '" << jid->toString() << "' does not belong to the roster";
        return false;
    }
    // The new name is applied locally and announced before the server answers; onResponseReady
    // only logs the result, so nothing here undoes it.
    contact->ensureRosterItem()->setNickname(name);
    fireNameUpdated(contact);
    contact->fireNameUpdated();
    return sendContactChange(contact, ChangeRosterItem::RENAME_CONTACT);
}

bool RosterManager::sendContactChange(std::shared_ptr<Contact> contact, int kind)
{
    if (!contact) {
        LOG_ENTRY(WARNING) << "sendContactChange" << ": null Contact pointer";
        return false;
    }
    // A roster set carries the address, the name and the groups only: the
    // subscription state and a pending request are the server's to keep.
    auto item = std::make_shared<RosterItemData>(contact->getJabberId());
    // Nickname and groups are copied only when the held item marks them as given, so fields never
    // set stay out of the request.
    if (const auto held = contact->getRosterItem()) {
        if (held->isNicknameGiven())
            item->setNickname(held->getNickname());
        if (held->isGroupsGiven())
            item->setGroups(cleanGroups(held->getGroups()));
    }
    auto change = std::make_shared<ChangeRosterItem>(item, contact->getJabberId(),
                                                     static_cast<ChangeRosterItem::ChangeType>(kind));
    connect(change.get(), &Transaction::notifyResponseReady, this, &RosterManager::onResponseReady);
    command_processor::CommandProcessor::getInstance()->addCommand(change);
    LOG_ENTRY(DEBUG) << "sendContactChange" << ": sent ChangeRosterItem request";
    return true;
}

bool RosterManager::sendChange(const std::shared_ptr<Contact>& contact, QList<QString> groups)
{
    // The local item takes the list as passed, while sendContactChange sends a cleaned copy:
    // {"A","A"} is kept locally but sent as {"A"}. The contact must not be null.
    contact->ensureRosterItem()->setGroups(groups);
    return sendContactChange(contact, ChangeRosterItem::CHANGE_GROUPS);
}

bool RosterManager::addGroup(QString name, QList<std::shared_ptr<shared::ContactBase>> members)
{
    QMutexLocker lock(&m_mutex);
    // A group exists only through its members, so an existing name is refused, and a new group is
    // created by adding its name to each member's list.
    if (name.isEmpty() || name == ALL || m_roster->getGroup(name)) {
        LOG_ENTRY(ERROR) << "addGroup" << ": group '" << name << "' already exists";
        return false;
    }
    int count = 0;
    for (const auto& member : members) {
        if (!member || !member->getJabberId())
            continue;
        // Members that are not on a loaded roster are skipped, so with three members of which one
        // is unknown, count is 2 and the result is true.
        const auto contact = m_roster->getState() == shared::LOADED_STATE ? getContact(member->getJabberId()) : nullptr;
        if (!contact)
            continue;
        QList<QString> groups = contact->getGroupList();
        groups.append(name);
        if (sendChange(contact, groups))
            ++count;
    }
    LOG_ENTRY(DEBUG) << "Sent " << count << " ChangeRosterItem commands to add a group";
    // With no member sent, no group comes into being and the result is false.
    return count > 0;
}

bool RosterManager::removeGroup(QString name)
{
    QMutexLocker lock(&m_mutex);
    const auto group = name == ALL ? nullptr : m_roster->getGroup(name);
    if (!group) {
        LOG_ENTRY(ERROR) << "removeGroup" << ": group '" << name << "' doesn't exist";
        return false;
    }
    int count = 0;
    for (const auto& contact : group->getItems(SORT_BY_NAME)) {
        if (!contact)
            continue;
        QList<QString> groups = contact->getGroupList();
        groups.removeAll(name);
        if (sendChange(contact, groups))
            ++count;
    }
    LOG_ENTRY(DEBUG) << "Sent " << count << " ChangeRosterItem commands to remove a group";
    if (count > 0)
        Q_EMIT notifyGroupRemoved(name);
    return count > 0;
}

bool RosterManager::renameGroup(QString oldName, QString newName)
{
    QMutexLocker lock(&m_mutex);
    const auto group = oldName == ALL || newName == ALL ? nullptr : m_roster->getGroup(oldName);
    if (!group) {
        LOG_ENTRY(ERROR) << "renameGroup" << ": group '" << oldName << "' doesn't exist";
        return false;
    }
    int count = 0;
    for (const auto& contact : group->getItems(SORT_BY_NAME)) {
        if (!contact)
            continue;
        QList<QString> groups = contact->getGroupList();
        groups.removeAll(oldName);
        // A contact already in newName ends up with it twice locally; the copy sent to the server
        // drops the duplicate.
        groups.append(newName);
        if (sendChange(contact, groups))
            ++count;
    }
    LOG_ENTRY(DEBUG) << "Sent " << count << " ChangeRosterItem commands to rename a group";
    return count > 0;
}

bool RosterManager::updateGroup(QString name, QList<std::shared_ptr<Contact>> members, QString newName)
{
    QMutexLocker lock(&m_mutex);
    const auto group = name == ALL || newName == ALL ? nullptr : m_roster->getGroup(name);
    if (!group) {
        LOG_ENTRY(ERROR) << "updateGroup" << ": group '" << name << "' doesn't exist";
        return false;
    }
    const auto all = m_roster->getContacts();
    if (!all) {
        LOG_ENTRY(ERROR) << "updateGroup" << ": 'All' group could not be retrieved";
        return false;
    }
    // An empty new name means the group keeps its name.
    if (newName.isEmpty())
        newName = name;
    QMap<QString, std::shared_ptr<Contact>> selection;
    for (const auto& member : members) {
        if (member && member->getJabberId())
            selection.insert(member->getJabberId()->getBareJabberId(), member);
    }
    // Every contact is visited. For group "Work" holding A and B, members {B, C} and new name
    // "Team": A loses Work, B has Work replaced by Team, and C gains Team.
    for (const auto& contact : all->getItems(SORT_BY_NAME)) {
        if (!contact || !contact->getJabberId())
            continue;
        const bool selected = selection.contains(contact->getJabberId()->getBareJabberId());
        const bool member = group->getItem(contact->getJabberId()) != nullptr;
        QList<QString> groups = contact->getGroupList();
        if (selected && !member) {
            groups.append(newName);
            sendChange(contact, groups);
        } else if (selected && member) {
            // Selected members that are already in the group need no change unless the group is
            // being renamed.
            if (newName == name)
                continue;
            groups.removeAll(name);
            groups.append(newName);
            sendChange(contact, groups);
        } else if (!selected && member && contact->getRosterItem()) {
            groups.removeAll(name);
            sendChange(contact, groups);
        }
    }
    // This returns true once the group is found, whether or not any change was sent.
    return true;
}

bool RosterManager::moveContact(std::shared_ptr<Contact> contact, const QString& fromGroup, const QString& toGroup)
{
    QMutexLocker lock(&m_mutex);
    if (!contact || !contact->getJabberId()) {
        LOG_ENTRY(WARNING) << "moveContact" << ": null Contact pointer";
        return false;
    }
    if (fromGroup.isEmpty() || toGroup.isEmpty() || fromGroup == ALL || toGroup == ALL || fromGroup == toGroup) {
        LOG_ENTRY(ERROR) << "moveContact" << ": no move from group '" << fromGroup << "' to group '" << toGroup << "'";
        return false;
    }
    // The roster's own contact is used, since the caller's object may be a different instance with
    // a different group list.
    const auto held =
        m_roster->getState() == shared::LOADED_STATE ? getContact(contact->getJabberId()) : nullptr;
    if (!held) {
        LOG_ENTRY(WARNING) << "moveContact" << ": JabberId '" << contact->getJabberId()->toString()
                           << "' does not belong to the roster";
        return false;
    }
    QList<QString> groups = held->getGroupList();
    if (!groups.contains(fromGroup)) {
        LOG_ENTRY(WARNING) << "moveContact" << ": JabberId '" << contact->getJabberId()->toString()
                           << "' is not in group '" << fromGroup << "'";
        return false;
    }
    // One change with the whole new list: the server never holds the
    // contact in both groups, nor in neither, whatever else it is sent.
    groups.removeAll(fromGroup);
    // For example, {"Work", "Family"} moved from Work to Team becomes {"Family", "Team"}.
    groups.append(toGroup);
    return sendChange(held, cleanGroups(groups));
}

bool RosterManager::updateGroup(QString name, QList<std::shared_ptr<shared::ContactBase>> members, QString newName)
{
    QList<std::shared_ptr<Contact>> contacts;
    for (const auto& member : members) {
        // Members that are not found on a loaded roster are dropped, so the other overload treats
        // them as unselected.
        if (!member || !member->getJabberId() || m_roster->getState() != shared::LOADED_STATE)
            continue;
        if (const auto contact = getContact(member->getJabberId()))
            contacts.append(contact);
    }
    return updateGroup(name, contacts, newName);
}

// Replies to roster changes are only logged; any local name or group change made before sending
// stays as it is.
void RosterManager::onResponseReady(Transaction::TransactionResult result)
{
    QObject* origin = sender();
    if (!origin) {
        LOG_ENTRY(WARNING) << "onResponseReady" << ": this method is a slot and should not be invoked directly";
        return;
    }
    auto* change = dynamic_cast<ChangeRosterItem*>(origin);
    if (!change) {
        LOG_ENTRY(ERROR) << "onResponseReady" << ":  Could not cast sender into a ChangeRosterItem";
        return;
    }
    switch (result) {
    case Transaction::TRANSACTION_SUCCESS:
        LOG_ENTRY(DEBUG) << "onResponseReady" << ": transaction " << change->getTransactionId() << " successful";
        break;
    case Transaction::TRANSACTION_ERROR:
        LOG_ENTRY(ERROR) << "onResponseReady" << ": error response from transaction " << change->getTransactionId();
        break;
    case Transaction::TRANSACTION_TIMEOUT:
        LOG_ENTRY(WARNING) << "onResponseReady" << ": timeout from transaction " << change->getTransactionId();
        break;
    default:
        LOG_ENTRY(ERROR) << "onResponseReady" << ": unknown result " << static_cast<int>(result)
                         << " for transaction:" << change->toString();
    }
}

} // namespace roster
