// A contact's or the user's picture in a photo frame: rounded, grey while
// the contact is offline, darkened under the mouse or dimmed on request, and
// marked with the badge of its IM gateway. Emits clicked() on a left press.
#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace shared {
class ContactBase;
}

namespace desktop_ui {

class AvatarWidget : public QWidget
{
    Q_OBJECT
public:
    // The service's own network: its contacts get no badge.
    static const QString defaultGateway;

    explicit AvatarWidget(QWidget* parent = nullptr, bool hoverEffect = false);
    AvatarWidget(QWidget* parent, const QPixmap& picture, bool hoverEffect);

    // A null picture changes nothing. The frame follows the current width.
    void setPixmap(const QPixmap& picture, const QString& gateway);
    // Changes the badge's network; whether a badge shows is set by setPixmap.
    void setGateway(const QString& gateway);
    void setPresenceDescription(const QString& description);
    void setPhotoFrame(const QString& name);
    void setHoverEffect(bool on);
    bool getHoverEffect() const { return m_hoverEffect; }
    void setClickedSignalEnabled(bool on);
    void setTransparentEffect(bool on);

    int mouseState() const { return m_mouseState; }

    // The picture scaled to cover width x height, cut to a rounded rectangle.
    static QPixmap getRoundedAvatar(int width, int height, int radius, QPixmap picture);
    static QPixmap getRoundedAvatar(int width, int height, int radius, QByteArray data);

Q_SIGNALS:
    void clicked();

public Q_SLOTS:
    void onContactPresenceChanged(const shared::ContactBase& contact);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool isOffline() const;

    QPixmap m_picture;
    QString m_gateway = defaultGateway;
    int m_mouseState = 0;
    bool m_hoverEffect = false;
    bool m_transparentEffect = false;
    bool m_clickedSignalEnabled = true;
    bool m_showBadge = false;
    QString m_photoFrame;
    QString m_presenceDescription;
    QPixmap m_frame;
    // Nothing is drawn before the first picture.
    int m_pictureSize = 0;
    int m_cornerRadius = 0;
    float m_pictureX = 0;
    float m_pictureY = 0;
};

} // namespace desktop_ui
