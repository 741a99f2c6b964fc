// The front of the contact list and the roster's login step (a key step):
// decides by the roster hash whether the roster comes from the local copy or
// from the server, registers the receiver of presence and roster pushes,
// answers every lookup of a contact, sends the user's edits of the roster
// and subscriptions, and announces every roster event to the windows.
#pragma once

#include "command_library/transaction.h"
#include "command_processor/processcommandfunctor.h"
#include "roster/contactgroup.h"
#include "shared/manager.h"
#include "shared_holders/datacontainer.h"
#include "service_domains/velmoragateways.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace object_library {
class JabberId;
}
namespace shared {
class ContactBase;
}

namespace roster {

class Contact;
class Roster;

// Receives unsolicited presence from users and every roster push.
class RosterManagerFunctor : public QObject, public command_processor::ProcessCommandFunctor
{
    Q_OBJECT
public:
    RosterManagerFunctor() = default;
    void operator()(std::shared_ptr<command_library::Command> command) override;

private:
    void handlePresence(const std::shared_ptr<command_library::Command>& command);
    void handlePush(const std::shared_ptr<command_library::Command>& command);
};

class RosterManager : public shared::Manager
{
    Q_OBJECT
public:
    static constexpr const char* ALL_GROUP_NAME = "All";

    static RosterManager* getInstance();
    // Adds the profiles (step 2), the gateways (step 3) and the roster (step 5)
    // to the login sequence.
    static void registerLoginSteps();

    void startup() override;
    void shutdown() override;

    Roster* getRoster() const { return m_roster; }
    std::shared_ptr<Contact> getContact(std::shared_ptr<object_library::JabberId> jid);
    std::shared_ptr<Contact> getContact(const QString& jid);
    std::shared_ptr<Contact> getContactByJidString(const QString& jid);
    QList<std::shared_ptr<Contact>> findContacts(const QString& filter, std::shared_ptr<object_library::JabberId> jid,
                                                 unsigned long capabilities, RosterSortOptions order,
                                                 const QString& group) const;
    bool isJidInRoster(std::shared_ptr<object_library::JabberId> jid);
    bool isJidInRoster(const QString& jid);

    void fireContactAdded(std::shared_ptr<Contact> contact);
    void fireContactUpdated(std::shared_ptr<Contact> contact);
    void firePresenceUpdated(std::shared_ptr<Contact> contact);
    void fireNameUpdated(std::shared_ptr<Contact> contact);
    void fireSubscriptionAccepted(std::shared_ptr<Contact> contact);
    void fireContactRemoved(std::shared_ptr<object_library::JabberId> jid);
    void fireSubscriptionRequestReceived(std::shared_ptr<object_library::JabberId> jid, const QString& nickName);

    // Edits of the roster on the server; true means handed to the bus.
    bool addContact(std::shared_ptr<object_library::JabberId> jid, shared::VelmoraGateways gateway);
    bool addContact(std::shared_ptr<object_library::JabberId> jid, const QString& group, shared::VelmoraGateways gateway);
    bool removeContact(std::shared_ptr<object_library::JabberId> jid);
    bool renameContact(std::shared_ptr<object_library::JabberId> jid, QString name);
    bool subscribePresence(std::shared_ptr<object_library::JabberId> jid);
    bool replySubscriptionRequest(std::shared_ptr<object_library::JabberId> jid, bool accept);
    bool sendContactChange(std::shared_ptr<Contact> contact, int kind);
    bool addGroup(QString name, QList<std::shared_ptr<shared::ContactBase>> members);
    bool removeGroup(QString name);
    bool renameGroup(QString oldName, QString newName);
    bool updateGroup(QString name, QList<std::shared_ptr<Contact>> members, QString newName);
    bool updateGroup(QString name, QList<std::shared_ptr<shared::ContactBase>> members, QString newName);
    // Moves a roster contact from one of its groups to another in one roster
    // change: its other groups stay, fromGroup goes, toGroup comes (made
    // when no contact is in it yet). False, with nothing sent, for a contact
    // outside the roster or not in fromGroup, for "All" or an empty name on
    // either side, and for a move onto the same group.
    bool moveContact(std::shared_ptr<Contact> contact, const QString& fromGroup, const QString& toGroup);

    // The roster-hash request's time-out (5000 ms unless a test says).
    static void setHashTimeout(int milliseconds);

    QString getRosterHash() const { return m_rosterHash; }
    int getStartState() const { return m_startState; }

    virtual int timerEvent() { return 1; }

protected:
    // QObject's timer handler stays reachable beside the one above.
    using shared::Manager::timerEvent;

Q_SIGNALS:
    void notifyDisconnected();
    void notifySubscriptionRequestReceived(std::shared_ptr<object_library::JabberId> jid, const QString& nickName);
    void notifyContactAdded(std::shared_ptr<roster::Contact> contact);
    void notifyContactUpdated(std::shared_ptr<roster::Contact> contact);
    void notifyContactRemoved(std::shared_ptr<object_library::JabberId> jid);
    void notifyPresenceUpdated(std::shared_ptr<roster::Contact> contact);
    void notifyNameUpdated(std::shared_ptr<roster::Contact> contact);
    void notifyGroupRemoved(QString name);
    void notifySubscriptionAccepted(std::shared_ptr<roster::Contact> contat);

protected Q_SLOTS:
    void onRosterStateChanged(shared::DataContainerStates oldState, shared::DataContainerStates newState);
    // The server's roster reached the local copy (or could not): the stored
    // hash follows the copy.
    void onLocalCopyWritten(bool saved);
    virtual void onResponseReady(command_library::Transaction::TransactionResult result);
    virtual void onHashResponseReady(command_library::Transaction::TransactionResult result);
    void onSessionRestored() override {}
    virtual void onSessionEnded(QString) {}
    virtual void onSessionEstablished() {}

private:
    RosterManager();
    void sendSubscription(const std::shared_ptr<object_library::JabberId>& jid, const QString& type);
    bool sendChange(const std::shared_ptr<Contact>& contact, QList<QString> groups);
    void registerReceiver(bool on);
    void invalidateIndex() { m_indexValid = false; }
    // Stores the hash that names the local copy as it now stands.
    void storeRosterHash();

    // Display address to the contact getContactByJidString answers: the
    // first in name order among equal addresses. Rebuilt after any change
    // of the contacts or their names.
    QHash<QString, std::weak_ptr<Contact>> m_friendlyIndex;
    bool m_indexValid = false;

    Roster* m_roster;
    int m_startState = 0;
    std::shared_ptr<RosterManagerFunctor> m_receiver;
    QString m_rosterHash;
};

} // namespace roster
