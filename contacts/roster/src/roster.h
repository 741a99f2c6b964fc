// The signed-in account's contact list in memory: every contact, every group
// (with the pseudo-group "All" that holds every contact), the contacts
// reachable through the notification proxy and the presences that arrived
// for addresses not on the roster yet. It fetches the roster from the
// server, or loads the copy kept in the account's database, keeps that copy
// up to date with every roster the server sends, and routes roster items and
// presences to the contacts.
#pragma once

#include "command_library/transaction.h"
#include "roster/contactgroup.h"
#include "roster/presencecache.h"
#include "shared_holders/datacontainer.h"
#include "service_domains/velmoragateways.h"

#include <QList>
#include <QMap>
#include <QRecursiveMutex>
#include <QString>

#include <functional>
#include <memory>

namespace object_library {
class JabberId;
class AvailabilityData;
class RosterItemData;
}
namespace shared {
class ContactBase;
}

namespace roster {

class Contact;
class SubscriptionRequestHelper;

class Roster : public shared::DataContainer
{
    Q_OBJECT
public:
    static constexpr int TIMER_INTERVAL = 300;  // seconds
    // While signing in the roster request gives up before the login step
    // does (30 s), so that the local copy can still be used.
    static constexpr int SIGN_IN_REQUEST_TIMEOUT = 20000;

    // Where the roster now loaded came from.
    enum Source {
        NOT_LOADED,
        FROM_SERVER,       // a roster the server sent, kept in the local copy
                           // (or about to be: see localCopyPending())
        FROM_SERVER_UNSAVED,  // a roster the server sent that the local copy could not take
        FROM_LOCAL_COPY,   // the local copy, asked for
        FROM_FALLBACK,     // the local copy after the server's roster did not come
    };

    static Roster* getInstance();
    ~Roster() override;

    void initialize();
    void refresh() override;
    virtual bool loadFromPersistence();

    std::shared_ptr<ContactGroup> getContacts();
    std::shared_ptr<ContactGroup> getGroup(const QString& name);
    QMap<QString, std::shared_ptr<ContactGroup>> getGroups();

    void processRosterArrival(const QList<std::shared_ptr<object_library::RosterItemData>>& items);
    void processContact(std::shared_ptr<object_library::JabberId> jid,
                        std::shared_ptr<object_library::RosterItemData> item);
    void processGateway(std::shared_ptr<object_library::JabberId> jid,
                        std::shared_ptr<object_library::RosterItemData> item);
    // `fresh`: the contact was just made and is in no group yet, so only the
    // groups it names need looking at.
    void updateContactGroups(std::shared_ptr<Contact> contact, bool fresh = false);
    virtual void updatePresence(std::shared_ptr<object_library::JabberId> jid,
                                std::shared_ptr<object_library::AvailabilityData> availability, bool fromCache);
    void applyCachedPresence(std::shared_ptr<object_library::JabberId> jid);
    void getNotifiableRoster();
    bool isContactInNotifiableRoster(const QString& jid);
    bool isContactInNotifiableRoster(std::shared_ptr<shared::ContactBase> contact);
    void requestProfilesForGateway(shared::VelmoraGatewaysEnum kind);
    void subscriptionRequestReceived(std::shared_ptr<object_library::JabberId> jid);

    Source getSource() const { return m_source; }

    // The local copy takes a roster the server sent after the contact list
    // has been shown, not before: the writing costs as much as building the
    // list. Until then it is pending; it is written at the latest when the
    // roster is emptied (the session's end, the program's quit).
    bool localCopyPending() const { return m_copyPending; }
    // Writes the pending local copy now; nothing when none is pending.
    // Returns whether the copy now holds the loaded roster.
    bool writePendingLocalCopy();
    // Who runs the pending write, and when: the interface registers one
    // that runs it once the list has been shown. Without one the write runs
    // in the next turn of the event loop.
    using LocalCopyScheduler = std::function<void(std::function<void()> write)>;
    static void setLocalCopyScheduler(LocalCopyScheduler scheduler);
    PresenceCache& presenceCache() { return m_presenceCache; }
    std::shared_ptr<SubscriptionRequestHelper> getSubscriptionHelper() const { return m_subscriptionHelper; }

    // The roster request's time-out while no roster is loaded.
    static void setSignInRequestTimeout(int milliseconds);

Q_SIGNALS:
    void notifyGroupAdded(QString name);
    void notifyGroupDeleted(QString name);
    // Around the arrival of a whole roster (the server's answer or the local
    // copy; not a push): whoever follows the contacts one by one may gather
    // them and take them in at the end.
    void notifyArrivalStarted();
    void notifyArrivalEnded();
    // The pending local copy was written (or could not be).
    void notifyLocalCopyWritten(bool saved);

public Q_SLOTS:
    void onNotifiableRosterResponseReady(command_library::Transaction::TransactionResult result);
    void onSubscriptionRequestReady(std::shared_ptr<object_library::JabberId> jabberId, QString nickName);

protected:
    void processErrorResponse() override;
    void processSuccessfulResponse() override;
    void processTimeoutResponse() override;
    void timerEvent(QTimerEvent* event) override;

private:
    Roster();
    bool loadLocalCopy(Source source);

    QRecursiveMutex m_mutex;
    QMap<QString, std::shared_ptr<ContactGroup>> m_groups;
    std::shared_ptr<ContactGroup> m_allGroup;
    QList<QString> m_notifiableJids;
    PresenceCache m_presenceCache;
    int m_cleanupTimerId = 0;
    std::shared_ptr<SubscriptionRequestHelper> m_subscriptionHelper;
    Source m_source = NOT_LOADED;
    // The server's roster waiting for the local copy.
    QList<std::shared_ptr<object_library::RosterItemData>> m_pendingCopy;
    bool m_copyPending = false;
};

} // namespace roster
