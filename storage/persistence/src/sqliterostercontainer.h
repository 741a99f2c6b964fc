// The cached roster in the table roster, one row per item.
#pragma once

#include "persistence/rostercontainer.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace persistence {

class SqliteRosterContainer : public RosterContainer
{
public:
    bool saveRoster(const RosterItemList& items) override;
    RosterItemList loadRoster() override;
    void insertContact(std::shared_ptr<object_library::RosterItemData> item) override;
    void updateContact(std::shared_ptr<object_library::RosterItemData> item) override;
    void deleteContact(std::shared_ptr<object_library::JabberId> jid) override;

    void setDatabase(const QSqlDatabase& database) { m_database = database; }
    // Prepares the four statements on the connection given to setDatabase and returns false at the
    // first one that fails. Call it after setDatabase and before the other members.
    bool prepareQuery();

private:
    void bindItem(QSqlQuery& query, const object_library::RosterItemData& item);

    QSqlDatabase m_database;
    // Prepared once by prepareQuery and reused by every call, so bound values carry over between
    // calls until they are rebound.
    QSqlQuery m_insertQuery;
    QSqlQuery m_selectQuery;
    QSqlQuery m_updateQuery;
    QSqlQuery m_deleteQuery;
};

} // namespace persistence
