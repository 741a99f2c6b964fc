/*
 * Fetches and publishes avatars over HTTPS on the service's web hosts. A refresh, gated by a
 * minimum interval and a pending flag, queues a GET whose URL carries the cached MD5. The finished
 * reply decides the state once: it stores a 200 picture, keeps the cache on 304, deletes it on
 * 404, and retries the signed-in user's own picture on a timer after a 400 or 500. An upload or
 * removal takes two steps: a command asks for an upload URL, then processSuccessfulResponse posts
 * to that URL through a network manager private to this avatar. m_uploadState carries the step
 * between these calls, and m_pendingUpload holds the picture until the POST is answered.
 */
#include "httpavatar.h"

#include "command_library/avatarcommands.h"
#include "command_processor/commandprocessor.h"
#include "httpqueue/httpqueuemanager.h"
#include "logging/logmanager.h"
#include "object_library/avatardata.h"
#include "object_library/jabberid.h"
#include "settings/settingsmanager.h"
#include "socket_manager/socketmanager.h"
#include "socket_manager/transportsettings.h"
#include "translator/sessionidentity.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QTimerEvent>
#include <QUrlQuery>

namespace avatar {

namespace {

int& retryIntervalMs()
{
    // Shared by every HttpAvatar, so setRetryInterval changes the spacing of retries for all of
    // them at once; it starts at 3000 ms.
    static int value = 3000;
    return value;
}

int& uploadUrlTimeoutMs()
{
    // Starts at UPLOAD_URL_TIMEOUT and is shared by all avatars; it is applied to each upload URL
    // command when that command is created.
    static int value = HttpAvatar::UPLOAD_URL_TIMEOUT;
    return value;
}

// Whether the reply ended before its whole answer arrived: a network
// failure (the connection closed, reset, timed out, aborted; a proxy
// failed), or any failure of a reply whose status said OK. The statuses
// that are answers in their own right (404, 500...) come with an error of
// the HTTP family, which says nothing of the connection.
bool cutShort(const QNetworkReply* reply, int code)
{
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::NoError)
        return false;
    // Qt numbers the connection and proxy errors below ContentAccessDenied, and the content and
    // HTTP-family errors from it upward. For example, a 404 with ContentNotFoundError is not cut
    // short, while RemoteHostClosedError is, and so is any error on a 2xx status.
    return error < QNetworkReply::ContentAccessDenied || (code >= 200 && code < 300);
}

QString jidText(const std::shared_ptr<object_library::JabberId>& jid)
{
    return jid ? jid->toString() : QString();
}

} // namespace

void HttpAvatar::setRetryInterval(int milliseconds)
{
    retryIntervalMs() = milliseconds;
}

int HttpAvatar::retryInterval()
{
    return retryIntervalMs();
}

void HttpAvatar::setUploadUrlTimeout(int milliseconds)
{
    uploadUrlTimeoutMs() = milliseconds;
}

int HttpAvatar::uploadUrlTimeout()
{
    return uploadUrlTimeoutMs();
}

HttpAvatar::HttpAvatar(std::shared_ptr<object_library::JabberId> jid, int minimumSeconds, bool big)
    : CachedAvatar(std::move(jid), minimumSeconds, big)
{
    LOG_ENTRY(MEMORY) << "HttpAvatar";
    initialize();
}

HttpAvatar::HttpAvatar(std::shared_ptr<object_library::JabberId> jid, AvatarDataPtr record, int minimumSeconds)
    : CachedAvatar(std::move(jid), minimumSeconds, false)
{
    LOG_ENTRY(MEMORY) << "HttpAvatar";
    // This constructor always builds a small avatar, and the given record is in place before the
    // network manager is created.
    setAvatarData(std::move(record));
    initialize();
}

HttpAvatar::~HttpAvatar()
{
    LOG_ENTRY(MEMORY) << "~HttpAvatar";
    if (m_uploadReply) {
        // Disconnects first, because abort emits finished at once and the slot must not run on an
        // object being destroyed.
        disconnect(m_uploadReply, nullptr, this, nullptr);
        m_uploadReply->abort();
        m_uploadReply->deleteLater();
    }
    if (m_uploadAccess) {
        LOG_ENTRY(DEBUG) << "~HttpAvatar" << ": deleting later updateAvatarNetworkAccess.";
        // Detached from this parent, so the QObject destructor does not delete it right away;
        // deleteLater removes it from the event loop instead.
        m_uploadAccess->setParent(nullptr);
        m_uploadAccess->deleteLater();
        m_uploadAccess = nullptr;
    }
    killRefreshAvatarTimer();
    m_pendingUpload.reset();
    if (m_download)
        disconnect(m_download.get(), nullptr, this, nullptr);
    m_download.reset();
}

void HttpAvatar::initialize()
{
    // The manager serves only uploads and removals; downloads go through the shared HTTP queue.
    // Its finished signal reaches onUpdateAvatarRequestFinished, which matches each reply against
    // m_uploadReply.
    m_uploadAccess = new QNetworkAccessManager(this);
    connect(m_uploadAccess, &QNetworkAccessManager::finished, this, &HttpAvatar::onUpdateAvatarRequestFinished);
    connect(m_uploadAccess, &QNetworkAccessManager::authenticationRequired, this,
            &HttpAvatar::onUpdateAvatarAuthenticationRequired);
    connect(m_uploadAccess, &QNetworkAccessManager::proxyAuthenticationRequired, this,
            &HttpAvatar::onUpdateAvatarProxyAuthenticationRequired);
    connect(m_uploadAccess, &QNetworkAccessManager::sslErrors, this, &HttpAvatar::onUpdateAvatarSslErrors);
}

// ---- download ---------------------------------------------------------------

QNetworkRequest HttpAvatar::webHostRequest(const QUrl& url)
{
    // The web-host override, the verified name and the trust anchors are the
    // transport's, as for every other request to the service's web hosts.
    return socket_manager::transport_settings::secureWebRequest(url);
}

QUrl HttpAvatar::getDownloadURL() const
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QStringLiteral("avatar.") + translator::SessionIdentity::serverDomain());
    url.setPath(QStringLiteral("/getAvatar"));
    // A big avatar asks for BIG_SIZE on both sides and sends an empty "m"; a small one asks for
    // the record's default size and sends its cached MD5.
    const int size = isBig() ? BIG_SIZE : object_library::AvatarData::DEFAULT_WIDTH;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("jid"),
                       QString::fromUtf8(QUrl::toPercentEncoding(getJabberId() ? getJabberId()->getBareJabberId()
                                                                              : QString())));
    query.addQueryItem(QStringLiteral("m"), isBig() ? QString() : getServerMD5());
    query.addQueryItem(QStringLiteral("f"), QStringLiteral("png"));
    query.addQueryItem(QStringLiteral("w"), QString::number(size));
    query.addQueryItem(QStringLiteral("h"), QString::number(isBig() ? BIG_SIZE : object_library::AvatarData::DEFAULT_HEIGHT));
    url.setQuery(query);
    LOG_ENTRY(DEBUG) << "getDownloadURL" << ": " << url.toString(QUrl::FullyEncoded);
    return url;
}

bool HttpAvatar::isOwnAvatar() const
{
    const auto user = translator::SessionIdentity::currentUser();
    // Compares bare addresses only, so another resource of the signed-in account still counts as
    // its own picture. The result is false when nobody is signed in or the address is null.
    return user && getJabberId() && getJabberId()->getBareJabberId() == user->getBareJabberId();
}

void HttpAvatar::refresh()
{
    LOG_ENTRY(DEBUG) << "refresh";
    QMutexLocker locker(&m_mutex);
    // A refresh that finds one under way, or one within the interval, is
    // answered by the request already made: nothing has gone wrong. (Every
    // getAvatar refreshes, so the sign-in alone asks twice for the user's
    // own picture.)
    if (m_requestPending) {
        LOG_ENTRY(DEBUG) << "refresh" << ": request is pending; refresh dismissed";
        return;
    }
    if (!getJabberId()) {
        LOG_ENTRY(ERROR) << "refresh" << ": jid is null";
        changeState(shared::NOT_FOUND_STATE);
        return;
    }
    const qint64 age = secondsSinceLastRefresh();
    // A negative age skips the gate. Otherwise a refresh within getMinimumSeconds is dropped
    // unless m_passGate was set by remove or the picture is the user's own. For example, with a
    // minimum of 60 s a refresh 30 s after the last one returns here, while one at 61 s goes on.
    if (age >= 0 && age <= getMinimumSeconds() && !m_passGate && !isOwnAvatar()) {
        LOG_ENTRY(DEBUG) << "refresh" << ": request dismissed; timeout not expired yet " << getJabberId()->toString()
                         << static_cast<int>(getState());
        return;
    }
    m_passGate = false;
    LOG_ENTRY(DEBUG) << "refresh" << ": Asking refresh of Avatar for JID " << getJabberId()->toString();
    // Stamped before the request, so later refreshes within the interval are gated even when this
    // one fails.
    stampRefresh();
    m_requestPending = 1;
    m_tooLarge = false;
    if (readDataFromPersistence()) {
        LOG_ENTRY(DEBUG) << "refresh" << ": Avatar data read from persistence for JID " << getJabberId()->toString();
    } else {
        // Without a cached picture, the stored MD5 is cleared, so the URL carries no hash for a
        // picture the cache does not hold.
        setServerMD5(QString());
        m_receivedMd5 = QString();
    }
    QNetworkRequest request = webHostRequest(getDownloadURL());
    // Asks for an unencoded body, so the byte counts reported by download progress are compared
    // with MAX_AVATAR_BYTES_SIZE as received.
    request.setRawHeader("Accept-Encoding", "identity");
    if (m_download)
        disconnect(m_download.get(), nullptr, this, nullptr);
    m_download = httpqueue::HttpQueueManager::getInstance()->addRequest(httpqueue::HttpRequest::GET, request,
                                                                         QByteArray());
    if (!m_download) {
        LOG_ENTRY(ERROR) << "refresh" << ": could not create HTTP request; state set to ERROR";
        changeState(shared::FAILED_STATE);
        // The pending flag must be cleared here, or every later refresh would be dismissed.
        m_requestPending = 0;
        return;
    }
    connect(m_download.get(), &httpqueue::HttpRequest::notifyFinished, this,
            &HttpAvatar::onRefreshAvatarRequestFinished);
    connect(m_download.get(), &httpqueue::HttpRequest::notifyError, this, &HttpAvatar::onRefreshAvatarRequestError);
    connect(m_download.get(), &httpqueue::HttpRequest::notifyDownloadProgress, this,
            [this](qint64 received, qint64) { onDownloadProgress(received); });
    changeState(shared::REFRESHING_STATE);
    LOG_ENTRY(DEBUG) << "refresh" << ": HTTP request queued";
}

void HttpAvatar::onDownloadProgress(qint64 received)
{
    // Aborts once more than MAX_AVATAR_BYTES_SIZE bytes have arrived. m_tooLarge makes the abort
    // happen only once and tells the finished handler to fail without reading the body.
    if (received <= MAX_AVATAR_BYTES_SIZE || m_tooLarge || !m_download || !m_download->getReply())
        return;
    LOG_ENTRY(ERROR) << "onDownloadProgress" << ": picture larger than " << MAX_AVATAR_BYTES_SIZE
                     << " bytes; aborting";
    m_tooLarge = true;
    m_download->getReply()->abort();
}

void HttpAvatar::onRefreshAvatarRequestError(int error)
{
    // The finished reply always follows and decides the state once: Qt
    // reports the answers 404, 400 and 500 as errors too, and a passing
    // "failed" before "not found" would read as a failed own avatar to the
    // account manager, which then never looks for the picture in the vCard.
    // A 404 is how the web host says that the address has no picture: no
    // error at all.
    if (error == QNetworkReply::ContentNotFoundError) {
        LOG_ENTRY(DEBUG) << "onRefreshAvatarRequestError" << ": no picture for " << jidText(getJabberId());
        return;
    }
    LOG_ENTRY(ERROR) << "onRefreshAvatarRequestError" << ": error code " << error << " jid = "
                     << jidText(getJabberId());
}

void HttpAvatar::onRefreshAvatarRequestFinished(QNetworkReply* networkReply)
{
    static const char* const op = "onRefreshAvatarRequestFinished";
    LOG_ENTRY(DEBUG) << op;
    QMutexLocker locker(&m_mutex);
    if (!networkReply) {
        LOG_ENTRY(ERROR) << op << ": networkReply is null";
        changeState(shared::FAILED_STATE);
        m_requestPending = 0;
        return;
    }
    // Every reply is disposed of, whatever path this answer takes.
    auto dispose = qScopeGuard([networkReply] {
        LOG_ENTRY(DEBUG) << "onRefreshAvatarRequestFinished" << ": closing and deleting later networkReply.";
        networkReply->close();
        networkReply->deleteLater();
    });
    const QVariant statusAttribute = networkReply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    bool readable = false;
    const int code = statusAttribute.toInt(&readable);
    LOG_ENTRY(DEBUG) << op << ": network reply code = " << (readable ? code : 0);
    // An oversize download fails before its status is read, since the abort may leave no status
    // code. Clearing m_tooLarge lets the next refresh start fresh.
    if (m_tooLarge) {
        changeState(shared::FAILED_STATE);
        m_requestPending = 0;
        m_tooLarge = false;
        return;
    }
    if (!readable) {
        LOG_ENTRY(ERROR) << op << ": cannot convert reply code to integer.";
        changeState(shared::FAILED_STATE);
        m_requestPending = 0;
        return;
    }
    // A reply that comes with no request pending marks the avatar failed and leaves the flag as it
    // is.
    if (!m_requestPending) {
        changeState(shared::FAILED_STATE);
        LOG_ENTRY(ERROR) << op << ": wrong state (IDLE); dismissing";
        return;
    }
    const QByteArray body = networkReply->readAll();
    const QString mime = getMimeType();
    const QByteArray contentMd5 = networkReply->rawHeader("Content-MD5");
    if (networkReply->error() == QNetworkReply::TimeoutError) {
        LOG_ENTRY(ERROR) << op << ": timeout";
        changeState(shared::FAILED_STATE);
        m_requestPending = 0;
        return;
    }
    // Part of a picture is no picture: the cached one and its MD5 stay.
    if (cutShort(networkReply, code)) {
        LOG_ENTRY(ERROR) << op << ": answer " << code << " cut short (network error "
                         << static_cast<int>(networkReply->error()) << ", " << body.size()
                         << " bytes); keeping the cached avatar";
        changeState(shared::FAILED_STATE);
        m_requestPending = 0;
        return;
    }
    LOG_ENTRY(DEBUG) << op << ": reply arrived for JID '" << jidText(getJabberId()) << "'; code = " << code
                     << " mime = " << mime;
    switch (code) {
    case 200:
        // A 200 stops a running retry series for the user's own picture.
        if (isOwnAvatar() && m_retryTimer > 0) {
            LOG_ENTRY(DEBUG) << op << ": Current user avatar refresh returned 200 OK, killing retries.";
            killRefreshAvatarTimer();
        }
        // An empty 200 body counts as no picture.
        if (body.isEmpty()) {
            changeState(shared::NOT_FOUND_STATE);
            break;
        }
        setAvatarData(std::make_shared<object_library::AvatarData>(body, mime,
                                                                   object_library::AvatarData::DEFAULT_HEIGHT,
                                                                   object_library::AvatarData::DEFAULT_WIDTH,
                                                                   QString()));
        if (!contentMd5.isEmpty() && !isBig()) {
            const int zero = contentMd5.indexOf('\0');
            // setServerMD5 runs before saveDataToPersistence, which writes the record's checksum
            // to the same hash file.
            setServerMD5(QString::fromLatin1(zero < 0 ? contentMd5 : contentMd5.left(zero)));
        }
        if (isBig())
            changeState(shared::LOADED_STATE);
        else
            changeState(saveDataToPersistence() ? shared::LOADED_STATE : shared::INITIAL_STATE);
        Q_EMIT notifyAvatarRefreshed();
        Q_EMIT notifyAvatarChanged(body, getMime());
        Q_EMIT notifyAvatarDataChanged(body);
        break;
    case 304:
        // The picture read from the cache at the start of refresh stays as it is.
        changeState(shared::LOADED_STATE);
        break;
    case 404:
        changeState(shared::NOT_FOUND_STATE);
        // Calls CachedAvatar::remove directly, so the cache files go without setting m_passGate;
        // the next refresh stays gated.
        CachedAvatar::remove();
        break;
    case 400:
    case 500:
        changeState(shared::FAILED_STATE);
        // Only the own picture retries, and only while no retry timer runs, so a failed retry does
        // not restart the count. timerEvent decrements before it refreshes; for example, a count
        // of 3 gives refreshes at 2 and 1, then the timer stops.
        if (isOwnAvatar() && m_retryTimer == 0) {
            LOG_ENTRY(INFO) << op << ": Current user avatar refresh returned error 500 .. retring!!!.";
            m_retryCounter = RETRY_COUNT;
            startRefreshAvatarTimer(retryInterval());
        }
        break;
    default:
        changeState(shared::FAILED_STATE);
        break;
    }
    // Cleared after every status, so the next refresh can start.
    m_requestPending = 0;
}

void HttpAvatar::remove()
{
    // Lets the next refresh pass the interval gate once, so a picture removed here can be fetched
    // again at once.
    m_passGate = true;
    CachedAvatar::remove();
}

void HttpAvatar::timerEvent(QTimerEvent* event)
{
    // The timer repeats until it is killed, and other timers of this object are ignored. Each tick
    // spends one retry, even when the refresh it makes is dismissed because a request is pending.
    if (!event || event->timerId() != m_retryTimer || m_retryTimer == 0)
        return;
    --m_retryCounter;
    if (m_retryCounter > 0) {
        LOG_ENTRY(DEBUG) << "timerEvent" << ": Retry a refresh to avatar.";
        refresh();
    } else {
        LOG_ENTRY(DEBUG) << "timerEvent" << ": No more retries to refresh an avatar left.";
        killRefreshAvatarTimer();
    }
}

void HttpAvatar::startRefreshAvatarTimer(int milliseconds)
{
    // An interval of zero or less is raised to 1 ms.
    m_retryTimer = startTimer(milliseconds > 0 ? milliseconds : 1);
}

void HttpAvatar::killRefreshAvatarTimer()
{
    if (m_retryTimer > 0) {
        killTimer(m_retryTimer);
        m_retryTimer = 0;
    }
}

// ---- upload and removal -------------------------------------------------------

void HttpAvatar::failUpload(const char* operation, const QString& reason)
{
    // The state is read before it is reset so the matching signal fires. A set step reports
    // notifyAvatarSaved(false), a remove step reports notifyAvatarRemoved(false), and IDLE reports
    // nothing.
    const int state = m_uploadState;
    m_uploadState = IDLE;
    m_pendingUpload.reset();
    LOG_ENTRY(ERROR) << operation << ": " << reason;
    if (state == SET_REQUESTED_URL || state == SET_REQUESTED)
        Q_EMIT notifyAvatarSaved(false);
    else if (state == REMOVE_REQUESTED_URL || state == REMOVE_REQUESTED)
        Q_EMIT notifyAvatarRemoved(false);
}

void HttpAvatar::save(AvatarDataPtr data)
{
    // An empty or null record is dropped without a signal, while an oversized one reports
    // notifyAvatarSaved(false).
    if (!data || data->getData().isEmpty()) {
        LOG_ENTRY(ERROR) << "save" << ": newAvatarData has an empty image data; dismissing";
        return;
    }
    if (data->getData().size() > MAX_AVATAR_BYTES_SIZE) {
        LOG_ENTRY(ERROR) << "save" << ": newAvatarData image data size in bytes is greater than "
                         << MAX_AVATAR_BYTES_SIZE;
        Q_EMIT notifyAvatarSaved(false);
        return;
    }
    // A save during another upload or removal starts over; the reply of the
    // earlier POST is dropped unanswered.
    if (m_uploadReply) {
        disconnect(m_uploadReply, nullptr, this, nullptr);
        m_uploadReply->abort();
    }
    // The picture waits here until the POST is answered; nothing is cached before a 200.
    m_pendingUpload = data;
    m_uploadState = SET_REQUESTED_URL;
    requestUploadUrl();
}

void HttpAvatar::requestUploadUrl()
{
    // Not through the refresh gate, which spaces out downloads: an upload
    // that follows a download within the same second (the picture moved
    // from the vCard right after the service said it had none) must go.
    auto transaction = std::make_shared<command_library::GetAvatarUploadURL>(command_library::GET_AVATAR_UPLOAD_URL);
    transaction->setTimeout(uploadUrlTimeout());
    assignTransaction(transaction);
    command_processor::CommandProcessor::getInstance()->addCommand(transaction);
}

void HttpAvatar::removeFromServer()
{
    LOG_ENTRY(DEBUG) << "removeFromServer";
    // Refused while any upload or removal is under way, unlike save, which starts over.
    if (m_uploadState != IDLE) {
        LOG_ENTRY(ERROR) << "removeFromServer" << ": request state is not IDLE; dismissing";
        return;
    }
    m_uploadState = REMOVE_REQUESTED_URL;
    requestUploadUrl();
}

bool HttpAvatar::uploadUrlAcceptable(const QUrl& url) const
{
    const QString domain = translator::SessionIdentity::serverDomain().toLower();
    const QString host = url.host().toLower();
    // Accepts only a valid https URL whose host, in lower case, is the server domain or ends with
    // "." followed by it. For example, with the domain example.org, up.example.org passes and
    // badexample.org fails; an empty domain refuses every URL.
    return url.isValid() && url.scheme() == QLatin1String("https") && !domain.isEmpty() &&
           (host == domain || host.endsWith(QLatin1Char('.') + domain));
}

QString HttpAvatar::getMultipartMimeBoundary() const
{
    static const char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const QByteArray picture = m_pendingUpload ? m_pendingUpload->getData() : QByteArray();
    QString boundary;
    // Draws BOUNDARY_LENGTH characters from the 62 letters and digits with the system generator.
    // It draws again while the picture bytes contain the boundary, so the boundary cannot end the
    // part early.
    do {
        boundary.clear();
        for (int i = 0; i < BOUNDARY_LENGTH; ++i)
            boundary.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]));
    } while (picture.contains(boundary.toLatin1()));
    return boundary;
}

QByteArray HttpAvatar::getMultipartMimeData(const QString& boundary) const
{
    const QByteArray b = boundary.trimmed().toLatin1();
    if (b.isEmpty()) {
        LOG_ENTRY(ERROR) << "getMultipartMimeData" << ": boundary cannot be empty or have only white characters.";
        return QByteArray();
    }
    if (!m_pendingUpload) {
        LOG_ENTRY(ERROR) << "getMultipartMimeData" << ": newData is null.";
        return QByteArray();
    }
    QByteArray body;
    body += "--" + b + "\r\n";
    // One form-data part named "upfile", whose file name is the stem plus ".png". The stem is
    // Base64, so converting it to Latin-1 loses nothing.
    body += "Content-Disposition: form-data; name=\"upfile\"; filename=\"" + (getFileStem() + QStringLiteral(".png")).toLatin1() +
            "\"\r\n";
    body += "Content-Type: image/png\r\n\r\n";
    body += m_pendingUpload->getData();
    body += "\r\n";
    body += "--" + b + "--\r\n";
    return body;
}

void HttpAvatar::processSuccessfulResponse()
{
    // The command that answered must be the upload URL request; its URL decides where the POST
    // goes.
    const auto request = std::dynamic_pointer_cast<command_library::GetAvatarUploadURL>(getTransaction());
    if (!request)
        logCastError();
    LOG_ENTRY(DEBUG) << "processSuccessfulResponse" << ": processing response.";
    if (!request) {
        failUpload("processSuccessfulResponse",
                   QStringLiteral("command was not GetAvatarUploadURL; dismissing, setting request state to IDLE, "
                                  "avatar state to ERROR"));
        return;
    }
    if (!m_uploadAccess) {
        failUpload("processSuccessfulResponse", QStringLiteral("networkAccess is null"));
        return;
    }
    // StrictMode rejects a malformed URL, which then fails the acceptance check.
    const QUrl url = QUrl::fromEncoded(request->getUrl().toLatin1(), QUrl::StrictMode);
    if (!uploadUrlAcceptable(url)) {
        failUpload("processSuccessfulResponse",
                   QStringLiteral("upload URL is not https on the server domain; dismissing"));
        return;
    }
    QNetworkRequest networkRequest = webHostRequest(url);
    QSslConfiguration tls = networkRequest.sslConfiguration();
    // TLS 1.2 or later and the transport's certificate authorities are set on top of the web-host
    // request.
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setCaCertificates(socket_manager::transport_settings::trustedAuthorities());
    networkRequest.setSslConfiguration(tls);
    networkRequest.setTransferTimeout(socket_manager::timeouts().httpTransferMs);
    // The proxy is the socket manager's choice for this URL, with port 443 when the URL names
    // none.
    m_uploadAccess->setProxy(socket_manager::SocketManager::getInstance()->getConnectionProxy(
        url.toString(), url.port(443)));
    if (m_uploadState == SET_REQUESTED_URL) {
        if (!m_pendingUpload) {
            failUpload("processSuccessfulResponse", QStringLiteral("newData is null"));
            return;
        }
        const QString boundary = getMultipartMimeBoundary();
        const QByteArray body = getMultipartMimeData(boundary);
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader,
                                 QByteArray("multipart/form-data; boundary=") + boundary.toLatin1());
        // The declared length is the size of the whole multipart body, boundaries included.
        networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        m_uploadState = SET_REQUESTED;
        m_uploadReply = m_uploadAccess->post(networkRequest, body);
        LOG_ENTRY(DEBUG) << "processSuccessfulResponse" << ": SET_REQUESTED";
    } else if (m_uploadState == REMOVE_REQUESTED_URL) {
        m_uploadState = REMOVE_REQUESTED;
        // A removal posts an empty body to the URL it was given.
        m_uploadReply = m_uploadAccess->post(networkRequest, QByteArray());
        LOG_ENTRY(DEBUG) << "processSuccessfulResponse" << ": REMOVE_REQUESTED";
    } else {
        LOG_ENTRY(ERROR) << "processSuccessfulResponse"
                         << ": wrong request state; dismissing, setting request state to IDLE, avatar state to ERROR";
        // Any other state goes back to IDLE without a saved or removed signal.
        m_uploadState = IDLE;
    }
}

void HttpAvatar::processErrorResponse()
{
    LOG_ENTRY(DEBUG) << "processErrorResponse" << ": processing response.";
    if (getTransaction())
        LOG_ENTRY(DEBUG) << "processErrorResponse" << ": processErrorResponse for transaction "
                         << getTransaction()->toString();
    failUpload("processErrorResponse", QStringLiteral("the upload URL was refused"));
}

void HttpAvatar::processTimeoutResponse()
{
    LOG_ENTRY(DEBUG) << "processTimeoutResponse" << ": processing response.";
    failUpload("processTimeoutResponse", QStringLiteral("the upload URL request timed out"));
}

void HttpAvatar::onUpdateAvatarRequestFinished(QNetworkReply* reply)
{
    static const char* const op = "onUpdateAvatarRequestFinished";
    LOG_ENTRY(DEBUG) << op;
    QMutexLocker locker(&m_mutex);
    if (!reply) {
        failUpload(op, QStringLiteral("reply is null or this reply."));
        return;
    }
    auto dispose = qScopeGuard([reply] {
        LOG_ENTRY(DEBUG) << "onUpdateAvatarRequestFinished" << ": closing and deleting later networkReply.";
        reply->close();
        reply->deleteLater();
    });
    // save disconnects only the reply's own signals, so the manager's finished still arrives for
    // an aborted earlier reply; this check disposes of it without changing anything.
    if (reply != m_uploadReply) {
        LOG_ENTRY(ERROR) << op << ": reply of an earlier request; dismissing";
        return;
    }
    m_uploadReply = nullptr;
    bool readable = false;
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(&readable);
    // No status means the POST got no answer, as after an abort for TLS or authentication;
    // failUpload reports this once.
    if (!readable) {
        failUpload(op, QStringLiteral("cannot convert reply code to integer (network error %1).").arg(reply->error()));
        return;
    }
    LOG_ENTRY(INFO) << op << ": network reply code = " << code;
    switch (m_uploadState) {
    case IDLE:
        LOG_ENTRY(ERROR) << op << ": wrong state (IDLE); dismissing";
        break;
    case SET_REQUESTED: {
        bool saved = false;
        // Only a 200 installs and caches the pending picture. Any other status, or a failed cache
        // write, reports false.
        if (code == 200 && m_pendingUpload) {
            setAvatarData(m_pendingUpload);
            saved = saveDataToPersistence();
        }
        m_pendingUpload.reset();
        m_uploadState = IDLE;
        Q_EMIT notifyAvatarSaved(saved);
        break;
    }
    case REMOVE_REQUESTED:
        m_uploadState = IDLE;
        // Calls HttpAvatar::remove, so the cache files go and the next refresh passes the gate.
        if (code == 200)
            remove();
        else
            LOG_ENTRY(ERROR) << op << "error when remove requested; code = " << code << "; state set to ERROR";
        Q_EMIT notifyAvatarRemoved(code == 200);
        break;
    default:
        LOG_ENTRY(ERROR) << op << ":  wrong state (default); setting state to IDLE";
        break;
    }
    m_uploadState = IDLE;
}

void HttpAvatar::onUpdateAvatarAuthenticationRequired(QNetworkReply* reply, QAuthenticator*)
{
    if (!reply) {
        LOG_ENTRY(ERROR) << "onUpdateAvatarAuthenticationRequired" << ": reply is null.";
        return;
    }
    LOG_ENTRY(DEBUG) << "onUpdateAvatarAuthenticationRequired" << ": authentication is required to access this server!";
    // The abort finishes the reply, which reports the failure once.
    reply->abort();
}

void HttpAvatar::onUpdateAvatarProxyAuthenticationRequired(const QNetworkProxy&, QAuthenticator*)
{
    LOG_ENTRY(ERROR) << "onUpdateAvatarProxyAuthenticationRequired"
                     << ": proxy authentication is required to access this server!";
    // No proxy credentials are supplied. The current upload is aborted, which finishes it without
    // a status, and the finished handler reports the failure.
    if (m_uploadReply)
        m_uploadReply->abort();
}

void HttpAvatar::onUpdateAvatarSslErrors(QNetworkReply* reply, const QList<QSslError>& errors)
{
    if (!reply) {
        LOG_ENTRY(ERROR) << "onUpdateAvatarSslErrors" << ": reply is null.";
        return;
    }
    LOG_ENTRY(WARNING) << "onUpdateAvatarSslErrors" << ": SSL errors; aborting (" << errors.size() << ")";
    // Never ignored: the abort finishes the reply without a status, which
    // reports the failure once.
    reply->abort();
}

} // namespace avatar
