/*
 * Maps each settings key to its stored name and keeps the values as text in the usersettings
 * table. prepareQuery has to run after setDatabase, since setValue and getValue only rebind and
 * rerun its three prepared statements. A write first tries an update by key and inserts only when
 * no row matched, so each key written through this path keeps at most one row. Bool and int values
 * are turned into text before taking the same path.
 */
#include "sqliteusersettingscontainer.h"

#include "storagelog.h"

#define LOG(level) STORAGE_LOG(level, "src/sqliteusersettingscontainer")

namespace persistence {

// These names are the stored keys, so renaming one makes values saved under the old name
// unreachable.
void UserSettingsInitializer::initDescriptions(QMap<UserSettingsKey, QString>& map)
{
    map.insert(SAVE_CHAT_HISTORY, QStringLiteral("SaveChatHistory"));
    map.insert(CHAT_HISTORY_MESSAGES, QStringLiteral("ChatHistoryMessages"));
    map.insert(LAST_FB_DEPRECATED_ALERT, QStringLiteral("LastFBDeprecatedAlert"));
    map.insert(OPEN_TABBED_CHAT_WINDOW, QStringLiteral("OpenTabbedChatWindow"));
    map.insert(LAST_UPLOAD_FOLDER, QStringLiteral("LastUploadFolder"));
    map.insert(LAST_OPEN_PICTURE_FOLDER, QStringLiteral("LastOpenPictureFolder"));
    map.insert(LAST_SAVE_PICTURE_FOLDER, QStringLiteral("LastSavePictureFolder"));
    map.insert(ROSTER_HASH, QStringLiteral("RosterHash"));
    map.insert(ALLOW_TOASTERS, QStringLiteral("AllowToasters"));
    map.insert(LAST_RECEIPT_ID, QStringLiteral("LastReceiptId"));
}

const UserSettingsKey UserSettingsInitializer::defaultValue = SAVE_CHAT_HISTORY;
const QString UserSettingsInitializer::defaultDescription = QStringLiteral("Unknown");

void SQLiteUserSettingsContainer::prepareQuery()
{
    m_updateQuery = QSqlQuery(m_database);
    if (!m_updateQuery.prepare(QStringLiteral("UPDATE usersettings SET value=:value WHERE key =:key;")))
        LOG(ERROR) << "prepareQuery" << ": Unable to prepare update query. Error: "
                   << errorTail(m_updateQuery.lastError());
    m_insertQuery = QSqlQuery(m_database);
    if (!m_insertQuery.prepare(QStringLiteral("INSERT INTO usersettings (value, key) VALUES (:value,:key);")))
        LOG(ERROR) << "prepareQuery" << ": Unable to prepare insert query. Error: "
                   << errorTail(m_insertQuery.lastError());
    m_selectQuery = QSqlQuery(m_database);
    if (!m_selectQuery.prepare(QStringLiteral("SELECT value FROM usersettings WHERE key=:key;")))
        LOG(ERROR) << "PersistenceManager: Unable to prepare select query. Error: "
                   << errorTail(m_selectQuery.lastError());
}

// An upsert in two statements. Example: the first write of RosterHash updates zero rows and falls
// through to the insert, while a later write updates that one row and returns. A failed update
// returns without trying the insert.
void SQLiteUserSettingsContainer::setValue(const UserSettings& key, const QString& value)
{
    const QString keyText = key.getDescription();
    m_updateQuery.bindValue(QStringLiteral(":key"), keyText);
    m_updateQuery.bindValue(QStringLiteral(":value"), storedText(value));
    if (!m_updateQuery.exec()) {
        LOG(ERROR) << "setValue" << ": Error update setting. Error: " << errorTail(m_updateQuery.lastError());
        return;
    }
    if (m_updateQuery.numRowsAffected() != 0)
        return;
    m_insertQuery.bindValue(QStringLiteral(":key"), keyText);
    m_insertQuery.bindValue(QStringLiteral(":value"), storedText(value));
    if (!m_insertQuery.exec())
        LOG(ERROR) << "setValue" << ": Error insert setting. Error: " << errorTail(m_insertQuery.lastError());
}

void SQLiteUserSettingsContainer::setValue(const UserSettings& key, const bool& value)
{
    setValue(key, storedBool(value));
}

void SQLiteUserSettingsContainer::setValue(const UserSettings& key, const int& value)
{
    // Stored as decimal text, so 42 is written as 42 and comes back from getValue as a string.
    setValue(key, QString::number(value, 10));
}

// Returns a null QVariant when the key has no row or the query failed. finish() frees the
// statement for the next call.
QVariant SQLiteUserSettingsContainer::getValue(const UserSettings& key)
{
    m_selectQuery.bindValue(QStringLiteral(":key"), key.getDescription());
    if (!m_selectQuery.exec())
        LOG(ERROR) << "getValue" << errorTail(m_selectQuery.lastError());
    QVariant result;
    if (m_selectQuery.isActive() && m_selectQuery.next()) {
        const QVariant value = m_selectQuery.value(0);
        if (value.isValid())
            result = value;
    }
    m_selectQuery.finish();
    return result;
}

} // namespace persistence

// The macro is this file's own: the library compiles in unity batches.
#undef LOG
