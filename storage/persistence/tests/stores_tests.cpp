// The smaller stores: per-account settings, call history, file-store items,
// the cached roster, chat window states and wallpapers.
#include "storagetestsupport.h"

#include "persistence/callhistorycontainer.h"
#include "persistence/chatwallpapercontainer.h"
#include "persistence/filescontainer.h"
#include "persistence/rostercontainer.h"
#include "persistence/sqllitechatwindowstatecontainer.h"
#include "persistence/usersettingscontainer.h"

#include "testsupport.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace storage_test;
using object_library::CallHistoryEntryData;
using object_library::FilestoreFileData;
using object_library::JabberId;
using object_library::RosterItemData;

namespace {

// Texts with a single quote, an SQL-like condition, markup, a percent sign, a double quote and a
// newline. The store tests below write each of them and expect it read back unchanged.
const QStringList kHostileTexts = {"it's", "' OR '1'='1", "<script>alert(1)</script>", "100%", "a\"b", "x\ny"};

// Each test gets a started account and stops at once if starting fails. rows and value run their
// own statements on the file at the account's databasePath, so a test can check the stored form
// and not only what a container returns.
class AccountStores : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(account.start()); }
    QList<QVariantList> rows(const QString& statement) { return readRows(account.databasePath(), statement); }
    QVariant value(const QString& statement) { return readValue(account.databasePath(), statement); }

    Account account;
    // The start time has whole seconds, so timestamps that are stored to the second compare equal
    // after a round trip.
    const QDateTime t0 = QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0));
};

// --- per-account settings ---

TEST_F(AccountStores, SettingsAreInsertedOnceAndUpdatedAfterwards)
{
    auto* settings = account.manager().getUserSettingsContainer();
    settings->setValue(persistence::LAST_UPLOAD_FOLDER, QString("/home/me"));
    // The second write to the same key must update, not insert. The count of 1 below checks that
    // only one row holds the key.
    settings->setValue(persistence::LAST_UPLOAD_FOLDER, QString("/tmp"));
    // Keys are stored as their text names, here 'LastUploadFolder', which is why raw SQL can
    // select them by name.
    EXPECT_EQ(value("SELECT count(*) FROM usersettings WHERE key = 'LastUploadFolder'").toInt(), 1);
    EXPECT_EQ(settings->getValue(persistence::LAST_UPLOAD_FOLDER).toString(), "/tmp");
}

TEST_F(AccountStores, SettingsStoreBooleansAndIntegersAsTheirTexts)
{
    auto* settings = account.manager().getUserSettingsContainer();
    settings->setValue(persistence::ALLOW_TOASTERS, true);
    settings->setValue(persistence::SAVE_CHAT_HISTORY, false);
    settings->setValue(persistence::CHAT_HISTORY_MESSAGES, -5);
    // ORDER BY key sorts the rows by name, so the expected list is alphabetical rather than in
    // write order. Booleans become the texts "true" and "false", and -5 becomes "-5".
    EXPECT_EQ(rows("SELECT key, value FROM usersettings ORDER BY key"),
              (QList<QVariantList>{{"AllowToasters", "true"}, {"ChatHistoryMessages", "-5"},
                                   {"SaveChatHistory", "false"}}));
    // Reading goes back through QVariant conversion: the text "false" gives false and "-5" gives
    // -5.
    EXPECT_FALSE(settings->getValue(persistence::SAVE_CHAT_HISTORY).toBool());
    EXPECT_EQ(settings->getValue(persistence::CHAT_HISTORY_MESSAGES).toInt(), -5);
}

TEST_F(AccountStores, SettingsNeverWrittenReadAsInvalidAndUnknownKeysShareOneRow)
{
    auto* settings = account.manager().getUserSettingsContainer();
    // A key that was never written reads as an invalid QVariant, which converts to false and 0.
    // Callers therefore get those defaults without a check.
    const QVariant missing = settings->getValue(persistence::ROSTER_HASH);
    EXPECT_FALSE(missing.isValid());
    EXPECT_FALSE(missing.toBool());
    EXPECT_EQ(missing.toInt(), 0);
    // 42 matches none of the listed keys. The test expects it to be stored under the row
    // 'Unknown', so every such key writes to that one row.
    settings->setValue(static_cast<persistence::UserSettingsKey>(42), QString("odd"));
    EXPECT_EQ(value("SELECT value FROM usersettings WHERE key = 'Unknown'").toString(), "odd");
    // A null text is refused and the stored value stays.
    settings->setValue(persistence::ROSTER_HASH, QString("kept"));
    // A null QString is refused and leaves "kept" in place, while the empty but non-null
    // QString("") below is stored. The two must stay distinct.
    settings->setValue(persistence::ROSTER_HASH, QString());
    EXPECT_EQ(settings->getValue(persistence::ROSTER_HASH).toString(), "kept");
    settings->setValue(persistence::ROSTER_HASH, QString(""));
    EXPECT_EQ(settings->getValue(persistence::ROSTER_HASH).toString(), "");
}

TEST_F(AccountStores, SettingsKeepHostileTexts)
{
    auto* settings = account.manager().getUserSettingsContainer();
    for (const QString& text : kHostileTexts) {
        settings->setValue(persistence::ROSTER_HASH, text);
        EXPECT_EQ(settings->getValue(persistence::ROSTER_HASH).toString(), text);
    }
    // Six different texts go to one key, yet the table holds 3 rows afterwards, so the loop kept
    // updating a single row.
    EXPECT_EQ(value("SELECT count(*) FROM usersettings").toInt(), 3);
}

// --- call history ---

std::shared_ptr<CallHistoryEntryData> call(const QDateTime& when, const QString& contact,
                                           CallHistoryEntryData::CallDirection direction = CallHistoryEntryData::OUTGOING_CALL,
                                           CallHistoryEntryData::CallType type = CallHistoryEntryData::SIP_CONTACT_CALL)
{
    // Every call built here has duration 42 and result CALL_ESTABLISHED; only the time, contact,
    // direction and type vary.
    return std::make_shared<CallHistoryEntryData>(when, 42, direction, type, contact,
                                                  CallHistoryEntryData::CALL_ESTABLISHED);
}

TEST_F(AccountStores, LastSipCallsGiveTheNewestOutgoingCallPerContact)
{
    auto* calls = account.manager().getCallHistoryContainer();
    EXPECT_TRUE(calls->getLastSIPCalls(10).isEmpty());
    // The same contact is called again at +120 s, and only that newer call may be listed. The
    // incoming call at +180 s and the OTHER_CALL at +240 s must be left out.
    ASSERT_TRUE(calls->saveCall(*call(t0, "sip:ann")));
    ASSERT_TRUE(calls->saveCall(*call(t0.addSecs(60), "sip:bob")));
    ASSERT_TRUE(calls->saveCall(*call(t0.addSecs(120), "sip:ann")));
    ASSERT_TRUE(calls->saveCall(*call(t0.addSecs(180), "sip:carl", CallHistoryEntryData::INCOMING_CALL)));
    ASSERT_TRUE(calls->saveCall(*call(t0.addSecs(240), "dave", CallHistoryEntryData::OUTGOING_CALL,
                                      CallHistoryEntryData::OTHER_CALL)));
    // Expected: one entry per contact, newest first. That is the +120 s call, then the +60 s call,
    // and a limit of 1 keeps only the first.
    const auto recent = calls->getLastSIPCalls(10);
    ASSERT_EQ(recent.size(), 2);
    EXPECT_EQ(recent.at(0)->getContact(), "sip:ann");
    EXPECT_EQ(recent.at(0)->getTimestamp(), t0.addSecs(120));
    EXPECT_EQ(recent.at(1)->getContact(), "sip:bob");
    EXPECT_EQ(calls->getLastSIPCalls(1).size(), 1);
}

TEST_F(AccountStores, ACallInTheSameSecondIsRefusedAndTheFirstKept)
{
    auto* calls = account.manager().getCallHistoryContainer();
    const QDateTime start(QDate(2024, 3, 1), QTime(10, 0, 0, 100));
    ASSERT_TRUE(calls->saveCall(*call(start, "sip:first")));
    // 100 ms plus 500 ms is still inside the same second. Timestamps are kept to the second, so
    // the second call falls on the first one's time; saveCall returns false and the first row
    // stays.
    EXPECT_FALSE(calls->saveCall(*call(start.addMSecs(500), "sip:second")));
    // The timestamp is ISO text without milliseconds. Direction and type are integers
    // (OUTGOING_CALL as 1, SIP_CONTACT_CALL as 0), and the duration is 42 from the helper.
    EXPECT_EQ(rows("SELECT timestamp, contact, direction, type, duration FROM callhistory"),
              (QList<QVariantList>{{"2024-03-01T10:00:00", "sip:first", 1, 0, 42}}));
    const auto read = calls->getLastSIPCalls(10);
    ASSERT_EQ(read.size(), 1);
    // The 100 ms of the saved time are gone on reading, so the read value equals the whole second.
    EXPECT_EQ(read.first()->getTimestamp(), QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0)));
    EXPECT_EQ(read.first()->getResult(), CallHistoryEntryData::CALL_ESTABLISHED);
    EXPECT_EQ(read.first()->getDuration(), 42);
}

TEST_F(AccountStores, CallContactsKeepHostileTexts)
{
    auto* calls = account.manager().getCallHistoryContainer();
    // The calls are one second apart so that no two share a second and none is refused.
    for (int i = 0; i < kHostileTexts.size(); ++i)
        ASSERT_TRUE(calls->saveCall(*call(t0.addSecs(i), kHostileTexts.at(i))));
    QStringList read;
    for (const auto& entry : calls->getLastSIPCalls(100))
        read.prepend(entry->getContact());
    EXPECT_EQ(read, kHostileTexts);
}

TEST(CallHistoryWithoutDatabase, SavingFailsQuietly)
{
    // This manager was never started and has no database. Saving must return false and reading
    // must give an empty list, with no crash.
    persistence::PersistenceManagerImplementation manager;
    EXPECT_FALSE(manager.getCallHistoryContainer()->saveCall(*call(QDateTime::currentDateTime(), "sip:x")));
    EXPECT_TRUE(manager.getCallHistoryContainer()->getLastSIPCalls(10).isEmpty());
}

// --- file-store items ---

std::shared_ptr<FilestoreFileData> item(const QString& name, bool received, const QDateTime& when)
{
    // The sender is set because a null sender is refused by a NOT NULL column, as the batch test
    // shows. The size is always 1234.
    auto file = std::make_shared<FilestoreFileData>(name, 1234);
    file->setReceived(received);
    file->setTimestamp(when);
    file->setSender("ann@velmora.test");
    file->setRecipient("me@velmora.test");
    file->setTags("file");
    return file;
}

TEST_F(AccountStores, FilesRoundTripInTheirStoredForms)
{
    auto* files = account.manager().getFilesContainer();
    // isFirstUsage is true only before any file has ever been inserted.
    EXPECT_TRUE(files->isFirstUsage());
    auto received = item("report.pdf", true, t0);
    received->setDescription("the report");
    received->setHash("abc");
    received->setDuration(7);
    received->setPath("/home/me/report.pdf");
    ASSERT_TRUE(files->insertFile(received));
    // insertFile writes the new row id back into the object that was passed in.
    EXPECT_GT(received->getId(), 0);
    EXPECT_FALSE(files->isFirstUsage());
    // received and read are stored as the texts "true" and "false" (typeof gives text), and the
    // timestamp as ISO text.
    EXPECT_EQ(rows("SELECT timestamp, received, read, typeof(received) FROM messages"),
              (QList<QVariantList>{{"2024-03-01T10:00:00", "true", "false", "text"}}));

    const auto list = files->getReceivedFiles();
    ASSERT_EQ(list.size(), 1);
    const auto& read = list.first();
    EXPECT_EQ(read->getId(), received->getId());
    EXPECT_EQ(read->getName(), "report.pdf");
    EXPECT_EQ(read->getSize(), 1234);
    EXPECT_EQ(read->getTimestamp(), t0);
    EXPECT_EQ(read->getDescription(), "the report");
    EXPECT_EQ(read->getPath(), "/home/me/report.pdf");
    EXPECT_EQ(read->getHash(), "abc");
    EXPECT_EQ(read->getDuration(), 7);
    EXPECT_TRUE(read->getReceived());
    EXPECT_FALSE(read->getRead());
    EXPECT_TRUE(files->getSentFiles().isEmpty());

    ASSERT_TRUE(files->setReadStatus(read, true));
    EXPECT_TRUE(files->getReceivedFiles().first()->getRead());
    ASSERT_TRUE(files->deleteFile(read));
    EXPECT_TRUE(files->getReceivedFiles().isEmpty());
    // Deleting every row does not make the store look unused again.
    EXPECT_FALSE(files->isFirstUsage());  // the sequence outlives the rows
}

TEST_F(AccountStores, FileBatchSkipsRefusedItemsAndDeletesAllOrNothing)
{
    auto* files = account.manager().getFilesContainer();
    auto first = item("a", false, t0);
    auto broken = item("b", false, t0);
    broken->setSender(QString());  // NOT NULL refuses it
    auto third = item("c", false, t0);
    // insertFiles still returns true when one item is refused. The refused item keeps id 0 and the
    // other two are stored; they are sent files because received is false.
    EXPECT_TRUE(files->insertFiles({first, broken, third}));
    EXPECT_EQ(broken->getId(), 0);
    EXPECT_EQ(files->getSentFiles().size(), 2);

    // A delete that fails half-way undoes the batch: a trigger refuses the
    // second row.
    account.stop();
    ASSERT_TRUE(runShell(account.databasePath(),
                         QString("CREATE TRIGGER refuse BEFORE DELETE ON messages WHEN old.id = %1 BEGIN "
                                 "SELECT RAISE(ABORT, 'refused'); END;").arg(third->getId())));
    ASSERT_TRUE(account.start());
    // first is deleted before the trigger fires on third. Since both rows are still there
    // afterwards, the whole batch was undone.
    EXPECT_FALSE(files->deleteFiles({first, third}));
    EXPECT_EQ(files->getSentFiles().size(), 2);
    // Empty batches do nothing and report success.
    EXPECT_TRUE(files->deleteFiles({}));
    EXPECT_TRUE(files->insertFiles({}));
}

TEST_F(AccountStores, FilesHandleMissingRecordsAndHostileTexts)
{
    auto* files = account.manager().getFilesContainer();
    // A null record is a no-op that reports success for insert and delete, but setReadStatus on
    // null reports failure.
    EXPECT_TRUE(files->insertFile(nullptr));
    EXPECT_TRUE(files->deleteFile(nullptr));
    EXPECT_FALSE(files->setReadStatus(nullptr, true));
    auto twice = item("same", true, t0);
    ASSERT_TRUE(files->insertFile(twice));
    const int firstId = twice->getId();
    // The same object inserted twice gives a second row with a new id; nothing removes duplicates.
    // These are received files, so the sent list below leaves them out.
    ASSERT_TRUE(files->insertFile(twice));
    EXPECT_NE(twice->getId(), firstId);

    for (const QString& text : kHostileTexts) {
        auto file = item(text, false, t0);
        file->setDescription(text);
        file->setSender(text);
        ASSERT_TRUE(files->insertFile(file));
    }
    QStringList names;
    for (const auto& file : files->getSentFiles()) {
        names << file->getName();
        EXPECT_EQ(file->getDescription(), file->getName());
        EXPECT_EQ(file->getSender(), file->getName());
    }
    // Sent files come back in insertion order, with every text intact in the name, description and
    // sender.
    EXPECT_EQ(names, kHostileTexts);
}

// --- cached roster ---

std::shared_ptr<RosterItemData> rosterItem(const QString& jid, const QString& subscription,
                                           const QList<QString>& groups, bool withGroups = true)
{
    // With withGroups false, setGroups is never called, so after loading isGroupsGiven is false.
    auto item = std::make_shared<RosterItemData>(std::make_shared<JabberId>(jid));
    item->setSubscription(subscription);
    if (withGroups)
        item->setGroups(groups);
    return item;
}

TEST_F(AccountStores, RosterSavesAndLoadsTheWholeList)
{
    auto* roster = account.manager().getRosterContainer();
    auto ann = rosterItem("ann@velmora.test", "both", {"Friends", "Work"});
    ann->setNickname("Ann <b>");
    ann->setAsk("subscribe");
    // A leading empty group disappears from the stored text ("Work"), while an inner one stays
    // ("A,,B"). Unset ask and nickname are stored as NULL.
    auto hostile = rosterItem("x' OR '1'='1@velmora.test", "' OR '1'='1", {"", "Work"});
    auto spaced = rosterItem("bob@velmora.test", "to", {"A", "", "B"});
    auto none = rosterItem("carl@velmora.test", "none", {}, false);
    roster->saveRoster({ann, hostile, spaced, none});
    // Ordering by rowid gives the order of the list passed to saveRoster.
    EXPECT_EQ(rows("SELECT jid, ask, subscription, nickname, groups FROM roster ORDER BY rowid"),
              (QList<QVariantList>{
                  {"ann@velmora.test", "subscribe", "both", "Ann <b>", "Friends,Work"},
                  {"x' OR '1'='1@velmora.test", QVariant(QMetaType::fromType<QString>()), "' OR '1'='1",
                   QVariant(QMetaType::fromType<QString>()), "Work"},
                  {"bob@velmora.test", QVariant(QMetaType::fromType<QString>()), "to",
                   QVariant(QMetaType::fromType<QString>()), "A,,B"},
                  {"carl@velmora.test", QVariant(QMetaType::fromType<QString>()), "none",
                   QVariant(QMetaType::fromType<QString>()), QVariant(QMetaType::fromType<QString>())}}));

    const auto loaded = roster->loadRoster();
    ASSERT_EQ(loaded.size(), 4);
    EXPECT_EQ(loaded.at(0)->getContactJid()->toString(), "ann@velmora.test");
    EXPECT_EQ(loaded.at(0)->getNickname(), "Ann <b>");
    EXPECT_EQ(loaded.at(0)->getGroups(), (QList<QString>{"Friends", "Work"}));
    EXPECT_EQ(loaded.at(1)->getSubscription(), "' OR '1'='1");
    // A NULL ask in the row still loads as given, with a null text.
    EXPECT_TRUE(loaded.at(1)->isAskGiven());
    EXPECT_TRUE(loaded.at(1)->getAsk().isNull());
    EXPECT_EQ(loaded.at(2)->getGroups(), (QList<QString>{"A", "", "B"}));
    EXPECT_FALSE(loaded.at(3)->isGroupsGiven());

    // saveRoster replaces the whole cached roster, so an empty list clears the table.
    roster->saveRoster({});
    EXPECT_TRUE(roster->loadRoster().isEmpty());
}

TEST_F(AccountStores, AFailedRosterSaveKeepsTheEarlierRowsAndLeavesNoTransactionOpen)
{
    auto* roster = account.manager().getRosterContainer();
    roster->saveRoster({rosterItem("ann@velmora.test", "both", {})});
    // The duplicate JID makes this save fail. Only the earlier row remains, so the deletion of the
    // old rows was undone too.
    roster->saveRoster({rosterItem("bob@velmora.test", "both", {}), rosterItem("bob@velmora.test", "to", {})});
    EXPECT_EQ(rows("SELECT jid FROM roster"), (QList<QVariantList>{{"ann@velmora.test"}}));
    // The shared connection is out of the transaction: other stores commit.
    account.manager().getUserSettingsContainer()->setValue(persistence::ROSTER_HASH, QString("after"));
    EXPECT_EQ(value("SELECT value FROM usersettings WHERE key = 'RosterHash'").toString(), "after");

    // A commit that fails (another connection reads a file in the older
    // journal mode) rolls back as well.
    std::unique_ptr<ReadLock> reader = restartHeldByAReader(account);
    ASSERT_TRUE(reader);
    roster = account.manager().getRosterContainer();
    roster->saveRoster({rosterItem("carl@velmora.test", "both", {})});
    // The reader is released only after the save, so the failed commit has already happened.
    reader->release();
    EXPECT_EQ(rows("SELECT jid FROM roster"), (QList<QVariantList>{{"ann@velmora.test"}}));
    account.manager().getUserSettingsContainer()->setValue(persistence::ROSTER_HASH, QString("still works"));
    EXPECT_EQ(value("SELECT value FROM usersettings WHERE key = 'RosterHash'").toString(), "still works");
}

TEST_F(AccountStores, RosterContactsAreAddedChangedAndRemovedOneByOne)
{
    auto* roster = account.manager().getRosterContainer();
    roster->insertContact(rosterItem("ann@velmora.test", "none", {"A"}));
    // insertContact does not overwrite an existing JID: subscription "none" and group "A" remain.
    roster->insertContact(rosterItem("ann@velmora.test", "both", {"B"}));  // refused: stays as it was
    EXPECT_EQ(rows("SELECT subscription, groups FROM roster"), (QList<QVariantList>{{"none", "A"}}));
    roster->updateContact(rosterItem("ann@velmora.test", "both", {"B", "C"}));
    // Updating or deleting an unknown JID changes nothing and raises no error.
    roster->updateContact(rosterItem("ghost@velmora.test", "both", {}));
    EXPECT_EQ(rows("SELECT jid, subscription, groups FROM roster"),
              (QList<QVariantList>{{"ann@velmora.test", "both", "B,C"}}));
    roster->deleteContact(std::make_shared<JabberId>("ghost@velmora.test"));
    roster->deleteContact(std::make_shared<JabberId>("ann@velmora.test"));
    EXPECT_TRUE(roster->loadRoster().isEmpty());
}

// --- chat window states ---

TEST_F(AccountStores, WindowStatesAreCheckedWhenAdded)
{
    auto* states = account.manager().getChatWindowStateContainer();
    // Tab id and index must be both -1 or both non-negative; mixed signs such as (-7, 3) or (2,
    // -4) are refused. An empty contact or an empty geometry is refused as well.
    EXPECT_FALSE(states->addChatWindowState("ann@velmora.test", "geo", -7, 3));
    EXPECT_FALSE(states->addChatWindowState("ann@velmora.test", "geo", 2, -4));
    EXPECT_FALSE(states->addChatWindowState("", "geo", -1, -1));
    EXPECT_FALSE(states->addChatWindowState("ann@velmora.test", "", -1, -1));
    EXPECT_TRUE(states->addChatWindowState("ann@velmora.test", "geo", -1, -1));
    EXPECT_TRUE(states->addChatWindowState("ann@velmora.test", "geo2", 0, 1));
    // getChatWindowStates returns a copy, so deleting the states later leaves copy at size 2.
    const auto copy = states->getChatWindowStates();
    EXPECT_EQ(copy.size(), 2);
    states->deleteChatWindowStates();
    EXPECT_EQ(copy.size(), 2);
    EXPECT_TRUE(states->getChatWindowStates().isEmpty());
}

TEST_F(AccountStores, WindowStatesLiveInTheirAccountAcrossSignIns)
{
    auto* states = account.manager().getChatWindowStateContainer();
    // The length 4 is passed so the zero byte inside the geometry is kept.
    const QByteArray geometry("\x01\x02\x00\xff", 4);
    ASSERT_TRUE(states->addChatWindowState("ann@velmora.test", geometry, -1, -1));
    ASSERT_TRUE(states->addChatWindowState("' OR '1'='1", "g", 3, 0));
    // The in-memory add succeeds. When the account stops, the table refuses this second state for
    // the same contact, so only two states load later.
    ASSERT_TRUE(states->addChatWindowState("ann@velmora.test", "dup", -1, -1));  // refused by the table
    account.stop();
    // Stopping the account empties the in-memory list.
    EXPECT_TRUE(states->getChatWindowStates().isEmpty());

    // Another account gets none of them.
    account.setJid("bob@velmora.test");
    ASSERT_TRUE(account.start());
    EXPECT_TRUE(states->getChatWindowStates().isEmpty());
    account.stop();

    account.setJid("me@velmora.test");
    ASSERT_TRUE(account.start());
    const auto loaded = states->getChatWindowStates();
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_EQ(loaded.at(0)->getContact(), "ann@velmora.test");
    EXPECT_EQ(loaded.at(0)->getGeometry(), geometry);
    EXPECT_EQ(loaded.at(1)->getContact(), "' OR '1'='1");
    EXPECT_EQ(loaded.at(1)->getTabWidgetId(), 3);
    EXPECT_EQ(loaded.at(1)->getIndexInTabWidget(), 0);

    // Taken by the session: list and table are emptied, and an empty list
    // writes nothing.
    states->deleteChatWindowStates();
    account.stop();
    EXPECT_EQ(readValue(account.databasePath(), "SELECT count(*) FROM chatWindowState").toInt(), 0);
}

TEST_F(AccountStores, WindowStateRowsThatAreNotValidAreDroppedAtLoad)
{
    account.stop();
    // These rows are written straight into the table. Only 'b' may load: 'a' mixes a non-negative
    // tab id with -1, and 'c' has an empty geometry.
    ASSERT_TRUE(runShell(account.databasePath(),
                         "INSERT INTO chatWindowState VALUES ('a', X'01', 0, -1);"
                         "INSERT INTO chatWindowState VALUES ('b', X'01', -3, -3);"
                         "INSERT INTO chatWindowState VALUES ('c', X'', -1, -1);"));
    ASSERT_TRUE(account.start());
    const auto loaded = account.manager().getChatWindowStateContainer()->getChatWindowStates();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded.first()->getContact(), "b");
    // Both values negative other than -1, as for 'b' here, still pass the load check.
    EXPECT_EQ(loaded.first()->getTabWidgetId(), -3);
}

TEST(WindowStatesWithoutDatabase, DeletingStillEmptiesTheList)
{
    // With no database, adds are kept only in memory, and deleting still clears them.
    persistence::SQLLiteChatWindowStateContainer states;
    ASSERT_TRUE(states.addChatWindowState("ann@velmora.test", "geo", -1, -1));
    states.deleteChatWindowStates();
    EXPECT_TRUE(states.getChatWindowStates().isEmpty());
}

// --- wallpapers ---

TEST_F(AccountStores, WallpapersAreAddedOnceReadByteForByteAndRemoved)
{
    auto* wallpapers = account.manager().getChatWallpaperContainer();
    // Writing i * 7 into each char wraps around the byte range and includes zeros, so the round
    // trip must be exact byte for byte.
    QByteArray picture(100000, '\0');
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(wallpapers->saveWallpaper("ann@velmora.test", picture));
    // saveWallpaper does not overwrite: a second save for the same contact fails.
    EXPECT_FALSE(wallpapers->saveWallpaper("ann@velmora.test", "other"));
    EXPECT_EQ(wallpapers->getWallpaper("ann@velmora.test"), picture);
    // The contact lookup is case-sensitive, so a contact that differs only in case finds nothing.
    EXPECT_TRUE(wallpapers->getWallpaper("Ann@velmora.test").isEmpty());
    EXPECT_TRUE(wallpapers->saveWallpaper("' OR '1'='1", "x"));
    EXPECT_EQ(wallpapers->getWallpaper("' OR '1'='1"), QByteArray("x"));
    EXPECT_TRUE(wallpapers->removeWallpaper("ann@velmora.test"));
    // Removing a contact that has no wallpaper still reports success.
    EXPECT_TRUE(wallpapers->removeWallpaper("nobody"));
    EXPECT_TRUE(wallpapers->getWallpaper("ann@velmora.test").isEmpty());
    // The one row left is the one saved under the quoted contact.
    EXPECT_EQ(value("SELECT count(*) FROM chatWallpapers").toInt(), 1);
    // Empty data or an empty contact is refused by save, and an empty contact by remove; reading
    // with an empty contact gives empty data.
    EXPECT_FALSE(wallpapers->saveWallpaper("ann@velmora.test", QByteArray()));
    EXPECT_FALSE(wallpapers->saveWallpaper("", "x"));
    EXPECT_FALSE(wallpapers->removeWallpaper(""));
    EXPECT_TRUE(wallpapers->getWallpaper("").isEmpty());
}

TEST_F(AccountStores, AReplacedWallpaperLeavesOneRowAndAFailedOneKeepsTheOld)
{
    auto* wallpapers = account.manager().getChatWallpaperContainer();
    // replaceWallpaper works whether or not a wallpaper exists, and leaves one row per contact.
    ASSERT_TRUE(wallpapers->replaceWallpaper("ann@velmora.test", "first"));
    ASSERT_TRUE(wallpapers->replaceWallpaper("ann@velmora.test", "second"));
    EXPECT_EQ(wallpapers->getWallpaper("ann@velmora.test"), QByteArray("second"));
    EXPECT_EQ(value("SELECT count(*) FROM chatWallpapers").toInt(), 1);

    // This trigger makes every insert fail, while the account stays running.
    ASSERT_TRUE(runShell(account.databasePath(),
                         "CREATE TRIGGER refuse BEFORE INSERT ON chatWallpapers BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    EXPECT_FALSE(wallpapers->replaceWallpaper("ann@velmora.test", "third"));
    // The failed replace leaves the old wallpaper and the row count as they were.
    EXPECT_EQ(wallpapers->getWallpaper("ann@velmora.test"), QByteArray("second"));
    EXPECT_EQ(value("SELECT count(*) FROM chatWallpapers").toInt(), 1);
    // The connection is left usable, outside any transaction.
    EXPECT_TRUE(wallpapers->removeWallpaper("ann@velmora.test"));
    EXPECT_TRUE(wallpapers->getWallpaper("ann@velmora.test").isEmpty());
    EXPECT_FALSE(wallpapers->replaceWallpaper("", "x"));
    EXPECT_FALSE(wallpapers->replaceWallpaper("ann@velmora.test", QByteArray()));
}

TEST(WallpapersWithoutDatabase, EveryOperationFails)
{
    // A manager that was never started has no database: every write fails and the read is empty.
    persistence::PersistenceManagerImplementation manager;
    auto* wallpapers = manager.getChatWallpaperContainer();
    EXPECT_FALSE(wallpapers->saveWallpaper("ann@velmora.test", "x"));
    EXPECT_FALSE(wallpapers->removeWallpaper("ann@velmora.test"));
    EXPECT_TRUE(wallpapers->getWallpaper("ann@velmora.test").isEmpty());
    EXPECT_FALSE(wallpapers->replaceWallpaper("ann@velmora.test", "x"));
}

} // namespace
