#include "socket_manager/socketmanager.h"

#include "logging/logmanager.h"
#include "socket_manager/httpsocket.h"
#include "socket_manager/sslsocket.h"
#include "socket_manager/transportsettings.h"

#include <QCoreApplication>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QTimerEvent>
#include <QUrl>

namespace socket_manager {

namespace {

// The BOSH transport's network access manager runs a thread of Qt's own. It
// must end while the application object still exists: left to the static
// destructors, that thread goes on closing its sockets while the process
// tears Qt's TLS backends down under it.
void releaseTransportAtExit()
{
    SocketManager::getInstance()->releaseSocket();
}

} // namespace

SocketManager* SocketManager::getInstance()
{
    static SocketManager instance;
    return &instance;
}

SocketManager::SocketManager()
{
    LOG_ENTRY(MEMORY) << "SocketManager::SocketManager";
    qAddPostRoutine(releaseTransportAtExit);
}

SocketManager::~SocketManager()
{
    // Without an application object the last transport is left as it is:
    // among the static destructors Qt may already be gone.
    if (m_socket)
        m_socket->disconnect(this);
}

void SocketManager::releaseSocket()
{
    // The transport's destructor closes the connection.
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    delete m_socket;
    m_socket = nullptr;
}

void SocketManager::startup()
{
    Q_EMIT notifyStartupSuccess();
}

void SocketManager::shutdown()
{
}

void SocketManager::openConnection(QString host, QString domain)
{
    LOG_ENTRY(DEBUG) << "SocketManager::openConnection - Is bosh: " << (m_bosh ? 1 : 0);
    m_domain = domain;
    m_host = host;
    m_state = OPENING;
    m_abandonedError.clear();
    m_abandonedCertificateRefused = false;
    if (m_bosh)
        openBoshConnection();
    else
        checkConnection();
    if (m_slowTimerId)
        killTimer(m_slowTimerId);
    m_slowTimerId = startTimer(timeouts().slowConnectionMs);
}

void SocketManager::replaceSocket(SocketBase* socket)
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->deleteLater();
    }
    m_socket = socket;
}

void SocketManager::checkConnection()
{
    LOG_ENTRY(DEBUG) << " SocketManager::checkConnection - domain: " << m_domain;
    replaceSocket(new SslSocket());
    connect(m_socket, &SocketBase::connected, this, &SocketManager::socketConnected);
    connect(m_socket, &SocketBase::error, this, &SocketManager::socketError);
    connect(m_socket, &SocketBase::proxyAuthenticationRequired, this, &SocketManager::onProxyAuthenticationRequired);
    m_socket->connectToHost(m_host, m_domain);
}

void SocketManager::openBoshConnection()
{
    LOG_ENTRY(INFO) << "SocketManager::openBoshConnection";
    replaceSocket(new HttpSocket());
    connect(m_socket, &SocketBase::connected, this, &SocketManager::socketConnected);
    connect(m_socket, &SocketBase::error, this, &SocketManager::error);
    connect(m_socket, &SocketBase::proxyAuthenticationRequired, this, &SocketManager::onProxyAuthenticationRequired);
    connect(m_socket, &SocketBase::disconnected, this, &SocketManager::disconnected);
    m_socket->connectToHost(m_host, m_domain);
    Q_EMIT notifyBoshConnection();
}

void SocketManager::socketConnected()
{
    LOG_ENTRY(DEBUG) << "SocketManager::socketConnected";
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    connectSignals();
    m_state = OPEN;
    Q_EMIT connected();
    if (m_slowTimerId) {
        killTimer(m_slowTimerId);
        m_slowTimerId = 0;
    }
}

void SocketManager::socketError(const QString& errorSocket)
{
    LOG_ENTRY(DEBUG) << "SocketManager::socketError - error: " << errorSocket;
    if (m_socket)
        m_socket->disconnect(this);
    if (m_activateBosh) {
        openBoshConnection();
        return;
    }
    m_state = CLOSED;
    Q_EMIT error(errorSocket);
}

void SocketManager::connectSignals()
{
    LOG_ENTRY(DEBUG) << "SocketManager::connectSignals";
    connect(m_socket, &SocketBase::connected, this, &SocketManager::connected);
    connect(m_socket, &SocketBase::disconnected, this, &SocketManager::disconnected);
    connect(m_socket, &SocketBase::readyRead, this, &SocketManager::readyRead);
    connect(m_socket, &SocketBase::encrypted, this, &SocketManager::encrypted);
    connect(m_socket, &SocketBase::error, this, &SocketManager::error);
}

void SocketManager::disconnectSignals()
{
    LOG_ENTRY(DEBUG) << "SocketManager::disconnectSignals";
    if (m_socket)
        m_socket->disconnect(this);
}

void SocketManager::closeConnection(bool afterError)
{
    LOG_ENTRY(DEBUG) << "SocketManager::closeConnection";
    if (m_socket && m_state == OPENING) {
        // The attempt under way (TCP, or BOSH after it) ends here: it must
        // neither fall back nor connect later, and the close is reported now,
        // once, as the caller asked for it.
        m_state = afterError ? CLOSING_AFTER_ERROR : CLOSING;
        abandonAttempt();
        Q_EMIT disconnected();
        return;
    }
    if (m_socket && m_state != CLOSING && m_state != CLOSED) {
        m_state = afterError ? CLOSING_AFTER_ERROR : CLOSING;
        m_socket->disconnectFromHost();
        return;
    }
    Q_EMIT disconnected();
}

void SocketManager::clearSocket()
{
    LOG_ENTRY(DEBUG) << "SocketManager::clearSocket";
    if (m_socket)
        disconnectSignals();
    m_state = CLOSED;
}

void SocketManager::write(std::shared_ptr<xmpp_connection::XMPPStanza> stanza)
{
    // Written for every stanza: the entry's text is made only when written.
    if (logging::LogManager::getInstance()->isWritten(logging::DEBUG))
        LOG_ENTRY(DEBUG) << "SocketManager::write - xmppstanza";
    if (!m_socket || !stanza)
        return;
    m_socket->write(removeControlCharacters(stanza->toString().toUtf8()), stanza->getPriority());
}

void SocketManager::write(const QByteArray& stanza, shared::StanzaPriority priority)
{
    if (logging::LogManager::getInstance()->isWritten(logging::DEBUG))
        LOG_ENTRY(DEBUG) << "SocketManager::write - stanza text";
    if (!m_socket)
        return;
    m_socket->write(removeControlCharacters(stanza), priority);
}

void SocketManager::write(const QString& text)
{
    // Stream texts carry no secrets, but they may be long: log their start.
    LOG_ENTRY(DEBUG) << "SocketManager::write - QString: " << text.left(200);
    if (!m_socket)
        return;
    m_socket->write(removeControlCharacters(text.toUtf8()), shared::STANZA_PRIORITY_STREAM);
}

QByteArray SocketManager::readAll()
{
    // Read for every stanza: the entry's text is made only when written.
    if (logging::LogManager::getInstance()->isWritten(logging::DEBUG))
        LOG_ENTRY(DEBUG) << "SocketManager::readAll";
    return m_socket ? m_socket->readAll() : QByteArray();
}

void SocketManager::startEncryption()
{
    LOG_ENTRY(DEBUG) << "SocketManager::startEncryption";
    if (m_socket)
        m_socket->startClientEncryption();
}

void SocketManager::abandonAttempt()
{
    if (m_slowTimerId) {
        killTimer(m_slowTimerId);
        m_slowTimerId = 0;
    }
    // Its error text still tells the connection why it ended. The transport
    // may be the sender of the signal that led here: it goes later.
    m_abandonedError = m_socket->errorString();
    m_abandonedCertificateRefused = m_socket->certificateRefused();
    m_socket->disconnect(this);
    m_socket->deleteLater();
    m_socket = nullptr;
}

QString SocketManager::getError()
{
    return m_socket ? m_socket->errorString() : m_abandonedError;
}

bool SocketManager::certificateRefused() const
{
    return m_socket ? m_socket->certificateRefused() : m_abandonedCertificateRefused;
}

QHostAddress SocketManager::getLocalAddress()
{
    return m_socket ? m_socket->localAddress() : QHostAddress();
}

bool SocketManager::isUsingProxy()
{
    LOG_ENTRY(DEBUG) << "isUsingProxy";
    return m_socket ? m_socket->isUsingProxy() : false;
}

QByteArray SocketManager::removeControlCharacters(const QByteArray& bytes)
{
    const qsizetype size = bytes.size();
    // How many bytes at i XML forbids: a control character, or U+FFFE and
    // U+FFFF (EF BF BE, EF BF BF), which are no XML characters either: a
    // server ends the stream over them.
    const auto forbidden = [&bytes, size](qsizetype i) -> qsizetype {
        const auto byte = static_cast<unsigned char>(bytes.at(i));
        if (byte == 0xEF && i + 2 < size && static_cast<unsigned char>(bytes.at(i + 1)) == 0xBF
            && (static_cast<unsigned char>(bytes.at(i + 2)) & 0xFE) == 0xBE)
            return 3;
        return byte >= 0x20 || byte == '\t' || byte == '\n' || byte == '\r' ? 0 : 1;
    };
    qsizetype i = 0;
    while (i < size && forbidden(i) == 0)
        ++i;
    // Nearly every stanza holds none: it goes out as it is, not copied.
    if (i == size)
        return bytes;
    QByteArray out;
    out.reserve(size);
    out.append(bytes.constData(), i);
    while (i < size) {
        const qsizetype skipped = forbidden(i);
        if (skipped > 0) {
            i += skipped;
            continue;
        }
        out.append(bytes.at(i));
        ++i;
    }
    return out;
}

void SocketManager::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_slowTimerId) {
        shared::Manager::timerEvent(event);
        return;
    }
    killTimer(m_slowTimerId);
    m_slowTimerId = 0;
    if (m_state == OPENING)
        Q_EMIT notifySlowConnection();
}

void SocketManager::onProxyAuthenticationRequired()
{
    if (!transport_settings::useProxy()) {
        LOG_ENTRY(INFO) << "Proxy Authentication Required without proxy.";
        return;
    }
    transport_settings::setUseProxy(false);
    LOG_ENTRY(INFO) << "Reload connection without proxy.";
    if (m_socket)
        m_socket->disconnect(this);
    openConnection(m_host, m_domain);
}

QNetworkProxy SocketManager::getConnectionProxy(QString target, int port)
{
    // Direct means NoProxy: a default-constructed proxy would let Qt apply
    // the system's proxy settings and the *_proxy environment after all.
    QNetworkProxy result(QNetworkProxy::NoProxy);
    if (!transport_settings::useProxy()) {
        LOG_ENTRY(INFO) << "getConnectionProxy" << ": No use proxy";
        return result;
    }
    QNetworkProxyQuery query;
    if (target.startsWith(QLatin1String("http:")) || target.startsWith(QLatin1String("https:"))) {
        query.setUrl(QUrl(target));
        query.setQueryType(QNetworkProxyQuery::UrlRequest);
        query.setPeerPort(port);
    } else {
        query.setPeerHostName(target);
        query.setPeerPort(port);
        query.setQueryType(QNetworkProxyQuery::TcpSocket);
        query.setProtocolTag(port == 80 ? QStringLiteral("http")
                                        : port == 443 ? QStringLiteral("https") : QStringLiteral("socks"));
    }
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(query);
    if (proxies.isEmpty() || proxies.first().type() == QNetworkProxy::NoProxy) {
        LOG_ENTRY(INFO) << "getConnectionProxy" << ": No proxy found: " << query.peerHostName() << "("
                        << query.peerPort() << ")";
        return result;
    }
    // An HTTP proxy stays an HTTP proxy: the TCP transport tunnels through it
    // with CONNECT, which such a proxy speaks and SOCKS5 it does not.
    result = proxies.first();
    LOG_ENTRY(INFO) << "getConnectionProxy" << ": Found Proxy: " << result.hostName() << "(" << result.port()
                    << ") Type: " << static_cast<int>(result.type());
    return result;
}

} // namespace socket_manager
