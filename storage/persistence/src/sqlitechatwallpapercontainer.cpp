/*
 * Reads, adds, deletes and replaces a contact's wallpaper bytes in the chatWallpapers table, keyed
 * by contactBareJid, through m_database. Every method first turns away an empty contact, an empty
 * picture where one is written, and an invalid database, then prepares fresh queries.
 * removeWallpaper wraps its delete in a transaction when it can open one. replaceWallpaper uses a
 * savepoint, so its delete and insert take effect together. Failures are logged and returned as
 * false.
 */
#include "sqlitechatwallpapercontainer.h"

#include "storagelog.h"

#include <QSqlQuery>

#define LOG(level) STORAGE_LOG(level, "src/sqlitechatwallpapercontainer")

namespace persistence {

SQLiteChatWallpaperContainer::SQLiteChatWallpaperContainer()
{
    LOG(DEBUG) << "SQLiteChatWallpaperContainer";
}

SQLiteChatWallpaperContainer::~SQLiteChatWallpaperContainer()
{
    LOG(DEBUG) << "~SQLiteChatWallpaperContainer";
}

QByteArray SQLiteChatWallpaperContainer::getWallpaper(QString contact)
{
    if (contact.isEmpty()) {
        LOG(DEBUG) << "getWallpaper" << ": contactJidStr is not valid";
        return QByteArray();
    }
    if (!m_database.isValid()) {
        LOG(DEBUG) << "getWallpaper" << ": db is not valid";
        return QByteArray();
    }
    QSqlQuery query(m_database);
    if (!query.prepare(
            QStringLiteral("SELECT wallpaper FROM chatWallpapers WHERE contactBareJid = :contactBareJid"))) {
        LOG(ERROR) << "getWallpaper" << ": Unable to prepare select query: " << errorTail(query.lastError());
        return QByteArray();
    }
    query.bindValue(QStringLiteral(":contactBareJid"), contact);
    if (!query.exec()) {
        LOG(ERROR) << "getWallpaper" << ": Error: " << errorTail(query.lastError());
        return QByteArray();
    }
    // Only the first row is read. A missing row, a null value and any failure all give an empty
    // array, so callers cannot tell them apart.
    if (query.next() && query.value(0).isValid())
        return query.value(0).toByteArray();
    return QByteArray();
}

bool SQLiteChatWallpaperContainer::saveWallpaper(QString contact, const QByteArray& picture)
{
    if (contact.isEmpty()) {
        LOG(DEBUG) << "saveWallpaper" << ": contactJidStr is not valid";
        return false;
    }
    if (picture.isEmpty()) {
        LOG(DEBUG) << "saveWallpaper" << ": data is not valid";
        return false;
    }
    if (!m_database.isValid()) {
        LOG(DEBUG) << "saveWallpaper" << ": db is not valid";
        return false;
    }
    QSqlQuery query(m_database);
    // A plain insert that removes nothing; replaceWallpaper is the path that drops a contact's old
    // row first.
    if (!query.prepare(QStringLiteral("INSERT INTO chatWallpapers (contactBareJid, wallpaper)                       "
                                      "VALUES (:contactBareJid, :wallpaper)"))) {
        LOG(ERROR) << "saveWallpaper" << " Unable to prepare insert query: " << errorTail(query.lastError());
        return false;
    }
    query.bindValue(QStringLiteral(":contactBareJid"), contact);
    query.bindValue(QStringLiteral(":wallpaper"), picture);
    if (!query.exec()) {
        LOG(ERROR) << "saveWallpaper" << ": Error: " << errorTail(query.lastError());
        return false;
    }
    return true;
}

bool SQLiteChatWallpaperContainer::removeWallpaper(QString contact)
{
    if (contact.isEmpty()) {
        LOG(DEBUG) << "removeWallpaper" << ": contactJidStr is not valid";
        return false;
    }
    if (!m_database.isValid()) {
        LOG(DEBUG) << "removeWallpaper" << ": db is not valid";
        return false;
    }
    QSqlQuery query(m_database);
    if (!query.prepare(QStringLiteral("DELETE FROM chatWallpapers WHERE contactBareJid = :contactBareJid"))) {
        LOG(ERROR) << "removeWallpaper" << ": Unable to prepare delete query: " << errorTail(query.lastError());
        return false;
    }
    query.bindValue(QStringLiteral(":contactBareJid"), contact);
    // When a transaction cannot be begun, for example because one is already open on the
    // connection, the delete runs without one. Because began is false, this method then never
    // commits or rolls back.
    const bool began = m_database.transaction();
    if (!query.exec()) {
        LOG(ERROR) << "removeWallpaper" << ": Error: " << errorTail(query.lastError());
        if (began && !m_database.rollback())
            LOG(ERROR) << "removeWallpaper" << ": Could not do rollback. Error: " << m_database.lastError().text();
        return false;
    }
    // A failed commit is followed by a rollback, so the transaction is not left open on the shared
    // connection.
    if (began && !m_database.commit()) {
        LOG(ERROR) << "removeWallpaper" << ": Error: " << errorTail(m_database.lastError());
        if (!m_database.rollback())
            LOG(ERROR) << "removeWallpaper" << ": Could not do rollback. Error: " << m_database.lastError().text();
        return false;
    }
    return true;
}

bool SQLiteChatWallpaperContainer::replaceWallpaper(QString contact, const QByteArray& picture)
{
    if (contact.isEmpty()) {
        LOG(DEBUG) << "replaceWallpaper" << ": contactJidStr is not valid";
        return false;
    }
    if (picture.isEmpty()) {
        LOG(DEBUG) << "replaceWallpaper" << ": data is not valid";
        return false;
    }
    if (!m_database.isValid()) {
        LOG(DEBUG) << "replaceWallpaper" << ": db is not valid";
        return false;
    }
    // A savepoint, so that the delete and the insert go together whether or
    // not a transaction is open on the connection.
    QSqlQuery savepoint(m_database);
    // In SQLite a savepoint works inside or outside an open transaction; outside one, it starts a
    // transaction that the final RELEASE commits.
    if (!savepoint.exec(QStringLiteral("SAVEPOINT replace_wallpaper"))) {
        LOG(ERROR) << "replaceWallpaper" << ": Unable to start: " << errorTail(savepoint.lastError());
        return false;
    }
    // ROLLBACK TO undoes the changes but leaves the savepoint on the stack, so RELEASE must follow
    // to remove it. undo always returns false, so each failure can simply return its result.
    const auto undo = [this] {
        QSqlQuery rollback(m_database);
        if (!rollback.exec(QStringLiteral("ROLLBACK TO replace_wallpaper"))
            || !rollback.exec(QStringLiteral("RELEASE replace_wallpaper")))
            LOG(ERROR) << "replaceWallpaper" << ": Could not do rollback. Error: " << errorTail(rollback.lastError());
        return false;
    };
    // A delete that matches no row still succeeds, so the first wallpaper of a contact goes
    // through the same path.
    QSqlQuery remove(m_database);
    if (!remove.prepare(QStringLiteral("DELETE FROM chatWallpapers WHERE contactBareJid = :contactBareJid"))) {
        LOG(ERROR) << "replaceWallpaper" << ": Unable to prepare delete query: " << errorTail(remove.lastError());
        return undo();
    }
    remove.bindValue(QStringLiteral(":contactBareJid"), contact);
    if (!remove.exec()) {
        LOG(ERROR) << "replaceWallpaper" << ": Error: " << errorTail(remove.lastError());
        return undo();
    }
    QSqlQuery insert(m_database);
    if (!insert.prepare(QStringLiteral("INSERT INTO chatWallpapers (contactBareJid, wallpaper) "
                                       "VALUES (:contactBareJid, :wallpaper)"))) {
        LOG(ERROR) << "replaceWallpaper" << ": Unable to prepare insert query: " << errorTail(insert.lastError());
        return undo();
    }
    insert.bindValue(QStringLiteral(":contactBareJid"), contact);
    insert.bindValue(QStringLiteral(":wallpaper"), picture);
    if (!insert.exec()) {
        LOG(ERROR) << "replaceWallpaper" << ": Error: " << errorTail(insert.lastError());
        return undo();
    }
    QSqlQuery release(m_database);
    // Failure here also undoes both the delete and the insert, which leaves the old wallpaper in
    // place.
    if (!release.exec(QStringLiteral("RELEASE replace_wallpaper"))) {
        LOG(ERROR) << "replaceWallpaper" << ": Error: " << errorTail(release.lastError());
        return undo();
    }
    return true;
}

} // namespace persistence

// The macro is this file's own: the library compiles in unity batches.
#undef LOG
