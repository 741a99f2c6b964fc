// Delivery receipts on the service's own network, through the command bus:
// what each sequence of the server's acknowledgement, the peer's receipt and
// the deadline leaves in the history row and the signals; acknowledgements
// that name no message of the session; requests answered with the peer's
// id; resending; and the receipt ids across sign-ins.
#include "chattesting.h"

#include "chatsessions/chatroommember.h"
#include "chatsessions/velmorasimplechatsession.h"
#include "command_library/filestorecommands.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>

using namespace chat_testing;
using chatsessions::VelmoraSimpleChatSession;
using object_library::JabberId;

namespace {

class Receipts : public ChatOnTheBus
{
protected:
    std::shared_ptr<VelmoraSimpleChatSession> sessionWith(const QString& jid)
    {
        const auto member =
            chatsessions::ChatRoomMemberFactory::getInstance()->createChatRoomParticipant(std::make_shared<JabberId>(jid));
        return std::dynamic_pointer_cast<VelmoraSimpleChatSession>(manager()->startSimpleChatSession(member));
    }

    // Advances the session cache's clock past the deadline and lets the cache
    // find it there, as its next tick would: asked at once, so that a loaded
    // machine's late tick cannot come after the test looks; then lets what
    // the expiry queued run.
    void passDeadline(const std::shared_ptr<VelmoraSimpleChatSession>& session)
    {
        now += 60001;
        session->getTimeoutCache()->expireDue();
        test_support::processEventsFor(80);
    }

    object_library::NotificationState storedState(const QString& id)
    {
        const auto row = chatsessions::ChatHistoryManager::getInstance()->getChatMessage(id);
        return row ? row->getNotificationState() : static_cast<object_library::NotificationState>(-1);
    }

    qint64 now = 1000;
};

enum Event { ACK, RECEIPT, DEADLINE, FOREIGN_ACK };

struct FlowCase {
    const char* name;
    QList<Event> events;
    QList<int> signalled;  // the states notifyMessageDelivery reported
    int stored;            // the row's state at the end
    int followed;          // own texts the session still follows at the end
};

void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.name; }

class ReceiptFlow : public Receipts, public ::testing::WithParamInterface<FlowCase>
{
};

TEST_P(ReceiptFlow, StatesOnlyAdvance)
{
    const auto session = sessionWith(BOB);
    ASSERT_TRUE(session);
    session->getTimeoutCache()->setClock([this] { return now; });
    // The states as reported: a reported record may change afterwards.
    QList<int> states;
    QObject::connect(session.get(), &chatsessions::SimpleChatSession::notifyMessageDelivery, session.get(),
                     [&states](std::shared_ptr<object_library::ChatMessageData> record) {
                         states.append(record->getNotificationState());
                     });
    const QString id = session->sendMessage(QStringLiteral("hello"));
    ASSERT_FALSE(id.isEmpty());
    for (Event event : GetParam().events) {
        switch (event) {
        case ACK:
            fromPeer(BOB, QStringLiteral("type='chat'"),
                     QStringLiteral("<on-sender-server xmlns='urn:xmpp:receipts' id='%1'/>").arg(id));
            break;
        case RECEIPT:
            fromPeer(BOB + QStringLiteral("/pc"), QString(),
                     QStringLiteral("<received xmlns='urn:xmpp:receipts' id='%1'/>").arg(id));
            break;
        case FOREIGN_ACK:
            fromPeer(BOB, QStringLiteral("type='chat'"),
                     QStringLiteral("<on-sender-server xmlns='urn:xmpp:receipts' id='desktop-999999999999'/>"));
            break;
        case DEADLINE:
            passDeadline(session);
            break;
        }
    }
    test_support::processEventsFor(80);
    EXPECT_EQ(states, GetParam().signalled);
    EXPECT_EQ(storedState(id), GetParam().stored);
    EXPECT_EQ(session->getTimeoutCache()->size(), 0);
    EXPECT_FALSE(session->getTimeoutCache()->isTimerRunning());
    EXPECT_EQ(session->followedCount(), GetParam().followed);
}

INSTANTIATE_TEST_SUITE_P(
    Receipts, ReceiptFlow,
    ::testing::Values(FlowCase{"ReceiptAlone", {RECEIPT, DEADLINE}, {2}, 2, 0},
                      FlowCase{"AckThenReceipt", {ACK, RECEIPT, DEADLINE}, {1, 2}, 2, 0},
                      FlowCase{"ReceiptFirstStaysDelivered", {RECEIPT, ACK, DEADLINE}, {2}, 2, 0},
                      FlowCase{"NeitherTimesOutOnce", {DEADLINE, DEADLINE}, {3}, 3, 1},
                      FlowCase{"AckAfterTimeout", {DEADLINE, ACK}, {3, 1}, 1, 1},
                      FlowCase{"ForeignAckChangesNothing", {FOREIGN_ACK, ACK}, {1}, 1, 1}),
    [](const ::testing::TestParamInfo<FlowCase>& info) { return std::string(info.param.name); });

TEST_F(Receipts, SentMessageAsksForAReceiptUnderItsId)
{
    const auto session = sessionWith(BOB);
    const QString id = session->sendMessage(QStringLiteral("hi <b>"));
    ASSERT_EQ(sentMessages().size(), 1);
    const QDomElement message = sentMessages().first();
    EXPECT_EQ(message.attribute(QStringLiteral("id")), id);
    EXPECT_EQ(message.attribute(QStringLiteral("to")), BOB);
    EXPECT_EQ(message.attribute(QStringLiteral("type")), QStringLiteral("chat"));
    EXPECT_EQ(message.firstChildElement(QStringLiteral("body")).text(), QStringLiteral("hi <b>"));
    EXPECT_FALSE(message.firstChildElement(QStringLiteral("thread")).text().isEmpty());
    EXPECT_FALSE(message.firstChildElement(QStringLiteral("request")).isNull());
    EXPECT_FALSE(message.firstChildElement(QStringLiteral("active")).isNull());
    EXPECT_EQ(storedState(id), object_library::NOTIFICATION_STATE_WAITING);
}

// Bob cannot confirm a message alice sent to carol.
TEST_F(Receipts, ReceiptForAnotherContactsMessageChangesNoRow)
{
    const auto bob = sessionWith(BOB);
    const auto carol = sessionWith(CAROL);
    QSignalSpy bobDelivery(bob.get(), &chatsessions::SimpleChatSession::notifyMessageDelivery);
    QSignalSpy carolDelivery(carol.get(), &chatsessions::SimpleChatSession::notifyMessageDelivery);
    const QString id = carol->sendMessage(QStringLiteral("for carol"));
    ASSERT_TRUE(history()->insertQueuedMessages());
    const auto before = storedState(id);
    fromPeer(BOB + QStringLiteral("/pc"), QString(),
             QStringLiteral("<received xmlns='urn:xmpp:receipts' id='%1'/>").arg(id));
    fromPeer(BOB, QStringLiteral("type='chat'"),
             QStringLiteral("<on-sender-server xmlns='urn:xmpp:receipts' id='%1'/>").arg(id));
    EXPECT_EQ(bobDelivery.count(), 0);
    EXPECT_EQ(carolDelivery.count(), 0);
    EXPECT_EQ(storedState(id), before);
}

TEST_F(Receipts, PeerRequestIsAnsweredWithItsId)
{
    QSignalSpy opened(manager(), &chatsessions::ChatSessionManager::notifyNewSimpleChatSession);
    fromPeer(BOB + QStringLiteral("/pc"), QStringLiteral("type='chat' id='bob-1'"),
             QStringLiteral("<body>ping</body><request xmlns='urn:xmpp:receipts'/>"));
    ASSERT_EQ(opened.count(), 1);
    const auto answers = sentMessages();
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers.first().attribute(QStringLiteral("to")), BOB + QStringLiteral("/pc"));
    EXPECT_FALSE(answers.first().hasAttribute(QStringLiteral("type")));
    EXPECT_EQ(answers.first().firstChildElement(QStringLiteral("received")).attribute(QStringLiteral("id")),
              QStringLiteral("bob-1"));
    EXPECT_TRUE(answers.first().firstChildElement(QStringLiteral("body")).isNull());
}

TEST_F(Receipts, ResendAddsARowUnderANewId)
{
    const auto session = sessionWith(BOB);
    session->getTimeoutCache()->setClock([this] { return now; });
    const QString id = session->sendMessage(QStringLiteral("again"));
    passDeadline(session);
    ASSERT_EQ(storedState(id), object_library::NOTIFICATION_STATE_TIMED_OUT);
    const auto resent = session->resendMessage(id);
    ASSERT_TRUE(resent);
    EXPECT_NE(resent->getNotificationId(), id);
    EXPECT_EQ(resent->getBody(), QStringLiteral("again"));
    EXPECT_EQ(storedState(id), object_library::NOTIFICATION_STATE_TIMED_OUT);
    EXPECT_EQ(storedState(resent->getNotificationId()), object_library::NOTIFICATION_STATE_WAITING);
    EXPECT_EQ(sentMessages().size(), 2);
    EXPECT_FALSE(session->resendMessage(QStringLiteral("desktop-000000009999")));
    EXPECT_EQ(sentMessages().size(), 2);
}

// Off the record there is no row: the deadline finds the session's own
// message and reports it once.
TEST_F(Receipts, TimeoutWithoutRowUsesTheSessionsMessage)
{
    const auto session = sessionWith(BOB);
    session->setOffTheRecord(true);
    session->getTimeoutCache()->setClock([this] { return now; });
    QSignalSpy delivery(session.get(), &chatsessions::SimpleChatSession::notifyMessageDelivery);
    const QString id = session->sendMessage(QStringLiteral("unsaved"));
    passDeadline(session);
    ASSERT_EQ(delivery.count(), 1);
    EXPECT_EQ(delivery.first().first().value<std::shared_ptr<object_library::ChatMessageData>>()->getNotificationState(),
              object_library::NOTIFICATION_STATE_TIMED_OUT);
    EXPECT_FALSE(chatsessions::ChatHistoryManager::getInstance()->getChatMessage(id));
    session->setOffTheRecord(false);
}

// Off the record no row holds the text: when its deadline passes, and when
// its receipt comes late, long after newer texts pushed it out of the
// session's newest, the session still knows it as its own text, as the chat
// window asks when it moves the text's mark.
TEST_F(Receipts, TextWithoutRowIsFollowedUntilThePeerConfirmsIt)
{
    const auto session = sessionWith(BOB);
    session->setOffTheRecord(true);
    session->getTimeoutCache()->setClock([this] { return now; });
    QList<std::pair<int, bool>> marks;  // each report's state, and whether the text was known as own then
    QObject::connect(session.get(), &chatsessions::SimpleChatSession::notifyMessageDelivery, session.get(),
                     [&marks, &session](std::shared_ptr<object_library::ChatMessageData> record) {
                         marks.append({record->getNotificationState(),
                                       session->containMessage(record->getNotificationId(), true)});
                     });
    const QString first = session->sendMessage(QStringLiteral("unsaved"));
    for (int i = 0; i < chatsessions::ChatSessionBase::RECENT_MESSAGES; ++i) {
        const QString id = session->sendMessage(QStringLiteral("newer %1").arg(i));
        fromPeer(BOB + QStringLiteral("/pc"), QString(),
                 QStringLiteral("<received xmlns='urn:xmpp:receipts' id='%1'/>").arg(id));
    }
    // Pushed out of the session's newest texts.
    for (const auto& message : session->getMessages())
        ASSERT_NE(message->getNotificationId(), first);
    marks.clear();
    passDeadline(session);
    fromPeer(BOB + QStringLiteral("/pc"), QString(),
             QStringLiteral("<received xmlns='urn:xmpp:receipts' id='%1'/>").arg(first));
    using Mark = std::pair<int, bool>;
    EXPECT_EQ(marks, (QList<Mark>{{object_library::NOTIFICATION_STATE_TIMED_OUT, true},
                                  {object_library::NOTIFICATION_STATE_CONFIRMED_BY_RECIPIENT, true}}));
    EXPECT_EQ(session->followedCount(), 0);
    EXPECT_FALSE(chatsessions::ChatHistoryManager::getInstance()->getChatMessage(first));
    session->setOffTheRecord(false);
}

TEST_F(Receipts, IdsKeepRisingAcrossSignIns)
{
    const auto session = sessionWith(BOB);
    const QString first = session->sendMessage(QStringLiteral("one"));
    EXPECT_EQ(first, QStringLiteral("desktop-000000000001"));
    // Signed out and in again before the row was written: the queued row counts.
    manager()->shutdown();
    manager()->startup();
    const auto again = sessionWith(BOB);
    EXPECT_NE(again, session);
    EXPECT_EQ(again->sendMessage(QStringLiteral("two")), QStringLiteral("desktop-000000000002"));
    EXPECT_EQ(chatsessions::NotificationIdGenerator::formatId(42), QStringLiteral("desktop-000000000042"));
}

// Rows the account's file changed since it was opened.
int fileChanges()
{
    QSqlQuery query(QSqlDatabase::database());
    return query.exec(QStringLiteral("SELECT total_changes()")) && query.next() ? query.value(0).toInt() : -1;
}

// Texts sent in a burst do not each wait for a write of the id mark to the
// account's file; yet after a crash (no sign-out writes the last id) the
// next sign-in hands out none of their ids again.
TEST_F(Receipts, BurstWritesTheIdMarkOnceAndACrashRepeatsNoId)
{
    const auto session = sessionWith(BOB);
    const int before = fileChanges();
    ASSERT_GE(before, 0);
    QSet<QString> ids;
    for (int i = 0; i < 50; ++i)
        ids.insert(session->sendMessage(QStringLiteral("text %1").arg(i)));
    EXPECT_LE(fileChanges() - before, 1);
    ASSERT_EQ(ids.size(), 50);

    // The process ends without signing out: the queued rows are lost and the
    // counter starts again from what the file holds.
    history()->clearChatHistory();
    chatsessions::NotificationIdGenerator::getInstance()->restart(0);
    const QString next = sessionWith(BOB)->sendMessage(QStringLiteral("after the crash"));
    EXPECT_FALSE(ids.contains(next)) << next.toStdString();
    EXPECT_GT(next, *std::max_element(ids.cbegin(), ids.cend()));
}

// An id drawn for something that never reaches the history is not drawn
// again after the next sign-in.
enum UnstoredMode { OFF_THE_RECORD, HISTORY_OFF, TEXT_UPLOAD };

struct UnstoredCase {
    const char* name;
    UnstoredMode mode;
};

void PrintTo(const UnstoredCase& c, std::ostream* os) { *os << c.name; }

class UnstoredIds : public Receipts, public ::testing::WithParamInterface<UnstoredCase>
{
};

TEST_P(UnstoredIds, AreNotDrawnAgainAfterSigningIn)
{
    chatsessions::NotificationIdGenerator::registerAsUploadIdSource();
    QStringList ids;
    ids << sessionWith(BOB)->sendMessage(QStringLiteral("stored"));
    switch (GetParam().mode) {
    case OFF_THE_RECORD: {
        const auto carol = sessionWith(CAROL);
        carol->setOffTheRecord(true);
        ids << carol->sendMessage(QStringLiteral("off the record"));
        carol->setOffTheRecord(false);
        break;
    }
    case HISTORY_OFF:
        manager()->setEnableChatHistory(false);
        ids << sessionWith(CAROL)->sendMessage(QStringLiteral("not saved"));
        manager()->setEnableChatHistory(true);
        break;
    case TEXT_UPLOAD:
        ids << command_library::StartUploadSession(QStringLiteral("note.txt"), 5, QStringLiteral("a note"),
                                                   {std::make_shared<JabberId>(CAROL)}, true, QStringLiteral("sid-1"))
                   .getTransactionId();
        break;
    }
    ASSERT_TRUE(history()->insertQueuedMessages());
    ASSERT_FALSE(chatsessions::ChatHistoryManager::getInstance()->getChatMessage(ids.last()));

    manager()->shutdown();
    manager()->startup();
    ids << sessionWith(BOB)->sendMessage(QStringLiteral("after signing in"));
    for (const QString& id : std::as_const(ids))
        EXPECT_TRUE(id.startsWith(QStringLiteral("desktop-"))) << id.toStdString();
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), ids.size()) << ids.join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Receipts, UnstoredIds,
                         ::testing::Values(UnstoredCase{"OffTheRecord", OFF_THE_RECORD},
                                           UnstoredCase{"HistorySavingOff", HISTORY_OFF},
                                           UnstoredCase{"TextUpload", TEXT_UPLOAD}),
                         [](const ::testing::TestParamInfo<UnstoredCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
