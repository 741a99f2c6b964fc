// The per-account settings in the table usersettings. Statements are
// prepared once per sign-in on that account's database.
#pragma once

#include "persistence/usersettingscontainer.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace persistence {

class SQLiteUserSettingsContainer : public UserSettingsContainer
{
public:
    SQLiteUserSettingsContainer() = default;

    void setValue(const UserSettings& key, const QString& value) override;
    void setValue(const UserSettings& key, const bool& value) override;
    void setValue(const UserSettings& key, const int& value) override;
    QVariant getValue(const UserSettings& key) override;

    void setDatabase(const QSqlDatabase& database) { m_database = database; }
    void prepareQuery();

private:
    QSqlDatabase m_database;
    QSqlQuery m_updateQuery;
    QSqlQuery m_insertQuery;
    QSqlQuery m_selectQuery;
};

} // namespace persistence
