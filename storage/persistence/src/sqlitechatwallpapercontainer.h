// The wallpapers in the table chatWallpapers; every operation builds its
// own statement on the account's connection.
#pragma once

#include "persistence/chatwallpapercontainer.h"

#include <QSqlDatabase>

namespace persistence {

class SQLiteChatWallpaperContainer : public ChatWallpaperContainer
{
public:
    SQLiteChatWallpaperContainer();
    ~SQLiteChatWallpaperContainer() override;

    QByteArray getWallpaper(QString contact) override;
    bool saveWallpaper(QString contact, const QByteArray& picture) override;
    bool removeWallpaper(QString contact) override;
    bool replaceWallpaper(QString contact, const QByteArray& picture) override;

    void setDatabase(const QSqlDatabase& database) { m_database = database; }

private:
    QSqlDatabase m_database;
};

} // namespace persistence
