#include "ui/toolkit/sharedpicture.h"

#include <QImage>
#include <QImageReader>
#include <QPixmapCache>

namespace desktop_ui {

namespace {

QPixmap decodedSharedPicture(const QString& path)
{
    if (path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        QImageReader reader(path, QByteArrayLiteral("png"));
        // With the format named and detection off, the reader goes straight
        // to the built-in PNG handler.
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull())
            return QPixmap::fromImage(image);
    }
    return QPixmap(path);
}

} // namespace

QPixmap sharedPicture(const QString& path)
{
    if (path.isEmpty())
        return QPixmap();
    const QString key = QStringLiteral("velmora-picture:") + path;
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = decodedSharedPicture(path);
    if (!pixmap.isNull())
        QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace desktop_ui
