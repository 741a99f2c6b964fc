// The SQLite form of the persistence manager: one database file per account
// in the data folder, its schema version in the header's user version, and
// the upgrade steps that bring any older file to the current version in one
// transaction. The files are the user's alone (mode 0600) and use a
// write-ahead log, so that readers and the writer do not block each other.
#pragma once

#include "persistence/persistencemanager.h"
#include "persistence/usersettingscontainer.h"

#include <QSqlDatabase>

#include <functional>
#include <memory>

namespace persistence {

class SQLiteFilesContainer;
class SQLiteCallHistoryContainer;
class SQLiteChatHistoryContainer;
class SQLiteUserSettingsContainer;
class SQLLiteChatWindowStateContainer;
class SQLiteChatWallpaperContainer;
class SqliteRosterContainer;
class WalCheckpointer;

class PersistenceManagerImplementation : public PersistenceManager
{
    Q_OBJECT
public:
    static const int CurrentSchemaVersion = 6;
    // The most the account file's connection keeps of it in memory.
    static const int PageCacheKiB = 1024;

    PersistenceManagerImplementation();
    ~PersistenceManagerImplementation() override;

    void startup() override;
    void shutdown() override;

    FilesContainer* getFilesContainer() const override;
    CallHistoryContainer* getCallHistoryContainer() const override;
    ChatHistoryContainer* getChatHistoryContainer() const override;
    UserSettingsContainer* getUserSettingsContainer() const override;
    ChatWindowStateContainer* getChatWindowStateContainer() const override;
    ChatWallpaperContainer* getChatWallpaperContainer() override;
    RosterContainer* getRosterContainer() const override;

    // The account's file name: the bare JID and ".db", with "*" turned into
    // "%" and "/" and "\" into "-".
    static QString databaseFileName(const QString& accountJid);
    // The folder of the account files (the application's data folder).
    static QString dataFolder();
    // Where the files go; tests point it at a folder of their own.
    void setDataFolderProvider(std::function<QString()> provider) { m_dataFolderProvider = std::move(provider); }
    // How long a statement waits for another connection's lock.
    void setBusyTimeout(int milliseconds) { m_busyTimeoutMs = milliseconds; }
    // The size of the write-ahead log past which the checkpoint worker
    // copies it back into the file; the log is cut back to it afterwards.
    // Takes effect at the next start.
    void setCheckpointThreshold(qint64 bytes) { m_checkpointThresholdBytes = bytes; }
    WalCheckpointer& checkpointer() { return *m_checkpointer; }

    bool checkSchemaVersion();
    int getSchemaVersion() const;

private:
    static void keepAccountFilePrivate(const QString& path);
    bool useWriteAheadLog();
    void limitPageCache();
    void createHistoryIndexes();
    void checkpointOffTheCommitPath(const QString& path);
    void checkpointAtClose();
    bool upgradeDatabaseSchema(int version);
    bool upgradeToVersion(int target);
    bool upgradeToVersion1();
    bool upgradeToVersion2();
    bool upgradeToVersion3();
    bool upgradeToVersion4();
    bool upgradeToVersion5();
    bool upgradeToVersion6();
    void execQuery(const QString& statement, bool& ok);
    void upgradeSchemaVersion(int version, bool& ok);
    bool initSettingValue(const UserSettings& key, const QString& value);
    void rollback(const char* operation, const char* detail);

    std::shared_ptr<SQLiteFilesContainer> m_filesContainer;
    std::shared_ptr<SQLiteCallHistoryContainer> m_callHistoryContainer;
    std::shared_ptr<SQLiteChatHistoryContainer> m_chatHistoryContainer;
    std::shared_ptr<SQLiteUserSettingsContainer> m_userSettingsContainer;
    std::shared_ptr<SQLLiteChatWindowStateContainer> m_chatWindowStateContainer;
    std::shared_ptr<SQLiteChatWallpaperContainer> m_chatWallpaperContainer;
    std::shared_ptr<SqliteRosterContainer> m_rosterContainer;
    QSqlDatabase m_database;

    std::function<QString()> m_dataFolderProvider;
    int m_busyTimeoutMs = 5000;
    qint64 m_checkpointThresholdBytes;
    // Last, so that it goes first: its thread ends before anything else.
    std::unique_ptr<WalCheckpointer> m_checkpointer;
};

} // namespace persistence
