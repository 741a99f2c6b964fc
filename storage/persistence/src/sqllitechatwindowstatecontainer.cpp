/*
 * Holds chat window states in memory and moves them to and from the chatWindowState table. startup
 * clears the list and loads every valid row, addChatWindowState appends to the list during the
 * session, and shutdown writes the list back and clears it. Saving only inserts rows, so rows from
 * an earlier save stay in the table unless deleteChatWindowStates has emptied it.
 */
#include "sqllitechatwindowstatecontainer.h"

#include "storagelog.h"

#include <QSqlQuery>

#define LOG(level) STORAGE_LOG(level, "src/sqllitechatwindowstatecontainer")

namespace persistence {

using object_library::ChatWindowStateData;

// A negative tab widget id or index is replaced by the None value before validation. An invalid
// state is rejected and nothing is appended. Nothing reaches the database until
// saveChatWindowStates.
bool SQLLiteChatWindowStateContainer::addChatWindowState(const QString& contact, const QByteArray& geometry,
                                                         int tabWidgetId, int indexInTabWidget)
{
    if (tabWidgetId < 0)
        tabWidgetId = ChatWindowStateData::NoneTabWidgetId;
    if (indexInTabWidget < 0)
        indexInTabWidget = ChatWindowStateData::NoneIndexInTabWidget;
    auto state = std::make_shared<ChatWindowStateData>(contact, geometry, tabWidgetId, indexInTabWidget);
    if (!state->isValid()) {
        LOG(DEBUG) << "addChatWindowState" << ": chat window state not valid.";
        return false;
    }
    m_states.append(state);
    return true;
}

ChatWindowStateList SQLLiteChatWindowStateContainer::getChatWindowStates()
{
    return m_states;
}

// Empties the in-memory list even when the connection is invalid, and only then the table.
void SQLLiteChatWindowStateContainer::deleteChatWindowStates()
{
    m_states.clear();
    if (!m_database.isValid()) {
        LOG(DEBUG) << "deleteChatWindowStates" << ": db is not valid";
        return;
    }
    QSqlQuery query(m_database);
    if (!query.prepare(QStringLiteral("DELETE FROM chatWindowState"))) {
        LOG(ERROR) << "deleteChatWindowStates" << ": Unable to prepare delete query.";
        return;
    }
    if (!query.exec())
        LOG(ERROR) << "deleteChatWindowStates" << ": Error: " << errorTail(query.lastError());
}

void SQLLiteChatWindowStateContainer::loadChatWindowStates()
{
    if (!m_database.isValid()) {
        LOG(ERROR) << "loadChatWindowStates" << ": db is not valid";
        return;
    }
    m_states.clear();
    QSqlQuery query(m_database);
    if (!query.prepare(QStringLiteral("SELECT * FROM chatWindowState"))) {
        LOG(ERROR) << "loadChatWindowStates" << ": Unable to prepare select query.";
        return;
    }
    query.setForwardOnly(true);
    if (!query.exec()) {
        LOG(ERROR) << "loadChatWindowStates" << ": Error: " << errorTail(query.lastError());
        return;
    }
    // Skips a row where any of the first four columns is missing or NULL, and then any row whose
    // built state fails isValid.
    while (query.next()) {
        bool present = true;
        for (int column = 0; column < 4; ++column)
            present = present && query.value(column).isValid() && !query.isNull(column);
        if (!present)
            continue;
        auto state = std::make_shared<ChatWindowStateData>(query.value(0).toString(), query.value(1).toByteArray(),
                                                           query.value(2).toInt(), query.value(3).toInt());
        if (state->isValid())
            m_states.append(state);
        else
            LOG(DEBUG) << "loadChatWindowStates" << ": row has invalid data. Ignoring row.";
    }
}

// An empty list returns without touching the table.
void SQLLiteChatWindowStateContainer::saveChatWindowStates()
{
    if (!m_database.isValid()) {
        LOG(ERROR) << "saveChatWindowStates" << ": db is not valid";
        return;
    }
    if (m_states.isEmpty()) {
        LOG(INFO) << "saveChatWindowStates" << ": windowsStatesData is empty";
        return;
    }
    LOG(INFO) << "saveChatWindowStates" << ": Save Chat window states";
    QSqlQuery query(m_database);
    if (!query.prepare(QStringLiteral("INSERT INTO chatWindowState (contact, geometry, tabWidgetId, "
                                      "indexInTabWidget)                      VALUES (:contact, :geometry, "
                                      ":tabWidgetId, :indexInTabWidget)"))) {
        LOG(ERROR) << "saveChatWindowStates" << " Unable to prepare insert query.";
        return;
    }
    // If the transaction cannot begin, the inserts still run and each commits on its own, and no
    // commit is attempted afterwards.
    const bool began = m_database.transaction();
    for (const auto& state : m_states) {
        if (!state || !state->isValid()) {
            LOG(DEBUG) << "saveChatWindowStates" << ": Data is not valid. Ignoring ...";
            continue;
        }
        query.bindValue(QStringLiteral(":contact"), state->getContact());
        query.bindValue(QStringLiteral(":geometry"), state->getGeometry());
        query.bindValue(QStringLiteral(":tabWidgetId"), state->getTabWidgetId());
        query.bindValue(QStringLiteral(":indexInTabWidget"), state->getIndexInTabWidget());
        // A failed insert is logged and the loop goes on, so the commit keeps the other rows.
        if (!query.exec())
            LOG(ERROR) << "saveChatWindowStates" << "insert error. Error: " << errorTail(query.lastError());
    }
    query.finish();
    if (began && !m_database.commit()) {
        LOG(ERROR) << "saveChatWindowStates" << ": could not commit. Error:" << m_database.lastError().text();
        if (!m_database.rollback())
            LOG(ERROR) << "saveChatWindowStates" << ": Could not do rollback. Error:" << m_database.lastError().text();
    }
}

void SQLLiteChatWindowStateContainer::startup()
{
    // Whatever an earlier session left in memory belongs to another sign-in.
    m_states.clear();
    if (m_database.isValid())
        loadChatWindowStates();
    else
        LOG(DEBUG) << "startup" << ": db is not valid";
}

// Saves only when the connection is valid. The list is cleared afterwards either way.
void SQLLiteChatWindowStateContainer::shutdown()
{
    if (m_database.isValid())
        saveChatWindowStates();
    else
        LOG(DEBUG) << "shutdown" << ": db is not valid";
    // Saved or not, the list must not reach the next account.
    m_states.clear();
}

} // namespace persistence

// The macro is this file's own: the library compiles in unity batches.
#undef LOG
