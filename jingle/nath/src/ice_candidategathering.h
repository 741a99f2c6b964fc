// Gathers the local ICE candidates of one peer-to-peer call for one media
// component: a host candidate for every usable IPv4 interface address, a
// server-reflexive candidate for each from the service's STUN component,
// and, when asked, a relay candidate from the service's relay component.
// Each candidate is announced as soon as it is known; candidateSearchEnded
// comes once, last.
#pragma once

#include "command_library/transaction.h"
#include "jingle/JingleTransportCandidateIceUdp.h"
#include "jingle/JingleTypes.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace command_library {
class Command;
class RelayChannelRequest;
} // namespace command_library

namespace nath {

class STUNAbstractClient;

// One network interface as gathering sees it.
struct NetworkInterfaceEntry {
    QString name;
    bool upAndRunning = false;
    QList<QHostAddress> addresses;
};

// What gathering asks of the rest of the system. A member left empty uses
// the real service (the machine's interfaces, the session's server domain,
// the XMPP connection's local address, the command bus).
struct GatheringEnvironment {
    std::function<QList<NetworkInterfaceEntry>()> interfaces;
    std::function<QString()> serverDomain;
    std::function<QHostAddress()> xmppLocalAddress;
    std::function<void(std::shared_ptr<command_library::Command>)> sendCommand;
};

class ICECandidateGathering : public QObject
{
    Q_OBJECT
public:
    ICECandidateGathering(const unsigned int& componentPort, bool relayWanted);
    ~ICECandidateGathering() override;

    // Begins gathering; candidates and the end may come before it returns.
    // A second call does nothing.
    virtual void start();

    static void setEnvironment(GatheringEnvironment environment);

Q_SIGNALS:
    void candidateFound(CJingleTransportCandidateIceUdp candidate);
    void candidateSearchEnded();

protected Q_SLOTS:
    void stunDiscoResponse(const QHostAddress& mLocalAddress, unsigned int mLocalPort,
                           const QHostAddress& publicAddress, unsigned int publicPort,
                           QAbstractSocket::SocketType protocol, const QHostAddress& stunAddress);
    void stunDiscoEnded();
    void findHostCandidates();
    void onRelayResponseReady(command_library::Transaction::TransactionResult result);

private:
    unsigned char getComponentId(const QHostAddress& address) const;
    unsigned char getNetwork(const QHostAddress& address) const;
    unsigned int getFoundation(TJingleICECandidateType type, const QHostAddress& address,
                               TJingleSocketType socketType, const QHostAddress& relatedAddress);
    void checkCandidateGatherFinished();

    QList<std::shared_ptr<STUNAbstractClient>> m_stunClients;
    QList<QHostAddress> m_networks;
    std::shared_ptr<command_library::RelayChannelRequest> m_relayRequest;
    QMap<QString, unsigned int> m_foundations;
    int m_pendingDiscoveries = 0;
    unsigned int m_componentPort;
    bool m_relaySettled = false;
    bool m_relayWanted;
    bool m_started = false;
    bool m_finished = false;
    bool m_findingHosts = false;
};

} // namespace nath

Q_DECLARE_METATYPE(CJingleTransportCandidateIceUdp)
