// One-to-one chat against the fixture's Prosody: alice is this client,
// signed in through the login sequence with the chat managers in steps 7
// and 8; bob and carol are slixmpp partners (chat-peer.py); the test server
// plays the service's "on-sender-server" acknowledgement from the
// recipient's bare JID (mod_velmora_receipts; "noack" in alice's resource
// switches it off). The deadline of acknowledgements is cut to 1.5 s.
#include "chatpeer.h"

#include "account_manager/accountmanager.h"
#include "account_manager/requesttimeout.h"
#include "chatsessions/chathistorymanager.h"
#include "chatsessions/chatroommember.h"
#include "chatsessions/chatsessionmanager.h"
#include "chatsessions/notificationtimeoutcache.h"
#include "chatsessions/velmorasimplechatsession.h"
#include "liveclient.h"
#include "object_library/jabberid.h"
#include "persistence/persistencemanager.h"
#include "persistence/sqlitechathistorycontainer.h"
#include "privacylist/privacylisttranslators.h"
#include "roster_presence/translatorgroups.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "testhome.h"
#include "xmpp_connection/xmppconnection.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using chat_live::ChatPeer;
using chatsessions::ChatSessionManager;
using chatsessions::VelmoraSimpleChatSession;
using object_library::ChatMessageData;
using session_manager::SessionManager;

namespace {

// The receipt deadline, shortened from the client's own but long enough for
// bob's answer to come first on a loaded machine (the scripted peer's round
// trip has been seen to take seconds there).
const int DEADLINE_MS = 8000;

// Each test gets its own temporary storage folder, freshly registered translators and login steps,
// and shortened request and receipt deadlines. These overrides are set through static calls, so
// TearDown puts them back to keep them from reaching later tests in the same run.
class ChatLive : public ::testing::Test
{
protected:
    // The step managers are cleared before AccountManager and ChatSessionManager register theirs,
    // so the login sequence holds only this test's steps. Scratch storage is pointed at this
    // test's folder before any sign-in, so alice's history starts empty.
    void SetUp() override
    {
        // A fatal assertion in SetUp stops gtest from running the test body, so a missing home or
        // an unprepared client fails here rather than in a confusing later step.
        ASSERT_FALSE(settings_test::testHome().isEmpty());
        ASSERT_TRUE(peers::prepareClientForProsody());

        translator::registerSessionTranslators();
        translator::registerRosterPresenceTranslators();
        translator::registerPrivacyListTranslators();
        session_manager::LoginSequenceController::clearStepManagers();
        peers::useScratchStorage(folder.path(), QStringLiteral("alice"));
        account_manager::AccountManager::registerLoginSteps();
        // TearDown sets this back to 0.
        account_manager::RequestTimeout::set(test_support::scaled(3000));
        ChatSessionManager::registerLoginStep();
        // Tests below wait DEADLINE_MS plus a margin after a final state to prove no later state
        // arrives, so this value and those waits must change together.
        chatsessions::NotificationTimeoutCache::setDefaultIntervals(DEADLINE_MS, 50);
        session = SessionManager::getInstance();
    }

    void TearDown() override
    {
        // Sign-out comes before the step managers are cleared, so it runs with the same registered
        // steps that were used to sign in.
        peers::signOutAndWait(session);
        session_manager::LoginSequenceController::clearStepManagers();
        account_manager::RequestTimeout::set(0);
        chatsessions::NotificationTimeoutCache::setDefaultIntervals(0, 0);
    }

    // An ASSERT in this helper only returns from the helper, not from the test. After a failed
    // sign-in the test goes on and fails at its next check.
    void signIn(const QString& resource)
    {
        ASSERT_TRUE(peers::signInAndWait(session, QStringLiteral("alice"), resource));
        // This runs after every sign-in, including the second one in
        // StoredMessageKeepsItsTimeAndSignInsDeliverOnce. Queued history rows are then written
        // soon enough for stored() to find them within the tests' waits.
        history()->setFlushInterval(50);
    }

    // Unlike TearDown, this waits for the XMPP connection itself to report XMPP_DISCONNECTED. A
    // following signIn then starts from a closed connection.
    void signOut()
    {
        session->signOut();
        ASSERT_TRUE(test_support::waitUntil(
            [] {
                return xmpp_connection::XMPPConnection::getInstance()->getState()
                       == xmpp_connection::XMPP_DISCONNECTED;
            },
            10000));
    }

    // The static_cast assumes the persistence manager holds the SQLite container. Nothing checks
    // the type.
    static persistence::SQLiteChatHistoryContainer* history()
    {
        return static_cast<persistence::SQLiteChatHistoryContainer*>(
            persistence::PersistenceManager::getInstance()->getChatHistoryContainer());
    }

    static QString jid(const char* user) { return peers::prosody().jid(QString::fromLatin1(user)); }

    // dynamic_pointer_cast yields null when the manager returns no session or one of another type,
    // which is why callers assert on the result.
    std::shared_ptr<VelmoraSimpleChatSession> sessionWith(const char* user)
    {
        const auto member = chatsessions::ChatRoomMemberFactory::getInstance()->createChatRoomParticipant(
            std::make_shared<object_library::JabberId>(jid(user)));
        return std::dynamic_pointer_cast<VelmoraSimpleChatSession>(
            ChatSessionManager::getInstance()->startSimpleChatSession(member));
    }

    // Follows the states reported for one session's messages.
    struct Deliveries {
        // The key is the notification id, and the value lists states in the order they were
        // reported. Comparing whole lists such as {1, 2} catches a repeated or extra state, not
        // just a missing one.
        QMap<QString, QList<int>> states;
        void follow(VelmoraSimpleChatSession* session)
        {
            // With the session as context object, the connection ends when the session is
            // destroyed.
            QObject::connect(session, &chatsessions::SimpleChatSession::notifyMessageDelivery, session,
                             [this](std::shared_ptr<ChatMessageData> record) {
                                 states[record->getNotificationId()].append(record->getNotificationState());
                             });
        }
    };

    // A missing row gives -1, so a test can tell "no row" apart from any stored state.
    static int stored(const QString& id)
    {
        const auto row = chatsessions::ChatHistoryManager::getInstance()->getChatMessage(id);
        return row ? row->getNotificationState() : -1;
    }

    // The temporary directory is removed when the fixture is destroyed, after TearDown has signed
    // out.
    QTemporaryDir folder;
    SessionManager* session = nullptr;
};

TEST_F(ChatLive, TextReachesBobAndItsRowReachesDelivered)
{
    ChatPeer bob;
    ASSERT_TRUE(bob.start(QStringLiteral("bob"), QStringLiteral("pc"))) << bob.output().toStdString();
    signIn(QStringLiteral("desk"));
    const auto chat = sessionWith("bob");
    ASSERT_TRUE(chat);
    Deliveries deliveries;
    deliveries.follow(chat.get());
    // The body carries <, > and &, so bob reading it back unchanged shows the text was escaped and
    // unescaped rather than taken as markup.
    const QString id = chat->sendMessage(QStringLiteral("hello <bob> & co"));
    ASSERT_TRUE(id.startsWith(QStringLiteral("desktop-")));
    const QJsonObject got = bob.waitFor([&](const QJsonObject& m) { return m.value("id").toString() == id; });
    ASSERT_FALSE(got.isEmpty()) << bob.output().toStdString();
    EXPECT_EQ(got.value("body").toString(), QStringLiteral("hello <bob> & co"));
    EXPECT_EQ(got.value("type").toString(), QStringLiteral("chat"));
    EXPECT_EQ(got.value("receipt").toString(), QStringLiteral("request"));
    EXPECT_EQ(got.value("state").toString(), QStringLiteral("active"));
    EXPECT_TRUE(got.value("thread").toString().startsWith(QLatin1Char('{')));
    // The wait for state 2 is followed by a pause past the deadline. If a late state 3 were
    // reported, it would show up in the list checked next.
    ASSERT_TRUE(test_support::waitUntil([&] { return deliveries.states.value(id).contains(2); }, 30000));
    test_support::processEventsFor(DEADLINE_MS + test_support::scaled(300));
    // With the server acknowledgement on (resource "desk") and bob answering automatically, 1
    // comes before 2, and each is reported once.
    EXPECT_EQ(deliveries.states.value(id), (QList<int>{1, 2}));
    EXPECT_EQ(stored(id), 2);
    // The empty cache shows that no deadline is left pending for the message once bob's receipt
    // has arrived.
    EXPECT_EQ(chat->getTimeoutCache()->size(), 0);

    // Bob's request is answered with his id; his chat states reach the session.
    QSignalSpy composing(chat.get(), &chatsessions::ChatSessionBase::notifyMessageComposing);
    QSignalSpy received(chat.get(), &chatsessions::SimpleChatSession::notifyMessageReceived);
    // Composing reaches alice twice: once as a bare chat state and once inside the raw message.
    // That is why composing counts 2 while received counts only the raw message with a body.
    bob.command(QStringLiteral("state %1 composing").arg(jid("alice") + QStringLiteral("/desk")));
    bob.command(QStringLiteral("raw <message to='%1/desk' type='chat' id='bob-typed'><body>typed while composing</body>"
                               "<composing xmlns='http://jabber.org/protocol/chatstates'/>"
                               "<request xmlns='urn:xmpp:receipts'/></message>")
                    .arg(jid("alice")));
    // The receipt answering bob's request names his id "bob-typed" and carries an empty body.
    const QJsonObject answer = bob.waitFor(
        [](const QJsonObject& m) { return m.value("receipt") == "received" && m.value("receiptId") == "bob-typed"; });
    EXPECT_FALSE(answer.isEmpty()) << bob.output().toStdString();
    EXPECT_EQ(answer.value("body").toString(), QString());
    EXPECT_EQ(received.count(), 1);
    EXPECT_EQ(composing.count(), 2);
}

// Texts as the user typed them, with what the server reads of each and what
// bob then reads: line ends and tabs as typed, the characters XML cannot
// carry left out. The server writes a carriage return on as it is, and
// bob's XML reader, as every reader must, turns it into a line feed; what
// the server read comes back from its text probe
// (tests/peers/prosody-modules/mod_velmora_textprobe.lua).
struct TypedTextCase {
    const char* name;
    // Passed to sendMessage on both the bob session and the probe session.
    QString typed;
    // Compared with the probe's reply after percent-decoding.
    QString serverReads;
    // Compared with the body in bob's JSON line.
    QString bobReads;
};

// In ForbiddenCharacters, "a", U+0001, U+000B, "b", U+FFFE, U+D800, "c\r", U+001F, "d" is expected
// to reach the server as "abc\rd". The control characters, the noncharacter and the lone surrogate
// are left out, but the carriage return stays. Bob then reads it as "abc\nd".
const TypedTextCase TYPED_TEXT_CASES[] = {
    {"CarriageReturn", QStringLiteral("one\rtwo"), QStringLiteral("one\rtwo"), QStringLiteral("one\ntwo")},
    {"CarriageReturnLineFeed", QStringLiteral("one\r\ntwo\r\n\r\nthree"), QStringLiteral("one\r\ntwo\r\n\r\nthree"),
     QStringLiteral("one\ntwo\n\nthree")},
    {"LineFeed", QStringLiteral("one\ntwo"), QStringLiteral("one\ntwo"), QStringLiteral("one\ntwo")},
    {"Tab", QStringLiteral("a\tb\t\tc"), QStringLiteral("a\tb\t\tc"), QStringLiteral("a\tb\t\tc")},
    {"MarkupAndReferences", QStringLiteral("<b>&#13;</b> ]]> &amp; 100%"), QStringLiteral("<b>&#13;</b> ]]> &amp; 100%"),
     QStringLiteral("<b>&#13;</b> ]]> &amp; 100%")},
    {"ForbiddenCharacters",
     QStringLiteral("a") + QChar(0x0001) + QChar(0x000B) + QStringLiteral("b") + QChar(0xFFFE) + QChar(0xD800)
         + QStringLiteral("c\r") + QChar(0x001F) + QStringLiteral("d"),
     QStringLiteral("abc\rd"), QStringLiteral("abc\nd")},
};

TEST_F(ChatLive, TextArrivesAsTyped)
{
    ChatPeer bob;
    ASSERT_TRUE(bob.start(QStringLiteral("bob"), QStringLiteral("pc"))) << bob.output().toStdString();
    signIn(QStringLiteral("desk"));
    const auto chat = sessionWith("bob");
    ASSERT_TRUE(chat);
    const auto member = chatsessions::ChatRoomMemberFactory::getInstance()->createChatRoomParticipant(
        std::make_shared<object_library::JabberId>(jid("textprobe")));
    const auto probe = std::dynamic_pointer_cast<VelmoraSimpleChatSession>(
        ChatSessionManager::getInstance()->startSimpleChatSession(member));
    ASSERT_TRUE(probe);
    QStringList probed;
    QObject::connect(probe.get(), &chatsessions::SimpleChatSession::notifyMessageReceived, probe.get(),
                     [&](std::shared_ptr<ChatMessageData> record) {
                         // The probe's reply body is percent-decoded here before comparison, so
                         // the reply can carry characters such as \r in a form that survives XML.
                         probed.append(QString::fromUtf8(QByteArray::fromPercentEncoding(record->getBody().toUtf8())));
                     });
    for (const TypedTextCase& row : TYPED_TEXT_CASES) {
        // SCOPED_TRACE adds the case name to any failure inside this iteration. An ASSERT failure
        // still ends the whole test, not just the row.
        SCOPED_TRACE(row.name);
        const QString id = chat->sendMessage(row.typed);
        const QJsonObject got = bob.waitFor([&](const QJsonObject& m) { return m.value("id").toString() == id; });
        ASSERT_FALSE(got.isEmpty()) << bob.output().toStdString();
        EXPECT_EQ(got.value("body").toString(), row.bobReads);

        // Clearing before each send makes first() this row's reply rather than one left over from
        // the row before.
        probed.clear();
        probe->sendMessage(row.typed);
        ASSERT_TRUE(test_support::waitUntil([&] { return !probed.isEmpty(); }, 30000));
        EXPECT_EQ(probed.first(), row.serverReads);
    }
}

TEST_F(ChatLive, AcknowledgementsFollowTheirOrderAndTheDeadline)
{
    ChatPeer bob;
    ASSERT_TRUE(bob.start(QStringLiteral("bob"), QStringLiteral("pc"), {QStringLiteral("--no-auto-ack")}));
    // The "noack" resource turns off the server's acknowledgement, and bob's --no-auto-ack turns
    // off his receipts. Only the deadline and hand-written stanzas can change a state here.
    signIn(QStringLiteral("desknoack"));
    const auto chat = sessionWith("bob");
    ASSERT_TRUE(chat);
    Deliveries deliveries;
    deliveries.follow(chat.get());

    // Neither acknowledgement nor receipt: 3 once at the deadline.
    const QString silent = chat->sendMessage(QStringLiteral("unanswered"));
    ASSERT_FALSE(bob.waitFor([&](const QJsonObject& m) { return m.value("id").toString() == silent; }).isEmpty());
    ASSERT_TRUE(test_support::waitUntil([&] { return deliveries.states.value(silent).contains(3); }, 30000));
    test_support::processEventsFor(DEADLINE_MS + test_support::scaled(300));
    EXPECT_EQ(deliveries.states.value(silent), (QList<int>{3}));
    // The stored row can lag the reported state, hence this separate wait. Its result is ignored,
    // and the EXPECT below reports a failure.
    test_support::waitUntil([&] { return stored(silent) == 3; }, 30000);
    EXPECT_EQ(stored(silent), 3);

    // Resent under a new id, with a second row; bob's receipt alone gives 2
    // and ends the wait, so it never turns 3.
    const auto resent = chat->resendMessage(silent);
    ASSERT_TRUE(resent);
    const QString again = resent->getNotificationId();
    // QString ordering is lexicographic. The check relies on resent ids sorting after the original
    // as strings.
    EXPECT_GT(again, silent);
    const QJsonObject copy = bob.waitFor([&](const QJsonObject& m) { return m.value("id").toString() == again; });
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(copy.value("body").toString(), QStringLiteral("unanswered"));
    // Bob's receipt is sent by hand with the resent id, so it names only the new row.
    bob.command(QStringLiteral("raw <message to='%1/desknoack'><received xmlns='urn:xmpp:receipts' id='%2'/></message>")
                    .arg(jid("alice"), again));
    ASSERT_TRUE(test_support::waitUntil([&] { return deliveries.states.value(again).contains(2); }, 30000));
    test_support::processEventsFor(DEADLINE_MS + test_support::scaled(300));
    EXPECT_EQ(deliveries.states.value(again), (QList<int>{2}));
    EXPECT_EQ(stored(again), 2);
    // Resending adds a second row and leaves the original at 3.
    EXPECT_EQ(stored(silent), 3);

    // A server acknowledgement arriving after the receipt leaves it at 2.
    bob.command(QStringLiteral("raw <message to='%1/desknoack' type='chat'><on-sender-server xmlns='urn:xmpp:receipts' "
                               "id='%2'/></message>")
                    .arg(jid("alice"), again));
    // The pause gives a wrongly applied acknowledgement time to be reported before the list is
    // checked.
    test_support::waitPeriod(500);
    EXPECT_EQ(deliveries.states.value(again), (QList<int>{2}));
}

TEST_F(ChatLive, HostileAcknowledgementsBouncesAndStraysChangeNothing)
{
    ChatPeer bob, carol;
    // Neither peer answers on its own, so every acknowledgement or receipt in this test is a
    // hand-written stanza.
    ASSERT_TRUE(bob.start(QStringLiteral("bob"), QStringLiteral("pc"), {QStringLiteral("--no-auto-ack")}));
    ASSERT_TRUE(carol.start(QStringLiteral("carol"), QStringLiteral("pc"), {QStringLiteral("--no-auto-ack")}));
    signIn(QStringLiteral("desknoack"));
    // The spy is created before the sessions below are started. The test expects the sessions it
    // starts itself not to raise this signal, only ones opened by incoming traffic.
    QSignalSpy opened(ChatSessionManager::getInstance(), &ChatSessionManager::notifyNewSimpleChatSession);

    // Bob confirms alice's message to carol: no row changes.
    const auto toCarol = sessionWith("carol");
    Deliveries deliveries;
    deliveries.follow(toCarol.get());
    const QString id = toCarol->sendMessage(QStringLiteral("for carol only"));
    ASSERT_FALSE(carol.waitFor([&](const QJsonObject& m) { return m.value("id").toString() == id; }).isEmpty());
    // Bob's receipt and acknowledgement name carol's message id, but they come from bob rather
    // than carol, so neither should change its state.
    bob.command(QStringLiteral("raw <message to='%1/desknoack'><received xmlns='urn:xmpp:receipts' id='%2'/></message>")
                    .arg(jid("alice"), id));
    bob.command(QStringLiteral("raw <message to='%1/desknoack' type='chat'><on-sender-server xmlns='urn:xmpp:receipts' "
                               "id='%2'/></message>")
                    .arg(jid("alice"), id));
    // A stray receipt from carol opens no session.
    carol.command(QStringLiteral("raw <message to='%1/desknoack'><received xmlns='urn:xmpp:receipts' "
                                 "id='desktop-000000999999'/></message>")
                      .arg(jid("alice")));
    test_support::waitPeriod(800);
    EXPECT_TRUE(deliveries.states.value(id).isEmpty());
    EXPECT_EQ(opened.count(), 0);
    // Only the session to carol exists at this point, so the stray receipt neither opened nor
    // added one.
    EXPECT_EQ(ChatSessionManager::getInstance()->getSessions().size(), 1);

    // A message to a missing account comes back as an error: no text is
    // shown, no receipt is sent, and its session learns of the error.
    const auto missing = sessionWith("nobody");
    ASSERT_TRUE(missing);
    QSignalSpy errors(missing.get(), &chatsessions::ChatSessionBase::notifyAnErrorOccurs);
    QSignalSpy shown(missing.get(), &chatsessions::SimpleChatSession::notifyMessageReceived);
    missing->sendMessage(QStringLiteral("into the void"));
    ASSERT_TRUE(test_support::waitUntil([&] { return errors.count() > 0; }, 30000));
    EXPECT_EQ(shown.count(), 0);
    // errors.first().first() is the first argument of the first emission, the ChatRoomError
    // carried by the bounce.
    EXPECT_EQ(errors.first().first().value<error_codes::ChatRoomError>(), error_codes::ROOM_UNIDENTIFIED_ERROR);
    EXPECT_EQ(opened.count(), 0);
}

TEST_F(ChatLive, StoredMessageKeepsItsTimeAndSignInsDeliverOnce)
{
    ChatPeer bob;
    ASSERT_TRUE(bob.start(QStringLiteral("bob"), QStringLiteral("pc")));
    signIn(QStringLiteral("desk"));
    QSignalSpy opened(ChatSessionManager::getInstance(), &ChatSessionManager::notifyNewSimpleChatSession);
    // The delay stamp sets the message's time, so the session must show 2010-03-05 23:30 UTC
    // rather than its arrival time.
    bob.command(QStringLiteral("raw <message to='%1/desk' type='chat' id='late-1'><body>written yesterday</body>"
                               "<delay xmlns='urn:xmpp:delay' from='%2' stamp='2010-03-05T23:30:00Z'/></message>")
                    .arg(jid("alice"), peers::prosody().domain));
    ASSERT_TRUE(test_support::waitUntil([&] { return opened.count() > 0; }, 30000));
    // The signal's argument is read back from the spy through QVariant as a shared_ptr to the
    // session.
    auto chat = opened.first().first().value<std::shared_ptr<chatsessions::SimpleChatSession>>();
    ASSERT_EQ(chat->getMessages().size(), 1);
    EXPECT_EQ(chat->getMessages().first()->getTimestamp().toUTC(),
              QDateTime(QDate(2010, 3, 5), QTime(23, 30), QTimeZone::utc()));
    const QString first = std::dynamic_pointer_cast<VelmoraSimpleChatSession>(chat)->sendMessage(QStringLiteral("one"));

    signOut();
    signIn(QStringLiteral("desk"));
    // Clearing after the new sign-in makes the spy count only sessions opened by bob's next
    // message.
    opened.clear();
    bob.command(QStringLiteral("send %1/desk bob-2 back again").arg(jid("alice")));
    ASSERT_TRUE(test_support::waitUntil([&] { return opened.count() > 0; }, 30000));
    // The pause gives a duplicate delivery time to open a second session or add a second message
    // before the counts are checked.
    test_support::waitPeriod(300);
    EXPECT_EQ(opened.count(), 1);
    chat = opened.first().first().value<std::shared_ptr<chatsessions::SimpleChatSession>>();
    EXPECT_EQ(chat->getMessages().size(), 1);
    // One receipt from alice (the server's own acknowledgement aside).
    const auto answered = [](const QJsonObject& m) {
        return m.value("receipt") == "received" && m.value("receiptId") == "bob-2";
    };
    EXPECT_FALSE(bob.waitFor(answered).isEmpty());
    // A second receipt from a duplicate delivery would arrive within this pause and raise the
    // count above 1.
    test_support::waitPeriod(300);
    EXPECT_EQ(bob.count(answered), 1) << bob.output().toStdString();
    const QString second = std::dynamic_pointer_cast<VelmoraSimpleChatSession>(chat)->sendMessage(QStringLiteral("two"));
    // Message ids keep increasing across a sign-out and sign-in, compared as strings.
    EXPECT_GT(second, first);
}

} // namespace
