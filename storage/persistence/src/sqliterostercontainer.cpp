/*
 * Keeps the cached roster in the roster table through four statements that prepareQuery prepares
 * on the connection set by setDatabase, before any other call. saveRoster replaces the whole table
 * inside one transaction, and loadRoster reads every row back into items. insertContact,
 * updateContact and deleteContact each change one row, keyed by the contact's jid text. Fields an
 * item marks as not given are stored as NULL, and joinedGroups packs the groups list into one text
 * column that splitGroups unpacks.
 */
#include "sqliterostercontainer.h"

#include "storagelog.h"

#include <QElapsedTimer>

#define LOG(level) STORAGE_LOG(level, "src/sqliterostercontainer")

namespace persistence {

using object_library::JabberId;
using object_library::RosterItemData;

namespace {

// A NULL of string type, so the bound value stays typed as text while holding no value.
const QVariant kNullText = QVariant(QMetaType::fromType<QString>());

// Returns the stored form of the value when the item marks the field as given, otherwise NULL.
QVariant givenText(bool given, const QString& value)
{
    return given ? storedText(value) : kNullText;
}

// Group names joined by ",", skipping the separator before the first
// non-empty text; an empty result is stored as NULL. When a name holds a
// comma or a backslash, the text starts with GROUPS_ESCAPED and each of the
// two is written after a backslash, so that the name survives; other rows
// keep the plain form that older copies hold.
const QChar GROUPS_ESCAPED(0x1e);

// Returns NULL when groups are not given or every name is empty. Example: ["Work", "Home"] is
// stored plainly as Work,Home, while ["Work", "a,b"] needs escaping and is stored as the marker
// followed by Work,a\,b.
QVariant joinedGroups(const RosterItemData& item)
{
    if (!item.isGroupsGiven())
        return kNullText;
    // Escaping is decided for the whole list. One name that holds a comma or a backslash, or
    // starts with the marker, makes every name escaped, because splitGroups decodes a whole text
    // one way.
    bool escape = false;
    for (const QString& group : item.getGroups())
        escape = escape || group.contains(QLatin1Char(',')) || group.contains(QLatin1Char('\\'))
                 || group.startsWith(GROUPS_ESCAPED);
    QString text;
    for (QString group : item.getGroups()) {
        if (!text.isEmpty())
            text += QLatin1Char(',');
        if (escape) {
            group.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
            group.replace(QLatin1Char(','), QStringLiteral("\\,"));
        }
        text += group;
    }
    if (text.isEmpty())
        return kNullText;
    return escape ? QVariant(GROUPS_ESCAPED + text) : QVariant(text);
}

// Inverse of joinedGroups. Plain text is split on every comma and keeps empty parts, so a,,b gives
// three names. Marked text is read from after the marker: a backslash takes the next character as
// it is, and a bare comma ends a name, so \, stays inside a name. A lone backslash at the end is
// kept as an ordinary character.
QList<QString> splitGroups(const QString& text)
{
    if (!text.startsWith(GROUPS_ESCAPED))
        return text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    QList<QString> groups;
    QString current;
    for (int i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            current += text.at(++i);
        } else if (c == QLatin1Char(',')) {
            groups.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    groups.append(current);
    return groups;
}

// A null jid gives an empty string.
QString jidText(const std::shared_ptr<JabberId>& jid)
{
    return jid ? jid->toString() : QString();
}

} // namespace

// Rebuilds all four statements on the current connection in the order insert, select, update,
// delete. It stops at the first one that fails to prepare, which leaves the later ones unprepared.
bool SqliteRosterContainer::prepareQuery()
{
    struct Statement {
        QSqlQuery* query;
        QString text;
        const char* failure;
    };
    const Statement statements[] = {
        {&m_insertQuery,
         QStringLiteral("INSERT INTO roster (jid, ask, subscription, nickname, groups) VALUES (:jid, :ask, "
                        ":subscription, :nickname, :groups)"),
         " Unable to prepare insert query. Error: "},
        {&m_selectQuery, QStringLiteral("SELECT * FROM roster"), " Unable to prepare select query. Error: "},
        {&m_updateQuery,
         QStringLiteral("UPDATE roster SET ask = :ask, subscription = :subscription, nickname = :nickname, "
                        "groups= :groups WHERE jid = :jid"),
         " Unable to prepare update query. Error: "},
        {&m_deleteQuery, QStringLiteral("DELETE FROM roster WHERE jid = :jid"),
         " Unable to prepare delete query. Error: "},
    };
    // Assigning a new QSqlQuery drops the statement the member held, so running this again after a
    // connection change rebinds the statements to the new connection.
    for (const Statement& statement : statements) {
        *statement.query = QSqlQuery(m_database);
        // Read once from the first row to the last: a scrollable query
        // would keep a copy of every row it read until its next run.
        statement.query->setForwardOnly(true);
        if (!statement.query->prepare(statement.text)) {
            LOG(ERROR) << "prepareQuery" << statement.failure << statement.query->lastError().text()
                       << " Description: " << statement.query->lastError().databaseText();
            return false;
        }
    }
    return true;
}

bool SqliteRosterContainer::saveRoster(const RosterItemList& items)
{
    QElapsedTimer timer;
    timer.start();
    // The connection is shared by every store: a save that fails must never
    // leave it inside a transaction.
    if (!m_database.transaction()) {
        LOG(ERROR) << "saveRoster" << ": Unable to start a transaction. Error: " << m_database.lastError().text();
        return false;
    }
    auto rollback = [this] {
        if (!m_database.rollback())
            LOG(ERROR) << "saveRoster" << ": Could not do rollback. Error: " << m_database.lastError().text();
    };
    // Every row is removed first, so after a commit the table holds exactly the non-null items
    // passed in. An empty list leaves the table empty.
    QSqlQuery clear(m_database);
    if (!clear.prepare(QStringLiteral("delete from roster")) || !clear.exec()) {
        LOG(ERROR) << "saveRoster" << clear.lastError().text();
        clear.finish();
        rollback();
        return false;
    }
    LOG(DEBUG) << "saveRoster" << " delete ok";

    // One row at a time inside the transaction: the rows' values are never
    // all held at once, which for a roster of thousands cost a few MiB just
    // as the contact list was built.
    for (const auto& item : items) {
        if (!item)
            continue;
        // Binds by position in the insert's column order (jid, ask, subscription, nickname,
        // groups), the same values bindItem binds by name.
        m_insertQuery.bindValue(0, storedText(jidText(item->getContactJid())));
        m_insertQuery.bindValue(1, givenText(item->isAskGiven(), item->getAsk()));
        m_insertQuery.bindValue(2, givenText(item->isSubscriptionGiven(), item->getSubscription()));
        m_insertQuery.bindValue(3, givenText(item->isNicknameGiven(), item->getNickname()));
        m_insertQuery.bindValue(4, joinedGroups(*item));
        if (!m_insertQuery.exec()) {
            LOG(ERROR) << "saveRoster" << m_insertQuery.lastError().text();
            m_insertQuery.finish();
            rollback();
            return false;
        }
    }
    m_insertQuery.finish();
    if (!m_database.commit()) {
        LOG(ERROR) << "saveRoster" << ": Could not commit. Error: " << m_database.lastError().text();
        rollback();
        return false;
    }
    LOG(INFO) << "saveRoster" << " elapsed time: " << timer.elapsed();
    return true;
}

// A failed exec is logged and yields an empty list. Rows whose jid column is NULL are skipped.
// Other columns set a field only when value() returns a valid variant, and groups are set only
// when the stored text is not empty.
RosterItemList SqliteRosterContainer::loadRoster()
{
    QElapsedTimer timer;
    timer.start();
    RosterItemList items;
    if (!m_selectQuery.exec()) {
        LOG(ERROR) << "loadRoster" << " Unable to query roster";
        m_selectQuery.finish();
    } else {
        while (m_selectQuery.next()) {
            const QVariant jid = m_selectQuery.value(0);
            if (!jid.isValid() || jid.isNull())
                continue;
            auto item = std::make_shared<RosterItemData>(std::make_shared<JabberId>(jid.toString()));
            if (m_selectQuery.value(1).isValid())
                item->setAsk(m_selectQuery.value(1).toString());
            if (m_selectQuery.value(2).isValid())
                item->setSubscription(m_selectQuery.value(2).toString());
            if (m_selectQuery.value(3).isValid())
                item->setNickname(m_selectQuery.value(3).toString());
            // A NULL groups column reads as an empty string, so an item saved with no groups gets
            // none on load.
            const QString groups = m_selectQuery.value(4).toString();
            if (!groups.isEmpty())
                item->setGroups(splitGroups(groups));
            items.append(item);
        }
        m_selectQuery.finish();
    }
    LOG(INFO) << "loadRoster" << " elapsed time: " << timer.elapsed();
    return items;
}

// Binds all five named placeholders. The insert uses all of them, and the update finds the row by
// :jid and overwrites the other four.
void SqliteRosterContainer::bindItem(QSqlQuery& query, const RosterItemData& item)
{
    query.bindValue(QStringLiteral(":jid"), storedText(jidText(item.getContactJid())));
    query.bindValue(QStringLiteral(":ask"), givenText(item.isAskGiven(), item.getAsk()));
    query.bindValue(QStringLiteral(":subscription"), givenText(item.isSubscriptionGiven(), item.getSubscription()));
    query.bindValue(QStringLiteral(":nickname"), givenText(item.isNicknameGiven(), item.getNickname()));
    query.bindValue(QStringLiteral(":groups"), joinedGroups(item));
}

void SqliteRosterContainer::insertContact(std::shared_ptr<RosterItemData> item)
{
    if (!item)
        return;
    LOG(DEBUG) << "insertContact" << jidText(item->getContactJid());
    bindItem(m_insertQuery, *item);
    // Runs outside any transaction, and a failure is only logged; the caller gets no result.
    if (!m_insertQuery.exec())
        LOG(ERROR) << "insertContact" << m_insertQuery.lastError().text();
}

void SqliteRosterContainer::updateContact(std::shared_ptr<RosterItemData> item)
{
    if (!item)
        return;
    LOG(DEBUG) << "updateContact" << jidText(item->getContactJid());
    bindItem(m_updateQuery, *item);
    if (!m_updateQuery.exec())
        LOG(ERROR) << "updateContact" << m_updateQuery.lastError().text();
}

// A null jid binds the empty string, so only a row stored with that jid is deleted.
void SqliteRosterContainer::deleteContact(std::shared_ptr<JabberId> jid)
{
    LOG(DEBUG) << "deleteContact" << jidText(jid);
    m_deleteQuery.bindValue(QStringLiteral(":jid"), storedText(jidText(jid)));
    if (!m_deleteQuery.exec())
        LOG(ERROR) << "deleteContact" << m_deleteQuery.lastError().text();
}

} // namespace persistence

// The macro is this file's own: the library compiles in unity batches.
#undef LOG
