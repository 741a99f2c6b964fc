// The chat windows to reopen at the next sign-in. During a session they live
// in memory; between sign-ins in the account's database.
#pragma once

#include "object_library/chatwindowstatedata.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace persistence {

using ChatWindowStateList = QList<std::shared_ptr<object_library::ChatWindowStateData>>;

class ChatWindowStateContainer
{
public:
    virtual ~ChatWindowStateContainer() = default;
    // Empties the list in memory and the table.
    virtual void deleteChatWindowStates() = 0;
    // Adds a state to the list in memory; false when the state is not valid.
    virtual bool addChatWindowState(const QString& contact, const QByteArray& geometry, int tabWidgetId,
                                    int indexInTabWidget) = 0;
    // A copy of the list in memory.
    virtual ChatWindowStateList getChatWindowStates() = 0;
};

} // namespace persistence
