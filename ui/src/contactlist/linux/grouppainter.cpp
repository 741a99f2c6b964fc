/*
 * Draws the header row of each contact group: a grey gradient band with a light top line and a
 * darker bottom line, a blue drop highlight while a drag hovers a drop-enabled header, an arrow
 * for the open or closed state, the bold name and a count at the right end. Brushes, pens, arrow
 * pixmaps and both fonts are made once in the constructor, and paint only reads them. The
 * window-active flag the delegate passes is ignored.
 */
#include "ui/contactlist/linux/grouppainter.h"

#include "ui/contactlist/contactlistitembase.h"
#include "ui/toolkit/displaytoolkit.h"
#include "ui/contactlist/linux/contactpainter.h"

#include "logging/logmanager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QModelIndex>
#include <QPainter>
#include <QStyleOptionViewItem>

namespace desktop_ui {

GroupPainter::GroupPainter()
    : m_backgroundBrush(painting::verticalGradient(QColor(231, 231, 231), QColor(247, 247, 247)))
    , m_selectedBrush(painting::verticalGradient(QColor(235, 235, 235), QColor(220, 220, 220)))
    , m_dropTargetBrush(painting::verticalGradient(QColor(209, 223, 244), QColor(209, 223, 244)))
    , m_textPen(QColor(104, 104, 104))
    , m_topLinePen(QColor(246, 246, 246))
    , m_bottomLinePen(QColor(189, 189, 189))
    , m_selectedTopLinePen(QColor(208, 208, 208))
    , m_selectedBottomLinePen(QColor(189, 189, 189))
    , m_dropTargetPen(QColor(83, 116, 217))
    , m_expandedArrow(painting::resourcePixmap(QStringLiteral(":/controls/dropdown-arrow-up.png")))
    , m_collapsedArrow(painting::resourcePixmap(QStringLiteral(":/controls/dropdown-arrow-left.png")))
    , m_nameFont(QApplication::font())
    , m_countFont(QApplication::font())
{
    LOG_ENTRY(MEMORY) << "GroupPainter";
    m_nameFont.setWeight(QFont::Bold);
    m_countFont.setWeight(QFont::Normal);
}

GroupPainter::~GroupPainter()
{
    LOG_ENTRY(MEMORY) << "~GroupPainter";
}

QString GroupPainter::countText(const QModelIndex& index)
{
    const QString name = index.data(GROUP_NAME_ROLE).toString();
    // The phone book is known by its translated name; its count is the index's child rows in the
    // model, or 0 with no model.
    if (name == QCoreApplication::translate("PhoneBookGroupItem", "Phone Numbers"))
        return QString::number(index.model() ? index.model()->rowCount(index) : 0);
    // Three of twelve contacts online gives "3/12".
    return QStringLiteral("%1/%2").arg(index.data(GROUP_ONLINE_COUNT_ROLE).toInt())
        .arg(index.data(GROUP_COUNT_ROLE).toInt());
}

void GroupPainter::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                         const int& width, const bool& /*windowActive*/, const bool& dragging) const
{
    const QRect& rect = option.rect;
    const int top = rect.top();
    const bool selected = option.state & QStyle::State_Selected;

    painter->setPen(Qt::NoPen);
    painter->setBrush(selected ? m_selectedBrush : m_backgroundBrush);
    // The band is filled from x 0 over the full row width, and both edge lines run from x 0 to the
    // rect's right edge.
    painter->drawRect(QRect(0, top, width, rect.height()));
    painting::horizontalLine(painter, selected ? m_selectedTopLinePen : m_topLinePen, 0, rect.right(), top);
    painting::horizontalLine(painter, selected ? m_selectedBottomLinePen : m_bottomLinePen, 0, rect.right(),
                             rect.bottom());

    // Unlike on contact rows, the drop highlight is drawn over the band whether or not the header
    // is selected.
    if ((option.state & QStyle::State_MouseOver) && dragging && (index.flags() & Qt::ItemIsDropEnabled))
        painting::dropTarget(painter, m_dropTargetPen, m_dropTargetBrush, rect.left(), top, width, rect.height());

    if (option.state & QStyle::State_Open)
        painter->drawPixmap(7, top + 7, m_expandedArrow);
    else
        painter->drawPixmap(9, top + 7, m_collapsedArrow);

    painter->setPen(m_textPen);
    painter->setFont(m_nameFont);
    // The name is elided to the width less 60, leaving room for the count: a 235 pixel row gives
    // it 175.
    painter->drawText(QPoint(22, top + 14),
                      DisplayToolKit::getInstance()->elidedText(index.data(GROUP_NAME_ROLE).toString(), width - 60,
                                                                m_nameFont));

    const QString count = countText(index);
    painter->setFont(m_countFont);
    // The count is measured after its font is set, so its right end lands 4 pixels before the row
    // width.
    painter->drawText(QPoint(width - 4 - painter->fontMetrics().horizontalAdvance(count), top + 14), count);
}

} // namespace desktop_ui
