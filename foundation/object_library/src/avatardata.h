// An avatar picture: its bytes, MIME type, size and file name. The avatar
// cache keys saved pictures by their checksum.
#pragma once

#include <QByteArray>
#include <QString>

namespace object_library {

class AvatarData
{
public:
    // The size every avatar component gives the records it creates.
    static const int DEFAULT_WIDTH;
    static const int DEFAULT_HEIGHT;

    AvatarData(QByteArray data, QString mime, int height, int width, QString fileName);

    // Bytes and MIME type always change together.
    void setData(QByteArray data, QString mime);
    void setMime(const QString& mime) { m_mime = mime; }
    void setHeight(const int& height) { m_height = height; }
    void setWidth(const int& width) { m_width = width; }
    void setFileName(const QString& fileName) { m_fileName = fileName; }

    QByteArray getData() const { return m_data; }
    QString getMime() const { return m_mime; }
    int getHeight() const { return m_height; }
    int getWidth() const { return m_width; }
    QString getFileName() const { return m_fileName; }

    // MD5 of the bytes as 32 lower-case hexadecimal digits.
    QByteArray getChecksum() const;

private:
    QByteArray m_data;
    QString m_mime;
    int m_height;
    int m_width;
    QString m_fileName;
};

} // namespace object_library
