/*
 * Keeps one wallpaper per bare address, and a global wallpaper that is simply the one stored under
 * the signed-in account's own address. A read tries the cache first, then the store, whose JPG
 * bytes are decoded and then cached. A save encodes the picture, replaces the stored row and only
 * then caches the given picture. Each cache entry is charged its encoded byte size and stamped
 * from a counter that every hit and insert advances, so the smallest stamp marks the least
 * recently used entry. The signed-in address, the store and the file picker come from replaceable
 * functions, and the constructor installs a default for each.
 */
#include "ui/chat/chatwallpapercontroller.h"

#include "chatsessions/chatroommember.h"
#include "shared_holders/contactbase.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "persistence/chatwallpapercontainer.h"
#include "persistence/persistencemanager.h"
#include "session_manager/sessionmanager.h"
#include "ui/toolkit/displaytoolkit.h"
#include "ui/toolkit/safemessagebox.h"

#include <QCoreApplication>

namespace desktop_ui {

// The same format encodes on save and decodes on load, so changing it makes stored rows written in
// the old format fail to load, and they then read as no wallpaper.
const char* const ChatWallpaperController::WallpaperFormat = "JPG";
// A default-constructed shared pointer, so it is null and callers test it with isNull().
const QSharedPointer<QPixmap> ChatWallpaperController::EmptyWallpaper;

ChatWallpaperController* ChatWallpaperController::getInstance()
{
    // A function-local static, so it is built on the first call, lives until exit and has no
    // QObject parent.
    static ChatWallpaperController instance;
    return &instance;
}

ChatWallpaperController::ChatWallpaperController()
    : QObject(nullptr)
{
    // Passing null installs the default provider, so the std::function members are never empty
    // when they are called.
    setSignedInAddressProvider(nullptr);
    setStoreProvider(nullptr);
    setFilePicker(nullptr);
}

void ChatWallpaperController::setSignedInAddressProvider(
    std::function<std::shared_ptr<object_library::JabberId>()> provider)
{
    // The default asks the session manager on every call, so the global wallpaper follows
    // whichever account is signed in at that moment.
    m_signedInAddress = provider ? std::move(provider)
                                 : [] { return session_manager::SessionManager::getInstance()->getJabberId(); };
}

void ChatWallpaperController::setStoreProvider(std::function<persistence::ChatWallpaperContainer*()> provider)
{
    // The default gives null when there is no persistence manager, and every caller treats a null
    // store as having no stored wallpaper.
    m_store = provider ? std::move(provider) : [] {
        persistence::PersistenceManager* manager = persistence::PersistenceManager::getInstance();
        return manager ? manager->getChatWallpaperContainer() : nullptr;
    };
}

void ChatWallpaperController::setFilePicker(std::function<QString()> picker)
{
    m_filePicker = picker ? std::move(picker) : [] {
        return DisplayToolKit::getInstance()->openMyPicturesDialog(
            QCoreApplication::translate("ChatWallpaperController", "Select file to set as wallpaper"));
    };
}

std::shared_ptr<object_library::JabberId> ChatWallpaperController::signedInAddress() const
{
    return m_signedInAddress();
}

persistence::ChatWallpaperContainer* ChatWallpaperController::store() const
{
    return m_store();
}

void ChatWallpaperController::formatStringJabberId(QString& jid)
{
    // For example, "a*b@host" becomes "a%b@host"; keyOf applies this to every key, so the stored
    // and cached keys agree.
    jid.replace(QLatin1Char('*'), QLatin1Char('%'));
}

QString ChatWallpaperController::keyOf(const std::shared_ptr<object_library::JabberId>& jid)
{
    // The resource is left out, so all resources of one contact share a single wallpaper.
    QString key = jid->getBareJabberId();
    formatStringJabberId(key);
    return key;
}

QString ChatWallpaperController::budgetText() const
{
    // Used only in log lines, for example "1500000/3145728".
    return QString::number(m_usedMemory) + QLatin1Char('/') + QString::number(MaxWallpaperCachePixmapDataMem);
}

// ----------------------------------------------------------------- picking

ChatWallpaperController::WallpaperFileError ChatWallpaperController::isFileValid(const QString& path) const
{
    // An empty path (the picker was cancelled) is accepted, and openWallpaperDialog turns it into
    // a null picture without a message box.
    if (path.isEmpty())
        return Acceptable;
    const QPixmap picture(path);
    if (picture.isNull())
        return NotAnImage;
    // The minimum is checked before the maximum, so a 2000x10 picture is reported as TooSmall, not
    // TooLarge.
    if (picture.width() < ChatWallpaperMinWidth || picture.height() < ChatWallpaperMinHeigth)
        return TooSmall;
    if (picture.width() > ChatWallpaperMaxWidth || picture.height() > ChatWallpaperMaxHeigth)
        return TooLarge;
    return Acceptable;
}

QPixmap ChatWallpaperController::openWallpaperDialog()
{
    const QString title = QCoreApplication::translate("ChatWallpaperController", "Image error");
    const QString refused =
        QCoreApplication::translate("ChatWallpaperController", "The image you selected cannot be set as a wallpaper.");
    const QString larger = QCoreApplication::translate("ChatWallpaperController", "The image must be larger than %1 pixels.");
    const QString smaller = QCoreApplication::translate("ChatWallpaperController", "The image must be smaller than %1 pixels.");

    const QString path = m_filePicker();
    QString text;
    switch (isFileValid(path)) {
    case Acceptable:
        return path.isEmpty() ? QPixmap() : QPixmap(path);
    case NotAnImage:
        text = refused;
        break;
    case TooLarge:
        text = refused + QLatin1Char('\n')
               + smaller.arg(QStringLiteral("%1x%2").arg(QString::number(ChatWallpaperMaxWidth), QString::number(ChatWallpaperMaxHeigth)));
        break;
    case TooSmall:
        text = refused + QLatin1Char('\n')
               + larger.arg(QStringLiteral("%1x%2").arg(QString::number(ChatWallpaperMinWidth), QString::number(ChatWallpaperMinHeigth)));
        break;
    }
    SafeMessageBox box(nullptr, QMessageBox::Information, title, text, QMessageBox::Ok);
    box.exec();
    return QPixmap();
}

// ------------------------------------------------------------------ stored

QSharedPointer<QPixmap> ChatWallpaperController::getContactWallpaper(std::shared_ptr<object_library::JabberId> jid)
{
    if (!jid) {
        LOG_ENTRY(DEBUG) << "getContactWallpaper" << " Could not retrieve wallpaper for current user";
        return EmptyWallpaper;
    }
    const QString key = keyOf(jid);
    // A hit restamps the entry, which makes it the most recently used.
    auto cached = m_cache.find(key);
    if (cached != m_cache.end()) {
        cached->used = ++m_clock;
        LOG_ENTRY(DEBUG) << "getContactWallpaper" << " Wallpaper retrieved from cache for: " << key;
        return cached->picture;
    }
    persistence::ChatWallpaperContainer* wallpapers = store();
    // With no store the bytes are empty, which is reported as no wallpaper.
    const QByteArray bytes = wallpapers ? wallpapers->getWallpaper(key) : QByteArray();
    if (bytes.isEmpty())
        return EmptyWallpaper;
    LOG_ENTRY(DEBUG) << "getContactWallpaper" << " Wallpaper retrieved from database for: " << key;
    QPixmap picture;
    // A row that is no picture counts as no wallpaper.
    if (!picture.loadFromData(bytes, WallpaperFormat))
        return EmptyWallpaper;
    // The decoded picture is charged its encoded byte count, not its pixel memory.
    return insertIntoCache(key, picture, int(bytes.size()));
}

bool ChatWallpaperController::hasContactWallpaper(std::shared_ptr<object_library::JabberId> jid)
{
    if (!jid)
        return false;
    // A cached key answers without reading the store; otherwise the lookup loads the picture and
    // caches it on the way.
    if (m_cache.contains(keyOf(jid)))
        return true;
    return !getContactWallpaper(jid).isNull();
}

bool ChatWallpaperController::hasContactWallpaper(std::shared_ptr<chatsessions::ChatRoomMember> member)
{
    // A member without a contact has no wallpaper.
    const auto contact = member ? member->getContact() : nullptr;
    return contact && hasContactWallpaper(contact->getJabberId());
}

bool ChatWallpaperController::hasAnyWallpaper(std::shared_ptr<chatsessions::ChatRoomMember> member)
{
    return hasContactWallpaper(member) || hasGlobalWallpaper();
}

bool ChatWallpaperController::saveContactWallpaper(QPixmap picture, std::shared_ptr<object_library::JabberId> jid)
{
    if (picture.isNull()) {
        LOG_ENTRY(DEBUG) << "saveContactWallpaper" << " image not valid.";
        return false;
    }
    if (!jid) {
        LOG_ENTRY(DEBUG) << "saveContactWallpaper" << " Contact jid is null";
        return false;
    }
    const QString key = keyOf(jid);
    // The store keeps the JPG encoding, while the cache keeps the picture as given; the encoded
    // length is what the cache is charged.
    const QByteArray bytes = DisplayToolKit::getInstance()->pixmapToByteArray(picture, WallpaperFormat);
    persistence::ChatWallpaperContainer* wallpapers = store();
    // The stored picture is replaced in one step: a failed save keeps the
    // old one, stored and cached.
    if (bytes.isEmpty() || !wallpapers || !wallpapers->replaceWallpaper(key, bytes)) {
        LOG_ENTRY(DEBUG) << "saveContactWallpaper" << " Wallpaper cannot be saved for: " << key;
        return false;
    }
    // The shared pointer that comes back is not needed here.
    insertIntoCache(key, picture, int(bytes.size()));
    LOG_ENTRY(DEBUG) << "saveContactWallpaper" << " Wallpaper saved for: " << key;
    return true;
}

void ChatWallpaperController::removeContactWallpaper(std::shared_ptr<object_library::JabberId> jid)
{
    if (!jid)
        return;
    const QString key = keyOf(jid);
    // The cache entry goes first; without a store, only that entry is removed.
    removeFromCache(key);
    if (persistence::ChatWallpaperContainer* wallpapers = store())
        wallpapers->removeWallpaper(key);
    LOG_ENTRY(DEBUG) << "removeContactWallpaper" << " Wallpaper removed for: " << key;
}

// ------------------------------------------------------------------ global

bool ChatWallpaperController::hasGlobalWallpaper()
{
    return hasContactWallpaper(signedInAddress());
}

QSharedPointer<QPixmap> ChatWallpaperController::getGlobalWallpaper()
{
    return getContactWallpaper(signedInAddress());
}

void ChatWallpaperController::saveGlobalWallpaper(QPixmap picture)
{
    const bool saved = saveContactWallpaper(picture, signedInAddress());
    // The signal carries the save's result, so listeners learn about a failure too.
    Q_EMIT notifyGobalWallpaperSaved(saved);
}

void ChatWallpaperController::removeGlobalWallpaper()
{
    removeContactWallpaper(signedInAddress());
    // Emitted whether or not anything was stored.
    Q_EMIT notifyGlobalWallpaperRemoved();
}

// ------------------------------------------------------------------- cache

QSharedPointer<QPixmap> ChatWallpaperController::insertIntoCache(const QString& key, const QPixmap& picture,
                                                                 const int& size)
{
    auto shared = QSharedPointer<QPixmap>::create(picture);
    // A negative size is charged as zero.
    const int counted = qMax(0, size);
    // Nothing is evicted for such a picture, and any entry already cached under the key stays as
    // it is.
    if (counted > MaxWallpaperCachePixmapDataMem) {
        LOG_ENTRY(DEBUG) << "insertIntoCache" << " Wallpaper will not be cached for: " << key
                         << ". Pixmap data size does not fit on chace free space. Cache pixmap data memory: "
                         << budgetText();
        // Shown all the same, only not kept.
        return shared;
    }
    // Dropping the key's old entry first means a re-save is not charged twice and the key cannot
    // be chosen as its own eviction victim.
    if (m_cache.contains(key))
        m_usedMemory -= m_cache.take(key).size;
    // The least recently used pictures make room.
    while (m_usedMemory + counted > MaxWallpaperCachePixmapDataMem && !m_cache.isEmpty()) {
        // A linear scan for the smallest stamp. Example with a budget of 3145728: A (stamp 1,
        // 2000000 bytes) and B (stamp 5, 1000000) are cached; inserting 500000 bytes needs
        // 3500000, so A goes, and 1500000 then fits.
        auto oldest = m_cache.begin();
        for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
            if (it->used < oldest->used)
                oldest = it;
        }
        // The key is copied because removeFromCache erases the entry the iterator points at.
        const QString oldestKey = oldest.key();
        removeFromCache(oldestKey);
    }
    // The new entry takes a fresh stamp, so it is the last candidate for eviction.
    m_cache.insert(key, CacheEntry{shared, counted, ++m_clock});
    m_usedMemory += counted;
    LOG_ENTRY(DEBUG) << "insertIntoCache" << " Wallpaper cached for: " << key
                     << ". Cache pixmap data memory: " << budgetText();
    return shared;
}

void ChatWallpaperController::removeFromCache(const QString& key)
{
    auto found = m_cache.find(key);
    if (found == m_cache.end()) {
        LOG_ENTRY(DEBUG) << "removeFromCache" << " Wallpaper is not in cache for: " << key;
        return;
    }
    // Subtracted before erasing, so m_usedMemory stays equal to the sum of the cached sizes.
    m_usedMemory -= found->size;
    m_cache.erase(found);
    LOG_ENTRY(DEBUG) << "removeFromCache" << " Wallpaper removed from cache for: " << key
                     << ". Cache pixmap data memory: " << budgetText();
}

void ChatWallpaperController::clearCache()
{
    // Only memory is cleared; stored wallpapers stay and are loaded again on the next read.
    m_cache.clear();
    m_usedMemory = 0;
    LOG_ENTRY(DEBUG) << "clearCache" << " Wallpaper cache cleared. Cache pixmap data memory: " << budgetText();
}

} // namespace desktop_ui
