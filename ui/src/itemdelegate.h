// The painter of the contact tree's rows, as far as the contact-list
// controller needs one: each row shows its display text (a group's shown
// name, a contact's or phone-book entry's name) as plain text. The full row
// drawing comes with the contact pane.
#pragma once

#include <QStyledItemDelegate>

namespace desktop_ui {

class ItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ItemDelegate(QObject* parent = nullptr);

    static QString displayText(const QModelIndex& index);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace desktop_ui
