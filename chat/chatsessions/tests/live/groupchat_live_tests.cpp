// Group chat against the fixture's Prosody: alice is this client, signed in
// through the login sequence with the chat managers (steps 7, 8 and 11) and
// the roster; bob and carol are slixmpp occupants (room-peer.py) whose room
// presences carry caps and an avatar "x" before the room's "x". Rooms show
// real addresses to moderators only (Prosody's default) or to everybody.
#include "account_manager/accountmanager.h"
#include "account_manager/requesttimeout.h"
#include "chatsessions/chatroom.h"
#include "chatsessions/chatroomchatsession.h"
#include "chatsessions/chatroommanager.h"
#include "chatsessions/chatroommember.h"
#include "chatsessions/chatsessionmanager.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "liveclient.h"
#include "peers.h"
#include "privacylist/privacylisttranslators.h"
#include "roster/rostermanager.h"
#include "roster_presence/translatorgroups.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "testhome.h"
#include "testsupport.h"
#include "xmpp_connection/xmppconnection.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using chatsessions::Chatroom;
using chatsessions::ChatroomChatSession;
using chatsessions::ChatroomManager;
using chatsessions::ChatRoomMember;
using chatsessions::ChatSessionBase;
using chatsessions::ChatSessionManager;
using session_manager::SessionManager;

namespace {

// A loaded test machine (every test at once on two cores) may take many
// seconds for a start, a sign-in or a room's round trip: the waits below
// are upper bounds, reached only when what is awaited never comes.
constexpr int START_WAIT_MS = 60000;
// Upper bound for each awaited room event or script command; START_WAIT_MS covers starting scripts
// and signing in.
constexpr int EVENT_WAIT_MS = 30000;

QString peerScript()
{
    return test_support::sourceDir() + QStringLiteral("/chat/chatsessions/tests/live/room-peer.py");
}

QString foreignScript()
{
    return test_support::sourceDir() + QStringLiteral("/chat/chatsessions/tests/live/foreign-room.py");
}

// Full bare address of a fixture user, with the server's domain supplied by the Prosody
// environment.
QString jid(const QString& user)
{
    return peers::prosody().jid(user);
}

// Room address on the fixture's group-chat domain, e.g. "busy" becomes "busy@" followed by
// mucDomain.
QString room(const QString& name)
{
    return name + QLatin1Char('@') + peers::prosody().mucDomain;
}

// A slixmpp occupant, driven line by line; its room events read back.
class RoomPeer
{
public:
    // Runs room-peer.py with the env file, "serve" and the user, plus "autojoin" when asked; true
    // only when the script printed READY within START_WAIT_MS.
    bool start(const QString& user, bool autojoin)
    {
        QStringList arguments{peerScript(), peers::prosody().envFile, QStringLiteral("serve"), user};
        if (autojoin)
            arguments << QStringLiteral("autojoin");
        return startScript(arguments);
    }
    // The group-chat service of another server (foreign-room.py).
    bool startForeignService()
    {
        return startScript({foreignScript(), peers::prosody().envFile});
    }
    bool startScript(const QStringList& arguments)
    {
        m_peer.start(QStringLiteral("/usr/bin/python3"), arguments);
        // read() adds each new chunk to everything received before, so READY is found even when it
        // arrives split across reads.
        return test_support::waitUntil([&] { return read().contains("READY\n"); }, START_WAIT_MS);
    }
    // True only when the script echoes "DONE " plus the same line, i.e. it has finished the
    // command, not just received it.
    bool command(const QString& line)
    {
        m_peer.process().write((line + QLatin1Char('\n')).toUtf8());
        return test_support::waitUntil([&] { return read().contains(("DONE " + line).toUtf8()); }, EVENT_WAIT_MS);
    }
    // Waits for an event with these fields; empty when none came.
    QJsonObject waitFor(const QJsonObject& fields, int timeoutMs = EVENT_WAIT_MS)
    {
        QJsonObject found;
        test_support::waitUntil(
            [&] {
                read();
                for (const QByteArray& line : m_all.split('\n')) {
                    const QJsonObject event = QJsonDocument::fromJson(line).object();
                    // Lines that are not JSON objects (READY, DONE ...) parse to an empty object
                    // and are rejected here, so even an empty field set never matches them.
                    bool matches = !event.isEmpty();
                    for (auto it = fields.begin(); matches && it != fields.end(); ++it)
                        matches = event.value(it.key()) == it.value();
                    if (matches) {
                        found = event;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }
    // Output accumulates in m_all and is never cleared, which waitFor relies on.
    QByteArray read()
    {
        m_all += m_peer.output();
        return m_all;
    }

private:
    peers::ScriptedPeer m_peer;
    QByteArray m_all;
};

bool runScript(const QStringList& arguments, const QByteArray& expected)
{
    QProcess process;
    // The first element is the program, the rest its arguments.
    process.start(arguments.first(), arguments.mid(1));
    // Succeeds only when the process ends within the scaled start wait and its standard output
    // contains the expected text.
    return process.waitForFinished(test_support::scaled(START_WAIT_MS))
           && process.readAllStandardOutput().contains(expected);
}

// Whether new rooms show occupants' real addresses to everybody.
bool setPublicJids(bool value)
{
    // The fixture's directory is the one holding the env file.
    const QString dir = QFileInfo(peers::prosody().envFile).absolutePath();
    // Runs the fixture script's muc-public-jids command on that directory; no expected output text
    // is given.
    return runScript({QStringLiteral("bash"), peers::scriptsDir() + QStringLiteral("/prosody-fixture.sh"),
                      QStringLiteral("muc-public-jids"), dir, value ? QStringLiteral("true") : QStringLiteral("false")},
                     QByteArray()) ;
}

class GroupChatLive : public ::testing::Test
{
protected:
    // Logging to the file starts before anything else, because signIn() reads alice's presence
    // from that file.
    void SetUp() override
    {
        ASSERT_FALSE(settings_test::testHome().isEmpty());
        const peers::ProsodyEnvironment& env = peers::prosody();
        ASSERT_TRUE(peers::prepareClientForProsody());

        logPath = folder.filePath(QStringLiteral("client.log"));
        logging::LogManager* logs = logging::LogManager::getInstance();
        threshold = logs->getCurrentLevel();
        logs->setCurrentLevel(logging::ENABLE_ALL);
        logs->addDestination(logging::FILE_DESTINATION, logPath);

        translator::registerSessionTranslators();
        translator::registerRosterPresenceTranslators();
        translator::registerPrivacyListTranslators();
        // Drops step managers left by another test before this one registers its own login steps.
        session_manager::LoginSequenceController::clearStepManagers();
        peers::useScratchStorage(folder.path(), QStringLiteral("alice"));
        account_manager::AccountManager::registerLoginSteps();
        // Scaled for a loaded machine; TearDown sets it back to 0.
        account_manager::RequestTimeout::set(test_support::scaled(3000));
        roster::RosterManager::registerLoginSteps();
        ChatSessionManager::registerLoginStep();
        ChatroomManager::registerLoginStep();
        session = SessionManager::getInstance();
        // Bob is alice's contact, carol is not.
        ASSERT_TRUE(runScript({QStringLiteral("/usr/bin/python3"), peerScript(), env.envFile, QStringLiteral("roster"),
                               QStringLiteral("alice"), QStringLiteral("bob")},
                              "ROSTER"));
    }

    // Signs out first, then undoes the global settings; public addresses go back to false so the
    // next test starts with moderators-only rooms.
    void TearDown() override
    {
        peers::signOutAndWait(session);
        session_manager::LoginSequenceController::clearStepManagers();
        account_manager::RequestTimeout::set(0);
        setPublicJids(false);
        logging::LogManager::getInstance()->removeDestination(logging::FILE_DESTINATION, logPath);
        logging::LogManager::getInstance()->setCurrentLevel(threshold);
    }

    // After sign-in the whole log is scanned on each poll until an incoming presence from
    // alice/desk appears; only then are invitations to her bare address accepted.
    void signIn()
    {
        ASSERT_TRUE(peers::signInAndWait(session, QStringLiteral("alice"), QStringLiteral("desk"), START_WAIT_MS));
        // Signed in is not yet available: what goes to alice's bare address
        // (an invitation) is refused until the server has her presence, which
        // it sends back to her.
        const QByteArray from = "from=\"" + aliceAtDesk().toUtf8() + "\"";
        ASSERT_TRUE(test_support::waitUntil(
            [&] {
                for (const QByteArray& line : test_support::readFile(logPath).split('\n'))
                    if (line.contains("eventIncoming XMPP:<presence ") && line.contains(from))
                        return true;
                return false;
            },
            EVENT_WAIT_MS))
            << "the server never had alice's presence";
    }
    static QString aliceAtDesk() { return jid(QStringLiteral("alice")) + QStringLiteral("/desk"); }

    static ChatSessionManager* sessions() { return ChatSessionManager::getInstance(); }
    static ChatroomManager* rooms() { return ChatroomManager::getInstance(); }

    // An invited participant not yet in the room; null when the factory creates no member.
    std::shared_ptr<ChatRoomMember> pending(const QString& user)
    {
        auto member = chatsessions::ChatRoomMemberFactory::getInstance()->createChatRoomParticipant(
            std::make_shared<object_library::JabberId>(jid(user)));
        if (member)
            member->setMemberStatus(ChatRoomMember::PENDING);
        return member;
    }

    // Holds the log file and the scratch storage for the lifetime of each test.
    QTemporaryDir folder;
    QString logPath;
    // Replaced in SetUp by the level in force, which TearDown restores.
    logging::LogLevelEnum threshold = logging::ERROR;
    SessionManager* session = nullptr;
};

// The parameter says whether new rooms show real addresses to everybody.
class InstantGroupChat : public GroupChatLive, public ::testing::WithParamInterface<bool>
{
};

TEST_P(InstantGroupChat, BobAndCarolAreInvitedJoinAndChat)
{
    // Set before the room exists, since the setting applies to rooms made afterwards.
    ASSERT_TRUE(setPublicJids(GetParam()));
    RoomPeer bob;
    RoomPeer carol;
    // Started with autojoin; the later wait for two added contacts requires both peers to enter
    // once invited.
    ASSERT_TRUE(bob.start(QStringLiteral("bob"), true)) << bob.read().toStdString();
    ASSERT_TRUE(carol.start(QStringLiteral("carol"), true)) << carol.read().toStdString();
    signIn();

    const auto bobMember = pending(QStringLiteral("bob"));
    const auto carolMember = pending(QStringLiteral("carol"));
    ASSERT_TRUE(bobMember && carolMember);
    // Both pending members are passed in, so the invitations go out once the room is ready.
    const auto chat = sessions()->createChatroomChatSession(rooms()->createInstantChatroom(), {bobMember, carolMember},
                                                            QString());
    // The room's address doubles as the session id and is matched against the peers' events.
    const QString roomJid = chat->getId();
    QSignalSpy ready(chat->getChatroom().get(), &Chatroom::notifyChatroomReady);
    QSignalSpy added(chat.get(), &ChatSessionBase::notifyContactAdded);
    QSignalSpy received(chat.get(), &ChatSessionBase::notifyMessageReceived);
    QSignalSpy ended(chat.get(), &ChatSessionBase::notifyEndChatSession);

    ASSERT_TRUE(test_support::waitUntil([&] { return ready.count() > 0; }, EVENT_WAIT_MS));
    const QJsonObject bobInvited = bob.waitFor({{"event", "invited"}, {"room", roomJid}});
    ASSERT_FALSE(bobInvited.isEmpty()) << bob.read().toStdString();
    // A room that shows real addresses to moderators only names the inviter
    // by her room address to a plain participant.
    const QString inviter = bobInvited.value("inviter").toString();
    // With public addresses bob sees alice's full address, e.g. her bare address plus "/desk";
    // otherwise only her room address, the room followed by "/alice".
    EXPECT_TRUE(GetParam() ? inviter.startsWith(jid(QStringLiteral("alice")) + '/')
                           : inviter == roomJid + QStringLiteral("/alice"))
        << inviter.toStdString();
    ASSERT_FALSE(carol.waitFor({{"event", "invited"}, {"room", roomJid}}).isEmpty()) << carol.read().toStdString();

    // Both join and become the members chosen for the chat.
    ASSERT_TRUE(test_support::waitUntil([&] { return added.count() >= 2; }, EVENT_WAIT_MS));
    // The pending members themselves turn ACTIVE once bob and carol join.
    EXPECT_EQ(bobMember->getMemberStatus(), ChatRoomMember::ACTIVE);
    EXPECT_EQ(carolMember->getMemberStatus(), ChatRoomMember::ACTIVE);
    // Alice is not counted among the participants, only bob and carol.
    EXPECT_EQ(chat->getParticipants().size(), 2);

    // Messages both ways, attributed; alice's own echo is not shown twice.
    ASSERT_TRUE(bob.command(QStringLiteral("say %1 hello from bob").arg(roomJid)));
    ASSERT_TRUE(test_support::waitUntil([&] { return received.count() >= 1; }, EVENT_WAIT_MS));
    EXPECT_EQ(received.at(0).at(0).toString(), QStringLiteral("hello from bob"));
    // The third signal argument is the sender; it is the very object created as pending, not a new
    // member.
    EXPECT_EQ(received.at(0).at(2).value<std::shared_ptr<ChatRoomMember>>(), bobMember);
    // Markup characters check that the body reaches the peers unaltered.
    chat->sendMessage(QStringLiteral("hi <all> & co"));
    EXPECT_FALSE(bob.waitFor({{"event", "message"}, {"nick", "alice"}, {"body", "hi <all> & co"}}).isEmpty());
    EXPECT_FALSE(carol.waitFor({{"event", "message"}, {"nick", "alice"}, {"body", "hi <all> & co"}}).isEmpty());
    ASSERT_TRUE(carol.command(QStringLiteral("say %1 and carol").arg(roomJid)));
    ASSERT_TRUE(test_support::waitUntil([&] { return received.count() >= 2; }, EVENT_WAIT_MS));
    EXPECT_EQ(received.at(1).at(2).value<std::shared_ptr<ChatRoomMember>>(), carolMember);
    // Still two: the room's echo of alice's own text was not reported as received.
    EXPECT_EQ(received.count(), 2);
    // Bob's, alice's and carol's texts, each kept once.
    EXPECT_EQ(chat->getMessages().size(), 3);

    // Carol leaves; then alice, which ends the session.
    QSignalSpy left(chat.get(), &ChatSessionBase::notifyContactLeave);
    ASSERT_TRUE(carol.command(QStringLiteral("leave %1 carol").arg(roomJid)));
    ASSERT_TRUE(test_support::waitUntil([&] { return left.count() == 1; }, EVENT_WAIT_MS));
    // The first argument of the leave signal is carol's member object.
    EXPECT_EQ(left.at(0).at(0).value<std::shared_ptr<ChatRoomMember>>(), carolMember);
    chat->sendGone();
    ASSERT_TRUE(test_support::waitUntil([&] { return ended.count() == 1; }, EVENT_WAIT_MS));
    // Once ended, the manager no longer holds a session for the room.
    EXPECT_FALSE(sessions()->getChatroomChatSession(std::make_shared<object_library::JabberId>(roomJid)));
}

// False runs with moderators-only addresses, true with public ones; the lambda names the runs.
INSTANTIATE_TEST_SUITE_P(Prosody, InstantGroupChat, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "PublicJids" : "JidsForModerators");
                         });

TEST_F(GroupChatLive, PasswordRoomIsJoinedByAContactsInvitationOnly)
{
    RoomPeer bob;
    RoomPeer carol;
    // Without autojoin both peers enter rooms only when told to.
    ASSERT_TRUE(bob.start(QStringLiteral("bob"), false));
    ASSERT_TRUE(carol.start(QStringLiteral("carol"), false));
    signIn();

    // Alice creates a persistent room with a password, by name.
    // Named for this run: the room stays on the server, and a repeated run
    // against the same server would find it taken.
    const QString vault = QStringLiteral("vault-%1").arg(QCoreApplication::applicationPid());
    // The room name carries the process id so repeated runs do not collide.
    const QString secretRoom = room(vault);
    QSignalSpy created(rooms(), &ChatroomManager::notifyChatroomCreated);
    QSignalSpy failed(rooms(), &ChatroomManager::notifyChatroomUnsuccess);
    // Waits for either the created or the failure signal, so a refusal ends the wait at once.
    ASSERT_TRUE(rooms()->createNewChatroom(vault, true, QStringLiteral("Vault-Pw-77")));
    ASSERT_TRUE(test_support::waitUntil([&] { return created.count() + failed.count() > 0; }, EVENT_WAIT_MS));
    ASSERT_EQ(created.count(), 1) << "failed with " << (failed.isEmpty() ? -1 : failed.at(0).at(0).toInt());

    // Without the password: code 1.
    const auto denied = sessions()->startChatroomChatSession(
        rooms()->createInstantChatroom(std::make_shared<object_library::JabberId>(secretRoom)), QString());
    // Joining without the password must end in an error, not a ready room.
    QSignalSpy errors(denied->getChatroom().get(), &Chatroom::notifyChatroomError);
    ASSERT_TRUE(test_support::waitUntil([&] { return errors.count() > 0; }, EVENT_WAIT_MS));
    EXPECT_EQ(errors.at(0).at(1).value<error_codes::ChatRoomError>(), error_codes::ROOM_PASSWORD_REQUIRED_ERROR);
    // The refused session is removed so that bob's invitation later opens a fresh session for the
    // same room.
    sessions()->removeChatroomChatSession(secretRoom);

    // A stranger's invitation into another room is not joined.
    QSignalSpy opened(sessions(), &ChatSessionManager::notifyNewChatroomChatSession);
    const QString carolsRoom = room(QStringLiteral("carols"));
    // Carol, not alice's contact, makes a room of her own and invites alice from it; no session
    // may open for it.
    ASSERT_TRUE(carol.command(QStringLiteral("join %1 carol").arg(carolsRoom)));
    ASSERT_FALSE(carol.waitFor({{"event", "presence"}, {"room", carolsRoom}, {"nick", "carol"}}).isEmpty());
    ASSERT_TRUE(carol.command(QStringLiteral("invite %1 %2").arg(carolsRoom, jid(QStringLiteral("alice")))));

    // Bob, a contact, joins with the password and invites alice: the
    // invitation's password takes her in.
    ASSERT_TRUE(bob.command(QStringLiteral("join %1 bob Vault-Pw-77").arg(secretRoom)));
    ASSERT_FALSE(bob.waitFor({{"event", "presence"}, {"room", secretRoom}, {"nick", "bob"}}).isEmpty())
        << bob.read().toStdString();
    ASSERT_TRUE(bob.command(QStringLiteral("invite %1 %2").arg(secretRoom, jid(QStringLiteral("alice")))));
    // After the first session opens, a further half second lets a late session from carol's
    // invitation show up in the count.
    ASSERT_TRUE(test_support::waitUntil([&] { return opened.count() > 0; }, EVENT_WAIT_MS));
    test_support::waitPeriod(500);
    ASSERT_EQ(opened.count(), 1);
    // The session opened by bob's invitation, which carried the room's password.
    const auto joined = opened.at(0).at(0).value<std::shared_ptr<ChatroomChatSession>>();
    EXPECT_EQ(joined->getId(), secretRoom);
    QSignalSpy ready(joined->getChatroom().get(), &Chatroom::notifyChatroomReady);
    // Ready with one participant, bob.
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return joined->getChatroom()->getState() == Chatroom::READY && joined->getParticipants().size() == 1; },
        EVENT_WAIT_MS));
    EXPECT_EQ(joined->getParticipants().first()->getName(), QStringLiteral("bob"));
    // Carol's invitation opened nothing.
    EXPECT_FALSE(sessions()->getChatroomChatSession(std::make_shared<object_library::JabberId>(carolsRoom)));

    // Rejoining the own room is ready without error.
    EXPECT_TRUE(bob.waitFor({{"event", "presence"}, {"room", secretRoom}, {"nick", "alice"}}).contains("codes"));

    // The log is read after the whole exchange.
    const QByteArray log = test_support::readFile(logPath);
    // Proves the log was written, so the absence check below means something.
    EXPECT_TRUE(log.contains("MultiUserChatPresenceTranslator")) << "the log is not written";
    // The room password never appears in the log.
    EXPECT_FALSE(log.contains("Vault-Pw-77"));
}

// Bob, a contact, makes a room and invites alice. A room that shows real
// addresses to moderators only (Prosody's default) names him by his room
// address, which could be anybody's: the invitation is offered to alice,
// who accepts it; a room that shows them to everybody names him, and alice
// joins by herself. Either way the room's announcement of its new
// configuration (status codes 104 and 170) is no message for her.
class InvitedByAContact : public GroupChatLive, public ::testing::WithParamInterface<bool>
{
};

TEST_P(InvitedByAContact, IsJoinedAndTheRoomsConfigurationNoticeIsNoMessage)
{
    const bool publicJids = GetParam();
    // Set before bob creates the room, since the setting applies to new rooms.
    ASSERT_TRUE(setPublicJids(publicJids));
    RoomPeer bob;
    ASSERT_TRUE(bob.start(QStringLiteral("bob"), false)) << bob.read().toStdString();
    signIn();
    QSignalSpy offered(sessions(), &ChatSessionManager::notifyChatroomInvitation);
    QSignalSpy opened(sessions(), &ChatSessionManager::notifyNewChatroomChatSession);

    // Each parameter gets its own room name, so each room is made under its own setting.
    const QString plans = room(publicJids ? QStringLiteral("plans-public") : QStringLiteral("plans-hidden"));
    ASSERT_TRUE(bob.command(QStringLiteral("join %1 bob").arg(plans)));
    ASSERT_FALSE(bob.waitFor({{"event", "presence"}, {"room", plans}, {"nick", "bob"}}).isEmpty());
    ASSERT_TRUE(bob.command(QStringLiteral("invite %1 %2").arg(plans, jid(QStringLiteral("alice")))));

    std::shared_ptr<ChatroomChatSession> chat;
    // With public addresses bob's invitation is joined at once and nothing is offered; otherwise
    // the offer names the room and bob's room address, and no session exists until alice accepts.
    if (publicJids) {
        ASSERT_TRUE(test_support::waitUntil([&] { return opened.count() > 0; }, EVENT_WAIT_MS));
        EXPECT_EQ(offered.count(), 0);
        chat = opened.at(0).at(0).value<std::shared_ptr<ChatroomChatSession>>();
    } else {
        ASSERT_TRUE(test_support::waitUntil([&] { return offered.count() > 0; }, EVENT_WAIT_MS));
        EXPECT_EQ(offered.at(0).at(0).value<std::shared_ptr<object_library::JabberId>>()->toString(), plans);
        EXPECT_EQ(offered.at(0).at(1).value<std::shared_ptr<object_library::JabberId>>()->toString(),
                  plans + QStringLiteral("/bob"));
        EXPECT_EQ(opened.count(), 0);
        EXPECT_FALSE(sessions()->getChatroomChatSession(std::make_shared<object_library::JabberId>(plans)));
        // Accepting opens the session and emits the opened signal once.
        chat = sessions()->acceptChatroomInvitation(plans);
        EXPECT_EQ(opened.count(), 1);
    }
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->getId(), plans);
    QSignalSpy received(chat.get(), &ChatSessionBase::notifyMessageReceived);
    QSignalSpy sessionErrors(chat.get(), &ChatSessionBase::notifyAnErrorOccurs);
    QSignalSpy roomErrors(chat->getChatroom().get(), &Chatroom::notifyChatroomError);
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return chat->getChatroom()->getState() == Chatroom::READY && chat->getParticipants().size() == 1; },
        EVENT_WAIT_MS));
    EXPECT_EQ(chat->getParticipants().first()->getName(), QStringLiteral("bob"));
    // Bob sees alice's presence in the room, so she has really entered.
    ASSERT_FALSE(bob.waitFor({{"event", "presence"}, {"room", plans}, {"nick", "alice"}}).isEmpty());

    // Renaming the room makes it announce its new configuration, before bob's text.
    ASSERT_TRUE(bob.command(QStringLiteral("configure %1 Plans for May").arg(plans)));
    ASSERT_TRUE(bob.command(QStringLiteral("say %1 hello alice").arg(plans)));
    ASSERT_TRUE(test_support::waitUntil([&] { return received.count() > 0; }, EVENT_WAIT_MS));
    EXPECT_EQ(received.at(0).at(0).toString(), QStringLiteral("hello alice"));
    // Only bob's text counts; the configuration notice was neither a message nor an error.
    EXPECT_EQ(received.count(), 1);
    EXPECT_EQ(chat->getMessages().size(), 1);
    EXPECT_EQ(sessionErrors.count(), 0);
    EXPECT_EQ(roomErrors.count(), 0);
    EXPECT_EQ(chat->getChatroom()->getState(), Chatroom::READY);
    // The notice did reach the client before bob's message.
    const QByteArray log = test_support::readFile(logPath);
    // The notice did reach the client: its status codes are in the log.
    EXPECT_TRUE(log.contains("<status code=\"104\"/>")) << "no room notice in the log";
    EXPECT_TRUE(log.contains("<status code=\"170\"/>")) << "no room notice in the log";
    // Leaves the room; TearDown then signs out.
    chat->sendGone();
}

INSTANTIATE_TEST_SUITE_P(Prosody, InvitedByAContact, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "PublicJids" : "JidsForModerators");
                         });

// A room service of another server, which alice's server does not list,
// invites her "from bob" and claims that its occupant "bob" is bob: she
// joins nothing, and nothing is shown as bob's. When she joins the room
// herself, its "bob" stays a nickname.
TEST_F(GroupChatLive, AnotherServersRoomServiceIsAStranger)
{
    RoomPeer service;
    // The script plays a group-chat service of another server, not a Prosody occupant.
    ASSERT_TRUE(service.startForeignService()) << service.read().toStdString();
    signIn();
    QSignalSpy offered(sessions(), &ChatSessionManager::notifyChatroomInvitation);
    QSignalSpy opened(sessions(), &ChatSessionManager::notifyNewChatroomChatSession);
    QSignalSpy simple(sessions(), &ChatSessionManager::notifyNewSimpleChatSession);
    // A room on a domain other than the fixture's group-chat domain.
    const QString lounge = QStringLiteral("lounge@conference.elsewhere.test");
    const QString bobAtHome = jid(QStringLiteral("bob")) + QStringLiteral("/home");
    const QString alice = aliceAtDesk();

    // The foreign service invites alice in bob's name and claims that its occupant "bob" is bob at
    // home, then talks to her as him.
    ASSERT_TRUE(service.command(QStringLiteral("invite lounge %1 %2").arg(alice, bobAtHome)));
    ASSERT_TRUE(service.command(QStringLiteral("occupant lounge bob %1 %2").arg(alice, bobAtHome)));
    ASSERT_TRUE(service.command(QStringLiteral("say lounge bob %1 hello from bob").arg(alice)));
    ASSERT_TRUE(service.command(QStringLiteral("whisper lounge bob %1 psst, it is bob").arg(alice)));
    // The counts below are read right after this command, without another wait.
    ASSERT_TRUE(service.command(QStringLiteral("sync %1").arg(alice)));

    // Exactly one offer: the invitation is shown but not acted on.
    ASSERT_EQ(offered.count(), 1);
    EXPECT_EQ(offered.at(0).at(0).value<std::shared_ptr<object_library::JabberId>>()->toString(), lounge);
    EXPECT_EQ(opened.count(), 0);
    EXPECT_EQ(simple.count(), 0);
    EXPECT_FALSE(sessions()->getChatroomChatSession(std::make_shared<object_library::JabberId>(lounge)));
    // The whisper opened no one-to-one session with bob.
    EXPECT_FALSE(sessions()->getSession(jid(QStringLiteral("bob"))));
    // The service received no presence from alice, so she entered nothing.
    EXPECT_FALSE(service.read().contains("\"event\": \"presence\"")) << service.read().toStdString();

    // Alice decides to go in after all.
    const auto chat = sessions()->acceptChatroomInvitation(lounge);
    ASSERT_TRUE(chat);
    QSignalSpy received(chat.get(), &ChatSessionBase::notifyMessageReceived);
    // Accepting sends her presence to the room under the nickname "alice".
    ASSERT_FALSE(service.waitFor({{"event", "presence"}, {"to", lounge + QStringLiteral("/alice")}}).isEmpty())
        << service.read().toStdString();
    // The occupant claim and alice's own presence are sent again once she is in the room, before
    // bob's next text.
    ASSERT_TRUE(service.command(QStringLiteral("occupant lounge bob %1 %2").arg(alice, bobAtHome)));
    ASSERT_TRUE(service.command(QStringLiteral("self lounge alice %1 %2").arg(alice, alice)));
    ASSERT_TRUE(service.command(QStringLiteral("say lounge bob %1 it is me").arg(alice)));
    ASSERT_TRUE(test_support::waitUntil([&] { return received.count() > 0; }, EVENT_WAIT_MS));
    EXPECT_EQ(chat->getChatroom()->getState(), Chatroom::READY);
    const auto speaker = received.at(0).at(2).value<std::shared_ptr<ChatRoomMember>>();
    ASSERT_TRUE(speaker);
    // The speaker keeps its nickname and room address, not bob's real address.
    EXPECT_EQ(speaker->getName(), QStringLiteral("bob"));
    EXPECT_EQ(speaker->getJabberId()->toString(), lounge + QStringLiteral("/bob"));
    // Bob's bare address is not among the participants, even though bob is alice's contact.
    EXPECT_FALSE(chat->getParticipantListJid().contains(jid(QStringLiteral("bob"))));
    EXPECT_TRUE(roster::RosterManager::getInstance()->getContact(jid(QStringLiteral("bob"))))
        << "bob is alice's contact";
}

TEST_F(GroupChatLive, NicknameConflictIsReported)
{
    RoomPeer carol;
    ASSERT_TRUE(carol.start(QStringLiteral("carol"), false));
    signIn();
    const QString busy = room(QStringLiteral("busy"));
    // Carol takes the nickname "alice" first, so alice's own join clashes with it.
    ASSERT_TRUE(carol.command(QStringLiteral("join %1 alice").arg(busy)));
    ASSERT_FALSE(carol.waitFor({{"event", "presence"}, {"room", busy}, {"nick", "alice"}}).isEmpty());
    const auto chat = sessions()->startChatroomChatSession(
        rooms()->createInstantChatroom(std::make_shared<object_library::JabberId>(busy)), QString());
    QSignalSpy errors(chat->getChatroom().get(), &Chatroom::notifyChatroomError);
    QSignalSpy added(chat.get(), &ChatSessionBase::notifyContactAdded);
    ASSERT_TRUE(test_support::waitUntil([&] { return errors.count() > 0; }, EVENT_WAIT_MS));
    // The clash ends in an error of this kind and a failed room.
    EXPECT_EQ(errors.at(0).at(1).value<error_codes::ChatRoomError>(), error_codes::ROOM_UNIDENTIFIED_ERROR);
    EXPECT_EQ(chat->getChatroom()->getState(), Chatroom::FAILED);
    // Carol, nicknamed "alice", is never taken for alice herself.
    EXPECT_EQ(added.count(), 0);
}

} // namespace
