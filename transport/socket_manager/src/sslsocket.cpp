/*
 * Wraps a QSslSocket as the TCP transport: the constructor fixes TLS 1.2 or later with peer
 * verification against trustedAuthorities() and forwards the socket's own signals as SocketBase
 * signals. connectToHost splits an optional port off the host, verifies the certificate against
 * the service domain, takes its proxy from SocketManager and starts a connect timer. timerEvent
 * aborts a connect that is still pending, or a close that is still unfinished, when its timer
 * fires. A certificate refusal in socket_sslErrors fills m_tlsFailure, which then stops every
 * write and replaces the socket's generic handshake text in socket_error and errorString.
 */
#include "socket_manager/sslsocket.h"

#include "logging/logmanager.h"
#include "socket_manager/socketmanager.h"
#include "socket_manager/transportsettings.h"

#include <QSslConfiguration>
#include <QTimerEvent>

namespace socket_manager {

namespace {
// Emitted in two cases: when connectToHost has no socket or no host, and when the connect timer
// fires before the socket is connected.
const char* const cannotConnect = "Can not posible connect to host";
}

SslSocket::SslSocket()
    : m_socket(new QSslSocket)
{
    LOG_ENTRY(MEMORY) << "SslSocket::SslSocket";
    // sslConfiguration() returns a copy, so the configuration is changed and then set back. The
    // authority list is read here, once per socket, so an anchors file changed later applies only
    // to the next socket.
    QSslConfiguration configuration = m_socket->sslConfiguration();
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    configuration.setCaCertificates(transport_settings::trustedAuthorities());
    m_socket->setSslConfiguration(configuration);
    connectSignals();
}

SslSocket::~SslSocket()
{
    LOG_ENTRY(MEMORY) << "SslSocket::~SslSocket";
    // Disconnecting this object first means that the disconnected() or error() the close may raise
    // never reaches a half-destroyed transport. The unique_ptr then deletes the socket after this
    // body.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->disconnectFromHost();
    }
    if (m_connectTimerId)
        killTimer(m_connectTimerId);
}

void SslSocket::connectSignals()
{
    LOG_ENTRY(DEBUG) << "SslSocket::connectSignals";
    QSslSocket* socket = m_socket.get();
    // Plain events are forwarded as they are. Errors, certificate problems and proxy demands go
    // through slots, which add text or state first.
    connect(socket, &QSslSocket::connected, this, &SocketBase::connected);
    connect(socket, &QSslSocket::disconnected, this, &SocketBase::disconnected);
    connect(socket, &QSslSocket::readyRead, this, &SocketBase::readyRead);
    connect(socket, &QSslSocket::encrypted, this, &SocketBase::encrypted);
    connect(socket, &QSslSocket::errorOccurred, this, &SslSocket::socket_error);
    connect(socket, &QSslSocket::sslErrors, this, &SslSocket::socket_sslErrors);
    connect(socket, &QSslSocket::proxyAuthenticationRequired, this, &SslSocket::onProxyAuthenticationRequired);
}

std::pair<QString, quint16> SslSocket::splitHostPort(const QString& host, quint16 defaultPort)
{
    QString name = host.trimmed();
    quint16 port = defaultPort;
    // Only the last colon can start a port. Examples: "host:5223" gives ("host", 5223).
    // "[::1]:5223" gives ("::1", 5223). "::1" is kept whole with the default port, because its
    // first colon is not its last. ":5222" is kept whole too, because the colon is at 0.
    const int colon = name.lastIndexOf(QLatin1Char(':'));
    const bool bracketed = name.startsWith(QLatin1Char('['));
    // When a bare address holds several colons, all of them belong to the address. In a bracketed
    // form, a port colon must follow the closing bracket.
    if (colon > 0 && (bracketed ? name.at(colon - 1) == QLatin1Char(']') : name.indexOf(QLatin1Char(':')) == colon)) {
        bool ok = false;
        const uint value = name.mid(colon + 1).toUInt(&ok);
        // A port that is not a number, is 0, or is 65536 or more leaves the name whole. For
        // example, "host:70000" stays as it is and gets the default port.
        if (ok && value > 0 && value < 65536) {
            port = static_cast<quint16>(value);
            name.truncate(colon);
        }
    }
    // The brackets are stripped only after the port is gone. So "[::1]" becomes "::1" with the
    // default port.
    if (bracketed && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    return {name, port};
}

void SslSocket::connectToHost(const QString& host, const QString& domain)
{
    // The error is emitted synchronously, before any timer exists. A listener must therefore
    // already be connected when this is called.
    if (!m_socket || host.isEmpty()) {
        LOG_ENTRY(WARNING) << "SslSocket::connectToHost - socket is null or host is invalid";
        Q_EMIT error(QString::fromLatin1(cannotConnect));
        return;
    }
    LOG_ENTRY(DEBUG) << "SslSocket::connectToHost: " << host;
    const auto [name, port] = splitHostPort(host, defaultPort);
    m_domain = domain;
    // The certificate must name the service, not the host that serves it.
    m_socket->setPeerVerifyName(domain.isEmpty() ? name : domain);
    m_socket->setProxy(connectionProxy(host));
    // timeouts() is read at each call, so a value a test has shortened applies to the next
    // attempt.
    m_socket->connectToHost(name, port, QIODevice::ReadWrite);
    m_connectTimerId = startTimer(timeouts().connectMs);
}

QNetworkProxy SslSocket::connectionProxy(const QString& host)
{
    // The manager is asked with the bare host name and always with defaultPort, whatever port host
    // carries.
    return SocketManager::getInstance()->getConnectionProxy(splitHostPort(host, defaultPort).first, defaultPort);
}

void SslSocket::timerEvent(QTimerEvent* event)
{
    // This timer is not stopped on connected(). It fires later and finds the socket connected, so
    // nothing happens beyond killing it.
    if (event->timerId() == m_connectTimerId) {
        killTimer(m_connectTimerId);
        m_connectTimerId = 0;
        if (m_socket && m_socket->state() != QAbstractSocket::ConnectedState) {
            m_socket->abort();
            Q_EMIT error(QString::fromLatin1(cannotConnect));
        }
    } else if (event->timerId() == m_closeTimerId) {
        killTimer(m_closeTimerId);
        m_closeTimerId = 0;
        if (m_socket && m_socket->state() != QAbstractSocket::UnconnectedState) {
            m_socket->abort();
            LOG_ENTRY(DEBUG) << "We can't close Socket";
        }
    } else {
        SocketBase::timerEvent(event);
    }
}

void SslSocket::write(const QByteArray& data, shared::StanzaPriority)
{
    // Writes are serialized under the base's lock. readAll uses a separate lock, so reading and
    // writing do not wait for each other.
    QMutexLocker locker(&mutex);
    // After a refused TLS handshake nothing more may leave, in clear or not.
    if (m_socket && m_socket->state() != QAbstractSocket::ClosingState && m_tlsFailure.isEmpty()) {
        // Written for every stanza: the entry's text is made only when written.
        if (logging::LogManager::getInstance()->isWritten(logging::DEBUG))
            LOG_ENTRY(DEBUG) << "SslSocket::write";
        // The priority is not used here: bytes leave in the order written. A return of -1 is the
        // only failure that is noticed. Otherwise the data is buffered and sent later by the event
        // loop.
        if (m_socket->write(data) == -1)
            LOG_ENTRY(ERROR) << "write" << " error writing in the socket";
    } else {
        // Every refused write ends up here, whatever its cause: no socket, a closing socket or a
        // refused certificate.
        LOG_ENTRY(WARNING) << "SslSocket::write - socket has ClosingState";
    }
}

QByteArray SslSocket::readAll()
{
    QMutexLocker locker(&readMutex);
    if (!m_socket)
        return QByteArray();
    if (logging::LogManager::getInstance()->isWritten(logging::DEBUG))
        LOG_ENTRY(DEBUG) << "SslSocket::readAll";
    const qint64 available = m_socket->bytesAvailable();
    // Nothing available returns an empty array without calling readAll.
    if (available <= 0)
        return QByteArray();
    if (logging::LogManager::getInstance()->isWritten(logging::DEBUG))
        LOG_ENTRY(DEBUG) << "SslSocket::readAll - bytesAvailable: " << available;
    return m_socket->readAll();
}

QString SslSocket::errorString()
{
    // A recorded certificate or handshake failure wins over whatever error the socket holds now.
    if (!m_tlsFailure.isEmpty())
        return m_tlsFailure;
    // A remote close and an unknown error both read as no error text. So an ordinary end of the
    // stream is not reported as a failure.
    if (!m_socket || m_socket->error() == QAbstractSocket::RemoteHostClosedError
        || m_socket->error() == QAbstractSocket::UnknownSocketError)
        return QString();
    LOG_ENTRY(DEBUG) << "SslSocket::errorString - state: " << static_cast<int>(m_socket->error());
    LOG_ENTRY(DEBUG) << "SslSocket::errorString - error string: " << m_socket->errorString();
    return m_socket->errorString();
}

QHostAddress SslSocket::localAddress()
{
    if (!m_socket)
        return SocketBase::localAddress();
    LOG_ENTRY(DEBUG) << "Local Address: " << m_socket->localAddress().toString();
    return m_socket->localAddress();
}

void SslSocket::startClientEncryption()
{
    if (!m_socket)
        return;
    m_socket->startClientEncryption();
    LOG_ENTRY(DEBUG) << "SslSocket::startClientEncryption";
}

void SslSocket::disconnectFromHost()
{
    // An unconnected socket makes this a no-op, so no close timer is started.
    if (!m_socket || m_socket->state() == QAbstractSocket::UnconnectedState)
        return;
    LOG_ENTRY(INFO) << "SslSocket::disconnectFromHost.";
    m_socket->disconnectFromHost();
    // disconnectFromHost first flushes pending writes. The timer is needed only when the socket
    // did not close at once.
    if (m_socket->state() != QAbstractSocket::UnconnectedState) {
        m_closeTimerId = startTimer(timeouts().closeMs);
        LOG_ENTRY(DEBUG) << "SslSocket::disconnectFromHost - Socket Disconected ";
    }
}

bool SslSocket::isClosing()
{
    // A missing socket counts as closing.
    if (!m_socket)
        return true;
    LOG_ENTRY(DEBUG) << "SslSocket::isClosing - state: " << static_cast<int>(m_socket->state());
    return m_socket->state() == QAbstractSocket::ClosingState;
}

bool SslSocket::isUsingProxy()
{
    if (!m_socket)
        return false;
    const QNetworkProxy::ProxyType type = m_socket->proxy().type();
    // Only an explicit proxy counts. NoProxy and DefaultProxy both read as false. DefaultProxy is
    // what a socket holds until connectToHost sets one.
    return type != QNetworkProxy::NoProxy && type != QNetworkProxy::DefaultProxy;
}

void SslSocket::socket_error(QAbstractSocket::SocketError socketError)
{
    if (!m_socket)
        return;
    // socket_sslErrors runs first and has already filled m_tlsFailure. Its list of problems is
    // kept, and this generic prefix applies only when the handshake failed for another reason.
    if (socketError == QAbstractSocket::SslHandshakeFailedError && m_tlsFailure.isEmpty())
        m_tlsFailure = QStringLiteral("TLS handshake failed: ") + m_socket->errorString();
    const QString text = m_tlsFailure.isEmpty() ? m_socket->errorString() : m_tlsFailure;
    LOG_ENTRY(WARNING) << "SslSocket::socket_error - error: " << text;
    Q_EMIT error(text);
}

void SslSocket::socket_sslErrors(const QList<QSslError>& errors)
{
    // The handshake is not continued: the socket refuses it after this
    // signal and reports a handshake error, which carries this text.
    QString text;
    // The logged text puts each problem on its own line. The stored text joins them with "; ". For
    // example, two problems A and B give "TLS certificate check failed: A; B".
    for (const QSslError& sslError : errors)
        text += QStringLiteral("Error:") + sslError.errorString() + QLatin1Char('\n');
    LOG_ENTRY(WARNING) << "SSL Errors detected: " << text;
    QStringList names;
    for (const QSslError& sslError : errors)
        names << sslError.errorString();
    m_tlsFailure = QStringLiteral("TLS certificate check failed: ") + names.join(QStringLiteral("; "));
    // Marks the failure as a certificate refusal rather than some other handshake error.
    m_certificateRefused = true;
}

void SslSocket::onProxyAuthenticationRequired(const QNetworkProxy&, QAuthenticator*)
{
    LOG_ENTRY(INFO) << "SSL - Proxy Authentication Required";
    Q_EMIT proxyAuthenticationRequired();
}

} // namespace socket_manager
