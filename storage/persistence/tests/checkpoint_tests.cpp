// The write-ahead log's checkpoints: run by the worker with a connection of
// its own, never inside a commit of the client's connection, and once more
// when the file closes; the worker ends with the session.
#include "storagetestsupport.h"

#include "persistence/sqlitechathistorycontainer.h"
#include "persistence/walcheckpointer.h"

#include "logging/logmanager.h"

#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace storage_test;
using persistence::SQLiteChatHistoryContainer;

namespace {

const QString kCarol = QStringLiteral("carol@velmora.test");
// Small enough that a few flushes pass it.
constexpr qint64 kSmallLog = 64 * 1024;
// SQLite's own page and frame sizes in these files.
constexpr qint64 kFrameBytes = 4096 + 24;

qint64 walBytes(const QString& databasePath)
{
    const QFileInfo wal(databasePath + QStringLiteral("-wal"));
    return wal.exists() ? wal.size() : 0;
}

// Qt's warnings about connections, collected while a test runs: a worker
// connection removed while still in use, or used from the wrong thread.
class ConnectionWarnings
{
public:
    ConnectionWarnings() { s_previous = qInstallMessageHandler(&ConnectionWarnings::collect); }
    ~ConnectionWarnings() { qInstallMessageHandler(s_previous); }
    QStringList aboutTheWorker() const
    {
        QMutexLocker locker(&s_lock);
        QStringList found;
        for (const QString& text : std::as_const(s_messages)) {
            if (text.contains(QLatin1String("velmora-wal-checkpoint")))
                found << text;
        }
        return found;
    }

private:
    static void collect(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        {
            QMutexLocker locker(&s_lock);
            s_messages << text;
        }
        if (s_previous)
            s_previous(type, context, text);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline QMutex s_lock;
    static inline QStringList s_messages;
};

// The storage log's entries of every level, written to a file while the
// capture lives.
class CapturedLog
{
public:
    CapturedLog()
        : m_logs(logging::LogManager::getInstance())
        , m_level(m_logs->getCurrentLevel())
        , m_path(m_folder.filePath(QStringLiteral("log.txt")))
    {
        m_logs->setCurrentLevel(logging::ENABLE_ALL);
        m_logs->addDestination(logging::FILE_DESTINATION, m_path);
    }
    ~CapturedLog() { finish(); }
    QByteArray finish()
    {
        if (m_open) {
            m_logs->removeDestination(logging::FILE_DESTINATION, m_path);
            m_logs->setCurrentLevel(m_level);
            m_open = false;
        }
        return test_support::readFile(m_path);
    }

private:
    QTemporaryDir m_folder;
    logging::LogManager* m_logs;
    logging::LogLevelEnum m_level;
    QString m_path;
    bool m_open = true;
};

// Nothing about the log's checkpoints reported as failed.
void expectNoCheckpointFailure(const QByteArray& log)
{
    EXPECT_FALSE(log.contains("[ERROR]")) << log.toStdString();
    EXPECT_FALSE(log.contains("WalCheckpointer")) << log.toStdString();
    EXPECT_FALSE(log.contains("checkpoint the log at close")) << log.toStdString();
}

class LogCheckpoints : public testing::Test
{
protected:
    void SetUp() override
    {
        account.manager().setCheckpointThreshold(threshold());
        ASSERT_TRUE(account.start());
    }
    virtual qint64 threshold() const { return kSmallLog; }

    SQLiteChatHistoryContainer& store()
    {
        return *static_cast<SQLiteChatHistoryContainer*>(account.manager().getChatHistoryContainer());
    }
    persistence::WalCheckpointer& worker() { return account.manager().checkpointer(); }

    // Commits of about 40 KiB each: 40 messages of a kilobyte.
    void commit(int commits, int rows = 40)
    {
        const QString text(1000, QLatin1Char('x'));
        for (int c = 0; c < commits; ++c) {
            for (int r = 0; r < rows; ++r) {
                store().saveChatMessage(text, t0.addSecs(written), kCarol, true,
                                        QStringLiteral("desktop-%1").arg(written + 1, 12, 10, QLatin1Char('0')),
                                        object_library::NOTIFICATION_STATE_WAITING);
                ++written;
            }
            ASSERT_TRUE(store().insertQueuedMessages());
        }
    }
    int storedRows(const QString& path)
    {
        return readValue(path, QStringLiteral("SELECT count(*) FROM chathistory")).toInt();
    }

    Account account;
    int written = 0;
    const QDateTime t0 = QDateTime(QDate(2024, 5, 1), QTime(9, 0, 0));
};

// A long run of commits: the worker copies the log into the file once it
// passes the threshold, and the next commit starts it afresh, cut back to
// that size. Nothing committed is lost on the way.
TEST_F(LogCheckpoints, TheLogStaysBoundedUnderALongRunOfCommits)
{
    commit(60);  // some 2.4 MiB, well below SQLite's own threshold
    EXPECT_TRUE(test_support::waitUntil([&] { return worker().checkpointsRun() > 0; }, 20000));
    // One small commit after each look, so that a finished checkpoint lets
    // the log start afresh.
    EXPECT_TRUE(test_support::waitUntil(
        [&] {
            commit(1, 1);
            return walBytes(account.databasePath()) <= 2 * kSmallLog;
        },
        20000))
        << walBytes(account.databasePath()) << " bytes of log";
    EXPECT_EQ(storedRows(account.databasePath()), written);
    int lastId = -1;
    EXPECT_EQ(store().getChatHistory(kCarol, lastId, 5, QDateTime::currentDateTime()).size(), 5);
}

class CommitsWithoutCheckpoint : public LogCheckpoints
{
protected:
    // The worker is never due here.
    qint64 threshold() const override { return qint64(1) << 40; }
};

// The client's connection never checkpoints: the setting reads 0 on it, and
// commits of more than SQLite's thousand pages all stay in the log (a commit
// that checkpointed would start the log afresh after the thousandth).
TEST_F(CommitsWithoutCheckpoint, LeaveTheWholeLogToTheWorker)
{
    QSqlQuery query(QSqlDatabase::database());
    ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA wal_autocheckpoint")) && query.next());
    EXPECT_EQ(query.value(0).toInt(), 0);
    query.finish();

    commit(150);  // some 6 MiB, about 1,500 pages
    EXPECT_GT(walBytes(account.databasePath()), 1300 * kFrameBytes);
    EXPECT_EQ(worker().checkpointsRun(), 0);
    EXPECT_TRUE(worker().isRunning());
    EXPECT_EQ(storedRows(account.databasePath()), written);

    // A crash now: the file and its log as they stand hold every commit.
    QTemporaryDir crashed;
    const QString copy = crashed.filePath(QStringLiteral("copy.db"));
    ASSERT_TRUE(QFile::copy(account.databasePath(), copy));
    ASSERT_TRUE(QFile::copy(account.databasePath() + QStringLiteral("-wal"), copy + QStringLiteral("-wal")));
    EXPECT_EQ(storedRows(copy), written);
    EXPECT_EQ(readValue(copy, QStringLiteral("PRAGMA integrity_check")).toString(), "ok");
}

// How the session ends while a checkpoint is due or under way.
enum class Ending { SignOut, SwitchAccount };

class ClosingWhileACheckpointIsDue : public LogCheckpoints, public testing::WithParamInterface<Ending>
{
};

// Another connection keeps the file open (an export, a second client of the
// same account), so that closing the client's connection alone would leave
// the log behind. The close checkpoints and empties it, the worker is gone
// with its connection, nothing is reported as failed, and every row is
// there after the next start.
TEST_P(ClosingWhileACheckpointIsDue, EndsTheWorkerAndKeepsEveryRow)
{
    ConnectionWarnings warnings;
    CapturedLog log;

    const QString path = account.databasePath();
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-reader"));
        other.setDatabaseName(path);
        ASSERT_TRUE(other.open());
        QSqlQuery read(other);
        ASSERT_TRUE(read.exec(QStringLiteral("SELECT count(*) FROM chathistory")) && read.next());
        read.finish();

        for (int round = 0; round < 3; ++round) {
            commit(10);  // past the threshold: a checkpoint is due
            EXPECT_TRUE(worker().isRunning());
            if (GetParam() == Ending::SignOut) {
                account.stop();
            } else {
                account.setJid(QStringLiteral("dave@velmora.test"));
                ASSERT_TRUE(account.start());
                EXPECT_TRUE(worker().isRunning());
                account.stop();
                account.setJid(QStringLiteral("me@velmora.test"));
            }
            EXPECT_FALSE(worker().isRunning());
            EXPECT_EQ(walBytes(path), 0) << "round " << round;
            EXPECT_EQ(storedRows(path), written);
            ASSERT_TRUE(account.start());
        }
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other-reader"));

    account.stop();
    ASSERT_TRUE(account.start());
    EXPECT_EQ(storedRows(path), written);
    EXPECT_EQ(readValue(path, QStringLiteral("PRAGMA integrity_check")).toString(), "ok");
    int lastId = -1;
    const auto page = store().getChatHistory(kCarol, lastId, 1, QDateTime::currentDateTime());
    ASSERT_EQ(page.size(), 1);
    EXPECT_EQ(page.first()->getNotificationId(), QStringLiteral("desktop-%1").arg(written, 12, 10, QLatin1Char('0')));

    expectNoCheckpointFailure(log.finish());
    EXPECT_TRUE(warnings.aboutTheWorker().isEmpty()) << warnings.aboutTheWorker().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Endings, ClosingWhileACheckpointIsDue, testing::Values(Ending::SignOut, Ending::SwitchAccount),
                         [](const testing::TestParamInfo<Ending>& info) {
                             return info.param == Ending::SignOut ? "SignOut" : "SwitchAccount";
                         });

// A reader in the middle of a read when the session ends (an export still
// running, another program): the close does not wait for it and reports
// nothing as failed; the rows it holds in the log are there at the next
// start.
TEST_F(LogCheckpoints, AReaderInTheLogAtCloseHoldsNothingBack)
{
    const QString path = account.databasePath();
    commit(5);
    ReadLock reader(path);
    ASSERT_TRUE(reader.held());
    commit(5);
    CapturedLog log;
    account.stop();
    EXPECT_FALSE(worker().isRunning());
    EXPECT_GT(walBytes(path), 0);  // what the reader's snapshot still needs
    reader.release();
    const QByteArray entries = log.finish();
    expectNoCheckpointFailure(entries);
    EXPECT_TRUE(entries.contains("A reader holds part of the log")) << entries.toStdString();
    ASSERT_TRUE(account.start());
    EXPECT_EQ(storedRows(path), written);
}

// The end of the program without a sign-out: the manager's destruction ends
// the worker and removes its connection; the rows committed before are all
// in the file.
TEST_F(LogCheckpoints, TheEndOfTheProgramEndsTheWorkerAndLosesNothing)
{
    ConnectionWarnings warnings;
    for (int round = 0; round < 3; ++round) {
        commit(10);
        account.endWithoutShutdown();
        for (const QString& name : QSqlDatabase::connectionNames())
            EXPECT_FALSE(name.startsWith(QLatin1String("velmora-wal-checkpoint"))) << name.toStdString();
        EXPECT_EQ(storedRows(account.databasePath()), written);
        account.manager().setCheckpointThreshold(kSmallLog);
        ASSERT_TRUE(account.start());
    }
    EXPECT_TRUE(warnings.aboutTheWorker().isEmpty()) << warnings.aboutTheWorker().join('\n').toStdString();
}

} // namespace
