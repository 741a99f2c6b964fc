#include "filestore_manager/filestoremanager.h"

#include <QHash>

namespace filestore_manager {

namespace {

QHash<QString, QString> buildFileTypes()
{
    QHash<QString, QString> types;
    const QString audio = QStringLiteral("audio");
    const QString image = QStringLiteral("image");
    const QString video = QStringLiteral("video");
    for (const char* suffix : {"midi", "mid", "mp3", "wav", "wma", "ogg", "flac", "amr"})
        types.insert(QString::fromLatin1(suffix), audio);
    for (const char* suffix : {"bmp", "gif", "jpeg", "jpg", "pdf", "png", "psd", "tif", "tiff"})
        types.insert(QString::fromLatin1(suffix), image);
    for (const char* suffix : {"3gpp", "mpeg", "mpg", "mpeg4", "mov", "avi"})
        types.insert(QString::fromLatin1(suffix), video);
    return types;
}

} // namespace

QString FilestoreManager::getFileType(QString suffix)
{
    static const QHash<QString, QString> types = buildFileTypes();
    return types.value(suffix.toLower(), QStringLiteral("other"));
}

} // namespace filestore_manager
