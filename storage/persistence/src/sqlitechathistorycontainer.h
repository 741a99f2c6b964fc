// The chat history in the tables chathistory and outofrecordcontacts.
// Messages wait in a queue in memory and are written in one transaction
// every few seconds, whenever a notice is stored, and at shutdown.
#pragma once

#include "persistence/chathistorycontainer.h"

#include <QObject>
#include <QRecursiveMutex>
#include <QSqlDatabase>
#include <QHash>
#include <QSqlQuery>

#include <functional>

namespace persistence {

class SQLiteChatHistoryContainer : public ChatHistoryContainer, public QObject
{
public:
    static const int DefaultFlushIntervalMs = 5000;
    // Rows per batch insert: 7 values each stays under the smallest limit
    // of bound values SQLite builds allow (999).
    static const int BatchRows = 128;
    // Whether this database's batch insert has been prepared (for tests).
    bool batchInsertPrepared() const { return m_batchPrepared && m_batchOk; }

    SQLiteChatHistoryContainer();
    ~SQLiteChatHistoryContainer() override;

    ChatHistoryList getChatHistory(const QString& contact, int& lastId, const int& count,
                                   const QDateTime& before) override;
    void setTemplates(const QString& title, const QString& online, const QString& offline, const QString& sentFile,
                      const QString& receivedFile, const QString& onTheRecord,
                      const QString& offTheRecord) override;
    void exportChatHistory(const QString& contact, const QString& filePath, const QString& ownName,
                           const QString& contactName) override;
    int getCountMessages(const QString& contact, const int& lastId, const QDateTime& before) override;
    void saveFile(std::shared_ptr<object_library::FilestoreFileData> file) override;
    void saveChatMessage(const QString& message, const QDateTime& timestamp, const QString& contact,
                         const bool& direction, const QString& notificationId,
                         object_library::NotificationState state) override;
    int saveSystemMessage(const QString& message, const QDateTime& timestamp, const QString& contact,
                          object_library::ChatHistoryData::MessageType type) override;
    void deleteSystemMessage(const int& id) override;
    void updateChatMessageNotificationState(const QString& notificationId,
                                            object_library::NotificationState state) override;
    void deleteChatMessage(const QString& notificationId) override;
    void deleteChatHistory(const QString& contact) override;
    void clearChatHistory() override;
    QList<QString> getOffTheRecordList() override;
    void setOffTheRecord(const QString& contact, const bool& off) override;
    int getLastNotificationId() override;
    std::shared_ptr<object_library::ChatHistoryData> getChatMessage(const QString& notificationId) override;

    void setDatabase(const QSqlDatabase& database) { m_database = database; }
    void prepareQuery();
    void shutdown();
    // Writes the queue now; true when it was committed (or empty).
    bool insertQueuedMessages();
    // Tests and benchmarks run the timer in milliseconds.
    void setFlushInterval(int milliseconds) { m_flushIntervalMs = milliseconds; }
    // Called after each commit of the store (the log may have grown).
    void setCommitObserver(std::function<void()> observer) { m_commitObserver = std::move(observer); }
    int queuedCount() const;
    // Writes the delivery states still waiting, in one transaction; whether
    // they are all in the file.
    bool writePendingStates();
    int pendingStateCount() const;

    // The exclusive upper bound of row ids that first pages and counts use.
    static int lastInsertId;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    bool insertMessageData(std::shared_ptr<object_library::ChatHistoryData> record);
    bool flush(const object_library::ChatHistoryData* watched, int* watchedId);
    void bindInsertParameters(const std::shared_ptr<object_library::ChatHistoryData>& record);
    void bindInsertParameters(QSqlQuery& query, int offset, const object_library::ChatHistoryData& record);
    enum InsertOutcome { INSERTED, REFUSED, FAILED };
    InsertOutcome insertOne(const std::shared_ptr<object_library::ChatHistoryData>& record, int& rowId);
    InsertOutcome insertBatch(const ChatHistoryList& records, int first, int& lastRowId);
    // Prepares the batch insert the first time a flush has a batch to
    // write; false when it cannot be prepared (rows then go one by one).
    bool batchInsertReady();
    void bindChatHistoryParameters(const QString& contact, const QDateTime& before, const int& lastId,
                                   const int& count);
    void bindCountParameters(const QString& contact, const QDateTime& before, const int& lastId);
    ChatHistoryList getListFromQuery(QSqlQuery& query, const QString& contact, int& lastId) const;
    QSqlQuery prepareDeleteQuery(const QSqlDatabase& database) const;
    int getLastChatHistoryId();
    // Drops queued records that match; deleted history must not come back
    // with the next flush.
    void dropQueued(const std::function<bool(const object_library::ChatHistoryData&)>& matches);
    ChatHistoryList queueSnapshot() const;
    // The queued records of one notification id, oldest and newest; the
    // receipts find theirs without walking the queue. Kept with the queue,
    // under its lock.
    struct QueuedById {
        std::shared_ptr<object_library::ChatHistoryData> first;
        std::shared_ptr<object_library::ChatHistoryData> last;
    };
    void indexQueued(const std::shared_ptr<object_library::ChatHistoryData>& record);
    void reindexQueue();
    // Tells the commit observer.
    void committed();
    QueuedById queuedById(const QString& notificationId) const;
    // The delivery state waiting to be written for a stored row, if any.
    bool pendingState(const QString& notificationId, object_library::NotificationState& state) const;

    QSqlDatabase m_database;
    QSqlQuery m_insertQuery;
    QSqlQuery m_deleteQuery;
    QSqlQuery m_chatHistoryQuery;
    QSqlQuery m_countQuery;
    QSqlQuery m_updateNotificationQuery;
    QSqlQuery m_deleteByNotificationIdQuery;
    // The insert for a whole batch of queued rows: one statement per batch
    // instead of one per row.
    // Prepared on first use (batchInsertReady).
    QSqlQuery m_batchInsertQuery;
    bool m_batchPrepared = false;
    bool m_batchOk = false;
    mutable QRecursiveMutex m_mutex;
    int m_timerId = 0;
    ChatHistoryList m_queue;
    QHash<QString, QueuedById> m_queuedById;
    // Delivery states of stored rows, by notification id: receipts come in
    // bursts (a busy chat, texts sent in bulk), and one commit each would
    // wait on the disk for every one of them. They are written together, in
    // one transaction, once the burst has been handled (the next turn of the
    // event loop), at the next flush if that write failed, and at shutdown.
    QHash<QString, object_library::NotificationState> m_pendingStates;
    bool m_statesWriteQueued = false;
    int m_flushIntervalMs = DefaultFlushIntervalMs;
    std::function<void()> m_commitObserver;
};

} // namespace persistence
