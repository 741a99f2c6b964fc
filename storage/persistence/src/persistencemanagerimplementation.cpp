#include "persistencemanagerimplementation.h"

#include "sqlitecallhistorycontainer.h"
#include "sqlitechathistorycontainer.h"
#include "sqlitechatwallpapercontainer.h"
#include "sqlitefilescontainer.h"
#include "sqliterostercontainer.h"
#include "sqliteusersettingscontainer.h"
#include "sqllitechatwindowstatecontainer.h"
#include "storagelog.h"
#include "walcheckpointer.h"

#include "object_library/jabberid.h"
#include "settings/privatefiles.h"
#include "settings/settingsmanager.h"

#include <QDir>
#include <QSqlQuery>

#define LOG(level) STORAGE_LOG(level, "src/persistencemanagerimplementation")

namespace persistence {

namespace {

const QString kCreateMessages = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS messages (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
    "name TEXT NOT NULL, timestamp NUMERIC NOT NULL ON CONFLICT FAIL, sender TEXT NOT NULL, "
    "recipient TEXT, description TEXT, received BOOL, read BOOL, path TEXT, tags TEXT NOT NULL, "
    "duration INTEGER, size INTEGER NOT NULL, hash TEXT);");
const QString kCreateCallHistory = QStringLiteral(
    "CREATE TABLE [callhistory] ([timestamp] datetime PRIMARY KEY NOT NULL, "
    "[duration] integer NOT NULL, [direction] bit NOT NULL, [type] tinyint NOT NULL, "
    "[contact] varchar(50) NOT NULL, [result] tinyint NOT NULL);");
const QString kCreateChatHistory = QStringLiteral(
    "CREATE TABLE [chathistory] ([id] INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
    "[timestamp] datetime NOT NULL, [direction] bit NOT NULL, [type] tinyint NOT NULL, "
    "[contact] varchar(100) NOT NULL, [message] varchar(4028) NOT NULL);");
const QString kCreateOutOfRecordContacts = QStringLiteral(
    "CREATE TABLE [outofrecordcontacts] ([id] INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
    "[contact] varchar(100) NOT NULL);");
const QString kCreateUserSettings = QStringLiteral(
    "CREATE TABLE [usersettings] ([key] TEXT PRIMARY KEY NOT NULL, [value] TEXT NOT NULL);");
const QString kCreateChatWindowState = QStringLiteral(
    "CREATE TABLE chatWindowState (contact text PRIMARY KEY NOT NULL, geometry blob NOT NULL, "
    "tabWidgetId integer NOT NULL, indexInTabWidget integer NOT NULL);");
const QString kCreateChatWallpapers = QStringLiteral(
    "CREATE TABLE chatWallpapers (contactBareJid text PRIMARY KEY NOT NULL, wallpaper blob NOT NULL);");
const QString kCreateRoster = QStringLiteral(
    "CREATE TABLE [roster] ([jid] varchar(1000) PRIMARY KEY NOT NULL, [ask] varchar(100) NULL, "
    "[subscription] varchar(1000) NULL, [nickname] varchar(1000) NULL, [groups] varchar(4000) NULL)");

} // namespace

PersistenceManager* PersistenceManager::getInstance()
{
    static PersistenceManagerImplementation instance;
    return &instance;
}

PersistenceManagerImplementation::PersistenceManagerImplementation()
    : m_filesContainer(std::make_shared<SQLiteFilesContainer>())
    , m_callHistoryContainer(std::make_shared<SQLiteCallHistoryContainer>())
    , m_chatHistoryContainer(std::make_shared<SQLiteChatHistoryContainer>())
    , m_userSettingsContainer(std::make_shared<SQLiteUserSettingsContainer>())
    , m_chatWindowStateContainer(std::make_shared<SQLLiteChatWindowStateContainer>())
    , m_chatWallpaperContainer(std::make_shared<SQLiteChatWallpaperContainer>())
    , m_rosterContainer(std::make_shared<SqliteRosterContainer>())
    , m_dataFolderProvider(&PersistenceManagerImplementation::dataFolder)
    , m_checkpointThresholdBytes(WalCheckpointer::DefaultThresholdBytes)
    , m_checkpointer(std::make_unique<WalCheckpointer>())
{
    m_chatHistoryContainer->setCommitObserver([this] { m_checkpointer->commitDone(); });
}

PersistenceManagerImplementation::~PersistenceManagerImplementation()
{
    // The worker's thread ends first, then the handle goes; nothing is
    // flushed.
    m_checkpointer->stop();
    m_database = QSqlDatabase();
}

QString PersistenceManagerImplementation::dataFolder()
{
    return settings::SettingsManager::getVelmoraDirectory();
}

QString PersistenceManagerImplementation::databaseFileName(const QString& accountJid)
{
    QString name = object_library::JabberId(accountJid).getBareJabberId() + QStringLiteral(".db");
    name.replace(QLatin1Char('*'), QLatin1Char('%'));
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QLatin1Char('\\'), QLatin1Char('-'));
    return name;
}

void PersistenceManagerImplementation::startup()
{
    // A connection left by an earlier start is replaced, after the worker
    // that checkpoints its file has ended.
    m_checkpointer->stop();
    if (m_database.isOpen())
        checkpointAtClose();
    m_database = QSqlDatabase();
    if (QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection)))
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));

    const QString path = QDir::toNativeSeparators(m_dataFolderProvider() + QDir::separator()
                                                  + databaseFileName(currentAccountJid()));
    keepAccountFilePrivate(path);
    m_database.setDatabaseName(path);
    m_database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyTimeoutMs));
    if (!m_database.open()) {
        LOG(ERROR) << "PersistenceManager: Cannot open database - Error:" << m_database.lastError().text();
        Q_EMIT notifyStartupFailure(error_codes::DATABASE_ERROR);
        return;
    }
    LOG(INFO) << "PersistenceManager: Database open successful";
    limitPageCache();

    if (!checkSchemaVersion()) {
        LOG(ERROR) << "PersistenceManager: Error upgrading database";
        Q_EMIT notifyStartupFailure(error_codes::DATABASE_ERROR);
        return;
    }
    // A file of a newer schema is left as its writer made it.
    if (getSchemaVersion() <= CurrentSchemaVersion) {
        const bool writeAheadLog = useWriteAheadLog();
        createHistoryIndexes();
        if (writeAheadLog)
            checkpointOffTheCommitPath(path);
    }

    m_filesContainer->setDatabase(m_database);
    m_callHistoryContainer->setDatabase(m_database);
    m_chatHistoryContainer->setDatabase(m_database);
    m_chatHistoryContainer->prepareQuery();
    m_userSettingsContainer->setDatabase(m_database);
    m_userSettingsContainer->prepareQuery();
    m_chatWindowStateContainer->setDatabase(m_database);
    m_chatWindowStateContainer->startup();
    m_chatWallpaperContainer->setDatabase(m_database);
    m_rosterContainer->setDatabase(m_database);
    m_rosterContainer->prepareQuery();
    Q_EMIT notifyStartupSuccess();
}

void PersistenceManagerImplementation::limitPageCache()
{
    // The connection's page cache fills as the account's file grows, up to
    // SQLite's default of 2 MiB: over a long session of a new account that
    // was most of the client's growth. Pages read again come from the
    // system's file cache, and writes touch few pages at a time.
    QSqlQuery query(m_database);
    if (!query.exec(QStringLiteral("PRAGMA cache_size=-%1").arg(PageCacheKiB)))
        LOG(WARNING) << "PersistenceManager: Unable to limit the page cache - Error:" << query.lastError().text();
}

void PersistenceManagerImplementation::keepAccountFilePrivate(const QString& path)
{
    // SQLite would create a new file readable by everyone; it gives the
    // -wal and -shm files the mode of the database file. A missing folder
    // leaves no file, and the open below reports it.
    settings::createPrivateFile(path);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        settings::keepPrivate(path + QLatin1String(suffix));
}

bool PersistenceManagerImplementation::useWriteAheadLog()
{
    // With a write-ahead log, the export's long read and the flushes of the
    // GUI thread do not wait for each other. The mode stays with the file,
    // so an older file converts once. A file that another program holds
    // right now keeps its mode until a later start.
    QSqlQuery query(m_database);
    if (query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && query.next()
        && query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0) {
        // With the log, a commit need not wait for the disk: a crash of the
        // program loses nothing committed, and the file stays whole after a
        // power cut, which may undo the last commits (a few seconds, as the
        // history's write queue already may). A commit per burst of receipts
        // then costs no more in a long history than in a short one.
        query.finish();
        if (!query.exec(QStringLiteral("PRAGMA synchronous=NORMAL")))
            LOG(WARNING) << "PersistenceManager: Unable to relax the commit wait - Error:" << query.lastError().text();
        return true;
    }
    LOG(WARNING) << "PersistenceManager: Unable to switch the database to write-ahead logging, it keeps its "
                    "journal mode - Error:"
                 << query.lastError().text();
    return false;
}

void PersistenceManagerImplementation::checkpointOffTheCommitPath(const QString& path)
{
    // SQLite copies the log back into the file inside the commit that
    // fills it past a thousand pages: that commit then writes and syncs as
    // many pages of the file, scattered over a long history. Here a worker
    // with a connection of its own does it, and no commit waits for it. The
    // settings below belong to this connection, not to the file.
    if (!m_checkpointer->start(path, m_checkpointThresholdBytes)) {
        LOG(WARNING) << "PersistenceManager: No checkpoint worker, commits keep checkpointing the log themselves";
        return;
    }
    QSqlQuery query(m_database);
    // Once a checkpoint copied every page, the next commit cuts the log
    // file back to this size, so that one long burst does not leave a large
    // file behind for the rest of the session.
    if (!query.exec(QStringLiteral("PRAGMA journal_size_limit=%1").arg(m_checkpointThresholdBytes)))
        LOG(WARNING) << "PersistenceManager: Unable to limit the log's size - Error:" << query.lastError().text();
    query.finish();
    if (!query.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")))
        LOG(WARNING) << "PersistenceManager: Unable to leave checkpoints to the worker, commits keep doing them - "
                        "Error:"
                     << query.lastError().text();
}

void PersistenceManagerImplementation::checkpointAtClose()
{
    // The log is copied into the file and emptied, so that it does not stay
    // behind when another connection (an export still reading, a second
    // client on the same account) keeps the file open. Closing never waits
    // for such a reader: what it still needs stays in the log, committed,
    // and a later checkpoint copies it.
    QSqlQuery query(m_database);
    if (!query.exec(QStringLiteral("PRAGMA busy_timeout=0"))) {
        LOG(WARNING) << "PersistenceManager: Unable to close without waiting - Error:" << query.lastError().text();
        return;
    }
    query.finish();
    if (!query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) || !query.next()) {
        LOG(WARNING) << "PersistenceManager: Unable to checkpoint the log at close, it keeps the last commits - "
                        "Error:"
                     << query.lastError().text();
        return;
    }
    if (query.value(0).toInt() != 0)
        LOG(INFO) << "PersistenceManager: A reader holds part of the log, a later checkpoint copies it";
    query.finish();
}

void PersistenceManagerImplementation::createHistoryIndexes()
{
    // The history's own lookups: a receipt finds its row by notification id,
    // a page walks one contact's rows newest first (the id orders them, the
    // time stamp is read from the index). Indexes are not part of the schema
    // version: a file without them gets them here, and an older build reads
    // a file that has them.
    static const char* const statements[] = {
        "CREATE INDEX IF NOT EXISTS chathistory_notificationid ON chathistory (notificationId)",
        "CREATE INDEX IF NOT EXISTS chathistory_contact_time ON chathistory (contact, id, timestamp)",
    };
    for (const char* statement : statements) {
        QSqlQuery query(m_database);
        if (!query.exec(QLatin1String(statement)))
            LOG(WARNING) << "PersistenceManager: Unable to create a chat history index, lookups scan the table - "
                            "Error:"
                         << query.lastError().text();
    }
}

void PersistenceManagerImplementation::shutdown()
{
    m_chatHistoryContainer->shutdown();
    m_chatWindowStateContainer->shutdown();
    // A checkpoint under way ends first; the worker's connection is gone
    // before the client's closes.
    m_checkpointer->stop();
    if (m_database.isOpen()) {
        checkpointAtClose();
        m_database.close();
        LOG(INFO) << "PersistenceManager: Database closed";
    }
    // The stores keep copies of the closed handle; Qt only warns that the
    // name is still in use, which is harmless here.
    m_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
}

FilesContainer* PersistenceManagerImplementation::getFilesContainer() const { return m_filesContainer.get(); }
CallHistoryContainer* PersistenceManagerImplementation::getCallHistoryContainer() const
{
    return m_callHistoryContainer.get();
}
ChatHistoryContainer* PersistenceManagerImplementation::getChatHistoryContainer() const
{
    return m_chatHistoryContainer.get();
}
UserSettingsContainer* PersistenceManagerImplementation::getUserSettingsContainer() const
{
    return m_userSettingsContainer.get();
}
ChatWindowStateContainer* PersistenceManagerImplementation::getChatWindowStateContainer() const
{
    return m_chatWindowStateContainer.get();
}
ChatWallpaperContainer* PersistenceManagerImplementation::getChatWallpaperContainer()
{
    return m_chatWallpaperContainer.get();
}
RosterContainer* PersistenceManagerImplementation::getRosterContainer() const { return m_rosterContainer.get(); }

// --- schema version and upgrade steps ---

bool PersistenceManagerImplementation::checkSchemaVersion()
{
    const int version = getSchemaVersion();
    if (version < 0)
        return false;
    LOG(INFO) << "PersistenceManager: Schema version: " << version;
    if (version > 5)
        return true;
    return upgradeDatabaseSchema(version);
}

int PersistenceManagerImplementation::getSchemaVersion() const
{
    QSqlQuery query(m_database);
    if (!query.exec(QStringLiteral("PRAGMA user_version;"))) {
        LOG(ERROR) << "PersistenceManager: Unable to retrieve schema version";
        return -1;
    }
    if (!query.next()) {
        LOG(ERROR) << "getSchemaVersion" << ": Unable to retrieve";
        return -1;
    }
    return query.value(0).toInt();
}

bool PersistenceManagerImplementation::upgradeDatabaseSchema(int version)
{
    if (!m_database.transaction()) {
        LOG(ERROR) << "PersistenceManager: Unable to start transaction - Error:" << m_database.lastError().text();
        return false;
    }
    for (int target = qMax(version, 0) + 1; target <= CurrentSchemaVersion; ++target) {
        // A failed step has rolled back and logged already.
        if (!upgradeToVersion(target))
            return false;
    }
    if (!m_database.commit()) {
        LOG(ERROR) << "upgradeDatabaseSchema" << ": Could not commit - Error:" << m_database.lastError().text();
        if (!m_database.rollback())
            LOG(ERROR) << "upgradeDatabaseSchema" << ": Could not do rollback - Error:"
                       << m_database.lastError().text();
        return false;
    }
    return true;
}

bool PersistenceManagerImplementation::upgradeToVersion(int target)
{
    switch (target) {
    case 1: return upgradeToVersion1();
    case 2: return upgradeToVersion2();
    case 3: return upgradeToVersion3();
    case 4: return upgradeToVersion4();
    case 5: return upgradeToVersion5();
    case 6: return upgradeToVersion6();
    default:
        LOG(ERROR) << "upgradeToVersion" << ": no upgrade step leads to version " << target;
        rollback("upgradeToVersion", ": Could not do rollback ");
        return false;
    }
}

void PersistenceManagerImplementation::rollback(const char* operation, const char* detail)
{
    if (!m_database.rollback())
        LOG(ERROR) << operation << detail << " - Error:" << m_database.lastError().text();
}

void PersistenceManagerImplementation::execQuery(const QString& statement, bool& ok)
{
    if (!ok)
        return;
    QSqlQuery query(m_database);
    if (query.exec(statement))
        return;
    LOG(ERROR) << "execQuery" << " Error upgrading database - Error:" << query.lastError().text() << "\n"
               << " query: " << statement;
    query.finish();
    rollback("execQuery", ": Could not do rollback ");
    ok = false;
}

void PersistenceManagerImplementation::upgradeSchemaVersion(int version, bool& ok)
{
    if (!ok)
        return;
    QSqlQuery query(m_database);
    if (query.exec(QStringLiteral("PRAGMA user_version = %0;").arg(version)))
        return;
    LOG(ERROR) << "upgradeSchemaVersion" << " Error upgrading database - Error:" << query.lastError().text()
               << "upgrading to version: " << version;
    rollback("upgradeSchemaVersion", ": Could not do rollback ");
    ok = false;
}

bool PersistenceManagerImplementation::initSettingValue(const UserSettings& key, const QString& value)
{
    QSqlQuery query(m_database);
    if (!query.prepare(QStringLiteral("INSERT INTO usersettings (key, value) VALUES (:key, :value);"))) {
        LOG(ERROR) << "initSettingValue" << ": Error preparing insert. Error: " << errorTail(query.lastError());
        return false;
    }
    query.bindValue(QStringLiteral(":key"), key.getDescription());
    query.bindValue(QStringLiteral(":value"), value);
    if (!query.exec()) {
        LOG(ERROR) << "initSettingValue" << ": Error insert setting. Error: " << errorTail(query.lastError());
        return false;
    }
    return true;
}

bool PersistenceManagerImplementation::upgradeToVersion1()
{
    LOG(INFO) << "upgradeToVersion1" << "Upgrade to version 1";
    bool ok = true;
    execQuery(QStringLiteral("DROP TABLE IF EXISTS messages;"), ok);
    execQuery(kCreateMessages, ok);
    upgradeSchemaVersion(1, ok);
    return ok;
}

bool PersistenceManagerImplementation::upgradeToVersion2()
{
    LOG(INFO) << "upgradeToVersion2" << "Upgrade to version 2";
    bool ok = true;
    execQuery(QStringLiteral("DROP TABLE IF EXISTS callhistory;"), ok);
    execQuery(kCreateCallHistory, ok);
    upgradeSchemaVersion(2, ok);
    return ok;
}

bool PersistenceManagerImplementation::upgradeToVersion3()
{
    LOG(INFO) << "upgradeToVersion3" << "Upgrade to version 3";
    bool ok = true;
    execQuery(QStringLiteral("DROP TABLE IF EXISTS chathistory;"), ok);
    execQuery(QStringLiteral("DROP TABLE IF EXISTS outofrecordcontacts;"), ok);
    execQuery(QStringLiteral("DROP TABLE IF EXISTS usersettings;"), ok);
    execQuery(kCreateChatHistory, ok);
    execQuery(kCreateOutOfRecordContacts, ok);
    execQuery(kCreateUserSettings, ok);
    if (!ok)
        return false;
    if (!initSettingValue(SAVE_CHAT_HISTORY, QStringLiteral("true"))
        || !initSettingValue(CHAT_HISTORY_MESSAGES, QStringLiteral("25"))) {
        LOG(ERROR) << "PersistenceManager: Error inserting settings values on database to version 3 - Error: "
                      "can not init setting values";
        rollback("upgradeToVersion3", ": Could not do rollback 7");
        return false;
    }
    upgradeSchemaVersion(3, ok);
    return ok;
}

bool PersistenceManagerImplementation::upgradeToVersion4()
{
    LOG(INFO) << "upgradeToVersion4" << "Upgrade to version 4";
    bool ok = true;
    execQuery(QStringLiteral("DROP TABLE IF EXISTS chatWindowStatus;"), ok);
    // A file that reached version 3 may already hold the table.
    execQuery(QStringLiteral("DROP TABLE IF EXISTS chatWindowState;"), ok);
    execQuery(kCreateChatWindowState, ok);
    upgradeSchemaVersion(4, ok);
    return ok;
}

bool PersistenceManagerImplementation::upgradeToVersion5()
{
    LOG(INFO) << "upgradeToVersion5" << "Upgrade to version 5";
    bool ok = true;
    execQuery(QStringLiteral("DROP TABLE IF EXISTS chatWallpapers;"), ok);
    execQuery(kCreateChatWallpapers, ok);
    execQuery(QStringLiteral("DROP TABLE IF EXISTS roster;"), ok);
    execQuery(kCreateRoster, ok);
    upgradeSchemaVersion(5, ok);
    return ok;
}

bool PersistenceManagerImplementation::upgradeToVersion6()
{
    LOG(INFO) << "upgradeToVersion6" << "Upgrade to version 6";
    bool ok = true;
    execQuery(QStringLiteral("ALTER TABLE chathistory ADD COLUMN notificationid varchar(20) NULL"), ok);
    execQuery(QStringLiteral("ALTER TABLE chathistory ADD COLUMN notificationstate int NULL"), ok);
    upgradeSchemaVersion(6, ok);
    return ok;
}

} // namespace persistence

// The macro is this file's own: the library compiles in unity batches.
#undef LOG
