// The STUN discovery client: learns the public address and port that a NAT
// gives one local UDP socket, by Binding requests to the service's STUN
// component ("concheck." and the server domain, UDP port 30000, or the
// StunServer setting in its place) and the MAPPED-ADDRESS of its answer.
//
// Only an answer from the server's own address and port that carries the
// transaction id of one of this run's requests counts; anything else that
// reaches the socket is ignored. A run ends exactly once: one
// notifySTUNSucceded and one notifySTUNEnded, or one notifySTUNFailed and
// one notifySTUNEnded.
#pragma once

#include <QAbstractSocket>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

#include <QAuthenticator>

namespace nath {

class STUNAbstractClient : public QObject
{
    Q_OBJECT
public:
    enum STUNStates {
        STUN_IDLE = 0,
        STUN_CONNECTING = 1,
        STUN_DISCOVERING = 2,
        STUN_SUCCEEDED = 3,
        STUN_FAILED = 4,
    };

    ~STUNAbstractClient() override;

    virtual void startConnection() = 0;
    virtual bool sendSTUNRequest() = 0;
    virtual void readData(QByteArray& data) = 0;
    virtual void socketConnected() = 0;
    virtual void socketError() = 0;
    virtual void endSTUN();
    // A new Binding request in a buffer from COsa::Alloc (the caller frees
    // it); its transaction id is remembered as one of this run's.
    virtual void createPacket(unsigned char** buffer, unsigned int& length);
    virtual void connectSocketSignals();
    virtual void dataArrivedToSocket() = 0;
    virtual QHostAddress getSTUNAddress() = 0;
    // Begins the run; the first request leaves at once (or once the server's
    // name is resolved).
    virtual void start();

    STUNStates state() const { return m_state; }
    QHostAddress localAddress() const;
    unsigned int localPort() const;

Q_SIGNALS:
    void notifySTUNFailed();
    void notifySTUNSucceded(QHostAddress localAddress, uint localPort, QHostAddress publicAddress, uint publicPort,
                            QAbstractSocket::SocketType protocol, QHostAddress stunAddress);
    void notifySTUNEnded();

protected Q_SLOTS:
    void onSocketConnected();
    void onSocketDisconnected();
    void onSocketError(QAbstractSocket::SocketError errorCode);
    void onProxyAuthenticationRequired(QNetworkProxy proxy, QAuthenticator* authenticator);
    void onSocketReadyRead();

protected:
    STUNAbstractClient();
    void setState(const STUNStates& state, const QString& reason);
    bool ended() const { return m_state == STUN_SUCCEEDED || m_state == STUN_FAILED; }

    STUNStates m_state = STUN_IDLE;
    QAbstractSocket* m_socket = nullptr;
    // The transaction ids of this run's requests.
    QStringList m_transactionIds;
};

class Timer;

class STUNUdpClient : public STUNAbstractClient
{
    Q_OBJECT
public:
    static constexpr unsigned int STUN_PORT = 30000;
    // The first retransmission comes this long after the first request, and
    // each later one after twice the wait before it.
    static constexpr int FIRST_RETRY_MS = 100;
    static constexpr int MAX_ATTEMPTS = 4;

    STUNUdpClient(const QHostAddress& localAddress, unsigned int localPort, const QHostAddress& stunAddress,
                  unsigned int stunPort);
    // The server by name: resolved without blocking when the run starts.
    STUNUdpClient(const QHostAddress& localAddress, unsigned int localPort, const QString& stunHost,
                  unsigned int stunPort);
    ~STUNUdpClient() override;

    void startConnection() override;
    bool sendSTUNRequest() override;
    void readData(QByteArray& data) override;
    void socketConnected() override;
    void socketError() override;
    void dataArrivedToSocket() override;
    QHostAddress getSTUNAddress() override { return m_stunAddress; }
    void start() override;

    unsigned int getSTUNPort() const { return m_stunPort; }

protected Q_SLOTS:
    void onTimeout();

private:
    void bindSocket(const QHostAddress& localAddress, unsigned int localPort);
    void onHostResolved(const QHostAddress& address);

    int m_attempts = 0;
    Timer* m_retryTimer = nullptr;
    QHostAddress m_stunAddress;
    unsigned int m_stunPort = STUN_PORT;
    QString m_stunHost;
    // The sender of the answer being read.
    QHostAddress m_senderAddress;
    quint16 m_senderPort = 0;
};

class STUNUdpICEClient;

class STUNClientFactory
{
public:
    // A discovery client bound to the local address and port for the server
    // host on port 30000; none for a socket type other than UDP. A host that
    // is not a literal address is resolved when the run starts; a name that
    // does not resolve fails the run.
    static std::shared_ptr<STUNAbstractClient> Create(const QString& host, const QHostAddress& localAddress,
                                                      unsigned int localPort, QAbstractSocket::SocketType type);
    static std::shared_ptr<STUNAbstractClient> Create(const QString& host, unsigned int port,
                                                      const QHostAddress& localAddress, unsigned int localPort,
                                                      QAbstractSocket::SocketType type);
    // The check agent of one local candidate; none for a socket type other
    // than UDP.
    static std::shared_ptr<STUNUdpICEClient> CreateICE(const QHostAddress& address, unsigned int port,
                                                       QAbstractSocket::SocketType type);

    // The STUN server of a domain: "concheck." and the domain on port
    // 30000, or the host:port of the StunServer setting while it is set.
    static std::pair<QString, unsigned int> discoveryServer(const QString& serverDomain);
};

} // namespace nath
