#include "ui/chat/avatarcachenetworkaccessmanager.h"

#include "logging/logmanager.h"
#include "ui/toolkit/imagegenerator.h"

#include <QBuffer>
#include <QList>
#include <QUrl>
#include <QWebEngineUrlRequestJob>

namespace desktop_ui {

namespace {

// The caches alive now, oldest first.
QList<AvatarCacheNetworkAccessManager*>& liveCaches()
{
    static QList<AvatarCacheNetworkAccessManager*> caches;
    return caches;
}

quint64 nextStamp()
{
    static quint64 stamp = 0;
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
    liveCaches().removeAll(this);
}

void AvatarCacheNetworkAccessManager::addAvatar(QString key, QByteArray picture)
{
    Picture stored;
    stored.bytes = ImageGenerator::getInstance()->AddFrameToAvatarData(picture, 36, 32);
    stored.stamp = nextStamp();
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

AvatarSchemeHandler::AvatarSchemeHandler(QObject* parent)
    : QWebEngineUrlSchemeHandler(parent)
{
}

QString AvatarSchemeHandler::keyOf(const QUrl& address)
{
    return address.path(QUrl::FullyDecoded);
}

void AvatarSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    if (job->requestMethod() != QByteArrayLiteral("GET")) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QString key = keyOf(job->requestUrl());
    AvatarCacheNetworkAccessManager* newest = nullptr;
    for (AvatarCacheNetworkAccessManager* cache : liveCaches()) {
        if (cache->hasAvatar(key) && (!newest || cache->storedAt(key) > newest->storedAt(key)))
            newest = cache;
    }
    QByteArray bytes;
    if (newest)
        bytes = newest->getAvatar(key);
    else
        warnNotFound();

    auto* body = new QBuffer(job);
    body->setData(bytes);
    body->open(QIODevice::ReadOnly);
    job->reply(QByteArrayLiteral("image/png"), body);
    if (newest)
        Q_EMIT newest->avatarServed(key, int(bytes.size()));
    else
        for (AvatarCacheNetworkAccessManager* cache : liveCaches())
            Q_EMIT cache->avatarServed(key, 0);
}

} // namespace desktop_ui
