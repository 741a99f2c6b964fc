// Alice's contact manager against the fixture's Prosody: contact lists from
// and to slixmpp bob (on her roster), addressed to the bare or the full
// address, and from carol (not on it), over a shutdown and a new sign-in,
// and friend invitations through the scripted invitation component.
#include "account_manager/accountmanager.h"
#include "command_library/contactcommands.h"
#include "command_library/rostercommands.h"
#include "command_processor/commandprocessor.h"
#include "contact_manager/contactmanager.h"
#include "contact_translators/contacttranslators.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "liveclient.h"
#include "peers.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "roster_presence/translatorgroups.h"
#include "services_manager/servicesmanager.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "settings/settingsmanager.h"
#include "socket_manager/socketmanager.h"
#include "socket_manager/transportsettings.h"
#include "stream_manager/streammanager.h"
#include "testsupport.h"
#include "translator/sessionidentity.h"
#include "xmpp_connection/xmppconnection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using contact_manager::ContactManager;

// This is the address the fixture server gives the named user.
QString jid(const QString& user)
{
    return peers::prosody().jid(user);
}

// A user's client (components/message_peer.py).
class UserPeer
{
public:
    // Runs the peer script for the user with the extra options appended, e.g. --befriend alice.
    // The peer is ready once READY shows in its output, which is waited for up to 120000 ms.
    bool start(const QString& user, const QStringList& options = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // PYTHONPATH points at the components folder so the script can import the modules beside
        // it.
        environment.insert(QStringLiteral("PYTHONPATH"), peers::scriptsDir() + QStringLiteral("/components"));
        m_peer.process().setProcessEnvironment(environment);
        m_peer.start(QStringLiteral("/usr/bin/python3"),
                     QStringList{peers::scriptsDir() + QStringLiteral("/components/message_peer.py"),
                                 QStringLiteral("--env"), peers::prosody().envFile, QStringLiteral("--user"), user}
                         + options);
        return test_support::waitUntil([&] { read(); return m_all.contains("READY"); }, 120000);
    }
    // Acknowledgments are counted before writing, so an earlier DONE send is not taken for this
    // one. With one counted before, it waits for a second, up to 10000 ms.
    bool send(const QString& xml)
    {
        const int before = m_all.count("DONE send");
        m_peer.process().write(("send " + xml + '\n').toUtf8());
        return test_support::waitUntil([&] { read(); return m_all.count("DONE send") > before; }, 10000);
    }
    // Each output line is parsed as JSON. Lines that do not parse give an empty object and are
    // skipped, as are events other than message. All output so far is searched, so earlier
    // messages stay in the result.
    QList<QJsonObject> messages()
    {
        read();
        QList<QJsonObject> found;
        for (const QByteArray& line : m_all.split('\n')) {
            const QJsonObject event = QJsonDocument::fromJson(line).object();
            if (event.value(QStringLiteral("event")).toString() == QLatin1String("message"))
                found.append(event);
        }
        return found;
    }

private:
    // Output is appended and never cleared, which the counts in send() rely on.
    void read() { m_all += m_peer.output(); }
    peers::ScriptedPeer m_peer;
    QByteArray m_all;
};

// Every contact list that reaches the command bus, by its sender's bare
// address: the contact manager hears of a list in the same dispatch, so once
// a list is here, the manager has had it.
class ListsOnTheBus : public command_processor::ProcessCommandFunctor
{
public:
    // A list without a sender is counted under an empty string, so it never matches a user.
    void operator()(std::shared_ptr<command_library::Command> command) override
    {
        if (const auto list = std::dynamic_pointer_cast<command_library::SendContacts>(command))
            senders.append(list->getFromJid() ? list->getFromJid()->getBareJabberId() : QString());
    }
    QStringList senders;
};

// The %1 is filled with the recipient. The item names carry XML escapes and a path-like string,
// and the body an escaped ampersand; the tests expect these back unescaped and otherwise
// unchanged.
const QString LIST = QStringLiteral(
    "<message to='%1'><x xmlns='http://jabber.org/protocol/rosterx'>"
    "<item action='add' jid='dave@velmora.test' name='&lt; &quot; &amp;'/>"
    "<item action='add' jid='erin@velmora.test' name='../../etc/passwd'/></x><body>for you &amp; me</body></message>");

class ContactManagerLive : public ::testing::Test
{
protected:
    // The test fails at once with a message when nothing listens on the fixture's client port,
    // instead of timing out in sign-in. It then sets the fixture CA as trust anchor, TLS without
    // BOSH and a scaled connect time-out, and registers the translators. The step list is cleared
    // and refilled with only these managers' steps, and storage goes in this test's temporary
    // folder.
    void SetUp() override
    {
        const peers::ProsodyEnvironment& env = peers::prosody();
        QTcpSocket probe;
        probe.connectToHost(env.host, static_cast<quint16>(env.c2sPort));
        ASSERT_TRUE(env.valid && probe.waitForConnected(test_support::scaled(2000)))
            << "the prosody fixture is not running";
        settings::SettingsManager::userSettings().setValue(QStringLiteral("Behavior/TrustAnchors"), env.caFile);
        socket_manager::SocketManager::getInstance()->setBosh(false);
        socket_manager::SocketManager::getInstance()->setActivateBosh(false);
        socket_manager::timeouts().connectMs = test_support::scaled(5000);
        translator::registerSessionTranslators();
        translator::registerRosterPresenceTranslators();
        translator::registerContactTranslators();
        session_manager::LoginSequenceController::clearStepManagers();
        peers::useScratchStorage(folder.path(), QStringLiteral("alice"));
        services_manager::ServicesManager::registerLoginStep();
        roster::RosterManager::registerLoginSteps();
        account_manager::AccountManager::registerLoginSteps();
        ContactManager::registerLoginStep();
        stream_manager::StreamManager::getInstance()->setTlsEnabled(true);
        stream_manager::StreamManager::getInstance()->setCustomServer(env.hostAndPort());
        session = session_manager::SessionManager::getInstance();
    }
    // Undoes recordListsOnTheBus, signs out and clears the step list, so the next test registers
    // its own.
    void TearDown() override
    {
        command_processor::CommandProcessor::getInstance()->unregisterFunctor(
            listsOnTheBus, command_library::SEND_CONTACT_LIST, -1);
        signOut();
        session_manager::LoginSequenceController::clearStepManagers();
        translator::SessionIdentity::setDisplayNameProvider(nullptr);
    }
    void signOut()
    {
        peers::signOutAndWait(session);
    }
    // Signs in with the given resource, becomes available and waits until bob is on the roster,
    // which onContactReceived needs before it accepts bob's lists.
    bool signIn(const QString& resource)
    {
        if (!peers::signInAndWait(session, QStringLiteral("alice"), resource))
            return false;
        peers::becomeAvailable();
        return test_support::waitUntil(
            [] { return roster::RosterManager::getInstance()->isJidInRoster(jid(QStringLiteral("bob"))); }, 10000);
    }
    static ContactManager* manager() { return ContactManager::getInstance(); }

    // From now on every list on the bus is recorded.
    void recordListsOnTheBus()
    {
        command_processor::CommandProcessor::getInstance()->registerFunctor(
            listsOnTheBus, command_library::SEND_CONTACT_LIST, -1);
    }
    // Waits until this many lists from the user have reached the bus.
    bool listsArrived(const QString& user, int count)
    {
        return test_support::waitUntil([&] { return listsOnTheBus->senders.count(jid(user)) >= count; }, 10000);
    }

    // Scratch storage for the signed-in user, removed along with the fixture.
    QTemporaryDir folder;
    std::shared_ptr<ListsOnTheBus> listsOnTheBus = std::make_shared<ListsOnTheBus>();
    session_manager::SessionManager* session = nullptr;
};

TEST_F(ContactManagerLive, ListsFromRosterContactsOnlyOnceEachAndOverSignIns)
{
    UserPeer bob;
    // --befriend alice puts bob on alice's roster; carol gets no such option.
    ASSERT_TRUE(bob.start(QStringLiteral("bob"), {QStringLiteral("--befriend"), QStringLiteral("alice")}));
    UserPeer carol;
    ASSERT_TRUE(carol.start(QStringLiteral("carol")));
    ASSERT_TRUE(signIn(QStringLiteral("desk")));
    // Other suites on the same server may have left carol on alice's roster.
    auto* rosterManager = roster::RosterManager::getInstance();
    const auto carolJid = std::make_shared<object_library::JabberId>(jid(QStringLiteral("carol")));
    if (rosterManager->isJidInRoster(jid(QStringLiteral("carol"))))
        rosterManager->removeContact(carolJid);
    // The wait covers a removal that takes effect only after the call returns.
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return !rosterManager->isJidInRoster(jid(QStringLiteral("carol"))); }, 10000));
    QSignalSpy received(manager(), &ContactManager::notifyContacsReceived);
    recordListsOnTheBus();
    // The list goes to alice's full address with resource desk, the session just signed in.
    const QString toAlice = LIST.arg(jid(QStringLiteral("alice")) + QStringLiteral("/desk"));

    ASSERT_TRUE(bob.send(toAlice));
    ASSERT_TRUE(test_support::waitUntil([&] { return received.count() > 0; }, 10000));
    // The first argument is the roster contact, found by bob's bare address.
    const auto from = received.at(0).at(0).value<std::shared_ptr<roster::Contact>>();
    ASSERT_TRUE(from);
    EXPECT_EQ(from->getJabberId()->getBareJabberId(), jid(QStringLiteral("bob")));
    const auto items = received.at(0).at(1).value<QMap<QString, QString>>();
    const QMap<QString, QString> expected{{QStringLiteral("dave@velmora.test"), QStringLiteral("< \" &")},
                                          {QStringLiteral("erin@velmora.test"), QStringLiteral("../../etc/passwd")}};
    // The names come back unescaped and otherwise unchanged.
    EXPECT_EQ(items, expected);
    EXPECT_EQ(received.at(0).at(2).toString(), QStringLiteral("for you & me"));

    // Carol is not on alice's roster: her list reaches the manager and is
    // dropped.
    ASSERT_TRUE(carol.send(toAlice));
    // Carol's list reaching the bus shows the manager had it too. The count stays 1 because
    // onContactReceived found no roster contact for her.
    ASSERT_TRUE(listsArrived(QStringLiteral("carol"), 1));
    EXPECT_EQ(received.count(), 1);
    // After the shutdown nobody listens.
    manager()->shutdown();
    ASSERT_TRUE(bob.send(toAlice));
    ASSERT_TRUE(listsArrived(QStringLiteral("bob"), 2));
    EXPECT_EQ(received.count(), 1);

    // After a new sign-in the manager hears lists again. The 500 ms pause and the exact count of 2
    // check that the list is announced once, not once per receiver.
    signOut();
    ASSERT_TRUE(signIn(QStringLiteral("desk2")));
    ASSERT_TRUE(bob.send(LIST.arg(jid(QStringLiteral("alice")) + QStringLiteral("/desk2"))));
    ASSERT_TRUE(test_support::waitUntil([&] { return received.count() > 1; }, 10000));
    test_support::waitPeriod(500);
    EXPECT_EQ(received.count(), 2);
}

TEST_F(ContactManagerLive, ASentListReachesBobWithOneItemPerAddress)
{
    UserPeer bob;
    ASSERT_TRUE(bob.start(QStringLiteral("bob"), {QStringLiteral("--befriend"), QStringLiteral("alice")}));
    ASSERT_TRUE(signIn(QStringLiteral("desk")));
    const auto contact = roster::RosterManager::getInstance()->getContact(jid(QStringLiteral("bob")));
    ASSERT_TRUE(contact);
    // Both contacts share bob's bare address, so sendContacts sends one item, named after the
    // later one, "Bobby <b>".
    const auto sameBob = std::make_shared<shared::ContactBase>(
        std::make_shared<object_library::JabberId>(jid(QStringLiteral("bob")) + QStringLiteral("/phone")),
        QStringLiteral("Bobby <b>"));
    manager()->sendContacts(std::make_shared<object_library::JabberId>(jid(QStringLiteral("bob"))),
                            {contact, sameBob}, QStringLiteral("two of bob & one"));
    ASSERT_TRUE(test_support::waitUntil([&] { return !bob.messages().isEmpty(); }, 10000));
    const QJsonObject message = bob.messages().first();
    EXPECT_EQ(message.value(QStringLiteral("body")).toString(), QStringLiteral("two of bob & one"));
    const QJsonArray items = message.value(QStringLiteral("items")).toArray();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.at(0).toObject().value(QStringLiteral("jid")).toString(), jid(QStringLiteral("bob")));
    EXPECT_EQ(items.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Bobby <b>"));
}

// A list to the bare address goes to the one session the user is signed in
// with, as one to that session's full address does; in both directions.
struct AddressCase {
    // toAlice picks the direction, bob sending to alice or alice's manager sending to bob, and
    // full adds the resource to the recipient's address.
    const char* name;
    bool toAlice;  // else to bob
    bool full;
};

// GoogleTest prints the parameter by its name instead of its raw bytes.
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class ListAddressedTo : public ContactManagerLive, public ::testing::WithParamInterface<AddressCase>
{
};

TEST_P(ListAddressedTo, ReachesTheOneSession)
{
    UserPeer bob;
    // --resource only gives bob a single session named only, so a full address can name it.
    ASSERT_TRUE(bob.start(QStringLiteral("bob"), {QStringLiteral("--befriend"), QStringLiteral("alice"),
                                                  QStringLiteral("--resource"), QStringLiteral("only")}));
    ASSERT_TRUE(signIn(QStringLiteral("desk")));
    const auto contact = roster::RosterManager::getInstance()->getContact(jid(QStringLiteral("bob")));
    ASSERT_TRUE(contact);
    // Bob's presence reaches alice only once the server has taken hers: from
    // then on it routes what comes to her bare address to her session.
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return contact->getShowValue() != object_library::STATUS_OFFLINE; }, 10000));

    // Bob's list goes to alice, at her bare address or at /desk.
    if (GetParam().toAlice) {
        QSignalSpy received(manager(), &ContactManager::notifyContacsReceived);
        const QString alice = jid(QStringLiteral("alice")) + (GetParam().full ? QStringLiteral("/desk") : QString());
        ASSERT_TRUE(bob.send(LIST.arg(alice)));
        ASSERT_TRUE(test_support::waitUntil([&] { return received.count() > 0; }, 10000));
        const QStringList offered{QStringLiteral("dave@velmora.test"), QStringLiteral("erin@velmora.test")};
        const auto items = received.at(0).at(1).value<QMap<QString, QString>>();
        // QMap keys come out sorted, so dave precedes erin whatever order the items arrived in.
        EXPECT_EQ(items.keys(), offered);
        return;
    }
    const QString address = jid(QStringLiteral("bob")) + (GetParam().full ? QStringLiteral("/only") : QString());
    // Carol does not need to be on any roster, because sendContacts does not check it.
    const auto carol = std::make_shared<shared::ContactBase>(
        std::make_shared<object_library::JabberId>(jid(QStringLiteral("carol"))), QStringLiteral("Carol"));
    manager()->sendContacts(std::make_shared<object_library::JabberId>(address), {carol}, QStringLiteral("for bob"));
    ASSERT_TRUE(test_support::waitUntil([&] { return !bob.messages().isEmpty(); }, 10000));
    const QJsonObject message = bob.messages().first();
    EXPECT_EQ(message.value(QStringLiteral("body")).toString(), QStringLiteral("for bob"));
    const QJsonArray items = message.value(QStringLiteral("items")).toArray();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.at(0).toObject().value(QStringLiteral("jid")).toString(), jid(QStringLiteral("carol")));
}

INSTANTIATE_TEST_SUITE_P(Table, ListAddressedTo,
                         ::testing::Values(AddressCase{"BobsBareAddress", false, false},
                                           AddressCase{"BobsFullAddress", false, true},
                                           AddressCase{"AlicesBareAddress", true, false},
                                           AddressCase{"AlicesFullAddress", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The component is told to offer two languages and the text "Join #sender#". One run covers the
// languages, a replaced text request, and an accepted and a refused invitation.
TEST_F(ContactManagerLive, InvitationsThroughTheComponent)
{
    peers::Component invite;
    ASSERT_TRUE(invite.start(QStringLiteral("invite_service.py"), QStringLiteral("invite"),
                             {QStringLiteral("--languages"), QStringLiteral("fin=Suomi,eng=English"),
                              QStringLiteral("--text"), QStringLiteral("Join #sender#")}));
    UserPeer bob;
    ASSERT_TRUE(bob.start(QStringLiteral("bob"), {QStringLiteral("--befriend"), QStringLiteral("alice")}));
    ASSERT_TRUE(signIn(QStringLiteral("desk")));
    QSignalSpy languages(manager(), &ContactManager::notifyInviteFriendLanguage);
    QSignalSpy texts(manager(), &ContactManager::notifyInviteFriendMessage);
    QSignalSpy sent(manager(), &ContactManager::notifyInviteFriendSend);
    QSignalSpy errors(manager(), &ContactManager::notifyErrorTransaction);

    manager()->getInviteFriendLanguage();
    ASSERT_TRUE(test_support::waitUntil([&] { return languages.count() > 0; }, 10000));
    const QMap<QString, QString> offered{{QStringLiteral("eng"), QStringLiteral("English")},
                                         {QStringLiteral("fin"), QStringLiteral("Suomi")}};
    const auto answered = languages.at(0).at(0).value<QMap<QString, QString>>();
    // QMap equality does not depend on the order in which the component listed the languages.
    EXPECT_EQ(answered, offered);

    // Two text requests: only the newer one is reported, with its own code.
    manager()->getInviteFriendMessage(QStringLiteral("fin"));
    manager()->getInviteFriendMessage(QStringLiteral("eng"));
    ASSERT_TRUE(test_support::waitUntil([&] { return texts.count() > 0; }, 10000));
    // The 500 ms pause gives the older answer time to arrive, so a count of 1 shows it was
    // dropped.
    test_support::waitPeriod(500);
    ASSERT_EQ(texts.count(), 1);
    EXPECT_EQ(texts.at(0).at(0).toString(), QStringLiteral("eng"));
    // Whitespace around the returned body is ignored in the comparison.
    EXPECT_EQ(texts.at(0).at(1).toString().trimmed(), QStringLiteral("Join #sender#"));

    manager()->sendInviteFriend(QStringLiteral("friend@mail.example"), QStringLiteral("eng"));
    ASSERT_TRUE(test_support::waitUntil([&] { return sent.count() > 0; }, 10000));
    EXPECT_TRUE(sent.at(0).at(0).toBool());

    // Switches the component to refusing with not-allowed. Waiting for its mode line makes sure
    // the next request meets the new mode.
    invite.peer().process().write("mode error not-allowed\n");
    ASSERT_FALSE(invite.waitForLine("\"event\": \"mode\"").isEmpty());
    manager()->sendInviteFriend(QStringLiteral("friend@mail.example"), QStringLiteral("eng"));
    ASSERT_TRUE(test_support::waitUntil([&] { return sent.count() > 1; }, 10000));
    EXPECT_FALSE(sent.at(1).at(0).toBool());
    // A refused invitation reports false and never produces an error text.
    EXPECT_EQ(errors.count(), 0);
}

} // namespace
