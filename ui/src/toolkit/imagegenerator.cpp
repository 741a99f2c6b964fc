/*
 * Builds the window, presence, gateway, call-provider, file-type and call-quality pictures from
 * png resources. Each path is composed from lower-cased words, and a failed load falls back to a
 * null pixmap or a more generic picture. ImageGenerator is one shared instance from getInstance,
 * whose constructor fills m_extensionIcons for GetFileTypePixmap. Presence circles are cached in
 * QPixmapCache under their paths. AddFrameToAvatarData paints an avatar into a frame and
 * re-encodes it through DisplayToolKit.
 */
#include "ui/toolkit/imagegenerator.h"

#include "filestore_manager/filestoremanager.h"
#include "logging/logmanager.h"
#include "shared_holders/contactbase.h"
#include "ui/toolkit/displaytoolkit.h"

#include <QPainter>
#include <QPixmapCache>
#include <QRegularExpression>

namespace desktop_ui {

namespace {

const QString kOwnNetwork = QStringLiteral("velmora");

QString gatewayWord(const QString& gateway)
{
    // An empty gateway or exactly "no gateway" becomes kOwnNetwork; the test is case-sensitive,
    // and GetPresencePixmap lower-cases first while GetGatewayPixmap does not.
    return gateway.isEmpty() || gateway == QLatin1String("no gateway") ? kOwnNetwork : gateway;
}

QPixmap loadPng(const QString& path)
{
    // An empty path yields a null pixmap without a load, so callers detect every failure with
    // isNull().
    return path.isEmpty() ? QPixmap() : QPixmap(path, "png");
}

// Extensions come from the names of received files; only plain ones may
// choose a picture, so that none can walk to another folder of the tree.
bool isPlainExtension(const QString& extension)
{
    // \A and \z anchor the whole string, so an empty extension or one holding dots or slashes
    // fails; GetFileTypePixmap lower-cases before checking.
    static const QRegularExpression plain(QStringLiteral("\\A[a-z0-9]{1,10}\\z"));
    return plain.match(extension).hasMatch();
}

} // namespace

ImageGenerator* ImageGenerator::getInstance()
{
    static ImageGenerator instance;
    return &instance;
}

ImageGenerator::ImageGenerator()
{
    LOG_ENTRY(MEMORY) << "ImageGenerator::ImageGenerator";
    // Keys are extensions, values replace the extension in the icon file name; unlisted extensions
    // use themselves.
    m_extensionIcons.insert(QStringLiteral("mid"), QStringLiteral("midi"));
    m_extensionIcons.insert(QStringLiteral("psd"), QStringLiteral("image"));
    m_extensionIcons.insert(QStringLiteral("tiff"), QStringLiteral("image"));
    m_extensionIcons.insert(QStringLiteral("tif"), QStringLiteral("image"));
    m_extensionIcons.insert(QStringLiteral("mpg"), QStringLiteral("mpeg"));
    m_extensionIcons.insert(QStringLiteral("jpg"), QStringLiteral("jpeg"));
    m_extensionIcons.insert(QStringLiteral("mov"), QStringLiteral("video"));
    m_extensionIcons.insert(QStringLiteral("avi"), QStringLiteral("video"));
    m_extensionIcons.insert(QStringLiteral("amr"), QStringLiteral("audio"));
    m_extensionIcons.insert(QStringLiteral("wma"), QStringLiteral("audio"));
    m_extensionIcons.insert(QStringLiteral("ogg"), QStringLiteral("audio"));
    m_extensionIcons.insert(QStringLiteral("flac"), QStringLiteral("audio"));
}

ImageGenerator::~ImageGenerator()
{
    LOG_ENTRY(MEMORY) << "ImageGenerator::~ImageGenerator";
}

QPixmap ImageGenerator::GetPixmap(QString name, QString folder) const
{
    return QPixmap(folder + name + QLatin1String(".png"), "png");
}

QIcon ImageGenerator::GetWindowIcon(WindowIconType type, int size) const
{
    // Any size but 16 or 32 is treated as 16, e.g. 24 loads the 16 icon.
    if (size != 16 && size != 32)
        size = 16;
    QString word;
    switch (type) {
    case ONLINE_WINDOW_ICON:
        word = QStringLiteral("online");
        break;
    case OFFLINE_WINDOW_ICON:
        word = QStringLiteral("offline");
        break;
    case AWAY_WINDOW_ICON:
        word = QStringLiteral("away");
        break;
    case DND_WINDOW_ICON:
        word = QStringLiteral("dnd");
        break;
    case ACTIVE_CHAT_WINDOW_ICON:
        word = QStringLiteral("active-chat");
        break;
    }
    // An enum value outside the switch leaves word empty and yields an empty icon instead of a
    // nameless path.
    if (word.isEmpty())
        return QIcon();
    const QPixmap icon = loadPng(QStringLiteral(":/window-icons/%1-window-icon-%2.png").arg(word, QString::number(size)));
    return icon.isNull() ? QIcon() : QIcon(icon);
}

QPixmap ImageGenerator::GetPresencePixmap(QString gateway, QString presence) const
{
    // Gateway word and presence are joined with no separator, e.g. gateway "" and presence "Away"
    // give ":/presence/" + kOwnNetwork + "away.png".
    return loadPng(QStringLiteral(":/presence/") + gatewayWord(gateway.toLower()) + presence.toLower()
                   + QLatin1String(".png"));
}

QIcon ImageGenerator::GetPresenceIcon(QString gateway, QString presence) const
{
    return QIcon(GetPresencePixmap(gateway, presence));
}

QPixmap ImageGenerator::GetPresencePixmap(std::shared_ptr<shared::ContactBase> contact) const
{
    if (!contact) {
        LOG_ENTRY(ERROR) << "GetPresencePixmap: Contact is null";
        return QPixmap();
    }
    const shared::VelmoraGatewaysEnum gateway = contact->getGateway();
    // NO_GATEWAY maps to kOwnNetwork, other gateways to their lower-cased description; a contact
    // with no show text is drawn as online.
    const QString word =
        gateway.getValue() == shared::NO_GATEWAY ? kOwnNetwork : gateway.getDescription().toLower();
    QString presence = contact->getShowDescription();
    if (presence.isEmpty())
        presence = QStringLiteral("online");
    return GetPresencePixmap(word, presence);
}

QIcon ImageGenerator::GetPresenceIcon(std::shared_ptr<shared::ContactBase> contact) const
{
    return QIcon(GetPresencePixmap(std::move(contact)));
}

QImage ImageGenerator::GetPresenceCircleImage(QString presence) const
{
    const QString word = presence.toLower();
    QString circle;
    // chat maps to the online circle and xa shares away's; any other word gives a null image.
    if (word == QLatin1String("chat"))
        circle = QStringLiteral("online");
    else if (word == QLatin1String("away") || word == QLatin1String("xa"))
        circle = QStringLiteral("away");
    else if (word == QLatin1String("dnd"))
        circle = QStringLiteral("dnd");
    else if (word == QLatin1String("offline"))
        circle = QStringLiteral("offline");
    if (circle.isEmpty())
        return QImage();
    return QImage(QStringLiteral(":/presence_colored_circles/presence-%1-16.png").arg(circle));
}

QString ImageGenerator::GetPresenceCirclePixmapFilePath(const QString& presence, const int& size) const
{
    // Built once; unlike GetPresenceCircleImage it also knows notifiable, unknown and invisible.
    static const QMap<QString, QString> circles = {
        {QStringLiteral("chat"), QStringLiteral("online")},
        {QStringLiteral("away"), QStringLiteral("away")},
        {QStringLiteral("xa"), QStringLiteral("away")},
        {QStringLiteral("dnd"), QStringLiteral("dnd")},
        {QStringLiteral("offline"), QStringLiteral("offline")},
        {QStringLiteral("notifiable"), QStringLiteral("notifiable")},
        {QStringLiteral("unknown"), QStringLiteral("unknown")},
        {QStringLiteral("invisible"), QStringLiteral("invisible")},
    };
    const auto circle = circles.constFind(presence.toLower());
    if (circle == circles.constEnd())
        return QString();
    return QStringLiteral(":/presence_colored_circles/presence-%1-%2.png").arg(circle.value(), QString::number(size));
}

QPixmap ImageGenerator::GetPresenceCirclePixmap(const QString& presence, const int& size) const
{
    const QString path = GetPresenceCirclePixmapFilePath(presence, size);
    QPixmap pixmap;
    // A cached path returns without loading; an unknown presence returns the null pixmap at once.
    if (path.isEmpty() || QPixmapCache::find(path, &pixmap))
        return pixmap;
    // Only a successful load is cached, so a missing file is tried again on the next call.
    if (pixmap.load(path))
        QPixmapCache::insert(path, pixmap);
    return pixmap;
}

QPixmap ImageGenerator::GetGatewayPixmap(QString gateway, QString folder) const
{
    return loadPng(folder + gatewayWord(gateway) + QLatin1String("chat.png"));
}

QPixmap ImageGenerator::GetCallGatewayPixmap(QString provider) const
{
    if (provider.isEmpty())
        provider = QStringLiteral("other");
    QPixmap logo = loadPng(QStringLiteral(":/sip_providers/") + provider.toLower() + QLatin1String("_logo_32.png"));
    if (logo.isNull())
        logo = loadPng(QStringLiteral(":/sip_providers/other_logo_32.png"));
    return logo;
}

QPixmap ImageGenerator::GetFileTypePixmap(QString extension, QString size) const
{
    const QString generic = QStringLiteral(":/filetypes/other/generic-%1.png").arg(size);
    extension = extension.toLower();
    // A non-plain extension goes straight to the generic picture of the size.
    if (!isPlainExtension(extension))
        return loadPng(generic);

    // Tries, most specific first: the mapped icon in its category folder, then the category's own
    // picture, then generic. E.g. "JPG" at "32" becomes jpg, icon jpeg, first trying
    // :/filetypes/<category>/jpeg-32.png.
    const QString icon = m_extensionIcons.value(extension, extension);
    const QString category = filestore_manager::FilestoreManager::getFileType(extension);
    const QString pattern = QStringLiteral(":/filetypes/%1/%2-%3.png");
    QPixmap pixmap = loadPng(pattern.arg(category, icon, size));
    if (pixmap.isNull())
        pixmap = loadPng(pattern.arg(category, category, size));
    if (pixmap.isNull())
        pixmap = loadPng(generic);
    return pixmap;
}

QPixmap ImageGenerator::GetCallQualityPixmap(int quality) const
{
    // Values 0 to 3 each pick a picture; anything else, negatives included, gives a null pixmap.
    switch (quality) {
    case 0:
        return loadPng(QStringLiteral(":/call/callscreen-callquality-full-hd.png"));
    case 1:
        return loadPng(QStringLiteral(":/call/callscreen-callquality-full.png"));
    case 2:
        return loadPng(QStringLiteral(":/call/callscreen-callquality-high.png"));
    case 3:
        return loadPng(QStringLiteral(":/call/callscreen-callquality-medium.png"));
    default:
        return QPixmap();
    }
}

QByteArray ImageGenerator::AddFrameToAvatarData(const QByteArray& avatar, const int& frameSize,
                                                const int& avatarSize) const
{
    QPixmap picture;
    // On either failure the input bytes come back unchanged, so the caller gets the avatar
    // unframed.
    if (!picture.loadFromData(avatar)) {
        LOG_ENTRY(DEBUG) << "AddFrameToAvatarData" << " Cannot create avatar pixmap.";
        return avatar;
    }
    const QString frameName = QStringLiteral("chatflowavatarphotoframe-%1px").arg(frameSize);
    QPixmap frame = GetPixmap(frameName, QStringLiteral(":/chat/"));
    if (frame.isNull()) {
        LOG_ENTRY(DEBUG) << "AddFrameToAvatarData" << " Photo frame file: " << frameName << " does not exist.";
        return avatar;
    }
    // Stretched to an avatarSize square, ignoring aspect ratio, so it fills its window in the
    // frame.
    if (picture.width() != avatarSize || picture.height() != avatarSize)
        picture = picture.scaled(avatarSize, avatarSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    {
        // The painter ends with this block, before the frame is encoded.
        QPainter painter(&frame);
        // E.g. frame 40 and avatar 32 give offset 6: the avatar covers 6 to 37, leaving 2 pixels
        // at the right and bottom edges.
        const int offset = frameSize - avatarSize - 2;
        painter.drawPixmap(QRect(offset, offset, avatarSize, avatarSize), picture);
    }
    return DisplayToolKit::getInstance()->pixmapToByteArray(frame, "PNG");
}

} // namespace desktop_ui
