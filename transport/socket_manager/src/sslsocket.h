// The TCP transport of the stream: plain TCP to the server's client port,
// switched to TLS on STARTTLS. TLS is 1.2 or later, and the certificate chain
// and the service's domain are verified against the system's authorities
// plus the configured extra trust anchors; a failed check ends the
// connection with an error that names the problems, and nothing further is
// written.
#pragma once

#include "socket_manager/socketbase.h"

#include <QAbstractSocket>
#include <QNetworkProxy>
#include <QSslError>
#include <QSslSocket>

#include <memory>

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace socket_manager {

class SslSocket : public SocketBase
{
    Q_OBJECT
public:
    static const quint16 defaultPort = 5222;

    SslSocket();
    ~SslSocket() override;

    void write(const QByteArray& data, shared::StanzaPriority priority) override;
    QByteArray readAll() override;
    QString errorString() override;
    QHostAddress localAddress() override;
    void startClientEncryption() override;
    void disconnectFromHost() override;
    // host may carry a port ("host:port", "[::1]:port"); 5222 otherwise.
    void connectToHost(const QString& host, const QString& domain) override;
    bool isClosing() override;
    bool isUsingProxy() override;

    // The proxy connectToHost gives the socket for host ("host:port" too).
    static QNetworkProxy connectionProxy(const QString& host);

    // Splits "host:port"; the port is defaultPort when none is given.
    static std::pair<QString, quint16> splitHostPort(const QString& host, quint16 defaultPort);

private Q_SLOTS:
    void socket_sslErrors(const QList<QSslError>& errors);
    void socket_error(QAbstractSocket::SocketError socketError);
    void onProxyAuthenticationRequired(const QNetworkProxy& proxy, QAuthenticator* authenticator);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void connectSignals();

    std::unique_ptr<QSslSocket> m_socket;
    QString m_domain;
    // The verification problems of a refused handshake, reported instead of
    // the socket's generic handshake error.
    QString m_tlsFailure;
    int m_connectTimerId = 0;
    int m_closeTimerId = 0;
};

} // namespace socket_manager
