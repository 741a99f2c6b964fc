/*
 * Runs the connectivity checks of one local candidate on one UDP socket and answers the peer's
 * checks that arrive there. Each destination from AddCheckingDestination has its own timer,
 * attempt count, sent requests and ended flag, and its check id is what checkSuccess and
 * checkFailed report. SetValidationData supplies the credentials and role for outgoing requests
 * and the ones incoming requests are validated against, so it must come before the first send. A
 * success response or media from a destination makes its check succeed. An error response or spent
 * retries make it fail. checkEnded follows once no destination is still running.
 */
#include "nath/stun_udpiceclient.h"

#include "nath/StunPacket.h"
#include "nath/nathlog.h"
#include "nath/nathtimer.h"

#include "jingle/Osa.h"

#include <QUdpSocket>

namespace nath {

STUNUdpICEClient::STUNUdpICEClient(const QHostAddress& address, unsigned int port)
{
    m_socket = new QUdpSocket();
    connect(m_socket, &QUdpSocket::readyRead, this, &STUNUdpICEClient::onSocketReadyRead);
    NATH_LOG("STUNUdpICEClient") << " binding a socket to " << addressText(address, port);
    // Loopback or port 0 binds any IPv4 address on a port the system chooses; otherwise the exact
    // pair is bound. Only readyRead is connected, so socket errors reach no slot here.
    if (address == QHostAddress(QHostAddress::LocalHost) || port == 0)
        m_socket->bind(QHostAddress(QHostAddress::AnyIPv4), 0);
    else
        m_socket->bind(address, static_cast<quint16>(port));
}

STUNUdpICEClient::~STUNUdpICEClient()
{
    if (m_socket) {
        m_socket->disconnect();
        if (m_socket->state() != QAbstractSocket::UnconnectedState) {
            NATH_LOG("~STUNUdpICEClient") << " aborting socket " << addressText(getLocalAddress(), getLocalPort());
            m_socket->abort();
        }
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    // The timers' connections to this object are cut, so a timeout that fires during destruction
    // cannot run onTimeout on it.
    for (CheckDestination& destination : m_destinations)
        if (destination.timer)
            destination.timer->disconnect(this);
    m_destinations.clear();
}

void STUNUdpICEClient::SetValidationData(const QString& requestUserName, const QString& requestPassword,
                                         QString expectedUserName, QString localPassword, bool controlling)
{
    m_requestUserName = requestUserName;
    m_requestPassword = requestPassword;
    m_expectedUserName = std::move(expectedUserName);
    m_localPassword = std::move(localPassword);
    m_controlling = controlling;
}

unsigned int STUNUdpICEClient::getLocalPort() const
{
    return m_socket ? m_socket->localPort() : 0;
}

QHostAddress STUNUdpICEClient::getLocalAddress() const
{
    return m_socket ? m_socket->localAddress() : QHostAddress();
}

int STUNUdpICEClient::AddCheckingDestination(const QHostAddress& address, unsigned int port, unsigned int priority,
                                             int checkingID, int delay)
{
    CheckDestination destination;
    destination.address = address;
    destination.port = port;
    destination.priority = priority;
    destination.checkingId = checkingID;
    destination.attempts = 0;
    destination.timer.reset(createTimer());
    // The timeout is bound to the check id, and onTimeout finds the destination by that id, not by
    // its position in the list.
    connect(destination.timer.get(), &Timer::timeout, this, [this, checkingID] { onTimeout(checkingID); });

    if (delay <= 0) {
        NATH_LOG("AddCheckingDestination") << " Adding checking destination without delay. To: "
                                           << addressText(address, port);
        // The first request is recorded in this local copy before it is appended, so the stored
        // destination already holds the transaction id needed to look up the response.
        if (sendSTUNRequest(destination)) {
            m_destinations.append(destination);
            return checkingID;
        }
        NATH_LOG("AddCheckingDestination") << " could not send request";
        // A destination whose first send fails is never stored, and its failure is reported at
        // once. If every stored destination has ended, or none is stored, checkEnded follows at
        // once.
        destination.timer->disconnect(this);
        Q_EMIT checkFailed(checkingID);
        checkRemainningChecks();
        return -1;
    }
    NATH_LOG("AddCheckingDestination") << " Adding checking destination with delay. To: "
                                       << addressText(address, port) << " Delay:" << delay;
    // -1 marks a destination whose first request has not left yet. Its timeout raises the count to
    // 0 and sends, so the delay ends in an ordinary first request.
    destination.attempts = -1;
    m_destinations.append(destination);
    destination.timer->start(delay);
    return checkingID;
}

void STUNUdpICEClient::StopCheckingDestinations()
{
    // Stops every timer and marks each destination ended, without emitting checkFailed or
    // checkEnded.
    for (CheckDestination& destination : m_destinations) {
        destination.timer->stop();
        destination.ended = true;
    }
}

void STUNUdpICEClient::sendNATPunch(const QHostAddress& address, unsigned int port)
{
    NATH_LOG("sendNATPunch") << " Sending NAT Punch from " << addressText(getLocalAddress(), getLocalPort())
                             << " to " << addressText(address, port);
    // Sends a single byte of value 1, below the 64 that processDataFromSocket treats as media; a
    // failed write is only logged.
    const char punch = 1;
    if (!m_socket || m_socket->writeDatagram(&punch, 1, address, static_cast<quint16>(port & 0xFFFF)) != 1)
        NATH_LOG("sendNATPunch") << " error sending nat punch from "
                                 << addressText(getLocalAddress(), getLocalPort()) << " to "
                                 << addressText(address, port);
}

void STUNUdpICEClient::createPacket(CheckDestination& destination, unsigned char** buffer, unsigned int& length)
{
    if (!buffer) {
        NATH_ERROR("createPacket") << " error: null packetdata";
        return;
    }
    *buffer = nullptr;
    length = 0;
    NATH_LOG("createPacket") << " creating STUN ICE packet username: " << m_requestUserName
                             << ", pwd: " << hiddenSecret(m_requestPassword);
    // Each request carries the destination's priority, this side's role, and the outgoing user
    // name and password.
    CStunPacket* packet = CStunPacketFactory::CreateICEConnectivityCheckRequest(
        destination.priority, m_controlling, m_requestUserName, m_requestPassword);
    if (!packet) {
        NATH_ERROR("createPacket") << ": error: null packet created";
        return;
    }
    const unsigned int size = packet->Length();
    auto* bytes = static_cast<unsigned char*>(COsa::Alloc(static_cast<int>(size)));
    if (bytes) {
        unsigned int offset = 0;
        packet->WriteTo(bytes, offset);
        *buffer = bytes;
        length = size;
        // A transaction id and a started clock are kept for each request, so a response can be
        // matched to the request it answers and timed from that request's own send.
        CheckDestinationRequest request;
        request.transactionId = packet->TransactionId();
        request.sentAt.start();
        destination.requests.append(request);
    }
    delete packet;
}

bool STUNUdpICEClient::sendSTUNRequest(CheckDestination& destination)
{
    if (!m_socket)
        return false;
    unsigned char* buffer = nullptr;
    unsigned int length = 0;
    createPacket(destination, &buffer, length);
    if (!buffer)
        return false;
    NATH_LOG("sendSTUNRequest") << " sending datagram from " << addressText(getLocalAddress(), getLocalPort())
                                << " to " << addressText(destination.address, destination.port);
    const qint64 written = m_socket->writeDatagram(reinterpret_cast<const char*>(buffer), length,
                                                   destination.address,
                                                   static_cast<quint16>(destination.port & 0xFFFF));
    COsa::Free(buffer);
    if (written != static_cast<qint64>(length))
        return false;
    // -1 (a delayed first request sent early) gives 150 ms.
    const int interval = destination.attempts < 0 ? FIRST_RETRY_MS / 2 : FIRST_RETRY_MS << destination.attempts;
    // With attempts 0, 1 and 2 the waits are FIRST_RETRY_MS, then twice that, then four times
    // that.
    destination.timer->start(interval);
    return true;
}

void STUNUdpICEClient::onTimeout(int checkingID)
{
    // Once any check on this socket has succeeded, timeouts neither retransmit nor fail any
    // destination.
    if (m_succeeded)
        return;
    for (int i = 0; i < m_destinations.size(); ++i) {
        // Every live destination with this id is handled; ended ones are skipped, so a late
        // timeout after a success, an error or a stop changes nothing.
        if (m_destinations[i].checkingId != checkingID || m_destinations[i].ended)
            continue;
        CheckDestination& destination = m_destinations[i];
        NATH_LOG("onTimeout") << " candidate from " << addressText(getLocalAddress(), getLocalPort()) << "-"
                              << addressText(destination.address, destination.port)
                              << " current attemps: " << destination.attempts;
        ++destination.attempts;
        // The count is raised before the test, so a destination gets MAX_ATTEMPTS sends in all
        // before it fails, plus one more if a triggered check sent its first request early.
        if (destination.attempts < MAX_ATTEMPTS) {
            if (sendSTUNRequest(destination))
                continue;
            NATH_LOG("onTimeout") << " could not send another request";
        } else {
            NATH_LOG("onTimeout") << " retries exhausted";
        }
        failDestination(m_destinations[i]);
        return;
    }
}

void STUNUdpICEClient::failDestination(CheckDestination& destination)
{
    // The timer is stopped and ended is set before the signal, so onTimeout does not act on this
    // destination again.
    destination.timer->stop();
    destination.ended = true;
    const int id = destination.checkingId;
    Q_EMIT checkFailed(id);
    checkRemainningChecks();
}

void STUNUdpICEClient::onSocketReadyRead()
{
    // Reads every pending datagram. A failed read is skipped, and the buffer is cut to the bytes
    // actually read.
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const qint64 size = m_socket->pendingDatagramSize();
        QByteArray data(static_cast<int>(qMax<qint64>(size, 0)), '\0');
        QHostAddress sender;
        quint16 senderPort = 0;
        const qint64 read = m_socket->readDatagram(data.data(), data.size(), &sender, &senderPort);
        if (read < 0)
            continue;
        data.resize(static_cast<int>(read));
        processDataFromSocket(sender, senderPort, data);
    }
}

bool STUNUdpICEClient::isDestination(const CheckDestination& destination, const QHostAddress& address,
                                     unsigned int port) const
{
    return destination.port == port && destination.address.isEqual(address, QHostAddress::TolerantConversion);
}

void STUNUdpICEClient::processDataFromSocket(const QHostAddress& address, unsigned int port, QByteArray& data)
{
    if (data.isEmpty())
        return;
    unsigned int offset = 0;
    std::unique_ptr<CStunPacket> packet(CStunPacketFactory::ParsePacket(
        reinterpret_cast<const unsigned char*>(data.constData()), static_cast<unsigned int>(data.size()), offset));
    if (packet) {
        // Requests from the peer, success answers and error answers take separate paths; any other
        // STUN type is dropped.
        switch (packet->MessageType()) {
        case 0x0001:
            processBindingRequest(address, port, packet.get());
            break;
        case 0x0101:
            processBindingResponse(address, port, packet.get());
            break;
        case 0x0111:
            processErrorBindingResponse(address, port, packet.get());
            break;
        default:
            break;
        }
        return;
    }
    // Not STUN: a punch (first byte below 64) is nothing; media from a
    // destination shows that the path works.
    if ((static_cast<unsigned char>(data.at(0)) & 0xC0) == 0)
        return;
    // The first destination that matches the sender succeeds with a fixed round-trip time of 100,
    // because no request timed this datagram. Setting m_succeeded also stops later
    // retransmissions.
    for (int i = 0; i < m_destinations.size(); ++i) {
        if (!isDestination(m_destinations[i], address, port))
            continue;
        CheckDestination& destination = m_destinations[i];
        const int id = destination.checkingId;
        m_succeeded = true;
        destination.ended = true;
        destination.timer->stop();
        Q_EMIT checkSuccess(id, 100);
        checkRemainningChecks();
        return;
    }
}

void STUNUdpICEClient::processBindingRequest(const QHostAddress& address, unsigned int port, CStunPacket* packet)
{
    NATH_LOG("processBindingRequest") << " receiving BINDING_REQUEST from " << addressText(address, port) << " to "
                                      << addressText(getLocalAddress(), getLocalPort());
    const QString transactionId = packet->TransactionId();
    // If validation against the expected user name and the local password returns a nonzero code,
    // that code goes back in an error answer and the request has no other effect.
    const int code = CStunValidation::ValidateShortTermICERequest(*packet, m_expectedUserName, m_localPassword);
    if (code != 0) {
        NATH_LOG("processBindingRequest") << " invalid STUN ICE request, sending unauthorized response to "
                                          << addressText(address, port);
        std::unique_ptr<CStunPacket> answer(CStunPacketFactory::CreateErrorResponse(
            transactionId, static_cast<TJingleStunAttributeErrorCode>(code), QStringLiteral("UNAUTHORIZED")));
        sendPacket(answer.get(), address, port);
        return;
    }
    // Only a request that carries a priority is reported, with the local address and port and the
    // sender's; a valid request without a priority is still answered below.
    if (auto* priority = static_cast<CStunAttributeICEPriority*>(packet->GetAttribute(EStunAttributeIcePriority))) {
        Q_EMIT remoteSTUNArrived(getLocalAddress(), getLocalPort(), address, port, priority->GetPriority());
        NATH_LOG("processBindingRequest") << " valid STUN ICE request, sending response to "
                                          << addressText(address, port);
    }
    // Triggered check: a destination not yet sent anything gets its first
    // request now. One that cannot be sent fails at once.
    for (int i = 0; i < m_destinations.size(); ++i) {
        if (!isDestination(m_destinations[i], address, port))
            continue;
        // Only the first destination that matches the sender is considered, and only if nothing
        // has been sent to it yet: its delay timer is stopped and the request leaves now with
        // attempts still at -1.
        if (m_destinations[i].requests.isEmpty()) {
            m_destinations[i].timer->stop();
            NATH_LOG("processBindingRequest")
                << " sending request in response to a remote request. Sending request to "
                << addressText(address, port);
            if (!sendSTUNRequest(m_destinations[i]) && !m_destinations[i].ended)
                failDestination(m_destinations[i]);
        }
        break;
    }
    // The success answer echoes the request's transaction id and goes out after any triggered
    // request.
    std::unique_ptr<CStunPacket> answer(CStunPacketFactory::CreateICEConnectivityCheckResponse(transactionId));
    sendPacket(answer.get(), address, port);
}

int STUNUdpICEClient::findRequest(const QString& transactionId, const QHostAddress& address, unsigned int port,
                                  int& requestIndex) const
{
    // Both the sender and the transaction id must match, so a response from an address or port
    // other than the destination's is ignored even when its id is known.
    for (int i = 0; i < m_destinations.size(); ++i) {
        if (!isDestination(m_destinations[i], address, port))
            continue;
        const QList<CheckDestinationRequest>& requests = m_destinations[i].requests;
        for (int r = 0; r < requests.size(); ++r) {
            if (requests[r].transactionId == transactionId) {
                requestIndex = r;
                return i;
            }
        }
    }
    return -1;
}

void STUNUdpICEClient::processBindingResponse(const QHostAddress& address, unsigned int port, CStunPacket* packet)
{
    NATH_LOG("processBindingResponse") << " receiving BINDING_RESPONSE from " << addressText(address, port)
                                       << " to " << addressText(getLocalAddress(), getLocalPort());
    int requestIndex = -1;
    const int index = findRequest(packet->TransactionId(), address, port, requestIndex);
    if (index < 0) {
        NATH_LOG("processBindingResponse") << " ERROR: receiving BINDING_RESPONSE with unknown transaction ID!!!";
        return;
    }
    CheckDestination& destination = m_destinations[index];
    // The time is measured from the matched request. For example, if the first request left at 0
    // ms, a retransmission left at 100 ms and the answer to the retransmission arrives at 130 ms,
    // the round trip is 30 ms.
    const int roundTrip = static_cast<int>(destination.requests[requestIndex].sentAt.elapsed());
    const int id = destination.checkingId;
    m_succeeded = true;
    destination.ended = true;
    destination.timer->stop();
    Q_EMIT checkSuccess(id, roundTrip);
    checkRemainningChecks();
}

void STUNUdpICEClient::processErrorBindingResponse(const QHostAddress& address, unsigned int port,
                                                   CStunPacket* packet)
{
    NATH_LOG("processErrorBindingResponse") << " receiving ERROR BINDING_RESPONSE from "
                                            << addressText(address, port) << " to "
                                            << addressText(getLocalAddress(), getLocalPort());
    // The packet is treated as an error response because its type is 0x0111; its description is
    // released with COsa::StringFree after logging.
    auto* error = static_cast<CStunErrorResponsePacket*>(packet);
    QString* description = error->GetErrorDescription();
    NATH_LOG("processErrorBindingResponse") << " error code: " << error->GetErrorCode()
                                            << ", description: " << (description ? *description : QString());
    COsa::StringFree(description);
    int requestIndex = -1;
    const int index = findRequest(packet->TransactionId(), address, port, requestIndex);
    if (index < 0) {
        NATH_LOG("processErrorBindingResponse")
            << " ERROR: receiving ERROR BINDING_RESPONSE with unknown transaction ID!!!";
        return;
    }
    // One error answer to any of the destination's requests fails the destination at once, with no
    // further retries.
    failDestination(m_destinations[index]);
}

void STUNUdpICEClient::checkRemainningChecks()
{
    // Emits only when no destination is still running; an empty list counts as all ended.
    for (const CheckDestination& destination : m_destinations)
        if (!destination.ended)
            return;
    Q_EMIT checkEnded();
}

bool STUNUdpICEClient::sendPacket(CStunPacket* packet, const QHostAddress& address, unsigned int port)
{
    if (!packet)
        return false;
    // The packet is written into a COsa buffer, which is freed after the send whatever the
    // outcome. Answers are sent once and are not retransmitted.
    const unsigned int size = packet->Length();
    auto* bytes = static_cast<unsigned char*>(COsa::Alloc(static_cast<int>(size)));
    if (!bytes)
        return false;
    unsigned int offset = 0;
    packet->WriteTo(bytes, offset);
    const bool sent = sendSTUNResponse(bytes, size, address, port);
    COsa::Free(bytes);
    return sent;
}

bool STUNUdpICEClient::sendSTUNResponse(unsigned char* buffer, unsigned int length, const QHostAddress& address,
                                        const unsigned int& port)
{
    if (!buffer || length == 0 || !m_socket)
        return false;
    // Success means the whole datagram was written; the port is cut to its low 16 bits.
    if (m_socket->writeDatagram(reinterpret_cast<const char*>(buffer), length, address,
                                static_cast<quint16>(port & 0xFFFF)) == static_cast<qint64>(length))
        return true;
    NATH_LOG("sendSTUNResponse") << " error sending datagram from " << addressText(getLocalAddress(), getLocalPort())
                                 << " to " << addressText(address, port);
    return false;
}

} // namespace nath
