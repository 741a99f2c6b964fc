// Alice's roster against the fixture's Prosody, with slixmpp as bob and
// carol: subscriptions both ways, bob's presence from two sessions, a forged
// push, the roster hash of the project's module deciding where the roster
// comes from, and bob moved between groups as a second login reads it.
#include "command_library/rostercommands.h"
#include "command_processor/commandprocessor.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "object_library/rosteritemdata.h"
#include "gateway_manager/gatewaymanager.h"
#include "gateway_manager/sipgateway.h"
#include "liveclient.h"
#include "liveroster.h"
#include "peers.h"
#include "services_manager/servicesmanager.h"
#include "persistence/persistencemanager.h"
#include "persistence/usersettingscontainer.h"
#include "profile/profilemanager.h"
#include "roster/contact.h"
#include "roster/roster.h"
#include "roster/rostermanager.h"
#include "roster_presence/translatorgroups.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "testsupport.h"
#include "xmpp_connection/xmppconnection.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The fixture's peer script, run with python3 in the modes 'serve', 'groups' and 'reset'.
QString peerScript()
{
    return test_support::sourceDir() + QStringLiteral("/contacts/roster/tests/live/roster-peer.py");
}

// Full address of a fixture user on the test server.
QString jid(const QString& user)
{
    return peers::prosody().jid(user);
}

// A user's roster as the server keeps it, read by a second login of that
// user: item address to its sorted group names.
QMap<QString, QStringList> serverGroups(const QString& user)
{
    // A reader still running after 30 s yields an empty map, so the comparisons that follow fail
    // rather than hang.
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {peerScript(), peers::prosody().envFile, QStringLiteral("groups"), user});
    // The event loop runs meanwhile: the client's own stanzas still go out.
    if (!test_support::waitUntil([&] { return reader.state() == QProcess::NotRunning; }, 30000))
        return {};
    // The output is one JSON object mapping each address to an array of group names; unparsable
    // output gives an empty map.
    const QJsonObject items = QJsonDocument::fromJson(reader.readAllStandardOutput().trimmed()).object();
    QMap<QString, QStringList> groups;
    for (auto it = items.begin(); it != items.end(); ++it)
        groups.insert(it.key(), it.value().toVariant().toStringList());
    return groups;
}

// Bob, driven line by line.
class Bob
{
public:
    // Bob's script takes commands once it prints READY, which is awaited for up to 120 s.
    bool start()
    {
        m_peer.start(QStringLiteral("/usr/bin/python3"), {peerScript(), peers::prosody().envFile, QStringLiteral("serve")});
        return waitFor("READY", 120000);
    }
    bool command(const QString& line)
    {
        m_peer.process().write((line + QLatin1Char('\n')).toUtf8());
        // A command counts as done when the script echoes 'DONE ' followed by the same line,
        // within 60 s.
        return waitFor(("DONE " + line).toUtf8(), 60000);
    }
    // No wait here: the test watches bob's presence turn offline instead.
    void quit() { m_peer.process().write("quit\n"); }
    bool waitFor(const QByteArray& text, int timeoutMs)
    {
        // All output is kept in m_all, so text read by an earlier wait stays searchable and a
        // later wait for the same text succeeds at once.
        return test_support::waitUntil([&] { m_all += m_peer.output(); return m_all.contains(text); }, timeoutMs);
    }
    QByteArray output()
    {
        m_all += m_peer.output();
        return m_all;
    }

private:
    peers::ScriptedPeer m_peer;
    QByteArray m_all;
};

// Each test signs alice in from its own temporary folder, against a server reset by the peer
// script.
class RosterManagerLive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const peers::ProsodyEnvironment& env = peers::prosody();
        ASSERT_TRUE(peers::prepareClientForProsody());

        peers::registerRosterSignIn(folder.path(), QStringLiteral("alice"));
        session = session_manager::SessionManager::getInstance();

        QProcess reset;
        reset.start(QStringLiteral("/usr/bin/python3"), {peerScript(), env.envFile, QStringLiteral("reset")});
        ASSERT_TRUE(reset.waitForFinished(test_support::scaled(30000)));
        // The reset counts only when the script prints RESET; otherwise its error output is shown.
        ASSERT_TRUE(reset.readAllStandardOutput().contains("RESET")) << reset.readAllStandardError().toStdString();
    }

    void TearDown() override
    {
        signOut();
        // Sign-out comes first; the login sequence's step managers are cleared after it.
        session_manager::LoginSequenceController::clearStepManagers();
    }

    void signOut()
    {
        peers::signOutAndWait(session);
    }

    bool signIn(const QString& resource)
    {
        // False when the sign-in does not complete, and alice is not made available then.
        if (!peers::signInAndWait(session, QStringLiteral("alice"), resource))
            return false;
        // Alice available, as the account manager makes her in the client:
        // the server holds subscription requests and presences until then.
        peers::becomeAvailable();
        return true;
    }

    static roster::RosterManager* manager() { return roster::RosterManager::getInstance(); }

    QTemporaryDir folder;
    session_manager::SessionManager* session = nullptr;
};

TEST_F(RosterManagerLive, SubscriptionBothWaysPresenceOfTwoSessionsAndAForgedPush)
{
    Bob bob;
    ASSERT_TRUE(bob.start()) << bob.output().toStdString();
    ASSERT_TRUE(signIn(QStringLiteral("desk")));
    const auto bobJid = std::make_shared<object_library::JabberId>(jid(QStringLiteral("bob")));

    // Alice adds bob; bob approves and asks back; alice answers by herself.
    QSignalSpy accepted(manager(), &roster::RosterManager::notifySubscriptionAccepted);
    // The expected acceptance comes from bob's serving script approving alice's request while her
    // 'subscribe' ask is pending.
    ASSERT_TRUE(manager()->addContact(bobJid, QStringLiteral("Friends"), shared::NO_GATEWAY));
    ASSERT_TRUE(test_support::waitUntil([&] { return accepted.count() > 0; }, 15000)) << bob.output().toStdString();
    // Bob asks back; alice's status is TO by then, so the functor replies 'subscribed' by itself
    // without asking back, and the wait expects BOTH.
    ASSERT_TRUE(bob.command(QStringLiteral("subscribe alice")));
    ASSERT_TRUE(test_support::waitUntil(
        [&] {
            const auto contact = manager()->getContact(bobJid);
            return contact && contact->getSubscriptionStatus().getValue() == roster::SUBSCRIPTION_BOTH;
        },
        15000)) << [&] {
        const auto c = manager()->getContact(bobJid);
        return (c && c->getRosterItem() ? c->getRosterItem()->getSubscription() + QStringLiteral(" ask=")
                                              + c->getRosterItem()->getAsk()
                                        : QStringLiteral("no contact")).toStdString()
               + bob.output().toStdString();
    }();
    const auto contact = manager()->getContact(bobJid);
    // The group given to addContact survives the subscription exchange.
    EXPECT_EQ(contact->getGroupList(), QList<QString>{QStringLiteral("Friends")});

    // Two more sessions of bob's: the higher priority is shown, then the other.
    ASSERT_TRUE(bob.command(QStringLiteral("online phone 10 away")));
    ASSERT_TRUE(bob.command(QStringLiteral("online tablet 5 dnd")));
    ASSERT_TRUE(test_support::waitUntil([&] { return contact->getShowValue() == object_library::STATUS_AWAY; }, 10000));
    ASSERT_TRUE(bob.command(QStringLiteral("offline phone")));
    EXPECT_TRUE(test_support::waitUntil([&] { return contact->getShowValue() == object_library::STATUS_DND; }, 10000));

    // A push from bob to alice's session changes nothing and is not answered.
    const QString alice = jid(QStringLiteral("alice")) + QStringLiteral("/desk");
    QSignalSpy added(manager(), &roster::RosterManager::notifyContactAdded);
    QSignalSpy removed(manager(), &roster::RosterManager::notifyContactRemoved);
    // Each line has bob push to alice: a stranger added, bob renamed, bob removed and a gateway
    // added; the sender check rejects all four.
    for (const QString& line : {QStringLiteral("push %1 mallory@%2 both").arg(alice, peers::prosody().domain),
                                QStringLiteral("push %1 %2 both Renamed").arg(alice, jid(QStringLiteral("bob"))),
                                QStringLiteral("push %1 %2 remove").arg(alice, jid(QStringLiteral("bob"))),
                                QStringLiteral("push %1 icq.%2 both").arg(alice, peers::prosody().domain)})
        ASSERT_TRUE(bob.command(line));
    // A fixed second, since nothing is expected to happen.
    test_support::waitPeriod(1000);
    // Never acknowledged: no result reaches bob (the server may bounce an error).
    EXPECT_FALSE(bob.output().contains("ANSWERED result")) << bob.output().toStdString();
    // No add, remove or rename reached the roster, and bob is still found.
    EXPECT_EQ(added.count(), 0);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_NE(contact->getName(), QStringLiteral("Renamed"));
    EXPECT_TRUE(manager()->getContact(bobJid));
}

TEST_F(RosterManagerLive, AStrangersRequestIsShownAndTheHashKeepsTheLocalCopy)
{
    Bob bob;
    ASSERT_TRUE(bob.start()) << bob.output().toStdString();
    ASSERT_TRUE(signIn(QStringLiteral("desk")));
    // A roster with bob in it: an empty roster is always asked of the server.
    const auto bobJid = std::make_shared<object_library::JabberId>(jid(QStringLiteral("bob")));
    ASSERT_TRUE(manager()->addContact(bobJid, QStringLiteral("Friends"), shared::NO_GATEWAY));
    ASSERT_TRUE(test_support::waitUntil([&] { return manager()->isJidInRoster(bobJid); }, 10000));
    QSignalSpy requests(manager(), &roster::RosterManager::notifySubscriptionRequestReceived);
    // Carol is not on alice's roster and asks to subscribe; the request is announced with her bare
    // address.
    ASSERT_TRUE(bob.command(QStringLiteral("carol-subscribe")));
    ASSERT_TRUE(test_support::waitUntil([&] { return requests.count() > 0; }, 15000));
    EXPECT_EQ(requests.at(0).at(0).value<std::shared_ptr<object_library::JabberId>>()->getBareJabberId(),
              jid(QStringLiteral("carol")));
    // By now the roster hash has been stored in the user settings.
    const QString stored = persistence::PersistenceManager::getInstance()
                               ->getUserSettingsContainer()
                               ->getValue(persistence::ROSTER_HASH)
                               .toString();
    EXPECT_FALSE(stored.isEmpty());

    // Carol's pending request changed the roster's version: the next sign-in
    // fetches the roster, the one after it finds the local copy current.
    signOut();
    ASSERT_TRUE(signIn(QStringLiteral("desk2")));
    // The roster source shows where the roster came from: the server on this sign-in, the local
    // copy on the next one, which still holds bob.
    EXPECT_EQ(roster::Roster::getInstance()->getSource(), roster::Roster::FROM_SERVER);
    signOut();
    ASSERT_TRUE(signIn(QStringLiteral("desk3")));
    EXPECT_EQ(roster::Roster::getInstance()->getSource(), roster::Roster::FROM_LOCAL_COPY);
    EXPECT_TRUE(manager()->isJidInRoster(bobJid));
}

TEST_F(RosterManagerLive, IcqGatewayRegistersConnectsKeepsARefusedUnregistrationAndFlagsWrongLogins)
{
    peers::Component icq;
    // The ICQ component is started so that it refuses unregistration.
    ASSERT_TRUE(icq.start(QStringLiteral("icq_gateway.py"), QStringLiteral("icq"), {QStringLiteral("--refuse-unregister")}));
    ASSERT_TRUE(signIn(QStringLiteral("desk")));
    const auto gateway = gateway_manager::GatewayManager::getInstance()->getGatewayByType(shared::ICQ_GATEWAY);
    ASSERT_TRUE(gateway) << "the server's list holds no icq gateway";
    // The gateway is known from the server's list, under 'icq.' followed by the fixture domain.
    EXPECT_EQ(gateway->getJabberId()->toString(), QStringLiteral("icq.") + peers::prosody().domain);

    // Registration with a username and a password; the component's log must then show the username
    // it received.
    gateway->registerGateway(QStringLiteral("12345"), QStringLiteral("icq-secret"));
    ASSERT_TRUE(test_support::waitUntil([&] { return gateway->getState() == gateway_manager::GATEWAY_CONNECTED; },
                                        10000));
    EXPECT_FALSE(icq.waitForLine("\"username\": \"12345\"").isEmpty());

    QSignalSpy errors(gateway_manager::GatewayManager::getInstance(),
                      &gateway_manager::GatewayManager::notifyGatewayConnectionError);
    // The refused unregistration surfaces as a connection error while the gateway stays connected
    // and keeps its username.
    gateway->unregisterGateway();
    ASSERT_TRUE(test_support::waitUntil([&] { return errors.count() > 0; }, 10000));
    EXPECT_EQ(gateway->getState(), gateway_manager::GATEWAY_CONNECTED);
    EXPECT_EQ(gateway->getUsername(), QStringLiteral("12345"));

    // A wrong username leaves the gateway disconnected, with a login error and code 401.
    gateway->registerGateway(QStringLiteral("wrong"), QStringLiteral("icq-secret"));
    ASSERT_TRUE(test_support::waitUntil([&] { return gateway->hasLoginError(); }, 10000));
    EXPECT_EQ(gateway->getState(), gateway_manager::GATEWAY_DISCONNECTED);
    EXPECT_EQ(gateway->getErrorCode(), 401);
}

TEST_F(RosterManagerLive, TheGatewaysOwnRosterItemConnectsIt)
{
    peers::Component icq;
    ASSERT_TRUE(icq.start(QStringLiteral("icq_gateway.py"), QStringLiteral("icq")));
    ASSERT_TRUE(signIn(QStringLiteral("desk")));
    const auto gateway = gateway_manager::GatewayManager::getInstance()->getGatewayByType(shared::ICQ_GATEWAY);
    ASSERT_TRUE(gateway) << "the server's list holds no icq gateway";
    // Before any subscription, the gateway is only available.
    ASSERT_EQ(gateway->getState(), gateway_manager::GATEWAY_AVAILABLE);
    // The server's SIP gateway gets the object that knows the SIP providers.
    const auto sip = gateway_manager::GatewayManager::getInstance()->getGatewayByType(shared::SIP_GATEWAY);
    ASSERT_TRUE(sip) << "the server's list holds no sip gateway";
    EXPECT_TRUE(std::dynamic_pointer_cast<gateway_manager::SipGateway>(sip));
    QSignalSpy states(gateway_manager::GatewayManager::getInstance(),
                      &gateway_manager::GatewayManager::notifyGatewayStateChanged);

    // Alice and the gateway subscribe to each other; the server's push of the
    // item with subscription "both" moves the gateway, already online, to
    // connected without any registration.
    ASSERT_TRUE(manager()->subscribePresence(gateway->getJabberId()));
    // The component logs the subscribe it received; waiting for that line makes the exchange
    // happen before alice's reply.
    ASSERT_FALSE(icq.waitForLine("\"event\": \"subscribe\"").isEmpty());
    test_support::processEventsFor(500);
    ASSERT_TRUE(manager()->replySubscriptionRequest(gateway->getJabberId(), true));
    ASSERT_TRUE(test_support::waitUntil([&] { return gateway->getState() == gateway_manager::GATEWAY_CONNECTED; },
                                        10000));
    ASSERT_GE(states.count(), 1);
    // The first state change is read with the old state at index 2 and the new one at index 1: the
    // gateway went straight from available to connected.
    EXPECT_EQ(states.at(0).at(2).value<gateway_manager::GatewayState>(), gateway_manager::GATEWAY_AVAILABLE);
    EXPECT_EQ(states.at(0).at(1).value<gateway_manager::GatewayState>(), gateway_manager::GATEWAY_CONNECTED);
    EXPECT_FALSE(manager()->isJidInRoster(gateway->getJabberId()));  // a gateway is no contact
    // Undone for the tests after this one.
    ASSERT_TRUE(manager()->removeContact(gateway->getJabberId()));
    // Half a second of events lets the removal go out before TearDown signs out.
    test_support::processEventsFor(500);
}

TEST_F(RosterManagerLive, OfflineBobsLastSeenComesFromTheServer)
{
    Bob bob;
    ASSERT_TRUE(bob.start()) << bob.output().toStdString();
    ASSERT_TRUE(signIn(QStringLiteral("desk")));
    const auto bobJid = std::make_shared<object_library::JabberId>(jid(QStringLiteral("bob")));
    QSignalSpy accepted(manager(), &roster::RosterManager::notifySubscriptionAccepted);
    ASSERT_TRUE(manager()->addContact(bobJid, QStringLiteral("Friends"), shared::NO_GATEWAY));
    ASSERT_TRUE(test_support::waitUntil([&] { return accepted.count() > 0; }, 15000)) << bob.output().toStdString();
    const auto contact = manager()->getContact(bobJid);
    ASSERT_TRUE(contact);
    // Bob's serving session shows him online once the subscription is accepted.
    ASSERT_TRUE(test_support::waitUntil([&] { return contact->getShowValue() != object_library::STATUS_OFFLINE; },
                                        10000));

    // Quitting ends bob's session; his unavailable presence turns the contact offline.
    bob.quit();
    ASSERT_TRUE(test_support::waitUntil([&] { return contact->getShowValue() == object_library::STATUS_OFFLINE; },
                                        10000));
    // Taken right after the offline state is seen, as the reference for the server's answer.
    const QDateTime left = QDateTime::currentDateTime();
    QSignalSpy lastSeen(contact.get(), &roster::Contact::notifyLastSeenUpdated);
    // The answer arrives as notifyLastSeenUpdated on the contact itself.
    contact->requestLastSeen();
    ASSERT_TRUE(test_support::waitUntil([&] { return lastSeen.count() > 0; }, 10000));
    const QDateTime seen = contact->getLastSeenDate();
    ASSERT_TRUE(seen.isValid());
    // The server counts whole seconds since bob's last unavailable presence.
    EXPECT_LE(qAbs(seen.secsTo(left)), 5) << seen.toString(Qt::ISODate).toStdString();
}

TEST_F(RosterManagerLive, BobMovedFromWorkToFamilyIsInFamilyAloneOnTheServer)
{
    Bob bob;
    ASSERT_TRUE(bob.start()) << bob.output().toStdString();
    ASSERT_TRUE(signIn(QStringLiteral("desk")));
    const auto bobJid = std::make_shared<object_library::JabberId>(jid(QStringLiteral("bob")));
    const auto carolJid = std::make_shared<object_library::JabberId>(jid(QStringLiteral("carol")));
    // Bob goes in Work and carol in Family; the wait ends when both groups exist locally.
    ASSERT_TRUE(manager()->addContact(bobJid, QStringLiteral("Work"), shared::NO_GATEWAY));
    ASSERT_TRUE(manager()->addContact(carolJid, QStringLiteral("Family"), shared::NO_GATEWAY));
    auto* roster = roster::Roster::getInstance();
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return roster->getGroup(QStringLiteral("Work")) && roster->getGroup(QStringLiteral("Family")); }, 10000));
    const auto contact = manager()->getContact(bobJid);
    ASSERT_TRUE(contact);

    QSignalSpy updated(manager(), &roster::RosterManager::notifyContactUpdated);
    // Work is bob's only group, so this single change leaves him in Family alone and Work empty.
    ASSERT_TRUE(manager()->moveContact(contact, QStringLiteral("Work"), QStringLiteral("Family")));
    // The server's push of the change comes back before anything is read.
    ASSERT_TRUE(test_support::waitUntil(
        [&] {
            const auto family = roster->getGroup(QStringLiteral("Family"));
            // Work disappears locally once its only member leaves.
            return family && family->getItem(bobJid) && !roster->getGroup(QStringLiteral("Work"));
        },
        10000));
    EXPECT_GE(updated.count(), 1);
    const QStringList family{QStringLiteral("Family")};
    // The contact's own groups say the same: Family alone.
    EXPECT_EQ(contact->getGroupList(), family);

    // What a second login of alice's reads from the server.
    const QMap<QString, QStringList> onTheServer = serverGroups(QStringLiteral("alice"));
    EXPECT_EQ(onTheServer.value(jid(QStringLiteral("bob"))), family);
    EXPECT_EQ(onTheServer.value(jid(QStringLiteral("carol"))), family);
}

} // namespace
