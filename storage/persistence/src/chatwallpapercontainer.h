// One wallpaper picture per contact key, as opaque bytes.
#pragma once

#include <QByteArray>
#include <QString>

namespace persistence {

class ChatWallpaperContainer
{
public:
    virtual ~ChatWallpaperContainer() = default;
    // The stored picture; empty when there is none or the read failed.
    virtual QByteArray getWallpaper(QString contact) = 0;
    // Adds a picture; false when the key already has one or nothing was stored.
    virtual bool saveWallpaper(QString contact, const QByteArray& picture) = 0;
    // True when the delete was committed, also when the key had no picture.
    virtual bool removeWallpaper(QString contact) = 0;
    // Puts a picture in place of the key's old one in one transaction; on
    // failure the old picture stays and the answer is false.
    virtual bool replaceWallpaper(QString contact, const QByteArray& picture) = 0;
};

} // namespace persistence
