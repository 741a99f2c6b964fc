/*
 * Holds where a chat window was placed and checks that its placement fields agree; -1 means no tab
 * window or no index.
 */
#include "object_library/chatwindowstatedata.h"

namespace object_library {

const int ChatWindowStateData::NoneTabWidgetId = -1;
const int ChatWindowStateData::NoneIndexInTabWidget = -1;

ChatWindowStateData::ChatWindowStateData(const QString& contact, const QByteArray& geometry, int tabWidgetId,
                                         int indexInTabWidget)
    : m_contact(contact)
    , m_geometry(geometry)
    , m_tabWidgetId(tabWidgetId)
    , m_indexInTabWidget(indexInTabWidget)
{
}

bool ChatWindowStateData::isValid() const
{
    if (m_contact.isEmpty() || m_geometry.isEmpty())
        return false;
    // Tab window -1 with index 2 fails here, and tab window 3 with index -1 fails on the next
    // check; -1 with -1 and 3 with 0 both pass.
    if (m_tabWidgetId == NoneTabWidgetId && m_indexInTabWidget > NoneIndexInTabWidget)
        return false;
    if (m_tabWidgetId > NoneTabWidgetId && m_indexInTabWidget == NoneIndexInTabWidget)
        return false;
    return true;
}

} // namespace object_library
