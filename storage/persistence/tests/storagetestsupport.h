// Helpers for the storage tests: an account database in a throw-away
// folder, fixture files built with the sqlite3 shell, and rows read through
// a connection of the test's own.
#pragma once

#include "persistence/persistencemanagerimplementation.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

namespace storage_test {

// The folder of the fixture scripts.
QString fixtureDir();

// Builds a database file from a fixture script with the sqlite3 shell;
// false when the shell failed.
bool buildFixture(const QString& script, const QString& databasePath);

// Runs SQL through the sqlite3 shell on a file (for setting up odd states).
bool runShell(const QString& databasePath, const QString& sql);

// Every row of a statement, each as a list of column values, read through a
// short-lived connection of its own.
QList<QVariantList> readRows(const QString& databasePath, const QString& statement);
QVariant readValue(const QString& databasePath, const QString& statement);

// A signed-in account: a manager of its own over a throw-away data folder.
class Account
{
public:
    explicit Account(const QString& jid = QStringLiteral("me@velmora.test"));
    ~Account();

    // Starts the manager; true when it reported success.
    bool start();
    void stop();
    // Destroys the manager without its shutdown, as the end of the program
    // does, and puts a fresh one in its place.
    void endWithoutShutdown();

    QString folder() const { return m_folder.path(); }
    QString databasePath() const;
    persistence::PersistenceManagerImplementation& manager() { return *m_manager; }
    void setJid(const QString& jid) { m_jid = jid; }

private:
    std::unique_ptr<persistence::PersistenceManagerImplementation> makeManager();

    QTemporaryDir m_folder;
    QString m_jid;
    std::unique_ptr<persistence::PersistenceManagerImplementation> m_manager;
    bool m_started = false;
};

// A read transaction that a sqlite3 shell holds on a file until release()
// or destruction.
class ReadLock
{
public:
    explicit ReadLock(const QString& databasePath);
    ~ReadLock();
    bool held() const { return m_held; }
    void release();

private:
    std::unique_ptr<QProcess> m_shell;
    bool m_held = false;
};

// Restarts the account on its file turned back to the older rollback
// journal while a reader holds it, so that the start cannot convert it to a
// write-ahead log. There, unlike with a write-ahead log, the reader holds
// back every commit until it is released. Null when that could not be set up.
std::unique_ptr<ReadLock> restartHeldByAReader(Account& account);

} // namespace storage_test

// Readable values in failure messages.
void PrintTo(const QVariant& value, std::ostream* os);
