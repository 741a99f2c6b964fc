/*
 * Implements the UDP discovery client and the factory that builds clients. A run sends a Binding
 * request from the bound socket to the server and retransmits it from one retry timer with
 * doubling waits. Each arriving datagram is read until one from the server's address and port
 * answers one of this run's transaction ids; its MAPPED-ADDRESS is then emitted and the run
 * succeeds. Timeouts, failed sends and socket errors fail the run instead. A server given by name
 * is resolved first.
 */
#include "nath/StunPacket.h"
#include "nath/nathlog.h"
#include "nath/nathtimer.h"
#include "nath/stun_abstractclient.h"
#include "nath/stun_udpiceclient.h"

#include "jingle/Osa.h"
#include "settings/settingsmanager.h"

#include <QHostInfo>
#include <QUdpSocket>

namespace nath {

STUNUdpClient::STUNUdpClient(const QHostAddress& localAddress, unsigned int localPort,
                             const QHostAddress& stunAddress, unsigned int stunPort)
    : m_stunAddress(stunAddress), m_stunPort(stunPort)
{
    bindSocket(localAddress, localPort);
}

STUNUdpClient::STUNUdpClient(const QHostAddress& localAddress, unsigned int localPort, const QString& stunHost,
                             unsigned int stunPort)
    : m_stunPort(stunPort), m_stunHost(stunHost)
{
    bindSocket(localAddress, localPort);
}

void STUNUdpClient::bindSocket(const QHostAddress& localAddress, unsigned int localPort)
{
    m_socket = new QUdpSocket();
    connectSocketSignals();
    m_retryTimer = createTimer();
    connect(m_retryTimer, &Timer::timeout, this, &STUNUdpClient::onTimeout);
    NATH_LOG("STUNUdpClient") << " binding a socket to " << addressText(localAddress, localPort);
    // Loopback or port 0 gives a socket on any IPv4 address with a port the system chooses;
    // otherwise the exact address and port are bound.
    if (localAddress == QHostAddress(QHostAddress::LocalHost) || localPort == 0)
        m_socket->bind(QHostAddress(QHostAddress::AnyIPv4), 0);
    else
        m_socket->bind(localAddress, static_cast<quint16>(localPort));
}

STUNUdpClient::~STUNUdpClient()
{
    LOG_ENTRY(DEBUG) << "~STUNUdpClient" << " canceling retry timer";
    if (m_retryTimer) {
        // The timer is disconnected and stopped before deletion, so a pending timeout cannot reach
        // onTimeout; the base destructor then releases the socket.
        m_retryTimer->disconnect();
        m_retryTimer->stop();
        delete m_retryTimer;
        m_retryTimer = nullptr;
    }
}

void STUNUdpClient::start()
{
    if (m_state != STUN_IDLE)
        return;
    // A literal address, or no name at all, starts the run at once.
    if (!m_stunAddress.isNull() || m_stunHost.isEmpty()) {
        STUNAbstractClient::start();
        return;
    }
    // The server by name: the run starts once the name is resolved.
    setState(STUN_DISCOVERING, QStringLiteral("STUN disco started"));
    // The lookup is tied to this object, so Qt drops the callback if the client is destroyed
    // first. Only the first IPv4 address is taken, and a result with no IPv4 address leaves the
    // address null.
    QHostInfo::lookupHost(m_stunHost, this, [this](const QHostInfo& info) {
        QHostAddress found;
        for (const QHostAddress& address : info.addresses()) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol) {
                found = address;
                break;
            }
        }
        onHostResolved(found);
    });
}

void STUNUdpClient::onHostResolved(const QHostAddress& address)
{
    // A run that already ended, for example through a socket error, ignores a late lookup result.
    if (ended())
        return;
    if (address.isNull()) {
        endSTUN();
        setState(STUN_FAILED, QStringLiteral(": STUN server not found"));
        return;
    }
    m_stunAddress = address;
    startConnection();
}

void STUNUdpClient::startConnection()
{
    // UDP needs no connection: the attempt counter restarts and the first request goes out through
    // the same path a connected socket would take.
    m_attempts = 0;
    onSocketConnected();
}

bool STUNUdpClient::sendSTUNRequest()
{
    auto* socket = qobject_cast<QUdpSocket*>(m_socket);
    if (!socket)
        return false;
    unsigned char* buffer = nullptr;
    unsigned int length = 0;
    createPacket(&buffer, length);
    if (!buffer)
        return false;
    NATH_LOG("sendSTUNRequest") << " sending datagram from " << addressText(localAddress(), localPort()) << " to "
                                << addressText(m_stunAddress, m_stunPort);
    const qint64 written = socket->writeDatagram(reinterpret_cast<const char*>(buffer), length, m_stunAddress,
                                                 static_cast<quint16>(m_stunPort & 0xFFFF));
    COsa::Free(buffer);
    if (written != static_cast<qint64>(length))
        return false;
    // Each successful send arms the retry timer with FIRST_RETRY_MS shifted left by the attempt
    // count: 100, 200, 400, 800 and 1600 ms for attempts 0 to 4.
    m_retryTimer->start(FIRST_RETRY_MS << m_attempts);
    return true;
}

void STUNUdpClient::onTimeout()
{
    if (!m_socket)
        return;
    if (m_state == STUN_CONNECTING) {
        endSTUN();
        setState(STUN_FAILED, QStringLiteral(": socket timed out"));
        return;
    }
    if (m_state != STUN_DISCOVERING)
        return;
    NATH_LOG("onTimeout") << " socket " << addressText(localAddress(), localPort())
                          << ": current attemps: " << m_attempts;
    ++m_attempts;
    // Attempts 1 to 4 each retransmit, so five requests leave in all. The fifth timeout, 3100 ms
    // after the first send (100+200+400+800+1600), fails the run.
    if (m_attempts > MAX_ATTEMPTS) {
        endSTUN();
        setState(STUN_FAILED, QStringLiteral(": reached max amount of attemps"));
        return;
    }
    if (!sendSTUNRequest()) {
        endSTUN();
        setState(STUN_FAILED, QStringLiteral(": could not send request"));
    }
}

void STUNUdpClient::readData(QByteArray& data)
{
    auto* socket = qobject_cast<QUdpSocket*>(m_socket);
    data.clear();
    // The sender is reset first, so a failed or missing read leaves no stale sender for the server
    // check that follows.
    m_senderAddress.clear();
    m_senderPort = 0;
    if (!socket || !socket->hasPendingDatagrams())
        return;
    const qint64 size = socket->pendingDatagramSize();
    data.resize(static_cast<int>(qMax<qint64>(size, 0)));
    const qint64 read = socket->readDatagram(data.data(), data.size(), &m_senderAddress, &m_senderPort);
    data.resize(static_cast<int>(qMax<qint64>(read, 0)));
}

void STUNUdpClient::socketConnected() {}

void STUNUdpClient::socketError()
{
    endSTUN();
    setState(STUN_FAILED, QStringLiteral("socket error"));
}

void STUNUdpClient::dataArrivedToSocket()
{
    auto* socket = qobject_cast<QUdpSocket*>(m_socket);
    // Reads pending datagrams until none are left or one of them ended the run; after that the
    // rest is not read.
    while (socket && socket->hasPendingDatagrams() && !ended()) {
        NATH_LOG("dataArrivedToSocket") << " receiving datagram in " << addressText(localAddress(), localPort());
        QByteArray data;
        readData(data);
        // Only the server answers: a datagram from any other address or
        // port, and an empty one, is passed over.
        const bool fromServer = m_senderAddress.isEqual(m_stunAddress, QHostAddress::TolerantConversion) &&
                                m_senderPort == static_cast<quint16>(m_stunPort & 0xFFFF);
        if (!fromServer || data.isEmpty()) {
            NATH_LOG("dataArrivedToSocket") << " ignoring datagram from "
                                            << addressText(m_senderAddress, m_senderPort);
            continue;
        }
        unsigned int offset = 0;
        std::unique_ptr<CStunPacket> packet(
            CStunPacketFactory::ParsePacket(reinterpret_cast<const unsigned char*>(data.constData()),
                                            static_cast<unsigned int>(data.size()), offset));
        if (!packet) {
            NATH_LOG("dataArrivedToSocket") << " error parsing packet ";
            continue;
        }
        // Both the success type (0x0101) and the error type (0x0111) pass here; whether the run
        // succeeds depends on the MAPPED-ADDRESS check below.
        const bool answer = packet->MessageType() == 0x0101 || packet->MessageType() == 0x0111;
        if (!answer || !m_transactionIds.contains(packet->TransactionId())) {
            NATH_LOG("dataArrivedToSocket") << " ignoring a message that answers none of our requests";
            continue;
        }
        auto* mapped = static_cast<CStunAttributeMappedAddress*>(packet->GetAttribute(EStunAttributeMappedAddress));
        // An answer to one of this run's requests that has no MAPPED-ADDRESS fails the run instead
        // of waiting for another answer.
        if (!mapped) {
            endSTUN();
            setState(STUN_FAILED, QStringLiteral("mapped address not found"));
            return;
        }
        unsigned char bytes[4];
        unsigned int publicPort = 0;
        mapped->GetAddress(bytes, publicPort);
        // Only four address bytes are read, so the public address is IPv4: for example, bytes 203,
        // 0, 113 and 5 give 203.0.113.5.
        const QString publicText =
            QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
        NATH_LOG("dataArrivedToSocket") << " got public ip " << publicText;
        // The timer stops so that no retransmission follows success. The result is emitted before
        // setState, so notifySTUNSucceded comes before notifySTUNEnded, and endSTUN closes the
        // socket while the state still allows it.
        m_retryTimer->stop();
        Q_EMIT notifySTUNSucceded(localAddress(), localPort(), QHostAddress(publicText), publicPort,
                                  m_socket->socketType(), getSTUNAddress());
        endSTUN();
        setState(STUN_SUCCEEDED, QStringLiteral("have a STUN address"));
        return;
    }
}

// ---- the factory --------------------------------------------------------------

std::shared_ptr<STUNAbstractClient> STUNClientFactory::Create(const QString& host, const QHostAddress& localAddress,
                                                              unsigned int localPort,
                                                              QAbstractSocket::SocketType type)
{
    return Create(host, STUNUdpClient::STUN_PORT, localAddress, localPort, type);
}

std::shared_ptr<STUNAbstractClient> STUNClientFactory::Create(const QString& host, unsigned int port,
                                                              const QHostAddress& localAddress,
                                                              unsigned int localPort,
                                                              QAbstractSocket::SocketType type)
{
    if (type != QAbstractSocket::UdpSocket || host.isEmpty())
        return nullptr;
    const QHostAddress literal(host);
    if (!literal.isNull())
        return std::make_shared<STUNUdpClient>(localAddress, localPort, literal, port);
    return std::make_shared<STUNUdpClient>(localAddress, localPort, host, port);
}

std::shared_ptr<STUNUdpICEClient> STUNClientFactory::CreateICE(const QHostAddress& address, unsigned int port,
                                                               QAbstractSocket::SocketType type)
{
    if (type != QAbstractSocket::UdpSocket)
        return nullptr;
    return std::make_shared<STUNUdpICEClient>(address, port);
}

std::pair<QString, unsigned int> STUNClientFactory::discoveryServer(const QString& serverDomain)
{
    const QString configured =
        settings::SettingsManager::getBehaviorSetting(settings::StunServer).toString().trimmed();
    // The last colon splits host and port, so stun.example.org:3478 gives that host and port 3478.
    // A leading colon, no colon, or a port that is not a number or lies outside 1 to 65535 falls
    // back to the service default.
    const int colon = configured.lastIndexOf(QLatin1Char(':'));
    if (colon > 0) {
        bool ok = false;
        const unsigned int port = configured.mid(colon + 1).toUInt(&ok);
        if (ok && port >= 1 && port <= 65535)
            return {configured.left(colon), port};
    }
    return {QStringLiteral("concheck.") + serverDomain, STUNUdpClient::STUN_PORT};
}

} // namespace nath
