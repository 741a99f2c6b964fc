/*
 * Test scaffolding for the storage tests, built from three parts. Fixture files and odd states are
 * written by an external sqlite3 process. Rows are read back through a short-lived read-only Qt
 * connection for each call, so the manager's own connection is never used. Account wraps a manager
 * whose data folder and jid are read from the Account's members at each call, so changing the jid
 * between starts switches the file. ReadLock keeps a shell process with an open read transaction,
 * and restartHeldByAReader uses it to start the manager while another process holds the file.
 */
#include "storagetestsupport.h"

#include "testsupport.h"

#include <QAtomicInteger>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>

namespace storage_test {

QString fixtureDir()
{
    return test_support::sourceDir() + QStringLiteral("/storage/persistence/tests/fixtures");
}

bool buildFixture(const QString& script, const QString& databasePath)
{
    QProcess shell;
    shell.setWorkingDirectory(fixtureDir());
    // The script is fed to the shell on standard input, and any relative paths it uses resolve
    // against the fixture folder.
    shell.setStandardInputFile(fixtureDir() + QLatin1Char('/') + script);
    // -bail stops at the first failing statement and exits nonzero, which is how a failed fixture
    // is noticed.
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), databasePath});
    // A timeout, a crash and a nonzero exit code all give false.
    return shell.waitForFinished(test_support::scaled(10000)) && shell.exitStatus() == QProcess::NormalExit
           && shell.exitCode() == 0;
}

bool runShell(const QString& databasePath, const QString& sql)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), databasePath, sql});
    return shell.waitForFinished(test_support::scaled(10000)) && shell.exitStatus() == QProcess::NormalExit
           && shell.exitCode() == 0;
}

QList<QVariantList> readRows(const QString& databasePath, const QString& statement)
{
    // Qt connection names are process-wide, so the counter gives each call a name not used before.
    static QAtomicInteger<int> counter;
    const QString name = QStringLiteral("storage-test-reader-%1").arg(counter.fetchAndAddRelaxed(1));
    QList<QVariantList> rows;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(databasePath);
        // Opening read-only means a read never creates, converts or writes the file under test.
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (database.open()) {
            QSqlQuery query(database);
            // A failed open or exec gives an empty list, which looks the same as a statement that
            // returned no rows.
            if (query.exec(statement)) {
                while (query.next()) {
                    QVariantList row;
                    for (int i = 0; i < query.record().count(); ++i)
                        row << query.value(i);
                    rows << row;
                }
            }
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

QVariant readValue(const QString& databasePath, const QString& statement)
{
    const QList<QVariantList> rows = readRows(databasePath, statement);
    // A null QVariant when there is no row or the first row has no columns.
    return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
}

Account::Account(const QString& jid)
    : m_jid(jid)
    , m_manager(makeManager())
{
}

std::unique_ptr<persistence::PersistenceManagerImplementation> Account::makeManager()
{
    auto manager = std::make_unique<persistence::PersistenceManagerImplementation>();
    // The providers read m_folder and m_jid each time they are called, so setJid between a stop
    // and a start changes the file that the next start opens.
    manager->setDataFolderProvider([this] { return m_folder.path(); });
    manager->setAccountJidProvider([this] { return m_jid; });
    // A short busy timeout keeps waits on a locked file brief in tests.
    manager->setBusyTimeout(50);
    return manager;
}

void Account::endWithoutShutdown()
{
    // Replacing the pointer destroys the old manager without calling its shutdown.
    m_manager = makeManager();
    m_started = false;
}

Account::~Account()
{
    stop();
}

bool Account::start()
{
    QSignalSpy success(m_manager.get(), &persistence::PersistenceManager::notifyStartupSuccess);
    m_manager->startup();
    m_started = true;
    // The spy counts signals emitted while startup runs, so true needs exactly one success signal.
    // m_started is set even when the start fails, so stop still shuts the manager down.
    return success.count() == 1;
}

void Account::stop()
{
    // The flag keeps a second stop, or the destructor after a stop, from calling shutdown again.
    if (m_started)
        m_manager->shutdown();
    m_started = false;
}

QString Account::databasePath() const
{
    return m_folder.path() + QLatin1Char('/')
           + persistence::PersistenceManagerImplementation::databaseFileName(m_jid);
}

ReadLock::ReadLock(const QString& databasePath)
    : m_shell(std::make_unique<QProcess>())
{
    m_shell->setProcessChannelMode(QProcess::MergedChannels);
    m_shell->start(QStringLiteral("sqlite3"), {databasePath});
    if (!m_shell->waitForStarted())
        return;
    // BEGIN followed by a read takes the shared lock. The .print line comes after the read, so its
    // output marks the moment the lock is held.
    m_shell->write("BEGIN; SELECT count(*) FROM sqlite_master;\n.print locked\n");
    QByteArray output;
    // Output is collected until "locked" appears or 5000 ms pass, and only then does held() report
    // true.
    m_held = test_support::waitUntil([&] { return (output += m_shell->readAll()).contains("locked"); }, 5000);
}

ReadLock::~ReadLock()
{
    release();
}

void ReadLock::release()
{
    // If the shell never started or has already exited, there is nothing to release.
    if (m_shell->state() == QProcess::NotRunning)
        return;
    m_shell->write("COMMIT;\n.quit\n");
    m_shell->closeWriteChannel();
    // The shell is killed if it does not quit in time.
    if (!m_shell->waitForFinished(test_support::scaled(5000)))
        m_shell->kill();
    m_held = false;
}

std::unique_ptr<ReadLock> restartHeldByAReader(Account& account)
{
    account.stop();
    // The switch to rollback mode runs only after stop, while no other connection uses the file.
    if (!runShell(account.databasePath(), QStringLiteral("PRAGMA journal_mode=DELETE;")))
        return nullptr;
    auto lock = std::make_unique<ReadLock>(account.databasePath());
    // Null when the reader does not hold the file, the start fails, or the file ends up in a mode
    // other than "delete".
    if (!lock->held() || !account.start()
        || readValue(account.databasePath(), QStringLiteral("PRAGMA journal_mode")).toString()
               != QLatin1String("delete"))
        return nullptr;
    return lock;
}

} // namespace storage_test

void PrintTo(const QVariant& value, std::ostream* os)
{
    if (value.isNull())
        *os << "NULL";
    else if (value.typeId() == QMetaType::QByteArray)
        *os << "x'" << value.toByteArray().toHex().toStdString() << "'";
    else
        *os << '"' << value.toString().toStdString() << '"';
}
