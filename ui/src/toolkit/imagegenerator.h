// The one place where the interface turns a state into a picture from the
// compiled-in resources: window icons, presence pictures and circles,
// gateway and provider logos, file types, call quality and the framed chat
// avatar. A missing picture gives a null result or a more general picture,
// never an error.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QString>

#include <memory>

namespace shared {
class ContactBase;
}

namespace desktop_ui {

class ImageGenerator : public QObject
{
    Q_OBJECT
public:
    enum WindowIconType {
        ONLINE_WINDOW_ICON = 0,
        OFFLINE_WINDOW_ICON = 1,
        AWAY_WINDOW_ICON = 2,
        DND_WINDOW_ICON = 3,
        ACTIVE_CHAT_WINDOW_ICON = 4,
    };

    static ImageGenerator* getInstance();

    // folder + name + ".png".
    QPixmap GetPixmap(QString name, QString folder) const;

    // The 16 or 32 pixel icon of the type; other sizes give the 16 pixel one.
    QIcon GetWindowIcon(WindowIconType type, int size) const;

    // The presence picture of a gateway word and a presence word, any case;
    // "no gateway" and an empty word stand for the service's own network.
    QPixmap GetPresencePixmap(QString gateway, QString presence) const;
    QIcon GetPresenceIcon(QString gateway, QString presence) const;
    // The presence picture of a contact: its network's, or the service's own
    // for a contact of no outside network, in its shown presence ("online"
    // while it has none). A null contact gives a null picture.
    QPixmap GetPresencePixmap(std::shared_ptr<shared::ContactBase> contact) const;
    QIcon GetPresenceIcon(std::shared_ptr<shared::ContactBase> contact) const;

    QImage GetPresenceCircleImage(QString presence) const;
    // Empty for a presence word without a circle.
    QString GetPresenceCirclePixmapFilePath(const QString& presence, const int& size) const;
    // Kept in the process-wide pixmap cache under its path.
    QPixmap GetPresenceCirclePixmap(const QString& presence, const int& size) const;

    QPixmap GetGatewayPixmap(QString gateway, QString folder) const;
    // The 32 pixel logo of a SIP provider, or the generic one.
    QPixmap GetCallGatewayPixmap(QString provider) const;

    // The icon of a file extension at a size ("32", "128"), falling back to
    // the icon of its category and then to the generic icon.
    QPixmap GetFileTypePixmap(QString extension, QString size) const;

    // Call quality 0 (best) to 3; anything else gives a null pixmap.
    QPixmap GetCallQualityPixmap(int quality) const;

    // PNG bytes of the avatar set into the chat photo frame, or the input
    // bytes unchanged when either picture is missing.
    QByteArray AddFrameToAvatarData(const QByteArray& avatar, const int& frameSize, const int& avatarSize) const;

private:
    ImageGenerator();
    ~ImageGenerator() override;

    QMap<QString, QString> m_extensionIcons;
};

} // namespace desktop_ui
