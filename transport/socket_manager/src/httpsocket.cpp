/*
 * Runs the XMPP stream over BOSH on a network access manager it owns. connectToHost picks the
 * proxy and starts a Handshake on that manager; once the handshake reports a session id, two
 * channels are created and the manager's signals are connected. write queues stanzas, and
 * sendRequest posts them on free channels. Replies are stored per channel and unwrapped by
 * readAll. The recursive base mutex lets write, sendRequest and generateBodyData lock it in nested
 * calls.
 */
#include "socket_manager/httpsocket.h"

#include "logging/logmanager.h"
#include "socket_manager/bodyhelper.h"
#include "socket_manager/handshake.h"
#include "socket_manager/socketmanager.h"

#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>

namespace socket_manager {

HttpSocket::HttpSocket()
    : m_manager(new QNetworkAccessManager)
{
    LOG_ENTRY(MEMORY) << "HttpSocket::HttpSocket";
}

HttpSocket::~HttpSocket()
{
    LOG_ENTRY(MEMORY) << "HttpSocket::~HttpSocket";
    disconnectSignals();
    // The handshake holds a reference to m_manager, so it must be destroyed before the manager is
    // deleted.
    m_handshake.reset();
    delete m_manager;
}

QHostAddress HttpSocket::localAddress()
{
    // A null address (getInitialAddress found none) falls back to loopback.
    return m_localAddress.isNull() ? QHostAddress(QHostAddress::LocalHost) : m_localAddress;
}

// Returns the first IPv4 address with a netmask on an interface that is valid, up, running and not
// loopback, or a null address if there is none.
QHostAddress HttpSocket::getInitialAddress()
{
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if (!interface.isValid() || flags.testFlag(QNetworkInterface::IsLoopBack)
            || !flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            if (!entry.netmask().isNull() && entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return entry.ip();
        }
    }
    return QHostAddress();
}

void HttpSocket::connectToHost(const QString& host, const QString& domain)
{
    LOG_ENTRY(DEBUG) << "HttpSocket::connectToHost";
    m_domain = domain;
    m_sessionId = QString();
    m_localAddress = getInitialAddress();
    m_request = BodyHelper::requestTemplate(domain);
    const QNetworkProxy proxy = connectionProxy(host);
    // DefaultProxy counts as not using a proxy, like NoProxy.
    m_usingProxy = proxy.type() != QNetworkProxy::NoProxy && proxy.type() != QNetworkProxy::DefaultProxy;
    if (!m_manager)
        m_manager = new QNetworkAccessManager;
    m_manager->setProxy(proxy);
    // A new handshake per connect; the manager's proxy must be set before it posts.
    m_handshake = std::make_shared<Handshake>(domain, *m_manager);
    connect(m_handshake.get(), &Handshake::notifyHandshakeResult, this, &HttpSocket::onHandshakeResult);
    connect(m_handshake.get(), &Handshake::proxyAuthenticationRequired, this, &SocketBase::proxyAuthenticationRequired);
    m_handshake->initSession();
}

QNetworkProxy HttpSocket::connectionProxy(const QString& host)
{
    // Port 80 is passed for every host; for a bare host name getConnectionProxy turns it into the
    // "http" protocol tag.
    return SocketManager::getInstance()->getConnectionProxy(host, 80);
}

void HttpSocket::onHandshakeResult(bool result, QString resultString)
{
    LOG_ENTRY(DEBUG) << "HttpSocket::handshake_result";
    // Success needs a non-empty text, since that text is the session id; a failure with empty text
    // gets the default message.
    if (m_handshake && result && !resultString.isEmpty()) {
        m_sessionId = resultString;
        // The handshake is kept alive, because write still needs its session content, but no more
        // of its results reach this socket.
        m_handshake->disconnect(this);
        // getNextIdTransaction pre-increments, so if the handshake last used 3, the stream
        // continues at 4.
        m_requestId = m_handshake->getNextIdTransaction();
        createBoshHttp(2);
        // These are connected only now because the manager's finished signal fires for every reply
        // it made, including the handshake's.
        connectSignals();
        LOG_ENTRY(INFO) << "HttpSocket::handshake_result - connected";
        Q_EMIT connected();
        return;
    }
    LOG_ENTRY(INFO) << "HttpSocket::handshake_result - error";
    m_error = resultString.isEmpty() ? QStringLiteral("The BOSH session could not be started") : resultString;
    Q_EMIT error(m_error);
}

void HttpSocket::createBoshHttp(int count)
{
    QMutexLocker locker(&mutex);
    m_channels.clear();
    for (int index = 0; index < count; ++index)
        m_channels.append(std::make_shared<BoshRequest>(index));
}

void HttpSocket::connectSignals()
{
    LOG_ENTRY(DEBUG) << "HttpSocket::connectSignals";
    if (!m_manager)
        return;
    connect(m_manager, &QNetworkAccessManager::finished, this, &HttpSocket::onNetworkReplyArrived);
    connect(m_manager, &QNetworkAccessManager::authenticationRequired, this, &HttpSocket::onAuthenticationRequired);
    connect(m_manager, &QNetworkAccessManager::proxyAuthenticationRequired, this,
            &HttpSocket::onProxyAuthenticationRequired);
    connect(m_manager, &QNetworkAccessManager::sslErrors, this, &HttpSocket::onSslErrors);
}

void HttpSocket::disconnectSignals()
{
    LOG_ENTRY(DEBUG) << "HttpSocket::disconnectSignals";
    if (m_manager)
        m_manager->disconnect(this);
}

void HttpSocket::write(const QByteArray& data, shared::StanzaPriority priority)
{
    QMutexLocker locker(&mutex);
    if (m_closed)
        return;
    if (m_channels.isEmpty()) {
        LOG_ENTRY(ERROR) << "HttpSocket::write - requestList is empty";
        return;
    }
    // A lone space is the stream's keep-alive; BOSH keeps the session alive with its own polls.
    if (data == " ") {
        LOG_ENTRY(DEBUG) << "write" << ": Ignore keep alive";
        return;
    }
    // The first write after the handshake is the stream header. It is kept up to its first NUL so
    // that readAll can put it in front of the features.
    if (m_handshake) {
        const QByteArray content = m_handshake->sessionContent();
        const int zero = data.indexOf('\0');
        m_streamHeader = QString::fromUtf8(zero < 0 ? data : data.left(zero));
        m_handshake.reset();
        if (content.isEmpty()) {
            // The server sent its features later: the first channel's poll
            // brings them.
            sendRequest();
            return;
        }
        LOG_ENTRY(DEBUG) << "HttpSocket::write - ready to read initial stream";
        // The content is wrapped in a body so readAll parses it like any reply.
        const QByteArray wrapped = BodyHelper::setBodyData(content, QString(), QString());
        if (m_channels.first()->isAvailable())
            m_channels.first()->setInitialBytesRead(wrapped);
        else
            LOG_ENTRY(ERROR) << "write" << ": First channel is busy.";
        Q_EMIT readyRead();
        // The first channel, free again once read, waits at the server for
        // what it pushes.
        sendRequest();
        return;
    }
    m_queue.append(qMakePair(priority, data));
    sendRequest();
}

void HttpSocket::sendRequest()
{
    QMutexLocker locker(&mutex);
    if (!m_manager || m_closed)
        return;
    // Every free channel is tried. With two stanzas queued and both channels free, channel 0 takes
    // both in one body; channel 1 then finds the queue empty and, not being first, gets an empty
    // body and stays free.
    for (int index = 0; index < m_channels.size(); ++index) {
        const std::shared_ptr<BoshRequest>& channel = m_channels.at(index);
        if (!channel || !channel->isAvailable())
            continue;
        const QByteArray body = generateBodyData(channel->isFirstChannel());
        if (!body.isEmpty()) {
            channel->setNotAvailable();
            post(body, index);
        }
    }
}

void HttpSocket::post(const QByteArray& body, int channel)
{
    LOG_ENTRY(HTTP) << "\n\tOutgoing Body: " << BodyHelper::logText(body);
    QNetworkRequest request = m_request;
    // The channel index travels with the request so the reply can find its channel.
    request.setAttribute(QNetworkRequest::User, channel);
    m_manager->post(request, body);
    // The id is used inside the body before it is incremented, so each post carries the next id.
    ++m_requestId;
}

QByteArray HttpSocket::generateBodyData(const bool& keepAlive)
{
    QMutexLocker locker(&mutex);
    // Only the first channel polls with an empty queue, using a single-space body.
    if (m_queue.isEmpty() && keepAlive) {
        LOG_ENTRY(DEBUG) << "generateBodyData" << ": Send keep alive";
        return getBodyData(QByteArrayLiteral(" "));
    }
    QByteArray batch;
    while (!m_queue.isEmpty()) {
        const QPair<shared::StanzaPriority, QByteArray> entry = m_queue.takeFirst();
        // The terminate entry ends the batch; anything queued after it stays in the queue.
        if (entry.first == shared::STANZA_PRIORITY_TERMINATE)
            return BodyHelper::setTerminateBodyData(batch + entry.second, getRequestId(), m_sessionId);
        batch += entry.second;
    }
    if (batch.isEmpty())
        return QByteArray();
    return getBodyData(batch);
}

QByteArray HttpSocket::getBodyData(const QByteArray& data)
{
    // A new stream header becomes a session restart body, not data.
    if (data.trimmed().startsWith("<stream:stream")) {
        return BodyHelper::restartBody(getRequestId(), m_sessionId, m_domain);
    }
    return BodyHelper::setBodyData(data, getRequestId(), m_sessionId);
}

void HttpSocket::onNetworkReplyArrived(QNetworkReply* reply)
{
    if (!reply)
        return;
    // The manager does not delete replies itself; deleteLater keeps this one valid until the slot
    // returns.
    reply->deleteLater();
    BodyHelper::storeCookies(*m_manager, reply);
    LOG_ENTRY(DEBUG) << "onNetworkReplyArrived";
    if (m_closed)
        return;
    if (reply->error() != QNetworkReply::NoError) {
        const QString text = BodyHelper::failureText(reply);
        // A host-not-found failure leaves errorString empty, though the reason still goes out with
        // the error signal.
        m_error = reply->error() == QNetworkReply::HostNotFoundError ? QString() : text;
        LOG_ENTRY(ERROR) << "onNetworkReplyArrived" << " - Some error occurs: " << text;
        endSession(text);
        return;
    }
    bool ok = false;
    const int index = reply->request().attribute(QNetworkRequest::User).toInt(&ok);
    // Replies without a valid index, such as the terminate post sent with -1, are dropped after
    // their cookies are stored.
    if (!ok || index < 0 || index >= m_channels.size() || !m_channels.at(index))
        return;
    const QByteArray bytes = reply->readAll();
    const QDomElement body = BodyHelper::getBody(bytes);
    if (body.isNull()) {
        // Not a body, or one holding what the stream refuses: the session
        // cannot go on without losing or trusting what it carried.
        m_error = QStringLiteral("The server sent an invalid BOSH body");
        LOG_ENTRY(ERROR) << "onNetworkReplyArrived" << " - " << m_error;
        endSession(m_error);
        return;
    }
    // The bytes are stored before the terminate check, so what the final body carried is still
    // read.
    m_channels.at(index)->setReadyToRead(bytes);
    if (body.attribute(QStringLiteral("type")) == QLatin1String("terminate")) {
        // The server ended the session: hand up what it still carried, then
        // report the disconnection.
        const QString condition = body.attribute(QStringLiteral("condition"));
        m_error = QStringLiteral("The server ended the BOSH session")
            + (condition.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(condition));
        Q_EMIT readyRead();
        m_closed = true;
        disconnectSignals();
        Q_EMIT disconnected();
        return;
    }
    // readyRead comes first so that the channel, once read, is free again when sendRequest reposts
    // it.
    Q_EMIT readyRead();
    sendRequest();
}

void HttpSocket::endSession(const QString& reason)
{
    m_closed = true;
    disconnectSignals();
    Q_EMIT error(reason);
}

QByteArray HttpSocket::readAll()
{
    QMutexLocker locker(&mutex);
    QByteArray result;
    for (const std::shared_ptr<BoshRequest>& channel : qAsConst(m_channels)) {
        if (!channel || !channel->hasData())
            continue;
        // Each channel with data gives the inner content of its stored body.
        const QByteArray content = BodyHelper::getBodyData(BodyHelper::getBody(channel->readBytesRead()));
        if (content.trimmed().startsWith("<stream:features"))
            result = m_streamHeader.toUtf8() + ' ' + result;
        result += content;
    }
    return result;
}

void HttpSocket::disconnectFromHost()
{
    LOG_ENTRY(INFO) << "HttpSocket::disconnectFromHost";
    {
        QMutexLocker locker(&mutex);
        if (!m_closed && !m_channels.isEmpty() && m_manager) {
            // The domain is escaped before it is placed in the attribute.
            const QByteArray presence = QStringLiteral("<presence xmlns='jabber:client' to='%1' type='unavailable'> "
                                                       "</presence>")
                                            .arg(BodyHelper::escapeValue(m_domain))
                                            .toUtf8();
            m_queue.append(qMakePair(shared::STANZA_PRIORITY_TERMINATE, presence));
            // The session must end even when both channels are held: the
            // terminate body goes on a request of its own.
            const QByteArray body = generateBodyData(false);
            if (!body.isEmpty())
                post(body, -1);
        } else if (m_channels.isEmpty()) {
            LOG_ENTRY(ERROR) << "HttpSocket::write - requestList is empty";
        }
        // Set even when nothing could be posted, so later writes and replies are dropped.
        m_closed = true;
    }
    disconnectSignals();
    Q_EMIT disconnected();
}

void HttpSocket::onAuthenticationRequired(QNetworkReply* reply, QAuthenticator*)
{
    LOG_ENTRY(ERROR) << "HttpSocket: the BOSH server asks for HTTP authentication; none is given";
    // Authentication is refused rather than answered.
    BodyHelper::refuseAuthentication(reply);
}

void HttpSocket::onSslErrors(QNetworkReply* reply, const QList<QSslError>& errors)
{
    if (!reply)
        return;
    QStringList names;
    for (const QSslError& sslError : errors)
        names << sslError.errorString();
    LOG_ENTRY(ERROR) << "BOSH: TLS certificate check failed: " << names.join(QStringLiteral("; "));
    // The errors are not ignored, so the reply fails and its error ends the session; this flag
    // lets the caller tell that failure apart from a network one.
    m_certificateRefused = true;
}

void HttpSocket::onProxyAuthenticationRequired(const QNetworkProxy&, QAuthenticator*)
{
    // Only logged; the handshake handles the proxy's challenge.
    LOG_ENTRY(ERROR) << "onProxyAuthenticationRequired" << ": Proxy had been setted in the handshake";
}

} // namespace socket_manager
