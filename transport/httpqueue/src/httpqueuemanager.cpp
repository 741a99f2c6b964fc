#include "httpqueue/httpqueuemanager.h"

#include "logging/logmanager.h"
#include "socket_manager/socketmanager.h"
#include "socket_manager/transportsettings.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QSslConfiguration>

namespace httpqueue {

const int HttpQueueManager::TOTAL_CONNECTIONS = 8;

namespace {

// The access manager runs a thread of Qt's own, which must end while the
// application object still exists rather than among the static destructors,
// when Qt's TLS backends are already being torn down.
void releaseQueueAtExit()
{
    HttpQueueManager::getInstance()->release();
}

} // namespace

HttpQueueManager* HttpQueueManager::getInstance()
{
    static HttpQueueManager instance;
    return &instance;
}

HttpQueueManager::HttpQueueManager()
    : m_manager(new QNetworkAccessManager)
{
    qAddPostRoutine(releaseQueueAtExit);
}

HttpQueueManager::~HttpQueueManager()
{
    // Without an application object the access manager is left as it is:
    // among the static destructors Qt may already be gone.
    for (QNetworkReply* reply : qAsConst(m_inFlight))
        disconnect(reply, nullptr, this, nullptr);
}

void HttpQueueManager::release()
{
    QMutexLocker locker(&m_mutex);
    m_started = false;
    if (!m_manager)
        return;
    disconnect(m_manager, nullptr, this, nullptr);
    // Its replies go with it, each counted off as it is destroyed.
    delete m_manager;
    m_manager = nullptr;
}

std::shared_ptr<HttpRequest> HttpQueueManager::addRequest(const HttpRequest::RequestTypes& type,
                                                          const QNetworkRequest& request, const QByteArray& body)
{
    QMutexLocker locker(&m_mutex);
    LOG_ENTRY(DEBUG) << "addRequest" << ": adding request";
    auto queued = std::make_shared<HttpRequest>(type, request, body);
    m_pending.append(queued);
    if (m_started)
        processPendingRequests();
    else
        LOG_ENTRY(WARNING) << "addRequest" << ": request pending service start";
    return queued;
}

void HttpQueueManager::processPendingRequests()
{
    QMutexLocker locker(&m_mutex);
    while (m_manager && m_inFlight.size() < TOTAL_CONNECTIONS && !m_pending.isEmpty()) {
        const std::shared_ptr<HttpRequest> request = m_pending.takeFirst();
        QNetworkRequest networkRequest = request->getRequest();
        if (networkRequest.transferTimeout() == 0)
            networkRequest.setTransferTimeout(socket_manager::timeouts().httpTransferMs);
        if (networkRequest.url().scheme() == QLatin1String("https")) {
            QSslConfiguration configuration = networkRequest.sslConfiguration();
            configuration.setProtocol(QSsl::TlsV1_2OrLater);
            configuration.setCaCertificates(socket_manager::transport_settings::trustedAuthorities());
            networkRequest.setSslConfiguration(configuration);
        }
        QNetworkReply* reply = nullptr;
        switch (request->getType()) {
        case HttpRequest::GET: reply = m_manager->get(networkRequest); break;
        case HttpRequest::POST: reply = m_manager->post(networkRequest, request->getBody()); break;
        case HttpRequest::HEAD: reply = m_manager->head(networkRequest); break;
        case HttpRequest::PUT: reply = m_manager->put(networkRequest, request->getBody()); break;
        }
        if (!reply) {
            LOG_ENTRY(ERROR) << "processPendingRequests" << ": undefined HTTP request; dismissing";
            continue;
        }
        m_inFlight.insert(reply);
        // Counted off by the reply itself, whether or not the queue listens
        // to the access manager at that moment.
        connect(reply, &QNetworkReply::finished, this, [this, reply] { forget(reply); });
        connect(reply, &QObject::destroyed, this, [this, reply] { forget(reply); });
        request->setNetworkReply(reply);
        LOG_ENTRY(DEBUG) << "processPendingRequests" << ": sent httpRequest, " << m_inFlight.size()
                         << " httpRequest(s) pending response";
    }
}

void HttpQueueManager::forget(QNetworkReply* reply)
{
    QMutexLocker locker(&m_mutex);
    if (!m_inFlight.remove(reply))
        return;
    disconnect(reply, nullptr, this, nullptr);
    if (m_started)
        processPendingRequests();
}

void HttpQueueManager::onFinished(QNetworkReply* reply)
{
    // The reply's own connection has counted it off already; this only
    // keeps the queue moving.
    QMutexLocker locker(&m_mutex);
    forget(reply);
    if (m_started)
        processPendingRequests();
}

void HttpQueueManager::onAuthenticationRequired(QNetworkReply* reply, QAuthenticator*)
{
    QMutexLocker locker(&m_mutex);
    LOG_ENTRY(ERROR) << "onAuthenticationRequired" << ": authentication is required to access this server!";
    if (reply)
        reply->abort();
}

void HttpQueueManager::onProxyAuthenticationRequired(const QNetworkProxy&, QAuthenticator*)
{
    QMutexLocker locker(&m_mutex);
    LOG_ENTRY(ERROR) << "onProxyAuthenticationRequired" << ": proxy authentication is required to access this server!";
}

void HttpQueueManager::onSslErrors(QNetworkReply* reply, const QList<QSslError>& errors)
{
    QStringList names;
    for (const QSslError& sslError : errors)
        names << sslError.errorString();
    LOG_ENTRY(WARNING) << "onSslErrors" << ": TLS certificate check failed, request refused: "
                       << names.join(QStringLiteral("; "));
}

void HttpQueueManager::startup()
{
    QMutexLocker locker(&m_mutex);
    LOG_ENTRY(DEBUG) << "startup" << ": starting";
    if (!m_manager) {
        LOG_ENTRY(WARNING) << "startup" << ": the queue was released at exit";
        return;
    }
    connect(m_manager, &QNetworkAccessManager::finished, this, &HttpQueueManager::onFinished, Qt::UniqueConnection);
    connect(m_manager, &QNetworkAccessManager::authenticationRequired, this,
            &HttpQueueManager::onAuthenticationRequired, Qt::UniqueConnection);
    connect(m_manager, &QNetworkAccessManager::proxyAuthenticationRequired, this,
            &HttpQueueManager::onProxyAuthenticationRequired, Qt::UniqueConnection);
    connect(m_manager, &QNetworkAccessManager::sslErrors, this, &HttpQueueManager::onSslErrors,
            Qt::UniqueConnection);
    // A new start may come with other proxy or trust settings: connections
    // kept from before must not carry them over.
    m_manager->clearConnectionCache();
    socket_manager::SocketManager* sockets = socket_manager::SocketManager::getInstance();
    m_manager->setProxy(sockets->getConnectionProxy(QStringLiteral("http:"), 80));
    m_manager->setProxy(sockets->getConnectionProxy(QStringLiteral("https:"), 80));
    m_started = true;
    processPendingRequests();
    Q_EMIT notifyStartupSuccess();
}

void HttpQueueManager::shutdown()
{
    QMutexLocker locker(&m_mutex);
    LOG_ENTRY(DEBUG) << "shutdown" << ": stopping";
    if (m_manager)
        disconnect(m_manager, nullptr, this, nullptr);
    m_started = false;
}

} // namespace httpqueue
