// The drawing of a group header of the contact tree: a grey gradient band
// with the expand arrow, the group's name in bold and, at the right end,
// its count (online/total contacts, or the phone book's shown entries).
#pragma once

#include <QBrush>
#include <QFont>
#include <QPen>
#include <QPixmap>

class QModelIndex;
class QPainter;
class QStyleOptionViewItem;

namespace desktop_ui {

class GroupPainter
{
public:
    GroupPainter();
    virtual ~GroupPainter();
    GroupPainter(const GroupPainter&) = delete;
    GroupPainter& operator=(const GroupPainter&) = delete;

    virtual void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                       const int& width, const bool& windowActive, const bool& dragging) const;

    // The count a header shows: the phone book's rows in the view, or
    // online/total for every other group.
    static QString countText(const QModelIndex& index);

private:
    QBrush m_backgroundBrush;
    QBrush m_selectedBrush;
    QBrush m_dropTargetBrush;
    QPen m_textPen;
    QPen m_topLinePen;
    QPen m_bottomLinePen;
    QPen m_selectedTopLinePen;
    QPen m_selectedBottomLinePen;
    QPen m_dropTargetPen;
    QPixmap m_expandedArrow;
    QPixmap m_collapsedArrow;
    QFont m_nameFont;
    QFont m_countFont;
};

} // namespace desktop_ui
