// The account file: its name, its opening, and the upgrade of every older
// schema version without losing a row.
#include "storagetestsupport.h"

#include "persistence/chathistorycontainer.h"
#include "persistence/usersettingscontainer.h"

#include "settings/settingsmanager.h"

#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace storage_test;
using persistence::PersistenceManager;
using persistence::PersistenceManagerImplementation;

namespace {

// The tables of a version-six file. Tests sort a copy before comparing it, because tablesOf
// returns names ordered by name.
const QStringList kCurrentTables = {"messages",    "callhistory",     "chathistory",    "outofrecordcontacts",
                                    "usersettings", "chatWindowState", "chatWallpapers", "roster"};

// Reads through readRows' own read-only connection, so it works whether or not the manager is
// started. SQLite's internal sqlite_ tables are left out, and names come back sorted.
QStringList tablesOf(const QString& path)
{
    QStringList names;
    for (const QVariantList& row : readRows(path, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                                                  "LIKE 'sqlite_%' ORDER BY name"))
        names << row.first().toString();
    return names;
}

QStringList columnsOf(const QString& path, const QString& table)
{
    QStringList names;
    for (const QVariantList& row : readRows(path, QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        names << row.at(1).toString();
    return names;
}

// --- file names ---

struct FileNameCase {
    // Suffix of the generated test name, and all that PrintTo shows of a case.
    const char* name;
    const char* jid;
    // The file name expected for the jid, with no folder part.
    const char* file;
};
// gtest calls PrintTo when it prints a parameter, so a failure shows the case's name.
void PrintTo(const FileNameCase& c, std::ostream* os) { *os << c.name; }

class DatabaseFileName : public testing::TestWithParam<FileNameCase> {};

TEST_P(DatabaseFileName, FollowsTheBareJid)
{
    EXPECT_EQ(PersistenceManagerImplementation::databaseFileName(GetParam().jid), QString(GetParam().file));
}

// The lambda makes each case's name the test's suffix, as in
// Jids/DatabaseFileName.FollowsTheBareJid/ResourceDropped. The names must therefore be unique and
// valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    Jids, DatabaseFileName,
    testing::Values(FileNameCase{"Bare", "ann@velmora.test", "ann@velmora.test.db"},
                    FileNameCase{"ResourceDropped", "ann@velmora.test/desktop", "ann@velmora.test.db"},
                    FileNameCase{"StarBecomesPercent", "a*b*c@velmora.test", "a%b%c@velmora.test.db"},
                    FileNameCase{"BackslashBecomesDash", "a\\b@velmora.test", "a-b@velmora.test.db"},
                    FileNameCase{"CaseKept", "Ann@Velmora.Test", "Ann@Velmora.Test.db"},
                    FileNameCase{"DomainOnly", "velmora.test", "velmora.test.db"}),
    [](const testing::TestParamInfo<FileNameCase>& info) { return std::string(info.param.name); });

TEST(PersistenceManager, TwoResourcesOfOneAccountShareOneFile)
{
    Account account("ann@velmora.test/home");
    ASSERT_TRUE(account.start());
    account.stop();
    account.setJid("ann@velmora.test/work");
    ASSERT_TRUE(account.start());
    account.stop();
    // Exactly one entry remains after two starts and stops, so the second resource reopened the
    // same file, and no -wal or -shm file is left beside it.
    EXPECT_EQ(QDir(account.folder()).entryList(QDir::Files), QStringList{"ann@velmora.test.db"});
}

// --- lifecycle ---

TEST(PersistenceManager, NewFileGetsEveryTableTheDefaultSettingsAndVersionSix)
{
    Account account;
    ASSERT_TRUE(account.start());
    const QString path = account.databasePath();
    // user_version holds the schema version, and 6 is the current one.
    EXPECT_EQ(readValue(path, "PRAGMA user_version").toInt(), 6);
    QStringList expected = kCurrentTables;
    expected.sort();
    EXPECT_EQ(tablesOf(path), expected);
    // A fresh file is seeded with exactly two settings, and both values are stored as text.
    EXPECT_EQ(readRows(path, "SELECT key, value FROM usersettings ORDER BY key"),
              (QList<QVariantList>{{"ChatHistoryMessages", "25"}, {"SaveChatHistory", "true"}}));
    EXPECT_EQ(columnsOf(path, "chathistory"),
              (QStringList{"id", "timestamp", "direction", "type", "contact", "message", "notificationid",
                           "notificationstate"}));
}

// With the folder provider pointing at a folder that does not exist, the start must fail once with
// DATABASE_ERROR. The shutdown after it must still drop the default connection, or the next start
// could not open a fresh one.
TEST(PersistenceManager, FailsWithDatabaseErrorWhenTheFolderIsMissingAndStillShutsDown)
{
    Account account;
    account.manager().setDataFolderProvider([&] { return account.folder() + "/missing"; });
    QSignalSpy failure(&account.manager(), &PersistenceManager::notifyStartupFailure);
    EXPECT_FALSE(account.start());
    ASSERT_EQ(failure.count(), 1);
    EXPECT_EQ(failure.at(0).at(0).value<error_codes::SignInError>(), error_codes::DATABASE_ERROR);
    account.stop();
    EXPECT_FALSE(QSqlDatabase::contains(QSqlDatabase::defaultConnection));
    // The next start begins afresh.
    account.manager().setDataFolderProvider([&] { return account.folder(); });
    EXPECT_TRUE(account.start());
}

// A manager that was never started still hands out its stores. Their calls answer with an invalid
// value, an empty page or -1 instead of failing.
TEST(PersistenceManager, StoresAnswerBeforeTheFirstStartWithTheirFailureResults)
{
    PersistenceManagerImplementation manager;
    ASSERT_NE(manager.getChatHistoryContainer(), nullptr);
    EXPECT_FALSE(manager.getUserSettingsContainer()->getValue(persistence::SAVE_CHAT_HISTORY).isValid());
    // The paging cursor is passed by reference; -1 is the value these tests use for a first page.
    int lastId = -1;
    EXPECT_TRUE(manager.getChatHistoryContainer()->getChatHistory("ann@velmora.test", lastId, 25,
                                                                  QDateTime::currentDateTime()).isEmpty());
    EXPECT_EQ(manager.getChatHistoryContainer()->saveSystemMessage("x", QDateTime::currentDateTime(),
                                                                   "ann@velmora.test",
                                                                   object_library::ChatHistoryData::TEXT_ENTRY),
              -1);
    // This shutdown runs on a manager that never started, and the test expects it to return
    // normally.
    manager.shutdown();
}

TEST(PersistenceManager, TheProcessWideInstanceHandsOutItsStoresFromTheStart)
{
    // getInstance returns the same pointer on every call. Each store accessor is non-null before
    // any startup, and the data folder defaults to the settings manager's directory.
    PersistenceManager* manager = PersistenceManager::getInstance();
    ASSERT_EQ(manager, PersistenceManager::getInstance());
    EXPECT_NE(manager->getFilesContainer(), nullptr);
    EXPECT_NE(manager->getCallHistoryContainer(), nullptr);
    EXPECT_NE(manager->getChatHistoryContainer(), nullptr);
    EXPECT_NE(manager->getUserSettingsContainer(), nullptr);
    EXPECT_NE(manager->getChatWindowStateContainer(), nullptr);
    EXPECT_NE(manager->getChatWallpaperContainer(), nullptr);
    EXPECT_NE(manager->getRosterContainer(), nullptr);
    EXPECT_EQ(PersistenceManagerImplementation::dataFolder(), settings::SettingsManager::getVelmoraDirectory());
}

// A second startup without a shutdown in between must succeed, and the stores must keep working on
// the reopened connection.
TEST(PersistenceManager, SecondStartWithoutShutdownOpensTheFileAgain)
{
    Account account;
    ASSERT_TRUE(account.start());
    ASSERT_TRUE(account.start());
    account.manager().getUserSettingsContainer()->setValue(persistence::ROSTER_HASH, QString("abc"));
    EXPECT_EQ(account.manager().getUserSettingsContainer()->getValue(persistence::ROSTER_HASH).toString(), "abc");
}

TEST(PersistenceManager, AnotherAccountGetsItsOwnFileAndTheFirstStaysUntouched)
{
    Account account("ann@velmora.test");
    ASSERT_TRUE(account.start());
    account.manager().getUserSettingsContainer()->setValue(persistence::ROSTER_HASH, QString("ann"));
    account.stop();
    // The file's bytes are read after stop, so a later byte comparison shows that starting bob's
    // account neither opened nor rewrote ann's file.
    const QByteArray annFile = test_support::readFile(account.databasePath());
    account.setJid("bob@velmora.test");
    ASSERT_TRUE(account.start());
    EXPECT_FALSE(account.manager().getUserSettingsContainer()->getValue(persistence::ROSTER_HASH).isValid());
    account.stop();
    EXPECT_EQ(test_support::readFile(account.folder() + "/ann@velmora.test.db"), annFile);
}

// The mode bits of a path, as the shell shows them (0 when missing).
int modeOf(const QString& path)
{
    // stat fails on a missing path, which gives 0. The mask 07777 keeps the permission, setuid,
    // setgid and sticky bits and drops the file-type bits, so a regular file reads 0600 rather
    // than 0100600.
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : 0;
}

// Runs a test under the usual umask, which lets everyone read new files.
class UsualUmask
{
public:
    // umask sets a new mask and returns the old one. The mask is process-wide, so the destructor
    // puts the saved value back, or later tests would inherit 022.
    UsualUmask() : m_saved(::umask(022)) {}
    ~UsualUmask() { ::umask(m_saved); }

private:
    mode_t m_saved;
};

// Under umask 022, new files would get 0644. The manager must still leave the database, its -wal
// and its -shm at 0600.
TEST(PersistenceManager, AccountFilesAreTheUsersAloneWhateverTheUmask)
{
    UsualUmask umask;
    Account account;
    ASSERT_TRUE(account.start());
    const QString path = account.databasePath();
    auto* history = account.manager().getChatHistoryContainer();
    // Two writes make sure the -wal and -shm files exist before their modes are checked.
    history->saveChatMessage("private", QDateTime::currentDateTime(), "ann@velmora.test", false, "",
                             object_library::NOTIFICATION_STATE_WAITING);
    ASSERT_GT(history->saveSystemMessage("", QDateTime::currentDateTime(), "ann@velmora.test",
                                         object_library::ChatHistoryData::CONTACT_ONLINE_ENTRY),
              0);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        ASSERT_TRUE(QFileInfo::exists(path + suffix)) << suffix;
        EXPECT_EQ(modeOf(path + suffix), 0600) << suffix;
    }
    account.stop();

    // A file an older version left readable by others is narrowed at the
    // next start, and so is a journal left over beside it.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    QFile leftover(path + "-journal");
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path + "-journal").constData(), 0664), 0);
    ASSERT_TRUE(account.start());
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_EQ(modeOf(path + "-wal"), 0600);
    EXPECT_EQ(modeOf(path + "-shm"), 0600);
    // The start may remove the stray journal instead of narrowing it, so its mode is checked only
    // if it is still there.
    if (QFileInfo::exists(path + "-journal")) {
        EXPECT_EQ(modeOf(path + "-journal"), 0600);
    }
    account.stop();
    // Both rows written before the restart survive the permission changes.
    EXPECT_EQ(readValue(path, "SELECT count(*) FROM chathistory").toInt(), 2);
}

TEST(PersistenceManager, FilesUseAWriteAheadLogAndOlderOnesConvertAtTheirFirstStart)
{
    Account account;
    ASSERT_TRUE(account.start());
    account.stop();
    // WAL mode is recorded in the file itself, so a fresh read-only connection opened after stop
    // still reads "wal".
    EXPECT_EQ(readValue(account.databasePath(), "PRAGMA journal_mode").toString(), "wal");

    Account older;
    ASSERT_TRUE(buildFixture("schema_v5.sql", older.databasePath()));
    // A file built by the sqlite3 shell starts in the default rollback mode, "delete". This proves
    // the conversion below is done by the start.
    ASSERT_EQ(readValue(older.databasePath(), "PRAGMA journal_mode").toString(), "delete");
    ASSERT_TRUE(older.start());
    EXPECT_EQ(readValue(older.databasePath(), "PRAGMA journal_mode").toString(), "wal");
    older.stop();
    EXPECT_EQ(readValue(older.databasePath(), "PRAGMA journal_mode").toString(), "wal");
    EXPECT_EQ(readValue(older.databasePath(), "PRAGMA integrity_check").toString(), "ok");
    EXPECT_EQ(readValue(older.databasePath(), "PRAGMA user_version").toInt(), 6);
}

// Commits of the open file do not wait for the disk (the log keeps the file
// whole): a burst of receipts or a flush costs the same in a long history.
TEST(PersistenceManager, CommitsOfTheOpenFileDoNotWaitForTheDisk)
{
    // An empty fixture name means a brand-new file; otherwise a version-five file is built first.
    // The setting must hold on both paths.
    for (const char* fixture : {"", "schema_v5.sql"}) {
        Account account;
        if (*fixture)
            ASSERT_TRUE(buildFixture(fixture, account.databasePath()));
        ASSERT_TRUE(account.start());
        // synchronous belongs to the connection and is not stored in the file. It is therefore
        // read through the manager's default connection while it is open, and not through
        // readRows.
        QSqlQuery query(QSqlDatabase::database());
        ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA synchronous")) && query.next()) << fixture;
        EXPECT_EQ(query.value(0).toInt(), 1) << fixture;  // NORMAL
        // finish releases the active statement before stop, so no query is left open on the
        // connection that shutdown closes.
        query.finish();
        account.stop();
    }
}

// The connection keeps at most PageCacheKiB of the file in memory, old
// file or new: a long session's growth is not the file's.
TEST(PersistenceManager, KeepsLittleOfTheFileInMemory)
{
    for (const char* fixture : {"", "schema_v5.sql"}) {
        Account account;
        if (*fixture)
            ASSERT_TRUE(buildFixture(fixture, account.databasePath()));
        ASSERT_TRUE(account.start());
        QSqlQuery query(QSqlDatabase::database());
        ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA cache_size")) && query.next()) << fixture;
        // In SQLite, a negative cache_size counts KiB instead of pages, so -PageCacheKiB caps the
        // cache at PageCacheKiB kibibytes.
        EXPECT_EQ(query.value(0).toInt(), -PersistenceManagerImplementation::PageCacheKiB) << fixture;
        query.finish();
        account.stop();
    }
}

// --- upgrades of older files ---

struct UpgradeCase {
    const char* name;
    // The script file, relative to fixtureDir().
    const char* fixture;
    // The user_version the fixture must report before the upgrade.
    int version;
    // An empty string matches no table name, so no table is skipped.
    const char* replacedTable;  // a table an upgrade step drops and creates anew
};
void PrintTo(const UpgradeCase& c, std::ostream* os) { *os << c.name; }

class SchemaUpgrade : public testing::TestWithParam<UpgradeCase> {};

TEST_P(SchemaUpgrade, ReachesVersionSixAndKeepsEveryRow)
{
    Account account;
    ASSERT_TRUE(buildFixture(GetParam().fixture, account.databasePath()));
    const QString path = account.databasePath();
    ASSERT_EQ(readValue(path, "PRAGMA user_version").toInt(), GetParam().version);

    // Every row of every table the old file holds, by column name.
    QMap<QString, QList<QVariantList>> before;
    // Each table's old column list, used to read back the same columns in the same order after the
    // upgrade.
    QMap<QString, QStringList> columns;
    for (const QString& table : tablesOf(path)) {
        columns[table] = columnsOf(path, table);
        // ORDER BY rowid gives the same row order before and after. The brackets quote the name,
        // since a table such as chatWindowState holds mixed case.
        before[table] = readRows(path, QStringLiteral("SELECT * FROM [%1] ORDER BY rowid").arg(table));
    }

    ASSERT_TRUE(account.start());
    account.stop();

    EXPECT_EQ(readValue(path, "PRAGMA user_version").toInt(), 6);
    EXPECT_EQ(readValue(path, "PRAGMA integrity_check").toString(), "ok");
    QStringList expected = kCurrentTables;
    expected.sort();
    EXPECT_EQ(tablesOf(path), expected);
    // Only the old columns are read back, so columns that an upgrade added, such as
    // notificationid, do not break the comparison.
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        if (it.key() == GetParam().replacedTable)
            continue;
        const QList<QVariantList> after = readRows(
            path, QStringLiteral("SELECT [%1] FROM [%2] ORDER BY rowid").arg(columns[it.key()].join("], ["), it.key()));
        EXPECT_EQ(after, it.value()) << it.key().toStdString();
    }
    // Below version 3, the upgraded file ends up holding exactly the two default settings rows.
    if (GetParam().version < 3) {
        EXPECT_EQ(readRows(path, "SELECT key, value FROM usersettings ORDER BY key"),
                  (QList<QVariantList>{{"ChatHistoryMessages", "25"}, {"SaveChatHistory", "true"}}));
    }
    // The count of chat rows with both new columns NULL must equal the number of old rows. This
    // shows that every old row gained both columns and that none of them was given a value.
    if (GetParam().version >= 3) {
        // Old chat rows gain two empty columns.
        EXPECT_EQ(readRows(path, "SELECT count(*) FROM chathistory WHERE notificationid IS NULL AND "
                                 "notificationstate IS NULL").first().first().toInt(),
                  before["chathistory"].size());
    }
}

// The two cases with a replacedTable expect that table to be rebuilt. For example, a version-0
// file keeps every row except those of messages.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, SchemaUpgrade,
    testing::Values(UpgradeCase{"Version0WithStaleTable", "schema_v0.sql", 0, "messages"},
                    UpgradeCase{"Version1", "schema_v1.sql", 1, ""}, UpgradeCase{"Version2", "schema_v2.sql", 2, ""},
                    UpgradeCase{"Version3", "schema_v3.sql", 3, ""},
                    UpgradeCase{"Version3HoldingChatWindowState", "schema_v3_window_state.sql", 3, "chatWindowState"},
                    UpgradeCase{"Version4", "schema_v4.sql", 4, ""}, UpgradeCase{"Version5", "schema_v5.sql", 5, ""}),
    [](const testing::TestParamInfo<UpgradeCase>& info) { return std::string(info.param.name); });

TEST(SchemaUpgradeData, StoresReadTheRowsOfAnUpgradedFile)
{
    Account account;
    ASSERT_TRUE(buildFixture("schema_v5.sql", account.databasePath()));
    ASSERT_TRUE(account.start());
    auto* history = account.manager().getChatHistoryContainer();
    int lastId = -1;
    // An upper time bound of now and a limit of 25 cover every chat row of the version-five
    // fixture.
    const auto page = history->getChatHistory("ann@velmora.test", lastId, 25, QDateTime::currentDateTime());
    ASSERT_EQ(page.size(), 4);  // three rows and one day separator
    EXPECT_EQ(page.at(0)->getMessageType(), object_library::ChatHistoryData::CONTACT_ONLINE_ENTRY);
    EXPECT_EQ(page.at(1)->getMessageType(), object_library::ChatHistoryData::DAY_SEPARATOR_ENTRY);
    EXPECT_EQ(page.at(2)->getMessage(), "two\nlines 100%");
    EXPECT_FALSE(page.at(2)->getDirection());
    EXPECT_EQ(page.at(3)->getMessage(), "hello <script>x</script>");
    EXPECT_TRUE(page.at(3)->getDirection());
    EXPECT_EQ(page.at(3)->getTimestamp(), QDateTime(QDate(2010, 5, 1), QTime(12, 30)));
    EXPECT_EQ(page.at(3)->getNotificationState(), object_library::NOTIFICATION_STATE_TIMED_OUT);
    // The roster hash comes back exactly as the fixture stored it, quotes included.
    EXPECT_EQ(account.manager().getUserSettingsContainer()->getValue(persistence::ROSTER_HASH).toString(),
              "' OR '1'='1");
}

// --- the history's indexes ---

struct IndexCase {
    const char* name;
    const char* fixture;  // empty: a new file
};
void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.name; }

class HistoryIndexes : public testing::TestWithParam<IndexCase> {};

// How SQLite would run a statement on the file, one line per step.
QString planOf(const QString& path, const QString& statement)
{
    // Each EXPLAIN QUERY PLAN row ends with its detail text. Joining the rows with " | " lets one
    // substring check cover every step and puts the whole plan in a failure message.
    QStringList steps;
    for (const QVariantList& row : readRows(path, "EXPLAIN QUERY PLAN " + statement))
        steps << row.last().toString();
    return steps.join(" | ");
}

TEST_P(HistoryIndexes, ReceiptsAndPagesSeekInsteadOfScanningAndTheVersionStays)
{
    Account account;
    if (*GetParam().fixture)
        ASSERT_TRUE(buildFixture(GetParam().fixture, account.databasePath()));
    ASSERT_TRUE(account.start());
    account.stop();
    const QString path = account.databasePath();
    EXPECT_EQ(readValue(path, "PRAGMA user_version").toInt(), 6);
    EXPECT_EQ(readValue(path, "PRAGMA integrity_check").toString(), "ok");

    // Column names in SQLite are case-insensitive, so notificationId here still matches the
    // chathistory_notificationid index.
    const QString receipt = planOf(path, "UPDATE chathistory set notificationState = 2 where notificationId = 'x'");
    EXPECT_TRUE(receipt.contains("USING INDEX chathistory_notificationid")) << receipt.toStdString();
    const QString page = planOf(path, "SELECT id, timestamp, direction, type, message, notificationId, "
                                      "notificationState FROM chathistory where contact = 'a' AND timestamp < 'b' "
                                      "AND id < 9 order by id DESC, timestamp DESC LIMIT 25");
    // The page query must seek by contact equality and an id range, and it must need no TEMP
    // B-TREE. This means the index already supplies the ORDER BY order, with no sort step.
    EXPECT_TRUE(page.contains("chathistory_contact_time (contact=? AND id<?)")) << page.toStdString();
    EXPECT_FALSE(page.contains("TEMP B-TREE")) << page.toStdString();

    // A second start finds them in place and adds nothing.
    ASSERT_TRUE(account.start());
    account.stop();
    // Exactly two chathistory_ indexes remain after a second start, so the start creates them only
    // once.
    EXPECT_EQ(readValue(path, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'chathistory_%'")
                  .toInt(),
              2);
}

INSTANTIATE_TEST_SUITE_P(Files, HistoryIndexes,
                         testing::Values(IndexCase{"NewFile", ""}, IndexCase{"Version3", "schema_v3.sql"},
                                         IndexCase{"Version5", "schema_v5.sql"}),
                         [](const testing::TestParamInfo<IndexCase>& info) { return std::string(info.param.name); });

// --- files that must be left exactly as they are ---

struct UntouchedCase {
    // Suffix of the generated test name.
    const char* name;
    const char* fixture;
    // Whether start() is expected to report success for this file.
    bool starts;
};
void PrintTo(const UntouchedCase& c, std::ostream* os) { *os << c.name; }

class UntouchedFile : public testing::TestWithParam<UntouchedCase> {};

// The file's bytes must match the snapshot whether the start succeeds or fails. A newer version is
// opened as it stands, and a negative version or a failing upgrade step leaves the whole file as
// it was.
TEST_P(UntouchedFile, StaysByteIdentical)
{
    Account account;
    ASSERT_TRUE(buildFixture(GetParam().fixture, account.databasePath()));
    const QByteArray before = test_support::readFile(account.databasePath());
    // An empty snapshot would make the final byte comparison prove nothing.
    ASSERT_FALSE(before.isEmpty());
    QSignalSpy failure(&account.manager(), &PersistenceManager::notifyStartupFailure);
    EXPECT_EQ(account.start(), GetParam().starts);
    if (!GetParam().starts) {
        ASSERT_EQ(failure.count(), 1);
        EXPECT_EQ(failure.at(0).at(0).value<error_codes::SignInError>(), error_codes::DATABASE_ERROR);
    }
    account.stop();
    EXPECT_EQ(test_support::readFile(account.databasePath()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, UntouchedFile,
    testing::Values(UntouchedCase{"NewerVersion", "schema_v7.sql", true},
                    UntouchedCase{"NegativeVersion", "schema_negative.sql", false},
                    UntouchedCase{"FailureInTheLastStep", "schema_v5_half_upgraded.sql", false},
                    UntouchedCase{"FailureInAnEarlyStep", "schema_v2_view.sql", false}),
    [](const testing::TestParamInfo<UntouchedCase>& info) { return std::string(info.param.name); });

// The version-two fixture holds chathistory as a view, and the upgrade fails on it. Once the view
// is dropped, the next start must reach version 6 and keep both callhistory rows.
TEST(SchemaUpgradeFailure, IsRetriedAtTheNextStartOnceTheCauseIsGone)
{
    Account account;
    ASSERT_TRUE(buildFixture("schema_v2_view.sql", account.databasePath()));
    EXPECT_FALSE(account.start());
    account.stop();
    ASSERT_TRUE(runShell(account.databasePath(), "DROP VIEW chathistory;"));
    EXPECT_TRUE(account.start());
    account.stop();
    EXPECT_EQ(readValue(account.databasePath(), "PRAGMA user_version").toInt(), 6);
    EXPECT_EQ(readValue(account.databasePath(), "SELECT count(*) FROM callhistory").toInt(), 2);
}

} // namespace
