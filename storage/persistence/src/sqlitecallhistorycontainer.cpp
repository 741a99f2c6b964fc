/*
 * Writes call records to the callhistory table and reads back, among the calls of type 0 and
 * direction 1, the latest one per contact. Both paths run on the connection that the persistence
 * manager passes to setDatabase at start-up. saveCall builds a query, lets prepareInsert bind the
 * entry's fields and runs it; getLastSIPCalls runs a grouped select and turns its rows into
 * entries through getListFromQuery. Enums are stored as their integer values and cast back when
 * read.
 */
#include "sqlitecallhistorycontainer.h"

#include "storagelog.h"

#define LOG(level) STORAGE_LOG(level, "src/sqlitecallhistorycontainer")

namespace persistence {

using object_library::CallHistoryEntryData;

bool SQLiteCallHistoryContainer::saveCall(const CallHistoryEntryData& entry) const
{
    QSqlQuery query(m_database);
    // An error the fresh query already carries ends the save before anything is prepared, and
    // nothing is logged for it.
    if (query.lastError().isValid())
        return false;
    if (!prepareInsert(entry, query))
        return false;
    // The time stamp is the table's primary key, so a second call with the same stored time stamp
    // fails here, is logged and returns false.
    if (!query.exec()) {
        LOG(ERROR) << "saveCall" << " Error inserting. Error: " << query.lastError().text() << " Description: "
                   << query.lastError().databaseText();
        return false;
    }
    return true;
}

bool SQLiteCallHistoryContainer::prepareInsert(const CallHistoryEntryData& entry, QSqlQuery& query) const
{
    if (!query.prepare(QStringLiteral("INSERT INTO callhistory ([timestamp], duration, direction, type, contact, "
                                      "result) VALUES (:timestamp, :duration, :direction, :type, :contact, :result)"))) {
        LOG(ERROR) << "prepareInsert" << " Unable to prepare insert query. Error: " << query.lastError().text()
                   << " Description: " << query.lastError().databaseText();
        return false;
    }
    query.bindValue(QStringLiteral(":timestamp"), storedDateTime(entry.getTimestamp()));
    query.bindValue(QStringLiteral(":duration"), entry.getDuration());
    query.bindValue(QStringLiteral(":direction"), static_cast<int>(entry.getDirection()));
    query.bindValue(QStringLiteral(":type"), static_cast<int>(entry.getType()));
    query.bindValue(QStringLiteral(":contact"), storedText(entry.getContact()));
    query.bindValue(QStringLiteral(":result"), static_cast<int>(entry.getResult()));
    return true;
}

QList<std::shared_ptr<CallHistoryEntryData>> SQLiteCallHistoryContainer::getLastSIPCalls(int count) const
{
    QSqlQuery query(m_database);
    // SQLite takes the bare columns of a MAX group from the row holding that maximum. Rows alice
    // 10:00, alice 11:00 and bob 10:30 give alice 11:00, then bob 10:30; a count of 1 keeps only
    // alice.
    if (!query.prepare(QStringLiteral("SELECT MAX([timestamp]) AS [timestamp], duration, direction, type, contact, "
                                      "result FROM callhistory WHERE (type = 0) AND (direction = 1) "
                                      "GROUP BY contact ORDER BY [timestamp] DESC limit :numberOfCalls"))) {
        LOG(ERROR) << "getLastSIPCalls" << " Unable to prepare query. Error: " << query.lastError().text()
                   << " Description: " << query.lastError().databaseText();
        return {};
    }
    // SQLite reads a negative limit as no limit, so a count of -1 returns every contact.
    query.bindValue(QStringLiteral(":numberOfCalls"), count);
    if (!query.exec()) {
        LOG(ERROR) << "getLastSIPCalls" << " Unable to execute query. Error: " << query.lastError().text()
                   << " Description: " << query.lastError().databaseText();
        return {};
    }
    return getListFromQuery(query);
}

QList<std::shared_ptr<CallHistoryEntryData>> SQLiteCallHistoryContainer::getListFromQuery(QSqlQuery& query) const
{
    QList<std::shared_ptr<CallHistoryEntryData>> list;
    // The indexes follow the select's column order; both must change together.
    while (query.next()) {
        const QDateTime timestamp = dateTimeFromStored(query.value(0));
        const int duration = query.value(1).toInt();
        const int direction = query.value(2).toInt();
        const int type = query.value(3).toInt();
        const QString contact = query.value(4).toString();
        const int result = query.value(5).toInt();
        list.append(std::make_shared<CallHistoryEntryData>(
            timestamp, duration, static_cast<CallHistoryEntryData::CallDirection>(direction),
            static_cast<CallHistoryEntryData::CallType>(type), contact,
            static_cast<CallHistoryEntryData::CallResult>(result)));
    }
    return list;
}

} // namespace persistence

// The macro is this file's own: the library compiles in unity batches.
#undef LOG
