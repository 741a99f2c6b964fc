/*
 * Announces a host candidate for each usable IPv4 interface address at once, then starts one STUN
 * client per address and announces its server-reflexive result from the client's own signal.
 * start() sends an optional relay request over the command bus before walking the interfaces.
 * Every completion path calls checkCandidateGatherFinished, which ends the search only when the
 * host walk is over, no discovery is pending and the relay has settled. All outside services come
 * from one process-wide GatheringEnvironment whose empty members fall back to the real ones.
 */
#include "nath/ice_candidategathering.h"

#include "nath/nathlog.h"
#include "nath/stun_abstractclient.h"

#include "command_library/relaychannelrequest.h"
#include "command_processor/commandprocessor.h"
#include "socket_manager/socketmanager.h"
#include "translator/sessionidentity.h"

#include <QNetworkInterface>

namespace nath {

namespace {

// Function-local static, so one environment is shared by every gathering object in the process and
// is built on first use.
GatheringEnvironment& environment()
{
    static GatheringEnvironment current;
    return current;
}

// Reads the real interfaces through Qt. An interface counts as up and running only when both IsUp
// and IsRunning are set, and all its addresses are kept, whatever their family, for
// findHostCandidates to filter.
QList<NetworkInterfaceEntry> machineInterfaces()
{
    QList<NetworkInterfaceEntry> entries;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        NetworkInterfaceEntry entry;
        entry.name = interface.humanReadableName();
        entry.upAndRunning = interface.flags().testFlag(QNetworkInterface::IsUp) &&
                             interface.flags().testFlag(QNetworkInterface::IsRunning);
        for (const QNetworkAddressEntry& address : interface.addressEntries())
            entry.addresses.append(address.ip());
        entries.append(entry);
    }
    return entries;
}

// Each of these four helpers uses the environment's function when it is set and the real service
// otherwise, so a partial environment replaces only the members it fills.
QList<NetworkInterfaceEntry> interfaces()
{
    return environment().interfaces ? environment().interfaces() : machineInterfaces();
}

QString serverDomain()
{
    return environment().serverDomain ? environment().serverDomain()
                                      : translator::SessionIdentity::serverDomain();
}

QHostAddress xmppLocalAddress()
{
    return environment().xmppLocalAddress ? environment().xmppLocalAddress()
                                          : socket_manager::SocketManager::getInstance()->getLocalAddress();
}

void sendCommand(std::shared_ptr<command_library::Command> command)
{
    if (environment().sendCommand)
        environment().sendCommand(std::move(command));
    else
        command_processor::CommandProcessor::getInstance()->addCommand(std::move(command));
}

} // namespace

// Replaces the shared environment for all later calls, including those made by gatherings already
// running; a default-constructed environment restores every real service.
void ICECandidateGathering::setEnvironment(GatheringEnvironment replacement)
{
    environment() = std::move(replacement);
}

// Registers the candidate, address and socket-type types under both the plain and the ::-qualified
// spelling, so queued signals naming either spelling can carry them.
ICECandidateGathering::ICECandidateGathering(const unsigned int& componentPort, bool relayWanted)
    : m_componentPort(componentPort), m_relayWanted(relayWanted)
{
    qRegisterMetaType<CJingleTransportCandidateIceUdp>("::CJingleTransportCandidateIceUdp");
    qRegisterMetaType<CJingleTransportCandidateIceUdp>("CJingleTransportCandidateIceUdp");
    qRegisterMetaType<QHostAddress>("QHostAddress");
    qRegisterMetaType<QHostAddress>("::QHostAddress");
    qRegisterMetaType<QAbstractSocket::SocketType>("QAbstractSocket::SocketType");
}

ICECandidateGathering::~ICECandidateGathering()
{
    // Each STUN client first loses all its connections, so no notice reaches this half-destroyed
    // object. A shared reference is then parked in a lambda tied to a throwaway QObject, and
    // deleteLater drops it on a later event-loop pass.
    for (const auto& client : m_stunClients) {
        client->disconnect();
        // The client goes after the current event: it may be inside one of
        // its own notices now.
        auto* holder = new QObject();
        auto keep = client;
        QObject::connect(holder, &QObject::destroyed, [keep]() mutable { keep.reset(); });
        holder->deleteLater();
    }
    m_stunClients.clear();
    // Only the request's connections to this object are cut before the reference is dropped.
    if (m_relayRequest)
        m_relayRequest->disconnect(this);
    m_relayRequest.reset();
}

void ICECandidateGathering::start()
{
    // Guarded so a repeated call neither resends the relay request nor starts a second set of STUN
    // clients.
    if (m_started)
        return;
    m_started = true;
    m_pendingDiscoveries = 0;
    // Without relay, the relay side counts as settled at once; otherwise the end must wait for
    // onRelayResponseReady.
    if (m_relayWanted) {
        m_relayRequest = std::make_shared<command_library::RelayChannelRequest>();
        connect(m_relayRequest.get(), &command_library::Transaction::notifyResponseReady, this,
                &ICECandidateGathering::onRelayResponseReady);
        sendCommand(m_relayRequest);
    } else {
        m_relaySettled = true;
    }
    findHostCandidates();
}

void ICECandidateGathering::findHostCandidates()
{
    // The STUN server is looked up once from the server domain and shared by every client started
    // below.
    const QList<NetworkInterfaceEntry> all = interfaces();
    const auto server = STUNClientFactory::discoveryServer(serverDomain());
    // A discovery that ends inside its own start() must not end the
    // gathering before the other addresses are found.
    m_findingHosts = true;
    // Skipped: interfaces not up and running, null addresses, anything not IPv4, and the address
    // equal to QHostAddress::LocalHost.
    for (const NetworkInterfaceEntry& interface : all) {
        if (!interface.upAndRunning)
            continue;
        for (const QHostAddress& address : interface.addresses) {
            if (address.isNull() || address.protocol() != QAbstractSocket::IPv4Protocol ||
                address == QHostAddress(QHostAddress::LocalHost))
                continue;
            NATH_LOG("findHostCandidates") << " candidate gathering - Interface: " << interface.name
                                           << " candidate: " << addressText(address, m_componentPort);
            // Appending before getNetwork runs gives this address its network number: the first
            // kept address is network 1, the second 2, and so on.
            m_networks.append(address);
            // The host candidate is announced before its STUN client exists, so it is reported
            // even when the client cannot be created.
            Q_EMIT candidateFound(CJingleTransportCandidateIceUdp(
                EJingleIceHost, getComponentId(address),
                getFoundation(EJingleIceHost, address, EJingleSocketUdp, QHostAddress()), 0, address.toString(),
                getNetwork(address), m_componentPort, EJingleSocketUdp, QString(), 0));

            std::shared_ptr<STUNAbstractClient> client = STUNClientFactory::Create(
                server.first, server.second, address, m_componentPort, QAbstractSocket::UdpSocket);
            // A null client leaves this address with only its host candidate and adds nothing to
            // the pending count.
            if (!client)
                continue;
            // Counted before start(), so a discovery that ends synchronously decrements a count
            // that already includes it.
            ++m_pendingDiscoveries;
            m_stunClients.append(client);
            NATH_LOG("findHostCandidates") << "stuntrequests: " << m_stunClients.size();
            // Direct connection: the server-reflexive candidate is emitted from within the
            // client's own signal.
            connect(client.get(), &STUNAbstractClient::notifySTUNSucceded, this,
                    &ICECandidateGathering::stunDiscoResponse, Qt::DirectConnection);
            connect(client.get(), &STUNAbstractClient::notifySTUNEnded, this,
                    &ICECandidateGathering::stunDiscoEnded);
            NATH_LOG("findHostCandidates") << " candidate gathering - starting srflx lookup for host candidate: "
                                           << addressText(address, m_componentPort);
            client->start();
        }
    }
    // This final check covers the case of no clients at all, and of clients that all ended during
    // the walk.
    m_findingHosts = false;
    checkCandidateGatherFinished();
}

void ICECandidateGathering::stunDiscoResponse(const QHostAddress& local, unsigned int localPort,
                                              const QHostAddress& publicAddress, unsigned int publicPort,
                                              QAbstractSocket::SocketType protocol, const QHostAddress& stunAddress)
{
    // No candidate is announced when either the public port equals the local port or the public
    // address equals the local address.
    if (publicPort == localPort || publicAddress == local)
        return;
    NATH_LOG("stunDiscoResponse") << " candidate gathering - found srflx candidate local: "
                                  << addressText(local, localPort)
                                  << ", public: " << addressText(publicAddress, publicPort);
    // Any protocol other than UDP maps to TCP.
    const TJingleSocketType socketType =
        protocol == QAbstractSocket::UdpSocket ? EJingleSocketUdp : EJingleSocketTcp;
    // The foundation is keyed by the local address and the STUN server address, so two local
    // addresses give distinct foundations. The related address and port are the local ones.
    Q_EMIT candidateFound(CJingleTransportCandidateIceUdp(
        EJingleIceSrflx, getComponentId(local), getFoundation(EJingleIceSrflx, local, socketType, stunAddress), 0,
        publicAddress.toString(), getNetwork(local), publicPort, socketType, local.toString(), localPort));
}

void ICECandidateGathering::stunDiscoEnded()
{
    // Called once for each client that ends, whether or not it succeeded; the finish check does
    // nothing while the count is above zero.
    --m_pendingDiscoveries;
    NATH_LOG("stunDiscoEnded") << " candidate gathering - remainning stuntrequests: " << m_pendingDiscoveries;
    checkCandidateGatherFinished();
}

void ICECandidateGathering::onRelayResponseReady(command_library::Transaction::TransactionResult result)
{
    // A success result with no request object falls into the failure branch below.
    if (result == command_library::Transaction::TRANSACTION_SUCCESS && m_relayRequest) {
        // The host text is trimmed and parsed as a literal address; a hostname parses to a null
        // address and is rejected below.
        const QHostAddress relay(m_relayRequest->getHost().trimmed());
        const int localPort = m_relayRequest->getLocalPort();
        const int remotePort = m_relayRequest->getRemotePort();
        const QHostAddress xmppLocal = xmppLocalAddress();
        NATH_LOG("onRelayResponseReady") << " candidate gathering - fallback candidate, localport: " << localPort
                                         << ", remote port: " << remotePort;
        // Only a literal address and real ports make a candidate the peer
        // can reach.
        const bool usable = !relay.isNull() && localPort >= 1 && localPort <= 65535 && remotePort >= 1 &&
                            remotePort <= 65535;
        if (usable) {
            // The relay candidate always uses component 1 and network 0, with the remote port as
            // its port. Its related address and port are the XMPP connection's local address and
            // the relay's local port.
            Q_EMIT candidateFound(CJingleTransportCandidateIceUdp(
                EJingleIceRelay, 1, getFoundation(EJingleIceRelay, xmppLocal, EJingleSocketUdp, relay), 0,
                relay.toString(), 0, static_cast<unsigned int>(remotePort), EJingleSocketUdp, xmppLocal.toString(),
                static_cast<unsigned int>(localPort)));
        } else {
            NATH_LOG("onRelayResponseReady") << " candidate gathering - fallback candidate unusable, host: "
                                             << m_relayRequest->getHost();
        }
    } else {
        // Any result other than a timeout is reported as failed.
        const char* what =
            result == command_library::Transaction::TRANSACTION_TIMEOUT ? "timed out" : "failed";
        NATH_LOG("onRelayResponseReady") << " candidate gathering - fallback candidate gather " << what;
        NATH_ERROR("onRelayResponseReady") << " candidate gathering - fallback candidate gather " << what;
    }
    // Settled on every outcome, so a failed or unusable relay never blocks the end of gathering.
    m_relaySettled = true;
    checkCandidateGatherFinished();
}

unsigned char ICECandidateGathering::getComponentId(const QHostAddress&) const
{
    // Every candidate belongs to component 1, whatever the address.
    return 1;
}

unsigned char ICECandidateGathering::getNetwork(const QHostAddress& address) const
{
    // Index in m_networks plus one. An address never appended gives 0, and a repeated address gets
    // the number of its first occurrence.
    const int index = m_networks.indexOf(address);
    return index < 0 ? 0 : static_cast<unsigned char>(index + 1);
}

unsigned int ICECandidateGathering::getFoundation(TJingleICECandidateType type, const QHostAddress& address,
                                                  TJingleSocketType socketType, const QHostAddress& relatedAddress)
{
    // The key joins type, address, related address (empty when null) and socket type. Identical
    // keys share a number and each new key gets size+1, so the first distinct key is 1 and the
    // second is 2.
    const QString key = QStringLiteral("%1%2%3%4")
                            .arg(static_cast<int>(type))
                            .arg(address.toString(), relatedAddress.isNull() ? QString() : relatedAddress.toString())
                            .arg(static_cast<int>(socketType));
    auto found = m_foundations.constFind(key);
    if (found != m_foundations.constEnd())
        return found.value();
    const unsigned int number = static_cast<unsigned int>(m_foundations.size()) + 1;
    m_foundations.insert(key, number);
    return number;
}

void ICECandidateGathering::checkCandidateGatherFinished()
{
    // All four must hold: not already finished, host walk over, no discovery pending, relay
    // settled. m_finished makes the signal fire once.
    if (m_finished || m_findingHosts || m_pendingDiscoveries != 0 || !m_relaySettled)
        return;
    m_finished = true;
    NATH_LOG("checkCandidateGatherFinished") << " candidate gathering - finished";
    Q_EMIT candidateSearchEnded();
}

} // namespace nath
