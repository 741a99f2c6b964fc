/*
 * Keeps chat history in the SQLite table chathistory: new records wait in a queue guarded by
 * m_mutex until flush writes them in one transaction, on a timer, at shutdown, or at once when
 * saveSystemMessage needs a row id. Delivery-state changes either alter a still-queued record or
 * wait in m_pendingStates for writePendingStates, and reads overlay those waiting states on the
 * rows they return. prepareQuery must run against each newly set database before the other calls:
 * it prepares the shared statements, drops an earlier session's leftovers, seeds lastInsertId and
 * starts the timer.
 */
#include "sqlitechathistorycontainer.h"

#include "sqlitechathistoryexporter.h"
#include "storagelog.h"

#include "object_library/jabberid.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QThreadPool>
#include <QTimerEvent>

#define LOG(level) STORAGE_LOG(level, "src/sqlitechathistorycontainer")

namespace persistence {

using object_library::ChatHistoryData;
using object_library::NotificationState;

// Shared by every instance: one past the highest row id known to be written. prepareQuery seeds
// it, a flush raises it before committing and restores it if the commit fails, and page and count
// queries use it as the id bound when the caller passes INVALID_ID.
int SQLiteChatHistoryContainer::lastInsertId = 0;

namespace {

// A value escaped for the stored file link, quotes included, so that a file
// name from a peer can neither end the link's text nor its attribute.
QString linkText(const QString& text)
{
    QString escaped = text.toHtmlEscaped();
    // toHtmlEscaped turns <, >, & and the double quote into entities but leaves the single quote,
    // which delimits the href in saveFile's link.
    escaped.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    return escaped;
}

// Positions of the insert statement's placeholders, in the order they
// appear in its text.
enum InsertPosition {
    INSERT_TIMESTAMP = 0,
    INSERT_DIRECTION,
    INSERT_TYPE,
    INSERT_CONTACT,
    INSERT_MESSAGE,
    INSERT_NOTIFICATION_ID,
    INSERT_NOTIFICATION_STATE,
    // The column count, seven, which is also the stride between rows of a batch: row 2's contact
    // placeholder sits at 2 * 7 + 3 = 17.
    INSERT_POSITIONS,
};

// The placeholder names of row r of a batch: ":timestamp_r" and so on, in
// the order of InsertPosition. Bound by name: Qt's binding by position
// formats a name for every value it binds.
const QStringList& placeholderNames(int rows)
{
    // Built on the first call only, so that call's rows fixes the list's length for the whole
    // process; every caller here passes BatchRows. With rows 2 the list holds 14 names,
    // ":timestamp_0" through ":notificationState_1".
    static const QStringList names = [rows] {
        static const char* const columns[] = {"timestamp", "direction", "type", "contact", "message",
                                              "notificationId", "notificationState"};
        QStringList list;
        for (int r = 0; r < rows; ++r) {
            for (const char* column : columns)
                list << QStringLiteral(":%1_%2").arg(QLatin1String(column)).arg(r);
        }
        return list;
    }();
    return names;
}

// Spells out a multi-row INSERT whose row r lists row r's seven names from placeholderNames, so
// the statement and the binding share one name list.
QString batchInsertStatement(int rows)
{
    const QStringList& names = placeholderNames(rows);
    QString statement = QStringLiteral("INSERT INTO chathistory ( timestamp, direction, type, contact, message, "
                                       "notificationId, notificationState)VALUES ");
    for (int r = 0; r < rows; ++r) {
        statement += r == 0 ? QStringLiteral("(") : QStringLiteral(", (");
        // Row r's names are the slice starting at r * 7 with length 7; for r = 1 that is indices 7
        // to 13.
        statement += names.mid(r * INSERT_POSITIONS, INSERT_POSITIONS).join(QStringLiteral(", "));
        statement += QLatin1Char(')');
    }
    return statement;
}

// The placeholders of the single-row insert, by position.
const QStringList& singlePlaceholderNames()
{
    // Same order as InsertPosition, so bindInsertParameters with offset 0 finds each column's name
    // by its position.
    static const QStringList names = {QStringLiteral(":timestamp"), QStringLiteral(":direction"),
                                      QStringLiteral(":type"),      QStringLiteral(":contact"),
                                      QStringLiteral(":message"),   QStringLiteral(":notificationId"),
                                      QStringLiteral(":notificationState")};
    return names;
}

// A NULL state and a stored 0 both read as timed out; any other integer is cast to
// NotificationState as it stands. Rows written without a notification id carry a NULL state, so
// they read back as timed out.
NotificationState storedNotificationState(const QVariant& value)
{
    const int state = value.toInt();
    if (value.isNull() || state == 0)
        return object_library::NOTIFICATION_STATE_TIMED_OUT;
    return static_cast<NotificationState>(state);
}

} // namespace

SQLiteChatHistoryContainer::SQLiteChatHistoryContainer() = default;

SQLiteChatHistoryContainer::~SQLiteChatHistoryContainer() = default;

// Binds every shared statement to the current m_database and restarts the flush timer; called
// again for a new database, it replaces the queries, the timer and lastInsertId.
void SQLiteChatHistoryContainer::prepareQuery()
{
    struct Statement {
        QSqlQuery* query;
        QString text;
        const char* failure;
    };
    const Statement statements[] = {
        {&m_insertQuery,
         QStringLiteral("INSERT INTO chathistory ( timestamp, direction, type, contact, message, notificationId, "
                        "notificationState)VALUES (:timestamp, :direction, :type, :contact, :message, "
                        ":notificationId, :notificationState)"),
         "PersistenceManager: Unable to prepare insert query. Error: "},
        {&m_deleteQuery, QStringLiteral("DELETE FROM chathistory WHERE id = :id"),
         "PersistenceManager: Unable to prepare delete query. Error: "},
        {&m_chatHistoryQuery,
         QStringLiteral("SELECT id, timestamp, direction, type, message, notificationId, notificationState FROM "
                        "chathistory                                  where contact = :contact AND timestamp < "
                        ":timestamp AND id < :id                                 order by  id DESC, timestamp "
                        "DESC  LIMIT :count"),
         "PersistenceManager: Unable to prepare chatHistory query. Error: "},
        {&m_countQuery,
         QStringLiteral("SELECT count(*) FROM chathistory                                  where contact = "
                        ":contact AND timestamp < :timestamp AND id < :id "),
         "PersistenceManager: Unable to prepare count chatHistory query. Error: "},
        {&m_updateNotificationQuery,
         QStringLiteral("UPDATE chathistory set notificationState = :notificationState where notificationId = "
                        ":notificationId"),
         "PersistenceManager: Unable to prepare update notification query. Error: "},
        {&m_deleteByNotificationIdQuery, QStringLiteral("DELETE from chathistory WHERE notificationId = :notificationId"),
         "PersistenceManager: Unable to prepare delete one message query. Error: "},
    };
    for (const Statement& statement : statements) {
        *statement.query = QSqlQuery(m_database);
        // Pages are read once, first row to last: a scrollable query would
        // keep a copy of the last page it read until its next run.
        statement.query->setForwardOnly(true);
        // A failed prepare is only logged; the loop still sets up the remaining statements.
        if (!statement.query->prepare(statement.text))
            LOG(ERROR) << statement.failure << errorTail(statement.query->lastError());
    }
    // The batch insert is prepared by the first flush with enough rows for
    // it: preparing its hundreds of placeholders would cost every sign-in a
    // few milliseconds, and many sessions never fill a batch.
    m_batchInsertQuery = QSqlQuery(m_database);
    // Reset so that batchInsertReady prepares the batch statement once against the new connection.
    m_batchPrepared = false;
    m_batchOk = false;

    {
        // Records saved after the last shutdown belong to no open account.
        QMutexLocker locker(&m_mutex);
        // Taken because every other access to the queue and the pending states holds the same
        // lock.
        if (!m_queue.isEmpty()) {
            LOG(WARNING) << "prepareQuery" << ": dropping " << m_queue.size() << " records of an earlier session";
            m_queue.clear();
            m_queuedById.clear();
        }
        if (!m_pendingStates.isEmpty()) {
            LOG(WARNING) << "prepareQuery" << ": dropping " << m_pendingStates.size()
                         << " delivery states of an earlier session";
            m_pendingStates.clear();
        }
    }
    // Derived from MAX(id) rather than kept from the previous database, which may be another
    // account's file.
    lastInsertId = getLastChatHistoryId();
    // Stops a timer left by an earlier call, so only one flush timer runs at a time.
    if (m_timerId != 0)
        killTimer(m_timerId);
    m_timerId = startTimer(m_flushIntervalMs);
}

// Returns MAX(id) + 1: an empty table, whose MAX is NULL and reads as 0, gives 1, and a highest id
// of 41 gives 42. A failed query gives 0.
int SQLiteChatHistoryContainer::getLastChatHistoryId()
{
    QSqlQuery query(m_database);
    if (!query.exec(QStringLiteral("Select MAX(id) FROM chathistory"))) {
        LOG(ERROR) << "getLastChatHistoryId" << ": Unable to read the highest row id. Error: "
                   << errorTail(query.lastError());
        return 0;
    }
    if (query.next())
        return query.value(0).toInt() + 1;
    return 1;
}

void SQLiteChatHistoryContainer::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timerId) {
        insertQueuedMessages();
        writePendingStates();
    }
}

// Makes a last write of records and states, stops the timer, then discards whatever is still
// unwritten with an error log; prepareQuery sets up the next session.
void SQLiteChatHistoryContainer::shutdown()
{
    insertQueuedMessages();
    writePendingStates();
    if (m_timerId != 0) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
    QMutexLocker locker(&m_mutex);
    if (!m_queue.isEmpty()) {
        // The next sign-in may be another account: what could not be written
        // into this account's file is dropped rather than written there.
        LOG(ERROR) << "shutdown" << ": " << m_queue.size() << " chat history records could not be written";
        m_queue.clear();
        m_queuedById.clear();
    }
    if (!m_pendingStates.isEmpty()) {
        LOG(ERROR) << "shutdown" << ": " << m_pendingStates.size() << " delivery states could not be written";
        m_pendingStates.clear();
    }
}

int SQLiteChatHistoryContainer::queuedCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_queue.size();
}

// Returns the queue list by value, so the caller iterates without holding m_mutex; the records
// inside are the same shared objects.
ChatHistoryList SQLiteChatHistoryContainer::queueSnapshot() const
{
    QMutexLocker locker(&m_mutex);
    return m_queue;
}

// The caller holds m_mutex, and records without a notification id are not indexed. first keeps the
// earliest queued record for an id and last the newest: queueing A then B under one id gives first
// A, last B. State updates go to first; getChatMessage returns last.
void SQLiteChatHistoryContainer::indexQueued(const std::shared_ptr<ChatHistoryData>& record)
{
    if (!record || record->getNotificationId().isEmpty())
        return;
    QueuedById& entry = m_queuedById[record->getNotificationId()];
    if (!entry.first)
        entry.first = record;
    entry.last = record;
}

// Rebuilds the id index from scratch after the queue loses records; the caller holds m_mutex.
void SQLiteChatHistoryContainer::reindexQueue()
{
    m_queuedById.clear();
    for (const auto& record : std::as_const(m_queue))
        indexQueued(record);
}

SQLiteChatHistoryContainer::QueuedById SQLiteChatHistoryContainer::queuedById(const QString& notificationId) const
{
    QMutexLocker locker(&m_mutex);
    return m_queuedById.value(notificationId);
}

// Only queues the record without touching the database, so it always returns true; a null record
// is queued too, left out of the index and skipped by flush.
bool SQLiteChatHistoryContainer::insertMessageData(std::shared_ptr<ChatHistoryData> record)
{
    QMutexLocker locker(&m_mutex);
    indexQueued(record);
    m_queue.append(std::move(record));
    return true;
}

// Queues nothing while the database is closed; the message reaches the table only at the next
// flush.
void SQLiteChatHistoryContainer::saveChatMessage(const QString& message, const QDateTime& timestamp,
                                                 const QString& contact, const bool& direction,
                                                 const QString& notificationId, NotificationState state)
{
    if (!m_database.isOpen())
        return;
    insertMessageData(std::make_shared<ChatHistoryData>(contact, message, timestamp, ChatHistoryData::CHAT_MESSAGE_ENTRY,
                                                        direction, ChatHistoryData::INVALID_ID, notificationId, state));
}

void SQLiteChatHistoryContainer::saveFile(std::shared_ptr<object_library::FilestoreFileData> file)
{
    if (!file || !m_database.isOpen())
        return;
    // The contact is the other party: the recipient for a sent file, the sender for a received
    // one, reduced by getBareJabberId.
    const bool sent = !file->getReceived();
    const QString contact =
        object_library::JabberId(sent ? file->getRecipient() : file->getSender()).getBareJabberId();
    // A file tagged "message" gets no link row, only its description row when it has one.
    if (file->getTags() != QLatin1String("message")) {
        // The name comes from the sender: it is text in the link, never markup.
        const QString link = QStringLiteral("<a href='filestore:%2'>%1</a>")
                                 .arg(linkText(QFileInfo(file->getName()).fileName()), linkText(file->getKey()));
        insertMessageData(std::make_shared<ChatHistoryData>(
            contact, link, file->getTimestamp(), ChatHistoryData::FILE_ENTRY, sent, ChatHistoryData::INVALID_ID,
            file->getNotificationId(), object_library::NOTIFICATION_STATE_CONFIRMED_BY_SERVICE));
    }
    // The description becomes a chat row of its own with the file's timestamp and no notification
    // id, so bindInsertParameters stores NULL id and state for it and storedNotificationState
    // later reads it as timed out.
    if (!file->getDescription().isEmpty()) {
        insertMessageData(std::make_shared<ChatHistoryData>(
            contact, file->getDescription(), file->getTimestamp(), ChatHistoryData::CHAT_MESSAGE_ENTRY, sent,
            ChatHistoryData::INVALID_ID, QString(""), object_library::NOTIFICATION_STATE_WAITING));
    }
}

// Picks the name list by which query it is given: m_insertQuery uses the single-row names, any
// other query the batch names at offset. For the fourth row of a batch, offset 21 plus
// INSERT_CONTACT 3 binds names[24], ":contact_3".
void SQLiteChatHistoryContainer::bindInsertParameters(QSqlQuery& query, int offset, const ChatHistoryData& record)
{
    const QStringList& names = &query == &m_insertQuery ? singlePlaceholderNames() : placeholderNames(BatchRows);
    auto bind = [&](int position, const QVariant& value) { query.bindValue(names.at(offset + position), value); };
    // Built once: a flush binds seven values for every queued row.
    static const QVariant sentText = storedBool(true);
    static const QVariant receivedText = storedBool(false);
    // Nulls that carry a declared type, bound where a row stores no notification id or state.
    static const QVariant nullText = QVariant(QMetaType::fromType<QString>());
    static const QVariant nullNumber = QVariant(QMetaType::fromType<int>());
    bind(INSERT_MESSAGE, storedText(record.getMessage()));
    bind(INSERT_TIMESTAMP, storedDateTime(record.getTimestamp()));
    bind(INSERT_DIRECTION, record.getDirection() ? sentText : receivedText);
    bind(INSERT_CONTACT, storedText(record.getContact()));
    bind(INSERT_TYPE, static_cast<int>(record.getMessageType()));
    // Notification id and state are stored only for sent rows that have an id; received rows and
    // id-less sent rows get the typed nulls.
    if (record.getDirection() && !record.getNotificationId().isEmpty()) {
        bind(INSERT_NOTIFICATION_ID, record.getNotificationId());
        bind(INSERT_NOTIFICATION_STATE, static_cast<int>(record.getNotificationState()));
    } else {
        bind(INSERT_NOTIFICATION_ID, nullText);
        bind(INSERT_NOTIFICATION_STATE, nullNumber);
    }
}

void SQLiteChatHistoryContainer::bindInsertParameters(const std::shared_ptr<ChatHistoryData>& record)
{
    bindInsertParameters(m_insertQuery, 0, *record);
}

bool SQLiteChatHistoryContainer::insertQueuedMessages()
{
    return flush(nullptr, nullptr);
}

// Writes one record with m_insertQuery: INSERTED with its row id, REFUSED when isRowError puts the
// error on the row itself, FAILED for any other error.
SQLiteChatHistoryContainer::InsertOutcome
SQLiteChatHistoryContainer::insertOne(const std::shared_ptr<ChatHistoryData>& record, int& rowId)
{
    bindInsertParameters(record);
    if (m_insertQuery.exec()) {
        rowId = m_insertQuery.lastInsertId().toInt();
        return INSERTED;
    }
    const QSqlError error = m_insertQuery.lastError();
    if (isRowError(error)) {
        LOG(ERROR) << "insertQueuedMessages" << ": Dropping a message the table refuses. Error: " << errorTail(error);
        return REFUSED;
    }
    LOG(ERROR) << "insertQueuedMessages" << ": Error inserting message. Error: " << errorTail(error);
    return FAILED;
}

// Prepares the batch statement at most once per prepareQuery; a failure is remembered, so flush
// goes row by row without retrying until the next prepareQuery.
bool SQLiteChatHistoryContainer::batchInsertReady()
{
    if (!m_batchPrepared) {
        m_batchPrepared = true;
        m_batchOk = m_batchInsertQuery.prepare(batchInsertStatement(BatchRows));
        if (!m_batchOk)
            LOG(ERROR) << "PersistenceManager: Unable to prepare batch insert query. Error: "
                       << errorTail(m_batchInsertQuery.lastError());
    }
    return m_batchOk;
}

// Needs at least BatchRows records from first on. On success lastRowId is the id of the batch's
// last row.
SQLiteChatHistoryContainer::InsertOutcome
SQLiteChatHistoryContainer::insertBatch(const ChatHistoryList& records, int first, int& lastRowId)
{
    for (int i = 0; i < BatchRows; ++i)
        bindInsertParameters(m_batchInsertQuery, i * INSERT_POSITIONS, *records.at(first + i));
    if (m_batchInsertQuery.exec()) {
        lastRowId = m_batchInsertQuery.lastInsertId().toInt();
        return INSERTED;
    }
    // A refused row fails the whole statement, which SQLite undoes alone;
    // the caller then writes that batch row by row.
    return isRowError(m_batchInsertQuery.lastError()) ? REFUSED : FAILED;
}

// Writes every non-null queued record in one transaction and, when watched is written, stores its
// row id in watchedId. saveSystemMessage calls it while already holding m_mutex, so the mutex must
// let the same thread lock it again. A failed start or write keeps the whole queue; a failed
// commit keeps only the records that were written.
bool SQLiteChatHistoryContainer::flush(const ChatHistoryData* watched, int* watchedId)
{
    QMutexLocker locker(&m_mutex);
    if (m_queue.isEmpty())
        return true;
    // Restored if the commit fails, since lastInsertId is raised before committing.
    const int rememberedLastInsertId = lastInsertId;
    if (!m_database.transaction()) {
        LOG(ERROR) << "insertQueuedMessages" << "Unable to start a transaction";
        return false;
    }

    // A working copy without null records, which are never written.
    ChatHistoryList records;
    records.reserve(m_queue.size());
    for (const auto& record : std::as_const(m_queue)) {
        if (record)
            records.append(record);
    }

    // Records the table refuses for their own content (a null text in a NOT
    // NULL column, say) can never be written: they are dropped so that they
    // do not hold back the others. Any other failure keeps the whole queue.
    ChatHistoryList written;
    written.reserve(records.size());
    int lastRowId = -1;
    int watchedRowId = ChatHistoryData::INVALID_ID;
    bool failed = false;
    // Batches are used only when a full batch fits and the batch statement is prepared; otherwise
    // the whole list goes row by row.
    const bool batches = records.size() >= BatchRows && batchInsertReady();
    int next = 0;
    // If BatchRows were 100, 250 records would go as two batch statements for rows 0 to 199, then
    // rows 200 to 249 one by one; a REFUSED batch falls through to be written row by row.
    while (next < records.size() && !failed) {
        if (batches && records.size() - next >= BatchRows) {
            int batchLastRowId = -1;
            const InsertOutcome outcome = insertBatch(records, next, batchLastRowId);
            if (outcome == INSERTED) {
                // One statement gives its rows consecutive ids.
                for (int i = 0; i < BatchRows; ++i) {
                    const auto& record = records.at(next + i);
                    if (record.get() == watched)
                        watchedRowId = batchLastRowId - BatchRows + 1 + i;
                    written.append(record);
                }
                lastRowId = batchLastRowId;
                next += BatchRows;
                continue;
            }
            if (outcome == FAILED) {
                LOG(ERROR) << "insertQueuedMessages" << ": Error inserting message. Error: "
                           << errorTail(m_batchInsertQuery.lastError());
                failed = true;
                break;
            }
        }
        // One row at a time: the tail, or a batch holding a refused row.
        const int end = batches && records.size() - next >= BatchRows ? next + BatchRows : records.size();
        for (; next < end; ++next) {
            const auto& record = records.at(next);
            int rowId = -1;
            const InsertOutcome outcome = insertOne(record, rowId);
            if (outcome == FAILED) {
                failed = true;
                break;
            }
            if (outcome == REFUSED)
                continue;
            lastRowId = rowId;
            if (record.get() == watched)
                watchedRowId = rowId;
            written.append(record);
        }
    }
    m_insertQuery.finish();
    m_batchInsertQuery.finish();
    // On a write failure the queue is left untouched, refused records included, and the next flush
    // tries all of it again; lastInsertId has not moved yet.
    if (failed) {
        if (!m_database.rollback())
            LOG(ERROR) << "insertQueuedMessages" << ": Could not do rollback. Error: " << m_database.lastError().text();
        return false;
    }
    // Stays unchanged when every row was refused and lastRowId is still -1.
    if (lastRowId >= 0)
        lastInsertId = lastRowId + 1;

    if (!m_database.commit()) {
        LOG(ERROR) << "insertQueuedMessages" << "Unable to commit data";
        if (!m_database.rollback())
            LOG(ERROR) << "insertQueuedMessages" << ": Could not do rollback. Error: " << m_database.lastError().text();
        lastInsertId = rememberedLastInsertId;
        // The rollback undid every row, so the next flush writes them again
        // without doubles; the refused records stay out.
        m_queue = written;
        reindexQueue();
        return false;
    }
    m_queue.clear();
    m_queuedById.clear();
    // Set only on success; it stays INVALID_ID if the watched record was refused.
    if (watchedId)
        *watchedId = watchedRowId;
    committed();
    return true;
}

// Announcement contacts and a closed database give INVALID_ID at once; otherwise the record is
// queued and the whole queue flushed now, so the new row's id can be returned.
int SQLiteChatHistoryContainer::saveSystemMessage(const QString& message, const QDateTime& timestamp,
                                                  const QString& contact, ChatHistoryData::MessageType type)
{
    if (object_library::JabberId::isAnnouncement(contact)) {
        LOG(DEBUG) << "saveSystemMessage"
                   << " jabberId is from an announcement, no system messages will be kept in history for them.";
        return ChatHistoryData::INVALID_ID;
    }
    if (!m_database.isOpen())
        return ChatHistoryData::INVALID_ID;
    auto record = std::make_shared<ChatHistoryData>(contact, message, timestamp, type, true,
                                                    ChatHistoryData::INVALID_ID, QString(""),
                                                    object_library::NOTIFICATION_STATE_WAITING);
    // Holding m_mutex across queueing and flushing keeps another thread's flush from writing the
    // record first, which would leave this flush with an empty queue and no id to report.
    QMutexLocker locker(&m_mutex);
    insertMessageData(record);
    int id = ChatHistoryData::INVALID_ID;
    if (!flush(record.get(), &id))
        return ChatHistoryData::INVALID_ID;
    return id;
}

// Deletes a written row by its row id; it does not look in the queue, and INVALID_ID is ignored.
void SQLiteChatHistoryContainer::deleteSystemMessage(const int& id)
{
    if (id == ChatHistoryData::INVALID_ID)
        return;
    m_deleteQuery.bindValue(QStringLiteral(":id"), id);
    if (!m_deleteQuery.exec())
        LOG(ERROR) << "deleteSystemMessage" << ": Error deleting message. Error: " << errorTail(m_deleteQuery.lastError());
}

// Pages run newest first, below both before and lastId. INVALID_ID for lastId becomes
// lastInsertId, one past the highest id, so the first page can reach every written row: with ids
// up to 41, id < 42 takes them all.
void SQLiteChatHistoryContainer::bindChatHistoryParameters(const QString& contact, const QDateTime& before,
                                                           const int& lastId, const int& count)
{
    m_chatHistoryQuery.bindValue(QStringLiteral(":contact"), contact);
    m_chatHistoryQuery.bindValue(QStringLiteral(":timestamp"), storedDateTime(before));
    m_chatHistoryQuery.bindValue(QStringLiteral(":id"), lastId == ChatHistoryData::INVALID_ID ? lastInsertId : lastId);
    m_chatHistoryQuery.bindValue(QStringLiteral(":count"), count);
}

void SQLiteChatHistoryContainer::bindCountParameters(const QString& contact, const QDateTime& before,
                                                     const int& lastId)
{
    m_countQuery.bindValue(QStringLiteral(":contact"), contact);
    m_countQuery.bindValue(QStringLiteral(":timestamp"), storedDateTime(before));
    m_countQuery.bindValue(QStringLiteral(":id"), lastId == ChatHistoryData::INVALID_ID ? lastInsertId : lastId);
}

// Reads only written rows, so records still queued are missing until a flush. lastId comes back as
// the page's oldest id for the next call: if ids 1 to 41 are all this contact's, count 20 returns
// 41 down to 22 and the next call asks for id < 22. A failed query returns an empty list and
// leaves lastId as it was.
ChatHistoryList SQLiteChatHistoryContainer::getChatHistory(const QString& contact, int& lastId, const int& count,
                                                           const QDateTime& before)
{
    bindChatHistoryParameters(contact, before, lastId, count);
    if (!m_chatHistoryQuery.exec()) {
        LOG(ERROR) << "getChatHistory" << ": Unable to retrieve chatmessages from the database. Error: "
                   << errorTail(m_chatHistoryQuery.lastError());
        return {};
    }
    ChatHistoryList page = getListFromQuery(m_chatHistoryQuery, contact, lastId);
    m_chatHistoryQuery.finish();
    return page;
}

// Rows arrive newest first in the SELECT's column order: 0 id, 1 timestamp, 2 direction, 3 type, 4
// message, 5 notification id, 6 state. Between two consecutive rows on different days, a day
// separator with the newer row's timestamp is inserted: rows at day 2 09:00 and day 1 22:00 give
// message, separator at day 2 09:00, message. An empty result leaves lastId unchanged.
ChatHistoryList SQLiteChatHistoryContainer::getListFromQuery(QSqlQuery& query, const QString& contact,
                                                             int& lastId) const
{
    ChatHistoryList list;
    QDateTime newer;
    int oldestId = lastId;
    bool any = false;
    while (query.next()) {
        const int id = query.value(0).toInt();
        const QDateTime timestamp = dateTimeFromStored(query.value(1));
        auto record = std::make_shared<ChatHistoryData>(
            contact, query.value(4).toString(), timestamp,
            static_cast<ChatHistoryData::MessageType>(query.value(3).toInt()), boolFromStored(query.value(2)), id,
            query.value(5).toString(), storedNotificationState(query.value(6)));
        record->setNotificationType(object_library::NOTIFICATION_TYPE_REQUEST);
        NotificationState waiting;
        // A state still waiting in m_pendingStates is newer than the stored one, so it replaces
        // it.
        if (!record->getNotificationId().isEmpty() && pendingState(record->getNotificationId(), waiting))
            record->setNotificationState(waiting);
        if (any && newer.isValid() && timestamp.isValid() && newer.date() != timestamp.date()) {
            list.append(std::make_shared<ChatHistoryData>(contact, QString(""), newer,
                                                          ChatHistoryData::DAY_SEPARATOR_ENTRY, false,
                                                          ChatHistoryData::INVALID_ID, QString(""),
                                                          object_library::NOTIFICATION_STATE_WAITING));
        }
        list.append(record);
        newer = timestamp;
        oldestId = id;
        any = true;
    }
    lastId = oldestId;
    return list;
}

// Counts with the same filters as the page query but no limit; a failed query gives 0, the same as
// an empty history.
int SQLiteChatHistoryContainer::getCountMessages(const QString& contact, const int& lastId, const QDateTime& before)
{
    bindCountParameters(contact, before, lastId);
    if (!m_countQuery.exec()) {
        LOG(ERROR) << "getCountMessages" << ": Unable to retrieve count chatmessages from the database. Error: "
                   << errorTail(m_countQuery.lastError());
        return 0;
    }
    int count = 0;
    if (m_countQuery.next())
        count = m_countQuery.value(0).toInt();
    m_countQuery.finish();
    return count;
}

// A still-queued record takes the new state directly and is written with it. Otherwise the state
// waits in m_pendingStates, where a later state for the same id replaces an earlier one, and one
// queued call writes all that has gathered. An empty id is never indexed, so it reaches the
// isEmpty check and is ignored.
void SQLiteChatHistoryContainer::updateChatMessageNotificationState(const QString& notificationId,
                                                                    NotificationState state)
{
    if (const auto queued = queuedById(notificationId).first) {
        queued->setNotificationState(state);
        return;
    }
    if (!m_database.isOpen() || notificationId.isEmpty())
        return;
    QMutexLocker locker(&m_mutex);
    m_pendingStates.insert(notificationId, state);
    if (m_statesWriteQueued)
        return;
    m_statesWriteQueued = true;
    // Queued on this object's event loop, so several updates in one turn share one transaction;
    // with this as the context, the call is dropped if the object is destroyed first.
    QMetaObject::invokeMethod(
        static_cast<QObject*>(this),
        [this] {
            // Cleared before writing, so an update arriving during the write schedules another
            // call.
            m_statesWriteQueued = false;
            writePendingStates();
        },
        Qt::QueuedConnection);
}

// Applies every waiting state in one transaction. Any failure rolls back and keeps the map for the
// timer or the next queued call; only a commit clears it. An id matching no row updates nothing
// and still counts as written.
bool SQLiteChatHistoryContainer::writePendingStates()
{
    QMutexLocker locker(&m_mutex);
    if (m_pendingStates.isEmpty())
        return true;
    if (!m_database.isOpen())
        return false;
    if (!m_database.transaction()) {
        LOG(ERROR) << "writePendingStates" << ": Unable to start a transaction";
        return false;
    }
    for (auto it = m_pendingStates.cbegin(); it != m_pendingStates.cend(); ++it) {
        m_updateNotificationQuery.bindValue(QStringLiteral(":notificationState"), static_cast<int>(it.value()));
        m_updateNotificationQuery.bindValue(QStringLiteral(":notificationId"), it.key());
        if (!m_updateNotificationQuery.exec()) {
            LOG(ERROR) << "updateChatMessageNotificationState" << " Error updating message delivery state. Error: "
                       << errorTail(m_updateNotificationQuery.lastError());
            m_updateNotificationQuery.finish();
            // Kept for the next flush.
            if (!m_database.rollback())
                LOG(ERROR) << "writePendingStates" << ": Could not do rollback. Error: "
                           << m_database.lastError().text();
            return false;
        }
    }
    m_updateNotificationQuery.finish();
    if (!m_database.commit()) {
        LOG(ERROR) << "writePendingStates" << ": Unable to commit data";
        if (!m_database.rollback())
            LOG(ERROR) << "writePendingStates" << ": Could not do rollback. Error: " << m_database.lastError().text();
        return false;
    }
    m_pendingStates.clear();
    committed();
    return true;
}

// Notifies the commit observer, when one is set, after a write or deletion has reached the table.
void SQLiteChatHistoryContainer::committed()
{
    if (m_commitObserver)
        m_commitObserver();
}

int SQLiteChatHistoryContainer::pendingStateCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_pendingStates.size();
}

bool SQLiteChatHistoryContainer::pendingState(const QString& notificationId, NotificationState& state) const
{
    QMutexLocker locker(&m_mutex);
    const auto it = m_pendingStates.constFind(notificationId);
    if (it == m_pendingStates.constEnd())
        return false;
    state = it.value();
    return true;
}

// Looks first at the newest queued record with this id and returns that shared object itself, so
// changing it changes the record to be written. Otherwise it reads the table; if several rows
// share the id, the last one the query yields is kept. A failed prepare or query, or no row, gives
// null.
std::shared_ptr<ChatHistoryData> SQLiteChatHistoryContainer::getChatMessage(const QString& notificationId)
{
    std::shared_ptr<ChatHistoryData> result = queuedById(notificationId).last;
    if (result)
        return result;
    QSqlQuery query(m_database);
    if (!query.prepare(QStringLiteral("select id, timestamp, direction, type, contact, message, notificationId, "
                                      "notificationState from chathistory where notificationId = :notificationId")))
        return nullptr;
    query.bindValue(QStringLiteral(":notificationId"), notificationId);
    if (!query.exec())
        return nullptr;
    while (query.next()) {
        result = std::make_shared<ChatHistoryData>(
            query.value(4).toString(), query.value(5).toString(), dateTimeFromStored(query.value(1)),
            static_cast<ChatHistoryData::MessageType>(query.value(3).toInt()), boolFromStored(query.value(2)),
            query.value(0).toInt(), query.value(6).toString(), storedNotificationState(query.value(7)));
    }
    NotificationState waiting;
    if (result && pendingState(notificationId, waiting))
        result->setNotificationState(waiting);
    return result;
}

// Removes queued records for which matches is true, keeps null records, and rebuilds the id index.
void SQLiteChatHistoryContainer::dropQueued(const std::function<bool(const ChatHistoryData&)>& matches)
{
    QMutexLocker locker(&m_mutex);
    m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(),
                                 [&](const std::shared_ptr<ChatHistoryData>& record) {
                                     return record && matches(*record);
                                 }),
                  m_queue.end());
    reindexQueue();
}

void SQLiteChatHistoryContainer::deleteChatMessage(const QString& notificationId)
{
    // Received messages, notices and file descriptions all carry an empty
    // id: an empty id names no message.
    if (notificationId.isEmpty() || !m_database.isOpen())
        return;
    // Queued records go too, since a flush after this delete would otherwise write them back.
    dropQueued([&](const ChatHistoryData& record) { return record.getNotificationId() == notificationId; });
    m_deleteByNotificationIdQuery.bindValue(QStringLiteral(":notificationId"), notificationId);
    if (!m_deleteByNotificationIdQuery.exec())
        LOG(ERROR) << "deleteChatMessage" << ": Error deleting message. Error: "
                   << errorTail(m_deleteByNotificationIdQuery.lastError());
}

// Returns the query even when preparing fails; callers check lastError() before binding.
QSqlQuery SQLiteChatHistoryContainer::prepareDeleteQuery(const QSqlDatabase& database) const
{
    QSqlQuery query(database);
    if (!query.prepare(QStringLiteral("DELETE FROM chathistory WHERE contact = :contact")))
        LOG(ERROR) << "prepareDeleteQuery" << ": Unable to prepare delete chat history query. Error: "
                   << errorTail(query.lastError());
    return query;
}

// Removes the contact's queued records and written rows; pending delivery states stay in
// m_pendingStates.
void SQLiteChatHistoryContainer::deleteChatHistory(const QString& contact)
{
    if (contact.isEmpty() || !m_database.isOpen())
        return;
    dropQueued([&](const ChatHistoryData& record) { return record.getContact() == contact; });
    QSqlQuery query = prepareDeleteQuery(m_database);
    if (query.lastError().isValid())
        return;
    query.bindValue(QStringLiteral(":contact"), contact);
    if (!query.exec())
        LOG(ERROR) << "deleteChatHistory" << " Error deleting chat history. Error: " << errorTail(query.lastError());
    else
        committed();
}

// Empties the queue and the table; waiting delivery states stay in m_pendingStates and match no
// row when written.
void SQLiteChatHistoryContainer::clearChatHistory()
{
    if (!m_database.isOpen())
        return;
    dropQueued([](const ChatHistoryData&) { return true; });
    QSqlQuery query(m_database);
    if (!query.exec(QStringLiteral("DELETE FROM chathistory ")))
        LOG(ERROR) << "clearChatHistory" << " Error deleting chat history. Error: " << errorTail(query.lastError());
    else
        committed();
}

QList<QString> SQLiteChatHistoryContainer::getOffTheRecordList()
{
    QList<QString> contacts;
    QSqlQuery query(m_database);
    if (!query.exec(QStringLiteral("SELECT contact FROM outofrecordcontacts"))) {
        LOG(ERROR) << "getOffTheRecordList" << ": Unable to read the off-the-record contacts. Error: "
                   << errorTail(query.lastError());
        return {};
    }
    while (query.next())
        contacts.append(query.value(0).toString());
    return contacts;
}

void SQLiteChatHistoryContainer::setOffTheRecord(const QString& contact, const bool& off)
{
    QSqlQuery query(m_database);
    const QString statement = off ? QStringLiteral("INSERT INTO outofrecordcontacts (contact) VALUES (:contact)")
                                  : QStringLiteral("DELETE FROM outofrecordcontacts  where contact = :contact");
    if (!query.prepare(statement)) {
        LOG(ERROR) << "setOffTheRecord" << ": Unable to prepare the statement. Error: " << errorTail(query.lastError());
        return;
    }
    // The contact is written through storedText, while getOffTheRecordList reads values back with
    // a plain toString.
    query.bindValue(QStringLiteral(":contact"), storedText(contact));
    if (!query.exec())
        LOG(ERROR) << "setOffTheRecord" << ": Unable to change the off-the-record contacts. Error: "
                   << errorTail(query.lastError());
}

// With "desktop-000042" queued and "desktop-000040" the highest stored id, it returns 42. An empty
// table's MAX is NULL, which reads as an empty string and so as 0; a suffix that is not a number
// also counts as 0.
int SQLiteChatHistoryContainer::getLastNotificationId()
{
    // Only the client's own receipt ids count ("desktop-" and a fixed-width
    // counter, so text order is number order); rows still queued count too,
    // so an id drawn before the next write is never handed out again.
    static const QString prefix = QStringLiteral("desktop-");
    int last = 0;
    for (const auto& record : queueSnapshot())
        if (record && record->getNotificationId().startsWith(prefix))
            last = qMax(last, record->getNotificationId().mid(prefix.size()).toInt());
    QSqlQuery query(m_database);
    // A range of the index rather than LIKE, which would read every id.
    if (!query.prepare(QStringLiteral("Select MAX(notificationId) FROM chathistory WHERE notificationId >= :prefix "
                                      "AND notificationId < :beyond"))) {
        LOG(ERROR) << "PersistenceManager: Unable to prepare get last notification id query. Error: "
                   << errorTail(query.lastError());
        return last;
    }
    // "." follows "-": every id that starts with the prefix lies below it.
    query.bindValue(QStringLiteral(":prefix"), prefix);
    query.bindValue(QStringLiteral(":beyond"), QStringLiteral("desktop."));
    if (!query.exec()) {
        LOG(ERROR) << "PersistenceManager: Unable to prepare get last notification id query. Error: "
                   << errorTail(query.lastError());
        return last;
    }
    if (!query.next())
        return last;
    return qMax(last, query.value(0).toString().mid(prefix.size()).toInt());
}

// Forwards to the exporter's static setter, so the templates apply to every later export.
void SQLiteChatHistoryContainer::setTemplates(const QString& title, const QString& online, const QString& offline,
                                              const QString& sentFile, const QString& receivedFile,
                                              const QString& onTheRecord, const QString& offTheRecord)
{
    SQLiteChatHistoryExporter::setTemplates(title, online, offline, sentFile, receivedFile, onTheRecord,
                                            offTheRecord);
}

// Only pending delivery states are written first; records still queued are not, so they are absent
// from the exported file.
void SQLiteChatHistoryContainer::exportChatHistory(const QString& contact, const QString& filePath,
                                                   const QString& ownName, const QString& contactName)
{
    // The export reads the file on a connection of its own.
    writePendingStates();
    auto* task = new SQLiteChatHistoryExporter(contact, filePath, ownName, contactName, m_database.databaseName());
    QThreadPool::globalInstance()->start(task, 0);
}

} // namespace persistence

// The macro is this file's own: the library compiles in unity batches.
#undef LOG
