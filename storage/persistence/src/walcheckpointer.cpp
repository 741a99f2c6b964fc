#include "walcheckpointer.h"

#include "storagelog.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

#include <chrono>

#define LOG(level) STORAGE_LOG(level, "src/walcheckpointer")

namespace persistence {

WalCheckpointer::~WalCheckpointer() { stop(); }

bool WalCheckpointer::start(const QString& databasePath, qint64 thresholdBytes)
{
    stop();
    m_databasePath = databasePath;
    m_walPath = databasePath + QStringLiteral("-wal");
    m_thresholdBytes = thresholdBytes;
    m_settledSize = -1;
    m_settledModified = -1;
    m_checkpoints = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = false;
        m_nudged = false;
        m_ready = false;
        m_opened = false;
    }

    static QAtomicInteger<quint64> connectionCounter;
    const QString connectionName =
        QStringLiteral("velmora-wal-checkpoint-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    m_thread.reset(QThread::create([this, connectionName] { run(connectionName); }));
    m_thread->setObjectName(QStringLiteral("wal checkpoint"));
    m_thread->start(QThread::LowPriority);
    if (!m_thread->isRunning() && !m_thread->isFinished()) {
        // No thread could be made: its answer would never come.
        LOG(WARNING) << "WalCheckpointer: Unable to start the worker thread";
        m_thread.reset();
        return false;
    }

    bool opened = false;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [this] { return m_ready; });
        opened = m_opened;
    }
    if (!opened) {
        // The worker has already left its loop; this only joins it.
        stop();
        return false;
    }
    return true;
}

void WalCheckpointer::commitDone()
{
    if (!m_thread)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nudged = true;
    }
    m_wake.notify_all();
}

void WalCheckpointer::stop()
{
    if (!m_thread)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread->wait();
    m_thread.reset();
}

bool WalCheckpointer::isRunning() const { return m_thread && m_thread->isRunning(); }

void WalCheckpointer::run(const QString& connectionName)
{
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        database.setDatabaseName(m_databasePath);
        // A checkpoint here never waits for a lock (PASSIVE); the wait only
        // covers the first look at the file while another connection
        // recovers its log.
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=1000"));
        bool opened = database.open();
        if (opened) {
            // The file must already be in write-ahead mode; this connection
            // never changes it.
            QSqlQuery probe(database);
            opened = probe.exec(QStringLiteral("PRAGMA journal_mode")) && probe.next()
                     && probe.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
            if (!opened)
                LOG(WARNING) << "WalCheckpointer: The database is not in write-ahead mode - Error:"
                             << probe.lastError().text();
        } else {
            LOG(WARNING) << "WalCheckpointer: Cannot open the database - Error:" << database.lastError().text();
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ready = true;
            m_opened = opened;
        }
        m_wake.notify_all();

        if (opened) {
            std::unique_lock<std::mutex> lock(m_mutex);
            while (!m_stopping) {
                m_wake.wait_for(lock, std::chrono::milliseconds(m_pollIntervalMs),
                                [this] { return m_stopping || m_nudged; });
                if (m_stopping)
                    break;
                m_nudged = false;
                lock.unlock();
                checkpointIfDue(database);
                lock.lock();
            }
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

void WalCheckpointer::checkpointIfDue(QSqlDatabase& database)
{
    const QFileInfo wal(m_walPath);
    if (!wal.exists())
        return;
    const qint64 size = wal.size();
    if (size <= m_thresholdBytes)
        return;
    const qint64 modified = wal.lastModified().toMSecsSinceEpoch();
    if (size == m_settledSize && modified == m_settledModified)
        return;

    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")) || !query.next()) {
        // Nothing is lost: the log keeps every commit until a later
        // checkpoint copies it.
        LOG(WARNING) << "WalCheckpointer: Checkpoint failed, trying again after the next commit - Error:"
                     << query.lastError().text();
        return;
    }
    const int busy = query.value(0).toInt();
    const int logged = query.value(1).toInt();
    const int copied = query.value(2).toInt();
    query.finish();
    ++m_checkpoints;
    // A reader on an older snapshot or a commit during the checkpoint
    // leaves pages for the next one.
    if (busy == 0 && logged >= 0 && copied == logged) {
        m_settledSize = size;
        m_settledModified = modified;
    }
}

} // namespace persistence

// The macro is this file's own: the library compiles in unity batches.
#undef LOG
