// The window states in the table chatWindowState: loaded into memory at
// every start, written back at shutdown. The list is emptied at both ends so
// that one account never gets another's windows.
#pragma once

#include "persistence/chatwindowstatecontainer.h"

#include <QSqlDatabase>

namespace persistence {

class SQLLiteChatWindowStateContainer : public ChatWindowStateContainer
{
public:
    void deleteChatWindowStates() override;
    bool addChatWindowState(const QString& contact, const QByteArray& geometry, int tabWidgetId,
                            int indexInTabWidget) override;
    ChatWindowStateList getChatWindowStates() override;

    void setDatabase(const QSqlDatabase& database) { m_database = database; }
    void startup();
    void shutdown();
    void loadChatWindowStates();
    void saveChatWindowStates();

private:
    ChatWindowStateList m_states;
    QSqlDatabase m_database;
};

} // namespace persistence
