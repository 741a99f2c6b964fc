/*
 * Drives one STUN discovery run for subclasses that own the transport. start moves an idle client
 * to DISCOVERING and hands over to startConnection; the socket's signals are routed to the virtual
 * hooks; setState is where the run's end signals are emitted. This code and the subclass share
 * m_state, m_socket and m_transactionIds, and createPacket fills the last one. endSTUN closes the
 * socket only while the state is still CONNECTING or DISCOVERING, so it must run before setState
 * records the end.
 */
#include "nath/stun_abstractclient.h"

#include "nath/StunPacket.h"
#include "nath/nathlog.h"

#include "jingle/Osa.h"

namespace nath {

STUNAbstractClient::STUNAbstractClient() = default;

STUNAbstractClient::~STUNAbstractClient()
{
    if (!m_socket)
        return;
    // The socket's connections are dropped first, so signals raised by abort reach no slot of this
    // object while it is destroyed; the deletion itself is left to the event loop.
    m_socket->disconnect();
    if (m_socket->state() != QAbstractSocket::UnconnectedState) {
        NATH_LOG("~STUNAbstractClient") << " aborting socket " << addressText(localAddress(), localPort());
        m_socket->abort();
    }
    m_socket->deleteLater();
    m_socket = nullptr;
}

QHostAddress STUNAbstractClient::localAddress() const
{
    return m_socket ? m_socket->localAddress() : QHostAddress();
}

unsigned int STUNAbstractClient::localPort() const
{
    return m_socket ? m_socket->localPort() : 0;
}

void STUNAbstractClient::start()
{
    // A second start, or a start after the run ended, is ignored.
    if (m_state != STUN_IDLE)
        return;
    setState(STUN_DISCOVERING, QStringLiteral("STUN disco started"));
    startConnection();
}

void STUNAbstractClient::setState(const STUNStates& state, const QString& reason)
{
    // A run ends once: a second ending (a failed write reported by the
    // socket and by the send) changes nothing.
    if (ended())
        return;
    NATH_LOG("setState") << " changed state from: " << static_cast<int>(m_state)
                         << " to: " << static_cast<int>(state) << " reason: " << reason;
    m_state = state;
    // notifySTUNFailed comes before notifySTUNEnded. On success only the end is signalled here,
    // because the caller emits the result signal first.
    if (state == STUN_FAILED) {
        Q_EMIT notifySTUNFailed();
        Q_EMIT notifySTUNEnded();
    } else if (state == STUN_SUCCEEDED) {
        Q_EMIT notifySTUNEnded();
    }
}

void STUNAbstractClient::endSTUN()
{
    if (m_state != STUN_CONNECTING && m_state != STUN_DISCOVERING)
        return;
    if (!m_socket || m_socket->state() == QAbstractSocket::UnconnectedState ||
        m_socket->state() == QAbstractSocket::ListeningState)
        return;
    NATH_LOG("endSTUN") << " closing socket " << addressText(localAddress(), localPort());
    m_socket->close();
}

void STUNAbstractClient::createPacket(unsigned char** buffer, unsigned int& length)
{
    if (!buffer) {
        NATH_ERROR("createPacket") << " null packet data";
        return;
    }
    *buffer = nullptr;
    length = 0;
    CStunPacket* packet = CStunPacketFactory::CreateBindingRequest();
    if (!packet) {
        NATH_LOG("createPacket") << " error: null packet created";
        return;
    }
    const unsigned int size = packet->Length();
    auto* bytes = static_cast<unsigned char*>(COsa::Alloc(static_cast<int>(size)));
    if (bytes) {
        unsigned int offset = 0;
        packet->WriteTo(bytes, offset);
        *buffer = bytes;
        length = size;
        // The id is recorded only when the bytes exist, so no id is kept for a request that could
        // not be written into a buffer.
        m_transactionIds.append(packet->TransactionId());
    }
    delete packet;
}

void STUNAbstractClient::connectSocketSignals()
{
    connect(m_socket, &QAbstractSocket::connected, this, &STUNAbstractClient::onSocketConnected);
    connect(m_socket, &QAbstractSocket::disconnected, this, &STUNAbstractClient::onSocketDisconnected);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &STUNAbstractClient::onSocketError);
    connect(m_socket, &QAbstractSocket::proxyAuthenticationRequired, this,
            &STUNAbstractClient::onProxyAuthenticationRequired);
    connect(m_socket, &QAbstractSocket::readyRead, this, &STUNAbstractClient::onSocketReadyRead);
}

void STUNAbstractClient::onSocketConnected()
{
    // The UDP subclass also calls this directly, because a datagram socket has no connection step.
    socketConnected();
    setState(STUN_DISCOVERING, QStringLiteral("socket connected"));
    if (!sendSTUNRequest()) {
        endSTUN();
        setState(STUN_FAILED, QStringLiteral(": could not send request"));
    }
}

void STUNAbstractClient::onSocketDisconnected() {}

void STUNAbstractClient::onSocketError(QAbstractSocket::SocketError errorCode)
{
    if (!m_socket)
        return;
    NATH_LOG("onSocketError") << " error in socket " << addressText(localAddress(), localPort()) << " error "
                              << static_cast<int>(errorCode);
    // An ICMP port-unreachable for one datagram is no fault of the socket:
    // the retransmissions go on.
    if (errorCode == QAbstractSocket::ConnectionRefusedError)
        return;
    socketError();
}

void STUNAbstractClient::onProxyAuthenticationRequired(QNetworkProxy, QAuthenticator*)
{
    // A proxy that asks for credentials is handled like any other socket error.
    socketError();
}

void STUNAbstractClient::onSocketReadyRead()
{
    if (!m_socket)
        return;
    dataArrivedToSocket();
}

} // namespace nath
