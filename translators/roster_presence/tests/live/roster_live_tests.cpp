// A user's story against the fixture's Prosody, with slixmpp as the other
// people: sign in typing capitals and get the three contacts, add a contact
// and see the server's push (acknowledged as the roster does), shrug off a
// push another user forges, and see a friend come online with the service's
// capability tokens.
#include "command_library/rostercommands.h"
#include "command_processor/commandprocessor.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "object_library/rosteritemdata.h"
#include "liveclient.h"
#include "peers.h"
#include "roster_presence/translatorgroups.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "testhome.h"
#include "testsupport.h"
#include "xmpp_connection/xmppconnection.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace command_library;
using command_processor::CommandProcessor;
using session_manager::SessionManager;

namespace {

class Recorder : public command_processor::ProcessCommandFunctor
{
public:
    // The action defaults to empty, so a plain listener only records.
    explicit Recorder(std::function<void(std::shared_ptr<Command>)> action = {}) : action(std::move(action)) {}
    void operator()(std::shared_ptr<Command> command) override
    {
        // The command is stored before the action runs, so it is recorded even when the action
        // sends further commands to the processor.
        received.append(command);
        if (action)
            action(command);
    }
    QList<std::shared_ptr<Command>> received;
    std::function<void(std::shared_ptr<Command>)> action;
};

// Every registerFunctor and unregisterFunctor call in this file passes this same JID type, so each
// removal in TearDown matches its registration in listen.
const auto ANY_JID = static_cast<object_library::JabberId::JidType>(-1);

// Runs the slixmpp side to its end and gives what it printed.
QByteArray runPeer(const QStringList& arguments)
{
    // The peer is roster-peer.py run by python3, with the fixture's env file first and then the
    // case's own arguments, such as a mode like "prepare" or "forge" and its values.
    QProcess peer;
    peer.start(QStringLiteral("/usr/bin/python3"),
               QStringList{test_support::sourceDir() + QStringLiteral("/translators/roster_presence/tests/live/roster-peer.py"),
                           peers::prosody().envFile}
                   + arguments);
    // Our client keeps answering while the peer works.
    test_support::waitUntil([&] { return peer.state() == QProcess::NotRunning; }, 30000);
    // Only standard output is returned, and callers look for a marker such as "PREPARED both" or
    // "SENT" in it. The waitUntil result is ignored, so a peer still running after 30 s gives
    // whatever it has printed so far.
    return peer.readAllStandardOutput();
}

// Each case signs in afresh in SetUp and signs out in TearDown. The two static flags are set once
// per suite and record whether the server answered and whether the peer prepared the accounts.
class RosterLive : public ::testing::Test
{
protected:
    // Runs once before every case of the suite, so the server probe and the peer's preparation
    // happen once and not per case.
    static void SetUpTestSuite()
    {
        // The settings of these cases live in a throw-away home.
        ASSERT_FALSE(settings_test::testHome().isEmpty());
        // The fixture's description outlives the server it describes.
        QTcpSocket probe;
        probe.connectToHost(peers::prosody().host, static_cast<quint16>(peers::prosody().c2sPort));
        // Both must hold: the environment description is valid, and a TCP connect to the c2s port
        // succeeds within the scaled 2 s. When they do not, prepare is never run and prepared
        // stays false.
        running = peers::prosody().valid && probe.waitForConnected(test_support::scaled(2000));
        if (running)
            prepared = runPeer({QStringLiteral("prepare")}).contains("PREPARED both");
    }

    void SetUp() override
    {
        // This is checked before prepared, so an absent server is reported through this macro
        // rather than as a failed preparation.
        VELMORA_REQUIRE_PEER(running, "the prosody fixture's server does not answer");
        ASSERT_TRUE(prepared) << "the peer could not prepare the roster";
        const peers::ProsodyEnvironment& env = peers::prosody();
        peers::pointClientAtProsody();

        translator::registerSessionTranslators();
        translator::registerRosterPresenceTranslators();
        // Clearing here and again in TearDown stops a case's login sequence from starting with
        // step managers left over by another case.
        session_manager::LoginSequenceController::clearStepManagers();

        session = SessionManager::getInstance();
        // Both spies exist before signIn is called, so a signal emitted during the call is still
        // counted.
        QSignalSpy established(session, &SessionManager::notifySessionEstablished);
        QSignalSpy errors(session, &SessionManager::notifySignInError);
        // As the user typed it, under a resource of the case's own: the cases
        // may run side by side.
        const QString resource = QStringLiteral("velmoramac")
                                 + QString::number(qHash(QString::fromUtf8(
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name())));
        QString typed = account();
        typed[0] = typed.at(0).toUpper();
        ASSERT_TRUE(session->signIn(std::make_shared<object_library::JabberId>(
                                        typed + QStringLiteral("@Velmora.Test/") + resource),
                                    env.passwords.value(account())));
        // Waits up to 20 s for either outcome, then demands exactly one establishment, printing
        // the error count otherwise.
        ASSERT_TRUE(test_support::waitUntil([&] { return established.count() > 0 || errors.count() > 0; }, 20000));
        ASSERT_EQ(established.count(), 1) << "sign-in errors: " << errors.count();
    }

    void TearDown() override
    {
        // Every recorder added by listen is removed before sign-out, using its stored type, so one
        // case's recorders never receive the next case's commands.
        for (const auto& registration : registrations)
            processor()->unregisterFunctor(registration.second, registration.first, ANY_JID);
        peers::signOutAndWait(session);
        session_manager::LoginSequenceController::clearStepManagers();
    }

    static CommandProcessor* processor() { return CommandProcessor::getInstance(); }
    // Whose session the case runs in.
    virtual QString account() const { return QStringLiteral("alice"); }

    // The registration is kept in registrations for TearDown, and the recorder is returned so the
    // case can read what it received.
    std::shared_ptr<Recorder> listen(CommandType type, std::function<void(std::shared_ptr<Command>)> action = {})
    {
        auto recorder = std::make_shared<Recorder>(std::move(action));
        processor()->registerFunctor(recorder, type, ANY_JID);
        registrations.append({type, recorder});
        return recorder;
    }

    // Sends the transaction and waits for its outcome.
    static Transaction::TransactionResult ask(const std::shared_ptr<Transaction>& request)
    {
        // The spy is attached before addCommand, so a response that is ready at once is not
        // missed.
        QSignalSpy answered(request.get(), &Transaction::notifyResponseReady);
        processor()->addCommand(request);
        // A wait of more than 10 s is reported as TRANSACTION_TIMEOUT. Otherwise the result is the
        // first argument of the first emission.
        if (!test_support::waitUntil([&] { return answered.count() > 0; }, 10000))
            return Transaction::TRANSACTION_TIMEOUT;
        return answered.at(0).at(0).value<Transaction::TransactionResult>();
    }

    static std::shared_ptr<ChangeRosterItem> change(const QString& contact, const QString& subscription,
                                                    ChangeRosterItem::ChangeType kind)
    {
        // The subscription is set only when it is non-empty, so an add sends none and a remove
        // carries "remove". The item's contact JID is also passed as the command's second
        // argument.
        auto item = std::make_shared<object_library::RosterItemData>(std::make_shared<object_library::JabberId>(contact));
        if (!subscription.isEmpty())
            item->setSubscription(subscription);
        return std::make_shared<ChangeRosterItem>(item, item->getContactJid(), kind);
    }

    static bool running;
    static bool prepared;
    SessionManager* session = nullptr;
    QList<QPair<CommandType, std::shared_ptr<Recorder>>> registrations;
};

bool RosterLive::running = false;
bool RosterLive::prepared = false;

// The JIDs are sorted so the comparison does not depend on the order the server lists them in.
QStringList contactsOf(const std::shared_ptr<GetRoster>& roster)
{
    QStringList contacts;
    for (const auto& item : roster->getRosterItems())
        contacts.append(item->getContactJid()->toString());
    contacts.sort();
    return contacts;
}

TEST_F(RosterLive, SignInWithCapitalsLoadsTheThreeContacts)
{
    const auto roster = std::make_shared<GetRoster>();
    ASSERT_EQ(ask(roster), Transaction::TRANSACTION_SUCCESS);
    // The contacts come back lower-case even though the user signed in with capitals.
    EXPECT_EQ(contactsOf(roster), (QStringList{"bob@velmora.test", "carol@velmora.test", "dave@velmora.test"}));
}

// Changes a roster of its own, so that Alice's stays as the other cases
// expect it while they run.
class RosterChangeLive : public RosterLive
{
protected:
    QString account() const override { return QStringLiteral("carol"); }
};

TEST_F(RosterChangeLive, AddedContactComesBackAsAnAcknowledgedPush)
{
    // Each push is answered with a ChangeRosterItem built from the push's transaction id; this is
    // the acknowledgment the server expects.
    const auto pushes = listen(CHANGE_ROSTER_ITEM, [](std::shared_ptr<Command> command) {
        processor()->addCommand(std::make_shared<ChangeRosterItem>(command->getTransactionId()));
    });
    // The server pushes only to resources that have loaded the roster.
    ASSERT_EQ(ask(std::make_shared<GetRoster>()), Transaction::TRANSACTION_SUCCESS);
    // The contact is added with no subscription. Success only means the request was answered; the
    // push is waited for separately below.
    ASSERT_EQ(ask(change("erin@velmora.test", QString(), ChangeRosterItem::ADD_CONTACT)),
              Transaction::TRANSACTION_SUCCESS);
    ASSERT_TRUE(test_support::waitUntil([&] { return !pushes->received.isEmpty(); }));
    const auto push = std::dynamic_pointer_cast<ChangeRosterItem>(pushes->received.first());
    ASSERT_TRUE(push);
    // The push arrives as SERVER_PUSH, not as the ADD_CONTACT that was sent.
    EXPECT_EQ(push->getChangeType(), ChangeRosterItem::SERVER_PUSH);
    EXPECT_EQ(push->getContactJid()->toString(), "erin@velmora.test");

    // The roster is as it was again.
    pushes->received.clear();
    // Removing erin leaves carol's roster as the next run expects it, and the push for the removal
    // carries subscription "remove".
    ASSERT_EQ(ask(change("erin@velmora.test", QStringLiteral("remove"), ChangeRosterItem::REMOVE_CONTACT)),
              Transaction::TRANSACTION_SUCCESS);
    ASSERT_TRUE(test_support::waitUntil([&] { return !pushes->received.isEmpty(); }));
    EXPECT_EQ(std::dynamic_pointer_cast<ChangeRosterItem>(pushes->received.first())->getRosterItem()->getSubscription(),
              "remove");
    // The session must still be ESTABLISHED after both acknowledged pushes.
    EXPECT_EQ(session->getState(), SessionManager::ESTABLISHED);
}

TEST_F(RosterLive, PushForgedByAnotherUserIsIgnored)
{
    // No action is given here, so nothing is acknowledged and any arriving push would show up in
    // received.
    const auto pushes = listen(CHANGE_ROSTER_ITEM);
    ASSERT_EQ(ask(std::make_shared<GetRoster>()), Transaction::TRANSACTION_SUCCESS);
    // The peer addresses its stanza to this session's full JID, and "SENT" in its output confirms
    // it went out.
    EXPECT_TRUE(runPeer({QStringLiteral("forge"), session->getJabberId()->toString()}).contains("SENT"));
    // The absence of a command cannot be waited for, so a fixed 300 ms is given before checking.
    test_support::waitPeriod(300);
    EXPECT_TRUE(pushes->received.isEmpty());
    const auto roster = std::make_shared<GetRoster>();
    ASSERT_EQ(ask(roster), Transaction::TRANSACTION_SUCCESS);
    EXPECT_FALSE(contactsOf(roster).contains("mallory@velmora.test"));
}

TEST_F(RosterLive, FriendsPresenceArrivesWithItsCapabilityBits)
{
    const auto presences = listen(AVAILABILITY);
    // The user's own presence is sent before the peer starts: show "chat", message "Here",
    // capability value 0x4.
    auto own = std::make_shared<object_library::AvailabilityData>(QStringLiteral("chat"), QStringLiteral("Here"),
                                                                  0x4, 0, QString());
    processor()->addCommand(std::make_shared<AvailabilityCommand>(own));

    QProcess peer;
    // The peer in "presence" mode is started without waiting for it. Its write channel is closed
    // only after Bob's presence has been seen, and only then is its exit awaited.
    peer.start(QStringLiteral("/usr/bin/python3"),
               {test_support::sourceDir() + QStringLiteral("/translators/roster_presence/tests/live/roster-peer.py"),
                peers::prosody().envFile, QStringLiteral("presence")});
    const auto fromBobsLaptop = [&]() -> std::shared_ptr<object_library::AvailabilityData> {
        for (const auto& command : presences->received) {
            const auto availability = std::dynamic_pointer_cast<AvailabilityCommand>(command);
            if (availability && availability->getFromJid()
                && availability->getFromJid()->toString() == QLatin1String("bob@velmora.test/laptop")
                && availability->getAvailabilityData()->getType().isEmpty())
                return availability->getAvailabilityData();
        }
        return nullptr;
    };
    // This is EXPECT rather than ASSERT, so the peer is still closed and awaited even when nothing
    // arrived; ASSERT_TRUE(data) below then fails the case.
    EXPECT_TRUE(test_support::waitUntil([&] { return fromBobsLaptop() != nullptr; }, 20000));
    peer.closeWriteChannel();
    test_support::waitUntil([&] { return peer.state() == QProcess::NotRunning; }, 20000);
    const auto data = fromBobsLaptop();
    ASSERT_TRUE(data);
    // An exact match on the OR of the four values, 0x1003FD.
    EXPECT_EQ(data->getCapabilities(), 0x3E1ul | 0x18 | 0x4 | 0x100000);
    EXPECT_EQ(data->getDeviceType(), shared::PC_DEVICE);
    EXPECT_EQ(data->getShow().getValue(), object_library::STATUS_AWAY);
    EXPECT_EQ(data->getPersonalMessage(), "Lunch");
    EXPECT_EQ(data->getPriority(), 3);
}

} // namespace
