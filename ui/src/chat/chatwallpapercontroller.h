// The process-wide keeper of chat wallpapers: the picture shown behind the
// transcript of every chat window of the signed-in account. Pictures are
// checked for size when picked, stored per account as JPG bytes under the
// contact's bare address ("*" written as "%"), and kept decoded in a memory
// cache of fixed budget that lets the least recently used pictures go.
//
// A save replaces the stored picture in one transaction: when it fails, the
// old wallpaper stays, stored and cached. A picture larger than the whole
// budget is handed out without being cached, never as no wallpaper.
#pragma once

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSharedPointer>
#include <QString>

#include <functional>
#include <memory>

namespace object_library {
class JabberId;
}
namespace chatsessions {
class ChatRoomMember;
}
namespace persistence {
class ChatWallpaperContainer;
}

namespace desktop_ui {

class ChatWallpaperController : public QObject
{
    Q_OBJECT
public:
    enum WallpaperFileError { NotAnImage = 0, TooLarge = 1, TooSmall = 2, Acceptable = 3 };

    static constexpr int MaxWallpaperCachePixmapDataMem = 3145728;
    static constexpr int ChatWallpaperMaxHeigth = 900;
    static constexpr int ChatWallpaperMaxWidth = 1440;
    static constexpr int ChatWallpaperMinHeigth = 48;
    static constexpr int ChatWallpaperMinWidth = 48;
    static const char* const WallpaperFormat;
    // No wallpaper.
    static const QSharedPointer<QPixmap> EmptyWallpaper;

    static ChatWallpaperController* getInstance();

    // Lets the user pick a picture file; a null picture when nothing
    // acceptable was picked (the reason is shown in a message box).
    QPixmap openWallpaperDialog();
    WallpaperFileError isFileValid(const QString& path) const;
    // A bare address as a wallpaper key: every "*" becomes "%".
    static void formatStringJabberId(QString& jid);

    bool hasGlobalWallpaper();
    QSharedPointer<QPixmap> getGlobalWallpaper();
    void saveGlobalWallpaper(QPixmap picture);
    void removeGlobalWallpaper();

    bool hasContactWallpaper(std::shared_ptr<object_library::JabberId> jid);
    bool hasContactWallpaper(std::shared_ptr<chatsessions::ChatRoomMember> member);
    bool hasAnyWallpaper(std::shared_ptr<chatsessions::ChatRoomMember> member);
    QSharedPointer<QPixmap> getContactWallpaper(std::shared_ptr<object_library::JabberId> jid);
    bool saveContactWallpaper(QPixmap picture, std::shared_ptr<object_library::JabberId> jid);
    void removeContactWallpaper(std::shared_ptr<object_library::JabberId> jid);

    // Caches a picture counted as `size` bytes; older entries go, least
    // recently used first, until it fits. A picture larger than the budget
    // is returned uncached.
    QSharedPointer<QPixmap> insertIntoCache(const QString& key, const QPixmap& picture, const int& size);
    void removeFromCache(const QString& key);
    void clearCache();
    int usedCacheMemory() const { return m_usedMemory; }
    bool isCached(const QString& key) const { return m_cache.contains(key); }

    // Where the signed-in address and the store come from, and how a file
    // is picked (tests put their own in place; null restores the default).
    void setSignedInAddressProvider(std::function<std::shared_ptr<object_library::JabberId>()> provider);
    void setStoreProvider(std::function<persistence::ChatWallpaperContainer*()> provider);
    void setFilePicker(std::function<QString()> picker);

Q_SIGNALS:
    void notifyGobalWallpaperSaved(bool success);
    void notifyGlobalWallpaperRemoved();

private:
    ChatWallpaperController();

    struct CacheEntry
    {
        QSharedPointer<QPixmap> picture;
        int size = 0;
        quint64 used = 0;
    };

    std::shared_ptr<object_library::JabberId> signedInAddress() const;
    persistence::ChatWallpaperContainer* store() const;
    static QString keyOf(const std::shared_ptr<object_library::JabberId>& jid);
    QString budgetText() const;

    int m_usedMemory = 0;
    QHash<QString, CacheEntry> m_cache;
    quint64 m_clock = 0;
    std::function<std::shared_ptr<object_library::JabberId>()> m_signedInAddress;
    std::function<persistence::ChatWallpaperContainer*()> m_store;
    std::function<QString()> m_filePicker;
};

} // namespace desktop_ui
