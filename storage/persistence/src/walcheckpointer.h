// Copies the account database's write-ahead log back into the file on a
// thread of its own, so that no commit of the GUI thread ever does it.
//
// The client's connection runs with SQLite's automatic checkpoint turned
// off and its log limited to the threshold (PRAGMA journal_size_limit): once
// a checkpoint here has copied every logged page, the next commit starts the
// log afresh and cuts the file back to that size. The worker looks at the
// log's size after every commit it is told of (commitDone) and at least
// every few seconds for the stores that do not tell it, and runs a PASSIVE
// checkpoint, which never waits for nor holds back a writer or a reader,
// when the log has grown past the threshold.
//
// The worker's connection is made, used and removed on the worker's thread
// only. stop() lets a checkpoint under way end, drops one not yet begun,
// removes the connection and returns once the thread has ended; start()
// stops an earlier worker first, and so does the destructor.
#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class QSqlDatabase;
class QThread;

namespace persistence {

class WalCheckpointer
{
public:
    // SQLite's own default: a thousand pages of 4 KiB.
    static constexpr qint64 DefaultThresholdBytes = 1000 * 4096;
    static constexpr int DefaultPollIntervalMs = 2000;

    WalCheckpointer() = default;
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Starts a worker on the database file; false (and no worker) when its
    // connection could not be opened, in which case the caller keeps
    // SQLite's automatic checkpoint on its own connection.
    bool start(const QString& databasePath, qint64 thresholdBytes);
    // Tells the worker that a commit may have grown the log. Cheap: it only
    // wakes the worker, which looks at the log's size itself.
    void commitDone();
    // Ends the worker (see above). Safe to call when none runs.
    void stop();

    bool isRunning() const;
    // Checkpoints the worker has run since it started (for tests).
    int checkpointsRun() const { return m_checkpoints.load(); }
    void setPollInterval(int milliseconds) { m_pollIntervalMs = milliseconds; }

private:
    void run(const QString& connectionName);
    void checkpointIfDue(QSqlDatabase& database);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    bool m_nudged = false;
    // The worker's answer to start(): set once its connection was tried.
    bool m_ready = false;
    bool m_opened = false;

    QString m_databasePath;
    QString m_walPath;
    qint64 m_thresholdBytes = DefaultThresholdBytes;
    int m_pollIntervalMs = DefaultPollIntervalMs;
    // The log's size and time of change after the last checkpoint that
    // copied every page: the same log needs no second one.
    qint64 m_settledSize = -1;
    qint64 m_settledModified = -1;
    std::atomic<int> m_checkpoints{0};
    std::unique_ptr<QThread> m_thread;
};

} // namespace persistence
