// The one object through which the XMPP stream reaches the network. It owns
// the current transport, tries TCP first and falls back to BOSH when the TCP
// attempt fails before it connects, filters what XML forbids out of
// everything written, relays the transport's events as its own signals and
// answers every network component's proxy question.
#pragma once

#include "shared/manager.h"
#include "xmpp_connection/xmppstanza.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QPointer>

#include <memory>

namespace socket_manager {

class SocketBase;

class SocketManager : public shared::Manager
{
    Q_OBJECT
public:
    enum State { OPENING = 0, OPEN = 1, CLOSING = 2, CLOSED = 3, CLOSING_AFTER_ERROR = 4 };

    static SocketManager* getInstance();
    ~SocketManager() override;

    void setBosh(const bool& bosh) { m_bosh = bosh; }
    void setActivateBosh(const bool& activate) { m_activateBosh = activate; }

    void openConnection(QString host, QString domain);
    void closeConnection(bool afterError);
    void clearSocket();
    void write(std::shared_ptr<xmpp_connection::XMPPStanza> stanza);
    void write(const QString& text);
    // A stanza already made text (UTF-8), with its priority.
    void write(const QByteArray& stanza, shared::StanzaPriority priority);
    QByteArray readAll();
    void startEncryption();
    QString getError();
    // Whether the current (or the last abandoned) transport failed on the
    // server's certificate.
    bool certificateRefused() const;
    QHostAddress getLocalAddress();
    bool isDisconnecting() const { return m_state == CLOSING; }
    bool isUsingProxy();
    int state() const { return m_state; }

    // The proxy for a connection to target (a URL text or a host name) on
    // port; QNetworkProxy::NoProxy means a direct connection (also while
    // UseProxy is off, whatever the system or the environment names).
    QNetworkProxy getConnectionProxy(QString target, int port);

    void startup() override;
    void shutdown() override;

    // Ends the current transport at once (its destructor closes the
    // connection). Done by itself when the application object is destroyed.
    void releaseSocket();

    // Removes from outgoing UTF-8 the characters XML 1.0 forbids: the
    // controls 0x00-0x1F except tab, line feed and carriage return, and the
    // non-characters U+FFFE and U+FFFF.
    static QByteArray removeControlCharacters(const QByteArray& bytes);

Q_SIGNALS:
    void encrypted();
    void error(QString errorDescription);
    void disconnected();
    void readyRead();
    void connected();
    void notifySlowConnection();
    void notifyBoshConnection();

private Q_SLOTS:
    void socketConnected();
    void socketError(const QString& errorSocket);
    void onProxyAuthenticationRequired();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    SocketManager();
    void checkConnection();
    void openBoshConnection();
    void replaceSocket(SocketBase* socket);
    // Ends an attempt that has not connected yet: no fallback, no late
    // connected(), no report from the transport.
    void abandonAttempt();
    void connectSignals();
    void disconnectSignals();

    bool m_bosh = false;
    bool m_activateBosh = false;
    QString m_domain;
    QString m_host;
    int m_state = CLOSED;
    int m_slowTimerId = 0;
    QPointer<SocketBase> m_socket;
    // The error text of an attempt ended by closeConnection.
    QString m_abandonedError;
    bool m_abandonedCertificateRefused = false;
};

} // namespace socket_manager
