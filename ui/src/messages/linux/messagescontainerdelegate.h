// Draws the rows of the messages list: unread mark, sender or recipients,
// date, description line and attachment name with its mark, over the view's
// own alternating background; a selected row gets a blue gradient. The
// elided texts of each row are kept per message key and view width.
#pragma once

#include <QMap>
#include <QString>
#include <QStyledItemDelegate>

class QItemSelectionModel;

namespace desktop_ui {

struct MessagesContainerDelegateItemData
{
    QString description;
    QString fromOrTo;
    QString attachmentName;
    int extraHeight = 0;
};

class MessagesContainerDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    MessagesContainerDelegate(QWidget* parent, QItemSelectionModel* selection);
    ~MessagesContainerDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Drops the cached texts of one message, or of all.
    void updateData(const QString& key);
    void clear();

    bool hasEntry(const QString& key) const { return m_cache.contains(key); }
    int cachedWidth() const { return m_viewWidth; }

private:
    // The cached entry of the row, built (and the width checked) as the row
    // size asks for it.
    const MessagesContainerDelegateItemData& entryFor(const QStyleOptionViewItem& option,
                                                      const QModelIndex& index, bool* built) const;

    mutable int m_viewWidth = -1;
    mutable int m_textWidth = 0;
    mutable QMap<QString, MessagesContainerDelegateItemData> m_cache;
};

} // namespace desktop_ui
