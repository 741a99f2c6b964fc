/*
 * Paints each contact-tree row as one line of elided plain text over the style's item background,
 * with the text chosen by displayText.
 */
#include "ui/itemdelegate.h"

#include "ui/contactlistitembase.h"

#include <QApplication>
#include <QPainter>

namespace desktop_ui {

ItemDelegate::ItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

QString ItemDelegate::displayText(const QModelIndex& index)
{
    const QVariant group = index.data(GROUP_NAME_ROLE);
    // The group name is used only for rows whose type role says group. Any other row, or a group
    // without a name, shows NAME_ROLE.
    return group.isValid() && index.data(TYPE_ROLE).toInt() == GROUP_ITEM_TYPE ? group.toString()
                                                                              : index.data(NAME_ROLE).toString();
}

void ItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, option.widget);
    // Line breaks and runs of spaces are folded first. The text is then cut with an ellipsis to
    // the row width, less the 4-pixel margin on each side.
    const QString text = option.fontMetrics.elidedText(displayText(index).simplified(), Qt::ElideRight,
                                                       option.rect.width() - 8);
    painter->drawText(option.rect.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
    painter->restore();
}

QSize ItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The height is the font's line height plus 6 pixels; the width simply takes the given
    // rectangle's.
    return QSize(option.rect.width(), option.fontMetrics.height() + 6);
}

} // namespace desktop_ui
