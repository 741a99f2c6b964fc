/*
 * Paints a contact avatar. A frame image is chosen from the widget's width, and the picture is
 * clipped to a rounded square and centred on it. The picture is turned grey when the presence
 * description equals the offline one. Optional dark overlays show hover and press, plus a fixed
 * dimming effect, and a community badge goes in the picture's bottom-right corner for non-default
 * gateways. setPixmap reads width() and height(), so it should run once the widget has its size.
 * paintEvent draws nothing while the picture size is zero or less. Mouse events keep a three-level
 * state that picks the hover overlay's strength.
 */
#include "ui/toolkit/avatarwidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "object_library/availabilitydata.h"
#include "shared_holders/contactbase.h"
#include "ui/toolkit/displaytoolkit.h"

namespace desktop_ui {

// Pictures set with this gateway get no badge.
const QString AvatarWidget::defaultGateway = QStringLiteral("velmora");

namespace {

// These values index alphaByState in paintEvent, so their order matters.
enum MouseState { MOUSE_NORMAL = 0, MOUSE_OVER = 1, MOUSE_PRESSED = 2 };

void fillRounded(QPainter& painter, const QRectF& rect, int radius, const QColor& colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrushOrigin(0, 0);
    painter.setBrush(QBrush(colour, Qt::SolidPattern));
    // With AbsoluteSize the radius is in pixels, not a percentage of the rectangle.
    painter.drawRoundedRect(rect, radius, radius, Qt::AbsoluteSize);
    painter.setBrush(Qt::NoBrush);
}

} // namespace

AvatarWidget::AvatarWidget(QWidget* parent, bool hoverEffect)
    : QWidget(parent)
{
    setHoverEffect(hoverEffect);
}

AvatarWidget::AvatarWidget(QWidget* parent, const QPixmap& picture, bool hoverEffect)
    : QWidget(parent)
{
    // This runs inside the constructor, so the frame and picture size follow whatever width the
    // widget has at that moment.
    setPixmap(picture, defaultGateway);
    setHoverEffect(hoverEffect);
}

void AvatarWidget::setPixmap(const QPixmap& picture, const QString& gateway)
{
    // A null picture is ignored entirely, keeping the previous picture, gateway and frame.
    if (picture.isNull())
        return;
    setGateway(gateway);
    m_showBadge = gateway != defaultGateway;
    m_picture = picture;

    const int w = width();
    // Widths 70, 105 and 60 map to ready-made frames for 64, 92 and 48 pixel pictures. For
    // example, width 70 gives a 64-pixel picture with a 2-pixel corner radius.
    if (w == 70) {
        m_frame = QPixmap(QStringLiteral(":/avatars/photoframe-64px.png"));
        m_pictureSize = 64;
        m_cornerRadius = 2;
    } else if (w == 105) {
        m_frame = QPixmap(QStringLiteral(":/avatars/photoframe-92px.png"));
        m_pictureSize = 92;
        m_cornerRadius = 6;
    } else if (w == 60) {
        m_frame = QPixmap(QStringLiteral(":/avatars/photoframe-48px.png"));
        m_pictureSize = 48;
        m_cornerRadius = 2;
    } else {
        // Any other width stretches the 64-pixel frame to that width, and then to the widget
        // height if still too short. The picture then fills the full width.
        m_frame = QPixmap(QStringLiteral(":/avatars/photoframe-64px.png"))
                      .scaledToWidth(w, Qt::SmoothTransformation);
        if (!m_frame.isNull() && m_frame.height() < height())
            m_frame = m_frame.scaledToHeight(height(), Qt::SmoothTransformation);
        m_pictureSize = w;
        m_cornerRadius = 2;
    }
    // The integer division happens before the float conversion. For example, a 70-wide frame
    // around a 64-pixel picture gives an offset of 3, and an odd difference of 7 would also give
    // 3.
    m_pictureX = float((m_frame.width() - m_pictureSize) / 2);
    m_pictureY = float((m_frame.height() - m_pictureSize) / 2);
}

void AvatarWidget::setGateway(const QString& gateway)
{
    m_gateway = gateway;
}

void AvatarWidget::setPresenceDescription(const QString& description)
{
    m_presenceDescription = description;
}

void AvatarWidget::onContactPresenceChanged(const shared::ContactBase& contact)
{
    setPresenceDescription(contact.getPresenceDescription());
    repaint();
}

void AvatarWidget::setPhotoFrame(const QString& name)
{
    m_photoFrame = name;
}

void AvatarWidget::setHoverEffect(bool on)
{
    m_hoverEffect = on;
    // This and setClickedSignalEnabled both set the cursor, so whichever runs last decides it.
    setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void AvatarWidget::setClickedSignalEnabled(bool on)
{
    m_clickedSignalEnabled = on;
    setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void AvatarWidget::setTransparentEffect(bool on)
{
    m_transparentEffect = on;
}

QPixmap AvatarWidget::getRoundedAvatar(int width, int height, int radius, QPixmap picture)
{
    // Scales by height, then by width if the result is too narrow, so the scaled image covers the
    // whole target. For example, a 100x200 picture into 64x64 scales to 32x64 by height, so it is
    // rescaled to 64x128 and its top 64 rows are used.
    QPixmap scaled = picture.scaledToHeight(height, Qt::SmoothTransformation);
    if (scaled.width() < width)
        scaled = picture.scaledToWidth(width, Qt::SmoothTransformation);

    QPixmap rounded(width, height);
    rounded.fill(Qt::transparent);
    // A picture that could not be scaled yields a fully transparent square of the requested size.
    if (scaled.isNull())
        return rounded;
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Qt::transparent, 0));
    painter.setBrushOrigin(0, 0);
    // The textured brush starts at origin (0,0), so the top-left part of the scaled image fills
    // the rounded shape.
    painter.setBrush(QBrush(scaled));
    painter.drawRoundedRect(QRectF(0, 0, width, height), radius, radius, Qt::AbsoluteSize);
    return rounded;
}

QPixmap AvatarWidget::getRoundedAvatar(int width, int height, int radius, QByteArray data)
{
    QPixmap picture;
    // If the data fails to load, the picture stays null and the overload returns a transparent
    // square.
    picture.loadFromData(data);
    return getRoundedAvatar(width, height, radius, picture);
}

bool AvatarWidget::isOffline() const
{
    // Offline is decided by comparing description text, so any other description counts as online.
    return m_presenceDescription
           == object_library::PresenceStatusEnum::GetDescriptionFromEnum(object_library::STATUS_OFFLINE);
}

void AvatarWidget::paintEvent(QPaintEvent*)
{
    if (m_pictureSize <= 0)
        return;
    // The rounded picture is rebuilt on every paint rather than cached.
    const QPixmap rounded = getRoundedAvatar(m_pictureSize, m_pictureSize, m_cornerRadius, m_picture);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Qt::transparent, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPixmap(0, 0, m_frame);

    const bool offline = isOffline();
    const QPointF corner(m_pictureX, m_pictureY);
    painter.drawPixmap(corner, offline ? DisplayToolKit::getInstance()->convertToGrayscale(rounded, false) : rounded);

    const QRectF pictureRect(m_pictureX, m_pictureY, m_pictureSize, m_pictureSize);
    if (m_hoverEffect) {
        // Overlay alpha is 0, 64 or 128 for normal, hovered and pressed.
        static const int alphaByState[] = {0, 64, 128};
        fillRounded(painter, pictureRect, m_cornerRadius, QColor(0, 0, 0, alphaByState[m_mouseState]));
    }
    // This fixed 64-alpha layer stacks on top of any hover overlay.
    if (m_transparentEffect)
        fillRounded(painter, pictureRect, m_cornerRadius, QColor(0, 0, 0, 64));

    if (m_showBadge) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        // The badge resource name is built from the gateway. A gateway without a matching image
        // returns here with no badge.
        QPixmap badge(QStringLiteral(":/communities/%1-community-12.png").arg(m_gateway));
        if (badge.isNull())
            return;
        if (offline)
            badge = DisplayToolKit::getInstance()->convertToGrayscale(badge, false);
        // Aligns the badge with the picture's bottom-right corner. For example, a 64-pixel picture
        // at (3,3) with a 12-pixel badge puts it at (55,55).
        const int x = int(m_pictureX + m_pictureSize - badge.width());
        const int y = int(m_pictureY + m_pictureSize - badge.height());
        painter.drawPixmap(x, y, badge);
    }
}

void AvatarWidget::enterEvent(QEnterEvent*)
{
    m_mouseState = MOUSE_OVER;
    update();
}

void AvatarWidget::leaveEvent(QEvent*)
{
    m_mouseState = MOUSE_NORMAL;
    update();
}

void AvatarWidget::mousePressEvent(QMouseEvent* event)
{
    // clicked fires on press, not on release, and only for the left button.
    if (event->button() != Qt::LeftButton)
        return;
    m_mouseState = MOUSE_PRESSED;
    update();
    if (m_clickedSignalEnabled)
        Q_EMIT clicked();
}

void AvatarWidget::mouseReleaseEvent(QMouseEvent*)
{
    // After a release the state goes back to hovered or normal depending on whether the pointer is
    // still over the widget.
    m_mouseState = testAttribute(Qt::WA_UnderMouse) ? MOUSE_OVER : MOUSE_NORMAL;
    update();
}

} // namespace desktop_ui
