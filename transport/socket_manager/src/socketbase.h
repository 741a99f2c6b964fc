// The transport under the XMPP stream: TCP with STARTTLS or BOSH over HTTPS.
// The socket manager owns one at a time and relays its signals.
#pragma once

#include "xmpp_connection/stanzapriority.h"

#include <QByteArray>
#include <QHostAddress>
#include <QMutex>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>

namespace socket_manager {

class SocketBase : public QObject
{
    Q_OBJECT
public:
    SocketBase() = default;

    virtual void write(const QByteArray& data, shared::StanzaPriority priority) = 0;
    virtual QByteArray readAll() = 0;
    // The last error; empty when there is none and when the peer closed.
    virtual QString errorString() = 0;
    virtual QHostAddress localAddress() { return QHostAddress(QHostAddress::LocalHost); }
    virtual void startClientEncryption() = 0;
    virtual void disconnectFromHost() = 0;
    virtual void connectToHost(const QString& host, const QString& domain) = 0;
    virtual bool isClosing() = 0;
    virtual bool isUsingProxy() = 0;
    // Whether the connection failed because the server's certificate was
    // refused (not trusted, expired, made out to another name): a problem
    // that trying again does not cure, unlike a network failure.
    bool certificateRefused() const { return m_certificateRefused; }

Q_SIGNALS:
    void disconnected();
    void connected();
    void readyRead();
    void encrypted();
    void error(QString errorDescription);
    void proxyAuthenticationRequired();

protected:
    bool m_certificateRefused = false;
    QRecursiveMutex mutex;
    QMutex readMutex;
};

} // namespace socket_manager
