/*
 * Draws the contact rows of the contact tree in normal and compact mode, and holds small painting
 * helpers that the group painter uses too. Each paint call reads the row's item data once into a
 * Row, then draws background, presence circle, name, personal message and gateway badge at
 * positions taken from the mode's Layout. Normal rows add the avatar and put the message on a
 * second line; compact rows put the message after the name and the badge where the avatar would
 * be. Grey copies of pictures are made on first use and kept in QPixmapCache.
 */
#include "ui/contactlist/linux/contactpainter.h"

#include "ui/contactlist/contactlistitembase.h"
#include "ui/toolkit/displaytoolkit.h"
#include "ui/toolkit/imagegenerator.h"
#include "ui/toolkit/sharedpicture.h"

#include "logging/logmanager.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QModelIndex>
#include <QPainter>
#include <QPixmapCache>
#include <QStyleOptionViewItem>

namespace desktop_ui {

namespace painting {

QBrush verticalGradient(const QColor& top, const QColor& bottom)
{
    QLinearGradient gradient(0.0, 0.0, 0.0, 1.0);
    // ObjectMode makes 0 to 1 span the bounding box of each shape filled, so one brush fits a row
    // at any height and position.
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0.0, top);
    gradient.setColorAt(1.0, bottom);
    return QBrush(gradient);
}

void horizontalLine(QPainter* painter, const QPen& pen, int x0, int x1, int y)
{
    // Filled rather than stroked, so that antialiasing never spreads the
    // line over two pixel rows.
    if (x1 >= x0)
        painter->fillRect(QRect(x0, y, x1 - x0 + 1, 1), pen.color());
}

void dropTarget(QPainter* painter, const QPen& pen, const QBrush& brush, int left, int top, int width, int height)
{
    painter->setPen(pen);
    painter->setBrush(brush);
    // The half-pixel offset puts the one-pixel outline on whole pixels, and the minus one keeps it
    // inside the area: width 235 and height 36 span 0.5 to 234.5 and 0.5 to 35.5.
    painter->drawRoundedRect(QRectF(left + 0.5, top + 0.5, width - 1, height - 1), 4, 4, Qt::AbsoluteSize);
}

QPixmap resourcePixmap(const QString& path)
{
    return sharedPicture(path);
}

QPixmap greyResourcePixmap(const QString& path)
{
    // The prefix keeps the grey entry's key distinct from the bare path.
    const QString key = QStringLiteral("grey:") + path;
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    const QPixmap colour = resourcePixmap(path);
    // A missing picture is not cached, so each call for it looks it up again.
    if (colour.isNull())
        return QPixmap();
    pixmap = DisplayToolKit::getInstance()->convertToGrayscale(colour, false);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QFont smallerFont(const QFont& font, int by)
{
    QFont smaller(font);
    // pointSize is -1 for a font set in pixels, so a 10 point font with by 2 becomes 8 points and
    // a 13 pixel font 11 pixels; a font no bigger than by stays as it is.
    if (font.pointSize() > by)
        smaller.setPointSize(font.pointSize() - by);
    else if (font.pixelSize() > by)
        smaller.setPixelSize(font.pixelSize() - by);
    return smaller;
}

} // namespace painting

namespace {

const QString BOT_ICON = QStringLiteral(":/communities/bot-icon-10.png");
const QString OWN_NETWORK = QStringLiteral("velmora");

bool isHighlighted(const QStyleOptionViewItem& option)
{
    return option.state & (QStyle::State_Sunken | QStyle::State_Selected);
}

// The avatar bytes decoded once per picture (and colour), not once per paint.
// The row's avatar, a pixmap the row decoded once; its grey copy is made
// once per picture and kept in the pixmap cache.
QPixmap avatarPixmap(const QVariant& avatar, bool grey)
{
    const QPixmap colour = avatar.value<QPixmap>();
    if (!grey || colour.isNull())
        return colour;
    // Keyed by the pixmap's cache key, so copies of one pixmap share one grey copy.
    const QString key = QStringLiteral("contact-avatar-grey:%1").arg(colour.cacheKey());
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = DisplayToolKit::getInstance()->convertToGrayscale(colour, false);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace

ContactPainter::ContactPainter(const Layout& layout)
    : m_layout(layout)
    , m_textColor(0, 0, 0)
    , m_messageColor(51, 102, 153)
    , m_evenRowColor(255, 255, 255)
    , m_oddRowColor(244, 247, 251)
    , m_activeSelectionPen(QColor(69, 128, 200))
    , m_inactiveSelectionPen(QColor(200, 200, 200))
    , m_dropTargetPen(QColor(83, 116, 217))
    , m_dropTargetBrush(painting::verticalGradient(QColor(209, 223, 244), QColor(209, 223, 244)))
    , m_activeSelectionBrush(painting::verticalGradient(QColor(91, 150, 217), QColor(0, 86, 175)))
    , m_inactiveSelectionBrush(painting::verticalGradient(QColor(181, 202, 224), QColor(141, 173, 201)))
    , m_font(QApplication::font())
    , m_smallFont(painting::smallerFont(m_font, 2))
    , m_botIcon(painting::resourcePixmap(BOT_ICON))
{
    LOG_ENTRY(MEMORY) << "ContactPainter";
}

ContactPainter::~ContactPainter()
{
    LOG_ENTRY(MEMORY) << "~ContactPainter";
}

QString ContactPainter::gatewayWord(QString iconText)
{
    // Every occurrence is removed, case-sensitively, wherever it sits: "icqdnd.png" gives "icq".
    static const char* const removed[] = {"dnd", "chat", "offline", "away", "unknown", ".png"};
    for (const char* part : removed)
        iconText.remove(QLatin1String(part), Qt::CaseSensitive);
    return iconText;
}

ContactPainter::Row ContactPainter::readRow(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    Row row;
    row.name = index.data(NAME_ROLE).toString();
    row.presence = index.data(PRESENCE_ROLE).toString();
    row.gateway = index.data(GATEWAY_IMAGE_ROLE).toString();
    row.notifiable = index.data(NOTIFIABLE_ROLE).toBool();
    // A notifiable contact never counts as offline, so it is not greyed for its presence.
    row.offline = row.presence == QLatin1String("offline") && !row.notifiable;
    row.pending = row.presence == QLatin1String("unknown");
    row.bot = index.data(BOT_ROLE).toBool();
    const QVariant message = index.data(PERSONAL_MESSAGE_ROLE);
    // The message shows only for contacts neither notifiable, offline nor pending, and only when
    // the role returns a valid, non-null variant.
    row.showMessage = !row.notifiable && !row.offline && !row.pending && message.isValid() && !message.isNull();
    if (row.showMessage)
        row.message = message.toString().trimmed();
    row.highlighted = isHighlighted(option);
    return row;
}

void ContactPainter::paintBackground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                     int width, bool windowActive, bool dragging) const
{
    const QRect& rect = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    // A pressed row always takes the active colours; a selected row takes them only while the
    // window is active and falls to the grey selection otherwise. Both kinds draw a line along the
    // row's top.
    if ((option.state & QStyle::State_Sunken) || (selected && windowActive)) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_activeSelectionBrush);
        painter->drawRect(rect);
        painting::horizontalLine(painter, m_activeSelectionPen, rect.left(), rect.right(), rect.top());
        return;
    }
    if (selected) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_inactiveSelectionBrush);
        painter->drawRect(rect);
        painting::horizontalLine(painter, m_inactiveSelectionPen, rect.left(), rect.right(), rect.top());
        return;
    }
    // The drop highlight shows only on an unselected, drop-enabled row that the pointer hovers
    // during a drag.
    if ((option.state & QStyle::State_MouseOver) && dragging && (index.flags() & Qt::ItemIsDropEnabled)) {
        painting::dropTarget(painter, m_dropTargetPen, m_dropTargetBrush, rect.left(), rect.top(), width,
                             rect.height());
        return;
    }
    // index.row() counts within the parent, so the alternation starts again in each group. The
    // fill runs from x 0 over the full row width.
    const QColor& colour = index.row() % 2 == 0 ? m_evenRowColor : m_oddRowColor;
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    painter->setBrushOrigin(0, rect.top());
    painter->drawRect(QRect(0, rect.top(), width, rect.height()));
}

void ContactPainter::paintPresence(QPainter* painter, const Row& row, int top, int width) const
{
    const QPixmap circle = ImageGenerator::getInstance()->GetPresenceCirclePixmap(row.presence, m_layout.circleSize);
    if (circle.isNull())
        return;
    // In the normal layout a 235 pixel row puts the 10 pixel circle at x 235 - 9 - 10 = 216 and y
    // top + 13.
    painter->drawPixmap(width - m_layout.circleRightMargin - m_layout.circleSize, top + m_layout.circleTop, circle);
}

int ContactPainter::paintName(QPainter* painter, const Row& row, int top, int width) const
{
    QColor colour = row.highlighted ? QColor(Qt::white) : m_textColor;
    // Grey wins over the selection's white.
    if (row.greyed())
        colour = QColor(Qt::gray);
    painter->setPen(colour);
    // Measured in the font it is drawn in, the view's (the style sheet's),
    // which may be wider than the application font: so the name always
    // ends before the room kept for the presence dot.
    const QString name =
        DisplayToolKit::getInstance()->elidedText(row.name, width - m_layout.elideReserve, painter->font());
    // Normal rows without a message drop the name 7 pixels, to top + 23, near the middle of the 36
    // pixel row; compact rows drop 0.
    const int baseline =
        top + m_layout.nameBaseline + (row.showMessage ? 0 : m_layout.nameBaselineDrop);
    painter->drawText(QPoint(m_layout.textLeft, baseline), name);
    // The bot mark follows the drawn text.
    int drawn = painter->fontMetrics().horizontalAdvance(name);
    if (row.bot && !m_botIcon.isNull()) {
        painter->drawPixmap(m_layout.textLeft + drawn + 6, baseline - 8, m_botIcon);
        drawn += 14;
    }
    return drawn;
}

void ContactPainter::paintPersonalMessage(QPainter* painter, const Row& row, int top, int width, int offset) const
{
    // Nothing is drawn when the offset leaves no room: in a compact row 235 wide the reserve of 59
    // leaves 176, so an offset of 176 or more skips the message.
    if (width - m_layout.elideReserve <= offset)
        return;
    painter->setPen(row.highlighted ? QColor(Qt::white) : m_messageColor);
    // The small font stays set after this; what follows in the row draws only pixmaps, and the
    // delegate's restore resets it.
    painter->setFont(m_smallFont);
    QString text = row.message;
    // Line breaks are dropped so the message stays on one line.
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    // A compact row 235 wide with offset 100 leaves 235 - 100 - 59 = 76 pixels for the message.
    text = DisplayToolKit::getInstance()->elidedText(text, width - offset - m_layout.elideReserve, m_smallFont);
    painter->drawText(QPoint(offset + m_layout.textLeft, top + m_layout.messageBaseline), text);
}

void ContactPainter::paintGateway(QPainter* painter, const Row& row, const QString& word, int top) const
{
    // For the word "msn" in normal mode this is ":/communities/msn-community-12.png".
    const QString path =
        QStringLiteral(":/communities/%1-community-%2.png").arg(word, QString::number(m_layout.gatewaySize));
    const QPixmap icon = row.greyed() ? painting::greyResourcePixmap(path) : painting::resourcePixmap(path);
    // A word with no such picture, such as an empty one, draws no badge.
    if (icon.isNull())
        return;
    // In normal rows the 12 pixel badge sits at (29, top + 22), over the lower right corner of the
    // avatar.
    painter->drawPixmap(m_layout.gatewayPosition + QPoint(0, top), icon);
}

NormalContactPainter::NormalContactPainter()
    : ContactPainter(Layout{10, 13, 9, 16, 7, 48, 77, 30, 12, QPoint(29, 22)})
{
}

void NormalContactPainter::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                 const int& width, const bool& windowActive, const bool& dragging) const
{
    const int top = option.rect.top();
    const Row row = readRow(option, index);
    paintBackground(painter, option, index, width, windowActive, dragging);
    paintPresence(painter, row, top, width);
    paintName(painter, row, top, width);
    if (row.showMessage)
        paintPersonalMessage(painter, row, top, width, 0);
    paintAvatar(painter, index, row, top);
    const QString word = gatewayWord(row.gateway);
    // In normal mode the own network and bots get no badge.
    if (word != OWN_NETWORK && !row.bot)
        paintGateway(painter, row, word, top);
}

void NormalContactPainter::paintAvatar(QPainter* painter, const QModelIndex& index, const Row& row, int top) const
{
    // Row.offline already excludes notifiable contacts, so this keeps a notifiable pending
    // contact's avatar in colour while its name is grey.
    const QPixmap avatar = avatarPixmap(index.data(AVATAR_ROLE), row.greyed() && !row.notifiable);
    if (avatar.isNull())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(Qt::transparent, 0));
    // The texture brush starts at the avatar's corner, so the pixmap's top-left fills the 32 by 32
    // rounded square; larger pictures are cropped, not scaled.
    painter->setBrushOrigin(6, top + 2);
    painter->setBrush(QBrush(avatar));
    painter->drawRoundedRect(QRect(6, top + 2, 32, 32), 4, 4, Qt::AbsoluteSize);
    painter->restore();
}

// Compact rows are 20 high: an 8 pixel circle at top + 6, text from x 30 with its baseline at 14,
// and a 16 pixel badge at (6, 2).
CompactContactPainter::CompactContactPainter()
    : ContactPainter(Layout{8, 6, 8, 14, 0, 30, 59, 14, 16, QPoint(6, 2)})
{
}

void CompactContactPainter::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                  const int& width, const bool& windowActive, const bool& dragging) const
{
    const int top = option.rect.top();
    const Row row = readRow(option, index);
    paintBackground(painter, option, index, width, windowActive, dragging);
    paintPresence(painter, row, top, width);
    const int nameWidth = paintName(painter, row, top, width);
    if (row.showMessage)
        paintPersonalMessage(painter, row, top, width, nameWidth + 5);
    // Compact rows always try a badge: bots get the own network's badge, others their gateway
    // word's.
    paintGateway(painter, row, row.bot ? OWN_NETWORK : gatewayWord(row.gateway), top);
}

} // namespace desktop_ui
