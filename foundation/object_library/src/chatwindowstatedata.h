// Where a chat window was last shown: its geometry, and its tab window and
// position when it sat in one. Keyed by the chat partner's address.
#pragma once

#include <QByteArray>
#include <QString>

namespace object_library {

class ChatWindowStateData
{
public:
    static const int NoneTabWidgetId;
    static const int NoneIndexInTabWidget;

    ChatWindowStateData(const QString& contact, const QByteArray& geometry, int tabWidgetId, int indexInTabWidget);

    QString getContact() const { return m_contact; }
    QByteArray getGeometry() const { return m_geometry; }
    int getTabWidgetId() const { return m_tabWidgetId; }
    int getIndexInTabWidget() const { return m_indexInTabWidget; }

    // A window either stands alone (no tab window, no index) or sits in a
    // tab window (both set); it needs a contact and a geometry.
    bool isValid() const;

private:
    QString m_contact;
    QByteArray m_geometry;
    int m_tabWidgetId;
    int m_indexInTabWidget;
};

} // namespace object_library
