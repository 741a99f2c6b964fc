/*
 * Paints one phone-book row of the contact tree using colours, brushes, fonts and two default
 * phone avatars that the constructor builds once. paint picks the normal or compact DataLocation
 * from the row's COMPACT_ROLE and fills the background according to the selection state. It then
 * draws the elided name, hands normal rows to paintPhoneNumber, and calls paintAvatar last, so the
 * avatar lies over the background. The painting methods are const and only read the members, so
 * one painter can serve every row.
 */
#include "ui/contactlist/linux/phonepainter.h"

#include "ui/contactlist/contactlistitembase.h"
#include "ui/toolkit/displaytoolkit.h"
#include "ui/contactlist/linux/contactpainter.h"

#include "logging/logmanager.h"

#include <QApplication>
#include <QModelIndex>
#include <QPainter>
#include <QStyleOptionViewItem>

namespace desktop_ui {

PhonePainter::PhonePainter()
    : m_halfWhite(255, 255, 255, 128)
    , m_numberColor(51, 102, 153)
    , m_white(255, 255, 255)
    , m_tintedRowColor(244, 247, 251)
    , m_black(0, 0, 0)
    , m_smallAvatar(painting::resourcePixmap(QStringLiteral(":/avatars/default-avatar-phone-16.png")))
    , m_avatar(painting::resourcePixmap(QStringLiteral(":/avatars/default-avatar-phone-32.png")))
    , m_inactiveSelectionPen(QColor(200, 200, 200))
    , m_activeSelectionBrush(painting::verticalGradient(QColor(91, 150, 217), QColor(0, 86, 175)))
    , m_inactiveSelectionBrush(painting::verticalGradient(QColor(181, 202, 224), QColor(141, 173, 201)))
    , m_font(QApplication::font())
    , m_smallFont(painting::smallerFont(m_font, 2))
{
    LOG_ENTRY(MEMORY) << "PhonePainter";
    initLocationData();
}

PhonePainter::~PhonePainter()
{
    LOG_ENTRY(MEMORY) << "~PhonePainter";
}

void PhonePainter::initLocationData()
{
    // Normal rows: 32-pixel avatar with corner radius 4, name at x 48 on baseline 16, number at x
    // 48 on baseline 30, and 109 pixels of the row width held back from the number.
    m_normal = DataLocation{32, 4, 48, 16, 48, 30, 0, 109};
    // Compact rows: 16-pixel avatar, radius 4, name at x 30 on baseline 15. The number fields are
    // never read, because compact rows draw no number.
    m_compact = DataLocation{16, 4, 30, 15, 36, 15, 1, 89};
}

void PhonePainter::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                         const int& width, const bool& windowActive) const
{
    const bool compact = index.data(COMPACT_ROLE).toBool();
    const DataLocation& location = compact ? m_compact : m_normal;
    const QRect& rect = option.rect;
    const int top = rect.top();
    const bool selected = option.state & QStyle::State_Selected;

    // A pressed row, or a selected row in the active window, gets the dark gradient with no
    // outline. A selected row in an inactive window gets the lighter gradient with a grey outline.
    if ((option.state & QStyle::State_Sunken) || (selected && windowActive)) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_activeSelectionBrush);
        painter->drawRect(QRect(0, top, width, rect.height()));
    } else if (selected) {
        painter->setPen(m_inactiveSelectionPen);
        painter->setBrush(m_inactiveSelectionBrush);
        // Half-pixel inset: the outline covers the outer pixels exactly.
        painter->drawRect(QRectF(0.5, top + 0.5, width - 1, rect.height() - 1));
    } else {
        painter->setPen(Qt::NoPen);
        // The tint is on the even rows here, the reverse of the contact rows.
        painter->setBrush(index.row() % 2 == 0 ? m_tintedRowColor : m_white);
        painter->setBrushOrigin(0, top);
        painter->drawRect(QRect(0, top, width, rect.height()));
    }

    painter->setFont(m_font);
    // Selected rows draw the name in white whether or not the window is active.
    painter->setPen(selected ? m_white : m_black);
    // The name's room is the row width less 45 pixels in both layouts; in a 300-pixel row the name
    // is elided to 255 pixels.
    const QString name = DisplayToolKit::getInstance()->elidedText(index.data(NAME_ROLE).toString(), width - 45, m_font);
    painter->drawText(QPoint(location.nameX, top + location.nameBaseline), name);

    // Compact rows keep to avatar and name.
    if (!compact)
        paintPhoneNumber(painter, option, index, location, width, windowActive);

    paintAvatar(painter, compact ? m_smallAvatar : m_avatar, location, top);
}

void PhonePainter::paintPhoneNumber(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                    const DataLocation& location, int width, bool windowActive) const
{
    const bool selected = option.state & QStyle::State_Selected;
    // Unselected rows draw the number in blue in the active window and in black otherwise.
    // Selected rows use half-transparent white in the active window and full white otherwise.
    if (!selected)
        painter->setPen(windowActive ? m_numberColor : m_black);
    else
        painter->setPen(windowActive ? m_halfWhite : m_white);
    painter->setFont(m_smallFont);
    // Leading and trailing blanks are trimmed before eliding. In a 300-pixel row with the normal
    // reserve of 109, the number gets 191 pixels; a row with no preferred number gives an empty
    // string and shows no text.
    const QString number = DisplayToolKit::getInstance()->elidedText(index.data(PHONE_NUMBER_ROLE).toString().trimmed(),
                                                                     width - location.numberReserve, m_smallFont);
    // The normal record's name-width factor is 0: the number starts at its
    // own column.
    painter->drawText(QPoint(location.numberX, option.rect.top() + location.numberBaseline), number);
}

void PhonePainter::paintAvatar(QPainter* painter, const QPixmap& avatar, const DataLocation& location, int top) const
{
    // An avatar pixmap that failed to load is skipped, leaving only the background and text.
    if (avatar.isNull())
        return;
    // save and restore keep the transparent pen and the pixmap brush from leaking into later rows.
    painter->save();
    painter->setPen(QPen(Qt::transparent, 0));
    // Putting the brush origin at the avatar's corner aligns the pixmap texture with the rectangle
    // instead of the view's origin. The rounded rectangle then clips the image to corners of the
    // layout's radius.
    painter->setBrushOrigin(6, top + 2);
    painter->setBrush(QBrush(avatar));
    painter->drawRoundedRect(QRect(6, top + 2, location.avatarSize, location.avatarSize), location.avatarRadius,
                             location.avatarRadius, Qt::AbsoluteSize);
    painter->restore();
}

} // namespace desktop_ui
