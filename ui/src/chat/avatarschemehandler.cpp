/*
 * Serves avatar requests from transcript pages. Among all live caches it picks the one whose copy
 * of the key was stored last and replies with those bytes as PNG. Each cache's avatarServed signal
 * reports what went out.
 */
#include "ui/chat/avatarschemehandler.h"

#include "logging/logmanager.h"
#include "ui/chat/avatarcachenetworkaccessmanager.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>

namespace desktop_ui {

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
    // Only GET is answered; any other method is refused before the key is looked up.
    if (job->requestMethod() != QByteArrayLiteral("GET")) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QString key = keyOf(job->requestUrl());
    AvatarCacheNetworkAccessManager* newest = nullptr;
    for (AvatarCacheNetworkAccessManager* cache : AvatarCacheNetworkAccessManager::live()) {
        // The highest stamp wins. Example: caches stamped 5 and 9 for the key, so the one at 9
        // answers. Stamps come from one counter, so two holders never tie.
        if (cache->hasAvatar(key) && (!newest || cache->storedAt(key) > newest->storedAt(key)))
            newest = cache;
    }
    QByteArray bytes;
    if (newest)
        bytes = newest->getAvatar(key);
    else
        LOG_ENTRY(WARNING) << "getAvatar" << " The avatar requested was not found on the cache";

    // The buffer is parented to the job, so it lives as long as the job. An unknown key still gets
    // a reply with an empty body.
    auto* body = new QBuffer(job);
    body->setData(bytes);
    body->open(QIODevice::ReadOnly);
    job->reply(QByteArrayLiteral("image/png"), body);
    // Only the chosen cache reports the size; when no cache held the key, every live cache reports
    // 0.
    if (newest)
        Q_EMIT newest->avatarServed(key, int(bytes.size()));
    else
        for (AvatarCacheNetworkAccessManager* cache : AvatarCacheNetworkAccessManager::live())
            Q_EMIT cache->avatarServed(key, 0);
}

} // namespace desktop_ui
