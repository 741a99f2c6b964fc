/*
 * Keeps picture bytes by key and registers every instance in a process-wide list, oldest first,
 * which the avatar scheme handler scans. Each store takes a stamp from one counter shared by all
 * caches, so a larger stamp means a later store across caches.
 */
#include "ui/chat/avatarcachenetworkaccessmanager.h"

#include "logging/logmanager.h"
#include "ui/toolkit/imagegenerator.h"

#include <QList>

namespace desktop_ui {

namespace {

// The caches alive now, oldest first.
QList<AvatarCacheNetworkAccessManager*>& liveCaches()
{
    // Function-local static, built on first use, so it exists before any cache registers.
    static QList<AvatarCacheNetworkAccessManager*> caches;
    return caches;
}

quint64 nextStamp()
{
    static quint64 stamp = 0;
    // Pre-increment makes the first stamp 1, leaving 0 to mean not stored.
    return ++stamp;
}

void warnNotFound()
{
    LOG_ENTRY(WARNING) << "getAvatar" << " The avatar requested was not found on the cache";
}

} // namespace

AvatarCacheNetworkAccessManager::AvatarCacheNetworkAccessManager(QObject* parent)
    : QObject(parent)
{
    LOG_ENTRY(MEMORY) << "AvatarCacheNetworkAccessManager";
    liveCaches().append(this);
}

AvatarCacheNetworkAccessManager::~AvatarCacheNetworkAccessManager()
{
    LOG_ENTRY(MEMORY) << "~AvatarCacheNetworkAccessManager";
    // Unregisters, so the scheme handler stops seeing this cache once it is destroyed.
    liveCaches().removeAll(this);
}

void AvatarCacheNetworkAccessManager::addAvatar(QString key, QByteArray picture)
{
    Picture stored;
    // Frame of 36 pixels around the picture scaled to 32.
    stored.bytes = ImageGenerator::getInstance()->AddFrameToAvatarData(picture, 36, 32);
    stored.stamp = nextStamp();
    // insert replaces an earlier picture under the same key and gives it the new stamp.
    m_pictures.insert(key, stored);
}

void AvatarCacheNetworkAccessManager::addPicture(const QString& key, const QByteArray& picture)
{
    Picture stored;
    stored.bytes = picture;
    stored.stamp = nextStamp();
    m_pictures.insert(key, stored);
}

QByteArray AvatarCacheNetworkAccessManager::getAvatar(QString key)
{
    const auto it = m_pictures.constFind(key);
    if (it == m_pictures.constEnd()) {
        warnNotFound();
        return QByteArray();
    }
    return it->bytes;
}

const QList<AvatarCacheNetworkAccessManager*>& AvatarCacheNetworkAccessManager::live()
{
    return liveCaches();
}

} // namespace desktop_ui
