/*
 * Reads and writes file-store items as rows of the messages table on the connection handed in
 * through setDatabase. Single-item inserts and deletes prepare a fresh statement on each call,
 * while insertFiles and deleteFiles prepare one statement and rerun it for every item inside a
 * single transaction. Rows read back go through getListFromQuery, which builds each item from the
 * name and size columns and then sets only the other columns that are present and not NULL.
 * Inserting writes the row id SQLite assigns back onto the item, and deleting, marking read and
 * setting the path all match rows by that id.
 */
#include "sqlitefilescontainer.h"

#include "storagelog.h"

#include <QSqlRecord>

#define LOG(level) STORAGE_LOG(level, "src/sqlitefilescontainer")

namespace persistence {

using object_library::FilestoreFileData;

namespace {
// Columns are listed in the order getListFromQuery reads by index: id is 0, name 1 and so on up to
// hash at 12, so moving one breaks that mapping. The text ends at the received comparison so
// callers only append the quoted value.
const QString kSelectColumns = QStringLiteral(
    "SELECT id, name, timestamp, sender, recipient, description, received, read, path, tags,duration, size, hash "
    "from messages where received = ");
} // namespace

// Prepares the twelve-column insert. On failure the error is logged and the query is still
// returned, so callers check lastError().isValid() before binding.
QSqlQuery SQLiteFilesContainer::prepareInsertQuery(const QSqlDatabase& database) const
{
    QSqlQuery query(database);
    if (!query.prepare(QStringLiteral(
            "INSERT INTO messages (name, timestamp, sender, recipient, description, received, read, path, tags, "
            "duration, size, hash)VALUES (:name, :timestamp, :sender, :recipient, :description, :received, :read, "
            ":path, :tags, :duration, :size, :hash)")))
        LOG(ERROR) << "PersistenceManager: Unable to prepare insert file query. Error: " << errorTail(query.lastError());
    return query;
}

QSqlQuery SQLiteFilesContainer::prepareDeleteQuery(const QSqlDatabase& database) const
{
    QSqlQuery query(database);
    if (!query.prepare(QStringLiteral("DELETE FROM messages WHERE id = :id")))
        LOG(ERROR) << "PersistenceManager: Unable to prepare delete file query. Error: " << errorTail(query.lastError());
    return query;
}

// Binds every named placeholder of the insert. Duration and size are bound as the item returns
// them and the rest pass through the stored-form helpers. The id is not bound, so SQLite assigns
// it.
void SQLiteFilesContainer::bindInsertParameters(std::shared_ptr<FilestoreFileData> file, QSqlQuery& query) const
{
    query.bindValue(QStringLiteral(":name"), storedText(file->getName()));
    query.bindValue(QStringLiteral(":timestamp"), storedDateTime(file->getTimestamp()));
    query.bindValue(QStringLiteral(":sender"), storedText(file->getSender()));
    query.bindValue(QStringLiteral(":recipient"), storedText(file->getRecipient()));
    query.bindValue(QStringLiteral(":description"), storedText(file->getDescription()));
    query.bindValue(QStringLiteral(":received"), storedBool(file->getReceived()));
    query.bindValue(QStringLiteral(":read"), storedBool(file->getRead()));
    query.bindValue(QStringLiteral(":path"), storedText(file->getPath()));
    query.bindValue(QStringLiteral(":tags"), storedText(file->getTags()));
    query.bindValue(QStringLiteral(":duration"), file->getDuration());
    query.bindValue(QStringLiteral(":size"), file->getSize());
    query.bindValue(QStringLiteral(":hash"), storedText(file->getHash()));
}

// Walks the result from its current position to the end. A row yields an item even when other
// columns are NULL: those setters are skipped and the item keeps its constructor defaults.
FilestoreFileList SQLiteFilesContainer::getListFromQuery(QSqlQuery& query) const
{
    FilestoreFileList list;
    while (query.next()) {
        // Name (column 1) and size (column 11) are read unconditionally because the constructor
        // needs them, so a NULL there becomes an empty string or zero.
        auto file = std::make_shared<FilestoreFileData>(query.value(1).toString(), query.value(11).toInt());
        const QSqlRecord row = query.record();
        // True when the result has a column at this index and its value is not NULL. A statement
        // with fewer columns than kSelectColumns leaves the missing fields untouched.
        auto has = [&](int position) { return position < row.count() && !query.isNull(position); };
        if (has(0))
            file->setId(query.value(0).toInt());
        if (has(2))
            file->setTimestamp(dateTimeFromStored(query.value(2)));
        if (has(3))
            file->setSender(query.value(3).toString());
        if (has(4))
            file->setRecipient(query.value(4).toString());
        if (has(5))
            file->setDescription(query.value(5).toString());
        if (has(6))
            file->setReceived(boolFromStored(query.value(6)));
        if (has(7))
            file->setRead(boolFromStored(query.value(7)));
        if (has(8))
            file->setPath(query.value(8).toString());
        if (has(9))
            file->setTags(query.value(9).toString());
        if (has(10))
            file->setDuration(query.value(10).toInt());
        if (has(12))
            file->setHash(query.value(12).toString());
        list.append(file);
    }
    return list;
}

// Runs a complete SELECT text. A failed exec logs and returns an empty list, so an error looks the
// same to callers as no matching rows.
FilestoreFileList SQLiteFilesContainer::getFiles(const QString& statement) const
{
    QSqlQuery query(m_database);
    if (!query.exec(statement)) {
        LOG(ERROR) << "PersistenceManager: Unable to retrieve files from the database. Error: "
                   << errorTail(query.lastError());
        return {};
    }
    return getListFromQuery(query);
}

FilestoreFileList SQLiteFilesContainer::getSentFiles() const
{
    // Sent items are rows whose received column equals the quoted literal false; getReceivedFiles
    // uses true the same way.
    return getFiles(kSelectColumns + QStringLiteral("'false'"));
}

FilestoreFileList SQLiteFilesContainer::getReceivedFiles() const
{
    return getFiles(kSelectColumns + QStringLiteral("'true'"));
}

// Shared by insertFile and insertFiles. It binds over any earlier values, runs the prepared
// statement and copies lastInsertId onto the item, so the item can later be deleted or updated by
// id. On failure the item's id is left as it was.
bool SQLiteFilesContainer::insertOne(const std::shared_ptr<FilestoreFileData>& file, QSqlQuery& query) const
{
    bindInsertParameters(file, query);
    if (!query.exec()) {
        LOG(ERROR) << "PersistenceManager: Error inserting file. Error: " << errorTail(query.lastError());
        return false;
    }
    file->setId(query.lastInsertId().toInt());
    return true;
}

bool SQLiteFilesContainer::insertFile(std::shared_ptr<FilestoreFileData> file) const
{
    // A null item counts as success with nothing written.
    if (!file)
        return true;
    QSqlQuery query = prepareInsertQuery(m_database);
    // prepareInsertQuery has already logged the prepare error, so here it only stops the insert.
    if (query.lastError().isValid())
        return false;
    return insertOne(file, query);
}

bool SQLiteFilesContainer::deleteFile(std::shared_ptr<FilestoreFileData> file) const
{
    // A null item counts as success with nothing deleted.
    if (!file)
        return true;
    QSqlQuery query = prepareDeleteQuery(m_database);
    if (query.lastError().isValid())
        return false;
    query.bindValue(QStringLiteral(":id"), file->getId());
    if (!query.exec()) {
        LOG(ERROR) << "PersistenceManager: Error deleting file. Error: " << errorTail(query.lastError());
        return false;
    }
    return true;
}

// All inserts share one transaction and one prepared statement. A single failed insert is logged
// inside insertOne and the loop goes on, so the commit keeps the rows that did insert. Only a
// failed begin, prepare or commit makes the call return false.
bool SQLiteFilesContainer::insertFiles(FilestoreFileList files)
{
    if (!m_database.transaction()) {
        LOG(ERROR) << "PersistenceManager: Unable to start transaction: " << m_database.lastError().text();
        return false;
    }
    QSqlQuery query = prepareInsertQuery(m_database);
    // The transaction is already open here, so it is rolled back before returning; otherwise the
    // shared connection would stay inside it.
    if (query.lastError().isValid()) {
        m_database.rollback();
        return false;
    }
    for (const auto& file : files) {
        if (file)
            insertOne(file, query);
    }
    // Ends the statement's active state so that nothing on the connection is still running when it
    // commits.
    query.finish();
    if (!m_database.commit()) {
        LOG(ERROR) << "PersistenceManager: Error commiting transaction: " << m_database.lastError().text();
        if (!m_database.rollback())
            LOG(ERROR) << "insertFiles" << ": Error rolling back transaction: " << m_database.lastError().text();
        return false;
    }
    return true;
}

// Unlike insertFiles, the first delete that fails ends the loop and rolls the whole batch back. An
// id that matches no row deletes nothing and does not count as a failure.
bool SQLiteFilesContainer::deleteFiles(FilestoreFileList files)
{
    if (!m_database.transaction()) {
        LOG(ERROR) << "PersistenceManager: Unable to start transaction: " << errorTail(m_database.lastError());
        return false;
    }
    QSqlQuery query = prepareDeleteQuery(m_database);
    if (query.lastError().isValid()) {
        m_database.rollback();
        return false;
    }
    for (const auto& file : files) {
        if (!file)
            continue;
        query.bindValue(QStringLiteral(":id"), file->getId());
        if (!query.exec()) {
            LOG(ERROR) << "PersistenceManager: Error deleting file. Error: " << errorTail(query.lastError());
            query.finish();
            if (!m_database.rollback())
                LOG(ERROR) << "deleteFiles" << ": Error rolling back transaction 1: " << m_database.lastError().text();
            return false;
        }
    }
    query.finish();
    if (!m_database.commit()) {
        LOG(ERROR) << "PersistenceManager: Error commiting transaction: " << errorTail(m_database.lastError());
        if (!m_database.rollback())
            LOG(ERROR) << "deleteFiles" << ": Error rolling back transaction 2: " << m_database.lastError().text();
        return false;
    }
    return true;
}

// Updates only the read column of the row whose id matches the item's. Affected rows are not
// checked, so an id that matches no row still returns true.
bool SQLiteFilesContainer::setReadStatus(std::shared_ptr<FilestoreFileData> file, bool read) const
{
    if (!file)
        return false;
    QSqlQuery query(m_database);
    if (!query.prepare(QStringLiteral("UPDATE messages SET read=:value WHERE id =:id;"))) {
        LOG(ERROR) << "PersistenceManager: Error preparing query. Error: " << errorTail(query.lastError());
        return false;
    }
    query.bindValue(QStringLiteral(":id"), file->getId());
    query.bindValue(QStringLiteral(":value"), storedBool(read));
    if (!query.exec()) {
        LOG(ERROR) << "PersistenceManager: Error marking file as read. Error: " << errorTail(query.lastError());
        return false;
    }
    return true;
}

bool SQLiteFilesContainer::setLocalPath(std::shared_ptr<FilestoreFileData> file, const QString& path) const
{
    if (!file)
        return false;
    QSqlQuery query(m_database);
    if (!query.prepare(QStringLiteral("UPDATE messages SET path=:path WHERE id =:id;"))) {
        LOG(ERROR) << "PersistenceManager: Error preparing query. Error: " << errorTail(query.lastError());
        return false;
    }
    query.bindValue(QStringLiteral(":id"), file->getId());
    query.bindValue(QStringLiteral(":path"), storedText(path));
    if (!query.exec()) {
        LOG(ERROR) << "PersistenceManager: Error storing the local path of a file. Error: "
                   << errorTail(query.lastError());
        return false;
    }
    // Unlike setReadStatus, a statement that ran but matched no row is reported as failure. An
    // item that was never inserted is one example, since its id matches nothing.
    if (query.numRowsAffected() != 1) {
        LOG(ERROR) << "PersistenceManager: No stored file with id " << file->getId() << " for its local path";
        return false;
    }
    return true;
}

// Reports first use when there is no sqlite_sequence table, or when it holds no counter for
// messages or a counter of zero. SQLite keeps that table only for AUTOINCREMENT tables that have
// had rows inserted. Query errors return false.
bool SQLiteFilesContainer::isFirstUsage() const
{
    QSqlQuery query(m_database);
    if (!query.exec(QStringLiteral(
            "SELECT count(*) FROM sqlite_master where name = 'sqlite_sequence' and type = 'table'"))) {
        LOG(ERROR) << "PersistenceManager: Error checking sqlite_sequence table. Error: " << errorTail(query.lastError());
        return false;
    }
    // Starts at 1, so a result with no rows counts as the table existing and goes on to the
    // sequence check. Only an explicit zero count means first use.
    int count = 1;
    while (query.next())
        count = query.value(0).toInt();
    if (count == 0)
        return true;
    if (!query.exec(QStringLiteral("SELECT seq FROM sqlite_sequence where name='messages'"))) {
        LOG(ERROR) << "PersistenceManager: Error checking sqlite_sequence table. Error: " << errorTail(query.lastError());
        return false;
    }
    // No row for messages leaves 0, which also counts as first use. After rows with ids up to 5
    // have been inserted, seq reads 5 and the answer is false.
    int sequence = 0;
    while (query.next())
        sequence = query.value(0).toInt();
    return sequence == 0;
}

} // namespace persistence

// The macro is this file's own: the library compiles in unity batches.
#undef LOG
