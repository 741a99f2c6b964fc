// The call history in the table callhistory, keyed by the start time.
#pragma once

#include "persistence/callhistorycontainer.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace persistence {

// Call records go through the QSqlDatabase handle given to setDatabase; before that call the
// member is a default-constructed handle with no connection.
class SQLiteCallHistoryContainer : public CallHistoryContainer
{
public:
    QList<std::shared_ptr<object_library::CallHistoryEntryData>> getLastSIPCalls(int count) const override;
    bool saveCall(const object_library::CallHistoryEntryData& entry) const override;

    // A copied QSqlDatabase refers to the same connection as the original rather than opening
    // another one.
    void setDatabase(const QSqlDatabase& database) { m_database = database; }

private:
    bool prepareInsert(const object_library::CallHistoryEntryData& entry, QSqlQuery& query) const;
    QList<std::shared_ptr<object_library::CallHistoryEntryData>> getListFromQuery(QSqlQuery& query) const;

    QSqlDatabase m_database;
};

} // namespace persistence
