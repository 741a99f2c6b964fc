// The chat history store: the queue and its flush, pages and counts,
// delivery states, notices, deletions and the off-the-record list.
#include "storagetestsupport.h"

#include "persistence/sqlitechathistorycontainer.h"

#include "object_library/filestorefiledata.h"

#include "testsupport.h"

#include <QProcess>

#include <QDomDocument>

#include <gtest/gtest.h>

using namespace storage_test;
using object_library::ChatHistoryData;
using persistence::SQLiteChatHistoryContainer;

namespace {

// Two contacts whose rows must stay apart: most tests write to kAnn and use kBob to check that a
// page, a count or a delete by contact leaves the other contact's rows alone.
const QString kAnn = QStringLiteral("ann@velmora.test");
const QString kBob = QStringLiteral("bob@velmora.test");

// Each test starts its own Account from the test support and reaches the chat history store
// through the account's manager. Tests that restart the account call stop() and start() on it and
// keep using store(), which asks the manager again on every call rather than holding a pointer.
class ChatHistoryStore : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(account.start()); }

    SQLiteChatHistoryContainer& store()
    {
        // The static_cast relies on the manager's container being a SQLiteChatHistoryContainer;
        // the queue and batch members the tests call (queuedCount, insertQueuedMessages,
        // batchInsertPrepared, pendingStateCount) are used through this reference.
        return *static_cast<SQLiteChatHistoryContainer*>(account.manager().getChatHistoryContainer());
    }
    ChatHistoryData::MessageType chatType() const { return ChatHistoryData::CHAT_MESSAGE_ENTRY; }
    // These read the committed file through a separate connection on the database path. They see
    // neither the store's queue nor its in-memory answers, which is how the tests tell a queued
    // row from a written one.
    QList<QVariantList> rows(const QString& statement) { return readRows(account.databasePath(), statement); }
    int rowCount() { return readValue(account.databasePath(), "SELECT count(*) FROM chathistory").toInt(); }
    persistence::ChatHistoryList firstPage(const QString& contact, int count = 25)
    {
        // A lastId of -1 asks for the newest page. The bound lies an hour past now, so rows
        // stamped around t0 always fall before it. getChatHistory moves lastId back as it pages;
        // this local copy is dropped.
        int lastId = -1;
        return store().getChatHistory(contact, lastId, count, QDateTime::currentDateTime().addSecs(3600));
    }
    // The defaults save a sent message with an empty, not null, notification id in the WAITING
    // state; the tests that need a received message, a real id or another state pass them
    // explicitly.
    void save(const QString& text, const QDateTime& when, const QString& contact = kAnn, bool sent = true,
              const QString& notificationId = QString(""),
              object_library::NotificationState state = object_library::NOTIFICATION_STATE_WAITING)
    {
        store().saveChatMessage(text, when, contact, sent, notificationId, state);
    }

    Account account;
    // A fixed local time, so the stored texts and day boundaries in the expectations are known in
    // advance.
    const QDateTime t0 = QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0));
};

// save only queues: the file has no row and the first page is empty until insertQueuedMessages
// runs. After it, ids follow the order of the saves, while the page lists the newest first.
TEST_F(ChatHistoryStore, MessagesWaitInTheQueueUntilTheFlushWritesThemInOrder)
{
    save("one", t0);
    save("two", t0.addSecs(1));
    EXPECT_EQ(rowCount(), 0);
    EXPECT_TRUE(firstPage(kAnn).isEmpty());
    ASSERT_TRUE(store().insertQueuedMessages());
    EXPECT_EQ(rows("SELECT message FROM chathistory ORDER BY id"), (QList<QVariantList>{{"one"}, {"two"}}));
    const auto page = firstPage(kAnn);
    ASSERT_EQ(page.size(), 2);
    EXPECT_EQ(page.at(0)->getMessage(), "two");  // newest first
}

TEST_F(ChatHistoryStore, TheTimerFlushesTheQueue)
{
    // The interval is set before the restart, and the test expects the restarted store to flush on
    // that 20 ms timer; the wait gives it up to 3000 ms.
    store().setFlushInterval(20);
    account.stop();
    ASSERT_TRUE(account.start());
    save("by the timer", t0);
    EXPECT_TRUE(test_support::waitUntil([&] { return rowCount() == 1; }, 3000));
}

TEST_F(ChatHistoryStore, StoredFormsAreTextsThatOlderFilesShare)
{
    // The milliseconds (789) are dropped, since times are stored to the second, and direction is
    // stored as the text "true" or "false". The received message's id and state come back as SQL
    // NULL although an id was passed; only the sent message keeps them.
    save("sent", QDateTime(QDate(2010, 5, 1), QTime(12, 30, 0, 789)), kAnn, true, "desktop-000000000007",
         object_library::NOTIFICATION_STATE_CONFIRMED_BY_RECIPIENT);
    save("received", QDateTime(QDate(2010, 5, 1), QTime(12, 31)), kAnn, false, "desktop-000000000008");
    ASSERT_TRUE(store().insertQueuedMessages());
    EXPECT_EQ(rows("SELECT timestamp, direction, type, contact, message, notificationid, notificationstate, "
                   "typeof(direction) FROM chathistory ORDER BY id"),
              (QList<QVariantList>{
                  {"2010-05-01T12:30:00", "true", 3, kAnn, "sent", "desktop-000000000007", 2, "text"},
                  {"2010-05-01T12:31:00", "false", 3, kAnn, "received", QVariant(QMetaType::fromType<QString>()),
                   QVariant(QMetaType::fromType<QString>()), "text"}}));
}

// Texts with quotes, percent signs, markup, a line break and statement fragments, and a contact
// with a quote in it, must all read back unchanged. The page is newest first, so with seven texts
// text 0 sits at index 6, hence size - 1 - i.
TEST_F(ChatHistoryStore, HostileTextsReadBackUnchanged)
{
    const QStringList texts = {"it's", "' OR '1'='1", "<script>alert(1)</script>", "100% %1 %%", "\"quoted\"",
                               "line\nbreak", "; DROP TABLE chathistory; --"};
    const QString contact = "x' OR '1'='1@velmora.test";
    // Each id carries a quote as well, so id 3 is "desktop-'3".
    for (int i = 0; i < texts.size(); ++i)
        save(texts.at(i), t0.addSecs(i), contact, true, QStringLiteral("desktop-'%1").arg(i));
    ASSERT_TRUE(store().insertQueuedMessages());
    int lastId = -1;
    const auto page = store().getChatHistory(contact, lastId, 100, t0.addDays(1));
    ASSERT_EQ(page.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(page.at(texts.size() - 1 - i)->getMessage(), texts.at(i));
    EXPECT_EQ(store().getCountMessages(contact, -1, t0.addDays(1)), texts.size());
    // kAnn has no rows at all, so the quoted contact's query did not match beyond its own exact
    // value.
    EXPECT_TRUE(firstPage(kAnn).isEmpty());
    // The notification id is bound, not pasted into the statement.
    auto found = store().getChatMessage("desktop-'3");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->getMessage(), texts.at(3));
    // A lookup by a text shaped like a condition finds nothing.
    EXPECT_FALSE(store().getChatMessage("' OR '1'='1"));
    store().deleteChatHistory(contact);
    EXPECT_EQ(rowCount(), 0);
}

TEST_F(ChatHistoryStore, PagesCarryDaySeparatorsAndTheLastIdWalksBackwards)
{
    // Rows on three days, oldest first.
    save("d1 a", t0);
    save("d1 b", t0.addSecs(60));
    save("d2 a", t0.addDays(1));
    save("d3 a", t0.addDays(2));
    save("d3 b", t0.addDays(2).addSecs(60));
    save("bob", t0.addDays(2), kBob);
    ASSERT_TRUE(store().insertQueuedMessages());

    int lastId = -1;
    const QDateTime before = t0.addDays(3);
    // A page of three messages comes back with four entries, since a day separator is added
    // between rows of different days without counting as a message: "d3 b", "d3 a", separator, "d2
    // a". The kBob row on day three is left out.
    auto page = store().getChatHistory(kAnn, lastId, 3, before);
    QStringList texts;
    for (const auto& record : page)
        texts << (record->getMessageType() == ChatHistoryData::DAY_SEPARATOR_ENTRY ? "|" : record->getMessage());
    EXPECT_EQ(texts, (QStringList{"d3 b", "d3 a", "|", "d2 a"}));
    // The separator carries the time of the newer row it follows, here the first row of day three.
    EXPECT_EQ(page.at(2)->getTimestamp(), t0.addDays(2));  // the newer row's time
    // A sent message reads back with NOTIFICATION_TYPE_REQUEST.
    EXPECT_EQ(page.at(0)->getNotificationType(), object_library::NOTIFICATION_TYPE_REQUEST);
    // Counting older than the moved lastId leaves "d1 b" and "d1 a", so 2.
    EXPECT_EQ(store().getCountMessages(kAnn, lastId, before), 2);

    page = store().getChatHistory(kAnn, lastId, 3, before);
    texts.clear();
    for (const auto& record : page)
        texts << (record->getMessageType() == ChatHistoryData::DAY_SEPARATOR_ENTRY ? "|" : record->getMessage());
    // The second page starts a new day without a separator, although "d2 a" ended the page before.
    EXPECT_EQ(texts, (QStringList{"d1 b", "d1 a"}));  // no separator at the seam
    EXPECT_EQ(store().getCountMessages(kAnn, lastId, before), 0);
    const int oldest = lastId;
    // Past the oldest row a page is empty and lastId stays where it was.
    EXPECT_TRUE(store().getChatHistory(kAnn, lastId, 3, before).isEmpty());
    EXPECT_EQ(lastId, oldest);
    // The time bound applies as well.
    EXPECT_EQ(store().getCountMessages(kAnn, -1, t0.addDays(1)), 2);
}

TEST_F(ChatHistoryStore, NotificationStatesOfQueuedAndStoredMessages)
{
    save("queued", t0, kAnn, true, "desktop-000000000001");
    // The record found for a queued message is the one the update changes: after the update the
    // same object reports the new state, and the flush then writes that state rather than the one
    // given at save.
    auto queued = store().getChatMessage("desktop-000000000001");
    ASSERT_TRUE(queued);
    store().updateChatMessageNotificationState("desktop-000000000001",
                                               object_library::NOTIFICATION_STATE_CONFIRMED_BY_SERVICE);
    EXPECT_EQ(queued->getNotificationState(), object_library::NOTIFICATION_STATE_CONFIRMED_BY_SERVICE);
    ASSERT_TRUE(store().insertQueuedMessages());
    EXPECT_EQ(readValue(account.databasePath(), "SELECT notificationstate FROM chathistory").toInt(), 1);

    // An update of a row already in the file is answered by later lookups, which also give back
    // the contact.
    store().updateChatMessageNotificationState("desktop-000000000001",
                                               object_library::NOTIFICATION_STATE_CONFIRMED_BY_RECIPIENT);
    auto stored = store().getChatMessage("desktop-000000000001");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->getNotificationState(), object_library::NOTIFICATION_STATE_CONFIRMED_BY_RECIPIENT);
    EXPECT_EQ(stored->getContact(), kAnn);
    // The greatest number among the store's own ids, here 1 from "desktop-000000000001".
    EXPECT_EQ(store().getLastNotificationId(), 1);
}

// Receipts come in bursts (texts sent in bulk, a busy chat): the states of
// stored texts are written together, in one transaction, once the burst is
// handled, not with one commit each. Until then the file holds the old
// states, and the store already answers with the new ones.
TEST_F(ChatHistoryStore, ReceiptsForStoredTextsAreWrittenTogetherAfterTheBurst)
{
    // The index is padded to two digits: id(3) is "desktop-000000000103".
    const auto id = [](int i) { return QStringLiteral("desktop-0000000001%1").arg(i, 2, 10, QLatin1Char('0')); };
    const int delivered = static_cast<int>(object_library::NOTIFICATION_STATE_CONFIRMED_BY_RECIPIENT);
    const QString countDelivered =
        QStringLiteral("SELECT count(*) FROM chathistory WHERE notificationstate = %1").arg(delivered);
    for (int i = 1; i <= 3; ++i)
        save(QStringLiteral("text %1").arg(i), t0.addSecs(i), kAnn, true, id(i));
    ASSERT_TRUE(store().insertQueuedMessages());
    for (int i = 1; i <= 3; ++i)
        store().updateChatMessageNotificationState(id(i), object_library::NOTIFICATION_STATE_CONFIRMED_BY_RECIPIENT);

    // Right after the updates the file still has no delivered row, three states wait, and both a
    // lookup and a page already answer with the new state.
    EXPECT_EQ(readValue(account.databasePath(), countDelivered).toInt(), 0);
    EXPECT_EQ(store().pendingStateCount(), 3);
    const auto stored = store().getChatMessage(id(2));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->getNotificationState(), object_library::NOTIFICATION_STATE_CONFIRMED_BY_RECIPIENT);
    const auto page = firstPage(kAnn);
    ASSERT_EQ(page.size(), 3);
    for (const auto& record : page)
        EXPECT_EQ(record->getNotificationState(), object_library::NOTIFICATION_STATE_CONFIRMED_BY_RECIPIENT);

    // The waiting states are expected in the file within 10000 ms without any further call, after
    // which none wait.
    EXPECT_TRUE(test_support::waitUntil(
        [&] { return readValue(account.databasePath(), countDelivered).toInt() == 3; }, 10000));
    EXPECT_EQ(store().pendingStateCount(), 0);
}

TEST_F(ChatHistoryStore, ShutdownWritesTheWaitingDeliveryStates)
{
    save("delivered at the end", t0, kAnn, true, "desktop-000000000201");
    ASSERT_TRUE(store().insertQueuedMessages());
    store().updateChatMessageNotificationState("desktop-000000000201",
                                               object_library::NOTIFICATION_STATE_CONFIRMED_BY_RECIPIENT);
    // Stopping the account writes the waiting state before the file is read.
    account.stop();
    EXPECT_EQ(readValue(account.databasePath(), "SELECT notificationstate FROM chathistory").toInt(),
              static_cast<int>(object_library::NOTIFICATION_STATE_CONFIRMED_BY_RECIPIENT));
}

TEST_F(ChatHistoryStore, ReadBackStatesFollowTheStoredForm)
{
    save("received", t0, kAnn, false);
    save("sent waiting", t0.addSecs(1), kAnn, true, "desktop-000000000041");
    save("sent delivered", t0.addSecs(2), kAnn, true, "desktop-000000000009",
         object_library::NOTIFICATION_STATE_CONFIRMED_BY_RECIPIENT);
    ASSERT_TRUE(store().insertQueuedMessages());
    const auto page = firstPage(kAnn);
    ASSERT_EQ(page.size(), 3);
    // The delivered message keeps its state, while both the sent message still waiting and the
    // received one read back as TIMED_OUT; the received one's empty id reads back as "".
    EXPECT_EQ(page.at(0)->getNotificationState(), object_library::NOTIFICATION_STATE_CONFIRMED_BY_RECIPIENT);
    EXPECT_EQ(page.at(1)->getNotificationState(), object_library::NOTIFICATION_STATE_TIMED_OUT);
    EXPECT_EQ(page.at(2)->getNotificationState(), object_library::NOTIFICATION_STATE_TIMED_OUT);
    EXPECT_EQ(page.at(2)->getNotificationId(), "");
    // The greatest own id wins: 41 over 9, whatever the order of the rows.
    EXPECT_EQ(store().getLastNotificationId(), 41);
}

// An id drawn and queued but not yet written is never drawn again; ids of
// other kinds (an upload's transaction id, say) do not count.
TEST_F(ChatHistoryStore, LastNotificationIdCountsQueuedRowsAndOwnIdsOnly)
{
    save("written", t0, kAnn, true, "desktop-000000000005");
    ASSERT_TRUE(store().insertQueuedMessages());
    // An id without the store's own prefix is not parsed as a number, so its 99 does not count.
    save("foreign", t0.addSecs(1), kAnn, true, "reDuvoro-99");
    save("queued", t0.addSecs(2), kAnn, true, "desktop-000000000007");
    // The 7 comes from a row still in the queue, and stays 7 once it is written.
    EXPECT_GT(store().queuedCount(), 0);
    EXPECT_EQ(store().getLastNotificationId(), 7);
    ASSERT_TRUE(store().insertQueuedMessages());
    EXPECT_EQ(store().getLastNotificationId(), 7);
}

TEST_F(ChatHistoryStore, SystemNoticesAreWrittenAtOnceAndCanBeDeleted)
{
    save("queued first", t0);
    // The notice is written at once, and the queue drains with it (queuedCount 0), so the queued
    // message is written first and the notice's id comes after it.
    const int id = store().saveSystemMessage("", t0.addSecs(1), kAnn, ChatHistoryData::CONTACT_OFFLINE_ENTRY);
    EXPECT_GT(id, 0);
    EXPECT_EQ(store().queuedCount(), 0);
    EXPECT_EQ(rows("SELECT id, type, direction FROM chathistory ORDER BY id").last(),
              (QVariantList{id, 1, "true"}));
    // Deleting by the returned id removes only the notice; the message written before it stays.
    store().deleteSystemMessage(id);
    EXPECT_EQ(rows("SELECT message FROM chathistory"), (QList<QVariantList>{{"queued first"}}));
    // For this contact the call returns -1 and adds no row, as the unchanged row count shows.
    EXPECT_EQ(store().saveSystemMessage("x", t0, "news@announcements.velmora.test", ChatHistoryData::TEXT_ENTRY), -1);
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(ChatHistoryStore, FirstPageStartsAtTheNewestRowAfterAStart)
{
    save("before restart", t0);
    account.stop();
    ASSERT_TRUE(account.start());
    // lastInsertId is a static member that the start sets to one past the greatest id in the file;
    // the stop before it wrote the queued message.
    EXPECT_EQ(SQLiteChatHistoryContainer::lastInsertId,
              readValue(account.databasePath(), "SELECT max(id) FROM chathistory").toInt() + 1);
    const auto page = firstPage(kAnn);
    ASSERT_EQ(page.size(), 1);
    EXPECT_EQ(page.first()->getMessage(), "before restart");
}

TEST_F(ChatHistoryStore, DeletedHistoryDoesNotComeBackWithTheNextFlush)
{
    save("stored", t0);
    ASSERT_TRUE(store().insertQueuedMessages());
    save("queued ann", t0.addSecs(1), kAnn, true, "desktop-000000000002");
    save("queued bob", t0.addSecs(1), kBob);
    // Deleting a contact's history drops that contact's queued rows too, so the flush does not
    // bring them back; kBob's queued row is written.
    store().deleteChatHistory(kAnn);
    ASSERT_TRUE(store().insertQueuedMessages());
    EXPECT_EQ(rows("SELECT message FROM chathistory"), (QList<QVariantList>{{"queued bob"}}));

    save("one more", t0.addSecs(2), kAnn, true, "desktop-000000000003");
    // A delete by id and a clear both reach queued rows: after them only the row saved later is
    // written.
    store().deleteChatMessage("desktop-000000000003");
    store().clearChatHistory();
    save("after clear", t0.addSecs(3), kBob);
    ASSERT_TRUE(store().insertQueuedMessages());
    EXPECT_EQ(rows("SELECT message FROM chathistory"), (QList<QVariantList>{{"after clear"}}));
}

TEST_F(ChatHistoryStore, AnEmptyNotificationIdDeletesNothing)
{
    // Received messages, notices and file descriptions carry no notification
    // id: none of them may go with a delete by an empty id.
    save("stored received", t0, kAnn, false);
    ASSERT_TRUE(store().insertQueuedMessages());
    save("queued received", t0.addSecs(1), kAnn, false);
    save("queued sent without id", t0.addSecs(2), kAnn, true);
    auto file = std::make_shared<object_library::FilestoreFileData>("report.pdf", 5);
    file->setReceived(true);
    file->setSender("bob@velmora.test/phone");
    file->setTimestamp(t0.addSecs(3));
    file->setTags("message");
    file->setDescription("queued description");
    store().saveFile(file);
    save("queued sent", t0.addSecs(4), kAnn, true, "desktop-000000000004");

    // Neither an empty nor a null id deletes anything: the four queued rows stay queued, among
    // them the file's description.
    store().deleteChatMessage("");
    store().deleteChatMessage(QString());
    EXPECT_EQ(store().queuedCount(), 4);
    ASSERT_TRUE(store().insertQueuedMessages());
    EXPECT_EQ(rows("SELECT message FROM chathistory ORDER BY id"),
              (QList<QVariantList>{{"stored received"}, {"queued received"}, {"queued sent without id"},
                                   {"queued description"}, {"queued sent"}}));
    // A real id still deletes its message.
    store().deleteChatMessage("desktop-000000000004");
    // A real id removes its message, leaving four of the five rows.
    EXPECT_EQ(rowCount(), 4);
}

// A queue of one size, flushed while another process holds the write lock.
struct BlockedInsertCase {
    const char* name;
    int rows;
};
void PrintTo(const BlockedInsertCase& c, std::ostream* os) { *os << c.name; }

class BlockedInsert : public ChatHistoryStore, public testing::WithParamInterface<BlockedInsertCase> {};

TEST_P(BlockedInsert, KeepsTheWholeQueueAndTheNextFlushWritesEveryRow)
{
    // Row i goes to kAnn when i is odd and to kBob when even, and only rows with i divisible by 3
    // are sent, so only those keep their id once written. For i = 0 that gives kBob, sent, with id
    // "desktop-000000000001".
    const int total = GetParam().rows;
    save("stored before", t0);
    ASSERT_TRUE(store().insertQueuedMessages());
    for (int i = 0; i < total; ++i)
        save(QString("m%1").arg(i), t0.addSecs(i + 1), i % 2 ? kAnn : kBob, i % 3 == 0,
             QString("desktop-%1").arg(i + 1, 12, 10, QChar('0')));
    // A second writer holds the database: the insert itself waits out the
    // account's short busy time-out and fails, for no fault of a row.
    QProcess writer;
    writer.setProcessChannelMode(QProcess::MergedChannels);
    // The sqlite3 shell holds BEGIN IMMEDIATE on the same file; ".print locked" tells the test
    // when the lock is held.
    writer.start("sqlite3", {account.databasePath()});
    ASSERT_TRUE(writer.waitForStarted());
    writer.write("BEGIN IMMEDIATE;\n.print locked\n");
    QByteArray output;
    // Channels are merged, so readAll gathers the shell's output and error text; on a time-out the
    // gathered text is printed.
    ASSERT_TRUE(test_support::waitUntil([&] { return (output += writer.readAll()).contains("locked"); }, 5000))
        << output.toStdString();

    const int boundBefore = SQLiteChatHistoryContainer::lastInsertId;
    // The failed flush keeps the whole queue, leaves lastInsertId as it was and adds nothing to
    // the first page.
    EXPECT_FALSE(store().insertQueuedMessages());
    EXPECT_EQ(store().queuedCount(), total);
    EXPECT_EQ(SQLiteChatHistoryContainer::lastInsertId, boundBefore);
    EXPECT_EQ(firstPage(kAnn).size(), 1);

    writer.write("ROLLBACK;\n.quit\n");
    writer.closeWriteChannel();
    ASSERT_TRUE(writer.waitForFinished(test_support::scaled(5000)));
    // Once the shell rolls back and quits, the next flush writes every queued row, in the order
    // saved, and moves lastInsertId to one past the new greatest id.
    ASSERT_TRUE(store().insertQueuedMessages());
    EXPECT_EQ(store().queuedCount(), 0);
    const auto stored = rows("SELECT message, contact, notificationid FROM chathistory ORDER BY id");
    ASSERT_EQ(stored.size(), total + 1);
    for (int i = 0; i < total; ++i) {
        EXPECT_EQ(stored.at(i + 1).at(0).toString(), QString("m%1").arg(i));
        EXPECT_EQ(stored.at(i + 1).at(1).toString(), i % 2 ? kAnn : kBob);
        EXPECT_EQ(stored.at(i + 1).at(2).isNull(), i % 3 != 0);
    }
    EXPECT_EQ(SQLiteChatHistoryContainer::lastInsertId,
              readValue(account.databasePath(), "SELECT max(id) FROM chathistory").toInt() + 1);
}

// Three rows, and two whole batches plus a tail of three, so the blocked flush is tried both
// without and with the batch insert.
INSTANTIATE_TEST_SUITE_P(
    Queues, BlockedInsert,
    testing::Values(BlockedInsertCase{"SingleRows", 3},
                    BlockedInsertCase{"BatchesAndATail", 2 * SQLiteChatHistoryContainer::BatchRows + 3}),
    [](const testing::TestParamInfo<BlockedInsertCase>& info) { return std::string(info.param.name); });

struct BatchPreparationCase {
    const char* name;
    int rows;
    bool prepared;  // whether the flush needed the batch insert
};

void PrintTo(const BatchPreparationCase& c, std::ostream* os) { *os << c.name; }

class BatchPreparation : public ChatHistoryStore, public testing::WithParamInterface<BatchPreparationCase> {};

// The batch insert is prepared by the first flush that has a whole batch to
// write, not when the database opens; either way every row is written.
TEST_P(BatchPreparation, ComesWithTheFirstFullBatchAndWritesEveryRow)
{
    EXPECT_FALSE(store().batchInsertPrepared());
    const int total = GetParam().rows;
    for (int i = 0; i < total; ++i)
        save(QString("m%1").arg(i), t0.addSecs(i));
    ASSERT_TRUE(store().insertQueuedMessages());
    // The batch insert is prepared only when a flush has at least BatchRows rows: BatchRows - 1
    // rows leave it unprepared, BatchRows prepare it.
    EXPECT_EQ(store().batchInsertPrepared(), GetParam().prepared);
    const auto stored = rows("SELECT message FROM chathistory ORDER BY id");
    ASSERT_EQ(stored.size(), total);
    for (int i = 0; i < total; ++i)
        EXPECT_EQ(stored.at(i).first().toString(), QString("m%1").arg(i));

    // A new start of the database prepares it again when needed.
    account.stop();
    ASSERT_TRUE(account.start());
    // A restart leaves the batch insert unprepared until the next full batch.
    EXPECT_FALSE(store().batchInsertPrepared());
}

INSTANTIATE_TEST_SUITE_P(
    Queues, BatchPreparation,
    testing::Values(BatchPreparationCase{"AFewRows", 3, false},
                    BatchPreparationCase{"OneShortOfABatch", SQLiteChatHistoryContainer::BatchRows - 1, false},
                    BatchPreparationCase{"ExactlyABatch", SQLiteChatHistoryContainer::BatchRows, true},
                    BatchPreparationCase{"BatchesAndATail", 2 * SQLiteChatHistoryContainer::BatchRows + 3, true}),
    [](const testing::TestParamInfo<BatchPreparationCase>& info) { return std::string(info.param.name); });

TEST_F(ChatHistoryStore, ACommitThatFailsLosesNothing)
{
    // With a write-ahead log no reader can hold back a commit. A file in the
    // older rollback-journal mode that a second connection holds at the
    // start stays in that mode, and there a read lock lets the inserts go
    // through but not the commit.
    std::unique_ptr<ReadLock> reader = restartHeldByAReader(account);
    ASSERT_TRUE(reader);

    // Enough rows for batches and single rows alike.
    const int total = 2 * SQLiteChatHistoryContainer::BatchRows + 2;
    for (int i = 0; i < total; ++i)
        save(QString("m%1").arg(i), t0.addSecs(i));

    const int boundBefore = SQLiteChatHistoryContainer::lastInsertId;
    // The failed commit keeps every queued row and leaves lastInsertId where it was.
    EXPECT_FALSE(store().insertQueuedMessages());
    EXPECT_EQ(store().queuedCount(), total);
    EXPECT_EQ(SQLiteChatHistoryContainer::lastInsertId, boundBefore);

    reader->release();
    // After the reader lets go, the same queue is written in full and in order.
    ASSERT_TRUE(store().insertQueuedMessages());
    const auto stored = rows("SELECT message FROM chathistory ORDER BY id");
    ASSERT_EQ(stored.size(), total);
    EXPECT_EQ(stored.first().first().toString(), "m0");
    EXPECT_EQ(stored.last().first().toString(), QString("m%1").arg(total - 1));
    EXPECT_EQ(store().queuedCount(), 0);

    // The next start finds the file free and converts it.
    account.stop();
    ASSERT_TRUE(account.start());
    EXPECT_EQ(readValue(account.databasePath(), "PRAGMA journal_mode").toString(), "wal");
}

TEST_F(ChatHistoryStore, ARecordTheTableRefusesIsDroppedWithoutHoldingBackTheOthers)
{
    save("first", t0);
    // A null text is refused by the table's NOT NULL. The flush still reports success, drops only
    // that record and writes the rows around it.
    store().saveChatMessage(QString(), t0.addSecs(1), kAnn, true, QString(""),
                            object_library::NOTIFICATION_STATE_WAITING);  // null text: NOT NULL refuses it
    save("third", t0.addSecs(2));
    EXPECT_TRUE(store().insertQueuedMessages());
    EXPECT_EQ(rows("SELECT message FROM chathistory ORDER BY id"), (QList<QVariantList>{{"first"}, {"third"}}));
    EXPECT_EQ(store().queuedCount(), 0);
}

TEST_F(ChatHistoryStore, LongQueuesAreWrittenInBatchesWithTheSameOutcome)
{
    const int total = 3 * SQLiteChatHistoryContainer::BatchRows + 7;
    // The refused record sits inside the second batch, at index BatchRows + 5, so it is the batch
    // path that must drop it alone.
    const int refused = SQLiteChatHistoryContainer::BatchRows + 5;  // inside the second batch
    for (int i = 0; i < total; ++i) {
        if (i == refused)
            store().saveChatMessage(QString(), t0, kAnn, true, QString(""), object_library::NOTIFICATION_STATE_WAITING);
        else
            save(QString("m%1").arg(i), t0.addSecs(i), kAnn, i % 2 == 0, QString("desktop-%1").arg(i, 12, 10, QChar('0')));
    }
    // Saving the notice drains the whole queue first, as queuedCount 0 shows.
    const int notice = store().saveSystemMessage("", t0.addSecs(total), kAnn, ChatHistoryData::CONTACT_ONLINE_ENTRY);
    EXPECT_EQ(store().queuedCount(), 0);
    const auto stored = rows("SELECT id, message, direction, notificationid FROM chathistory ORDER BY id");
    // total - 1 messages plus the notice make total rows. Even rows are sent with an id; odd rows
    // are received and have a NULL id.
    ASSERT_EQ(stored.size(), total);  // every message but the refused one, and the notice
    for (int i = 0, row = 0; i < total; ++i) {
        if (i == refused)
            continue;
        EXPECT_EQ(stored.at(row).at(1).toString(), QString("m%1").arg(i));
        EXPECT_EQ(stored.at(row).at(2).toString(), i % 2 == 0 ? "true" : "false");
        EXPECT_EQ(stored.at(row).at(3).isNull(), i % 2 != 0);
        ++row;
    }
    EXPECT_EQ(stored.last().at(0).toInt(), notice);
    EXPECT_EQ(stored.last().at(1).toString(), "");
    // The notice is the last row written, so lastInsertId is its id plus one.
    EXPECT_EQ(SQLiteChatHistoryContainer::lastInsertId, notice + 1);
    const auto page = firstPage(kAnn, 2);
    ASSERT_EQ(page.size(), 2);
    EXPECT_EQ(page.at(0)->getId(), notice);
    // The first page starts at the notice and goes on to the last message saved.
    EXPECT_EQ(page.at(1)->getMessage(), QString("m%1").arg(total - 1));
}

TEST_F(ChatHistoryStore, WhatCannotBeWrittenAtShutdownNeverReachesTheNextAccount)
{
    save("ann's secret", t0);
    QProcess writer;
    writer.start("sqlite3", {account.databasePath()});
    ASSERT_TRUE(writer.waitForStarted());
    // BEGIN EXCLUSIVE keeps the shutdown's flush from writing kAnn's queued message.
    writer.write("BEGIN EXCLUSIVE;\n.print locked\n");
    QByteArray output;
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return (output += writer.readAllStandardOutput()).contains("locked"); }, 5000));
    account.stop();
    writer.write("ROLLBACK;\n.quit\n");
    writer.closeWriteChannel();
    ASSERT_TRUE(writer.waitForFinished(test_support::scaled(5000)));

    const QString annFile = account.databasePath();
    // The next start is for kBob's account. Its flush writes nothing, so the message the stop
    // could not write did not survive into this account.
    account.setJid(kBob);
    ASSERT_TRUE(account.start());
    ASSERT_TRUE(store().insertQueuedMessages());
    EXPECT_EQ(rowCount(), 0);
    // Saves between a shutdown and the next start are not kept either.
    account.stop();
    // A message saved while no account runs is dropped at the next start as well, and kAnn's file
    // never got the message either.
    save("between sessions", t0);
    ASSERT_TRUE(account.start());
    ASSERT_TRUE(store().insertQueuedMessages());
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(readValue(annFile, "SELECT count(*) FROM chathistory").toInt(), 0);
}

TEST_F(ChatHistoryStore, ShutdownWritesTheQueue)
{
    save("last words", t0);
    account.stop();
    // Stopping writes the queued message; the file is read after the stop.
    EXPECT_EQ(readRows(account.databasePath(), "SELECT message FROM chathistory"),
              (QList<QVariantList>{{"last words"}}));
}

TEST_F(ChatHistoryStore, FileStoreItemsBecomeALinkAndTheirDescription)
{
    auto sent = std::make_shared<object_library::FilestoreFileData>("/home/me/report.pdf", 1234);
    sent->setReceived(false);
    sent->setRecipient("ann@velmora.test/desktop");
    sent->setSender("me@velmora.test");
    sent->setTimestamp(t0);
    sent->setTags("file");
    sent->setDescription("see <this>");
    sent->setNotificationId("desktop-000000000005");
    // A sent file gives two rows for the recipient's bare address: the link, with the notification
    // id and state, and its description, with NULL id and state. The link text is the file name
    // without its folder.
    store().saveFile(sent);

    auto received = std::make_shared<object_library::FilestoreFileData>("note", 3);
    received->setReceived(true);
    received->setSender("bob@velmora.test/phone");
    received->setTimestamp(t0.addSecs(5));
    received->setTags("message");
    received->setDescription("a text message");
    // A received file tagged "message" gives only its description, under the sender's bare
    // address, with NULL id and state.
    store().saveFile(received);

    auto bare = std::make_shared<object_library::FilestoreFileData>("empty", 3);
    bare->setTags("message");
    store().saveFile(bare);  // no link, no description: nothing
    // An item with neither link nor description writes nothing, nor does a null pointer.
    store().saveFile(nullptr);

    ASSERT_TRUE(store().insertQueuedMessages());
    EXPECT_EQ(rows("SELECT contact, type, direction, message, notificationid, notificationstate FROM chathistory "
                   "ORDER BY id"),
              (QList<QVariantList>{
                  {kAnn, 4, "true", "<a href='filestore:" + sent->getKey() + "'>report.pdf</a>",
                   "desktop-000000000005", 1},
                  {kAnn, 3, "true", "see <this>", QVariant(QMetaType::fromType<QString>()),
                   QVariant(QMetaType::fromType<QString>())},
                  {kBob, 3, "false", "a text message", QVariant(QMetaType::fromType<QString>()),
                   QVariant(QMetaType::fromType<QString>())}}));
}

TEST_F(ChatHistoryStore, AFileNameFromAPeerStaysTextInItsLink)
{
    auto file = std::make_shared<object_library::FilestoreFileData>("x' onclick='go()'>&<b>.png", 9);
    file->setReceived(true);
    file->setSender("bob@velmora.test/phone");
    file->setTimestamp(t0);
    file->setTags("file");
    store().saveFile(file);
    ASSERT_TRUE(store().insertQueuedMessages());

    const QList<QVariantList> stored = rows("SELECT message FROM chathistory");
    ASSERT_EQ(stored.size(), 1);
    const QString link = stored.at(0).at(0).toString();
    // Each quote becomes &#39; and each of >, & and < its entity. The key is "R", the escaped
    // name, t0 as "yyyyMMddhh" and the size 9.
    const QString escapedName = "x&#39; onclick=&#39;go()&#39;&gt;&amp;&lt;b&gt;.png";
    EXPECT_EQ(link, "<a href='filestore:R" + escapedName + t0.toString("yyyyMMddhh") + "9'>" + escapedName + "</a>");
    // One element whose only attribute is the link target.
    QDomDocument document;
    ASSERT_TRUE(document.setContent(link));
    const QDomElement anchor = document.documentElement();
    EXPECT_EQ(anchor.attributes().count(), 1);
    EXPECT_EQ(anchor.attribute("href"), "filestore:" + file->getKey());
    EXPECT_EQ(anchor.text(), "x' onclick='go()'>&<b>.png");
}

TEST_F(ChatHistoryStore, OffTheRecordListKeepsDuplicatesAndRemovesThemTogether)
{
    const QString hostile = "x' OR '1'='1";
    store().setOffTheRecord(kAnn, true);
    // Marking the same contact twice keeps two entries, and the quoted contact is stored as it is.
    store().setOffTheRecord(kAnn, true);
    store().setOffTheRecord(hostile, true);
    EXPECT_EQ(store().getOffTheRecordList(), (QList<QString>{kAnn, kAnn, hostile}));
    // Unmarking removes every entry of kAnn at once and leaves the other contact's entry.
    store().setOffTheRecord(kAnn, false);
    EXPECT_EQ(store().getOffTheRecordList(), (QList<QString>{hostile}));
}

} // namespace
