// The drawing of a phone-book entry of the contact tree: the default phone
// avatar, the entry's name and, in normal rows, its preferred number below.
#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPen>
#include <QPixmap>

class QModelIndex;
class QPainter;
class QStyleOptionViewItem;

namespace desktop_ui {

class PhonePainter
{
public:
    // Pixel positions of one row mode; x from the row's left edge, y from
    // the row's top.
    struct DataLocation {
        int avatarSize;
        int avatarRadius;
        int nameX;
        int nameBaseline;
        int numberX;
        int numberBaseline;
        int nameWidthFactor;  // times the name's width, added to numberX
        int numberReserve;    // width kept free when eliding the number
    };

    PhonePainter();
    virtual ~PhonePainter();
    PhonePainter(const PhonePainter&) = delete;
    PhonePainter& operator=(const PhonePainter&) = delete;

    virtual void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                       const int& width, const bool& windowActive) const;

private:
    void initLocationData();
    void paintAvatar(QPainter* painter, const QPixmap& avatar, const DataLocation& location, int top) const;
    void paintPhoneNumber(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                          const DataLocation& location, int width, bool windowActive) const;

    QColor m_halfWhite;
    QColor m_numberColor;
    QColor m_white;
    QColor m_tintedRowColor;
    QColor m_black;
    QPixmap m_smallAvatar;
    QPixmap m_avatar;
    QPen m_inactiveSelectionPen;
    QBrush m_activeSelectionBrush;
    QBrush m_inactiveSelectionBrush;
    QFont m_font;
    QFont m_smallFont;
    DataLocation m_normal;
    DataLocation m_compact;
};

} // namespace desktop_ui
