/*
 * Stores an avatar's bytes with their MIME type, size and file name, and derives its checksum from
 * the bytes.
 */
#include "object_library/avatardata.h"

#include <QCryptographicHash>

namespace object_library {

const int AvatarData::DEFAULT_WIDTH = 128;
const int AvatarData::DEFAULT_HEIGHT = 128;

AvatarData::AvatarData(QByteArray data, QString mime, int height, int width, QString fileName)
    : m_data(data)
    , m_mime(mime)
    , m_height(height)
    , m_width(width)
    , m_fileName(fileName)
{
}

void AvatarData::setData(QByteArray data, QString mime)
{
    m_data = data;
    m_mime = mime;
}

QByteArray AvatarData::getChecksum() const
{
    // Computed on every call, so it always matches the current bytes after setData.
    return QCryptographicHash::hash(m_data, QCryptographicHash::Md5).toHex();
}

} // namespace object_library
