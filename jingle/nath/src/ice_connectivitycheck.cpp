/*
 * Runs ICE connectivity checks for one call. The constructor opens one STUN ICE agent per local
 * host candidate, pairs each host candidate with every remote candidate and sorts the pairs.
 * start() then hands each frozen or waiting non-relay pair to the agent on its local endpoint. The
 * agents answer through queued signals keyed by check id: the first success proposes its pair and
 * stops every agent, while the end of all checks falls back to relay pairs and finally to
 * connectivityCheckFailed. STUN requests arriving from the peer add peer-reflexive pairs that are
 * checked at once.
 */
#include "nath/ice_connectivitycheck.h"

#include "nath/nathlog.h"
#include "nath/stun_abstractclient.h"
#include "nath/stun_udpiceclient.h"

#include <QCoreApplication>

#include <algorithm>

namespace nath {

namespace {
QString pairText(const ICECandidateCheckListItem& pair)
{
    return pair.localCandidate.iIpAddress + QLatin1Char(':') + QString::number(pair.localCandidate.iPort) +
           QLatin1Char('-') + pair.remoteCandidate.iIpAddress + QLatin1Char(':') +
           QString::number(pair.remoteCandidate.iPort);
}
} // namespace

// Worked example: g = 100 and d = 50 give 34·50 + 2·100 + 1 = 1901. Swapping the roles gives 34·50
// + 2·100 + 0 = 1900, so a pair is one higher when the controlling value is the larger.
unsigned int ICEConnectivityCheck::pairPriority(unsigned int controllingPriority, unsigned int controlledPriority)
{
    const unsigned int g = controllingPriority;
    const unsigned int d = controlledPriority;
    // Unsigned arithmetic wraps modulo 2^32 as the pair priority asks.
    return 34u * std::min(g, d) + 2u * std::max(g, d) + (g > d ? 1u : 0u);
}

ICEConnectivityCheck::ICEConnectivityCheck(const QList<CJingleTransportCandidateIceUdp>& localCandidates,
                                           const QList<CJingleTransportCandidateIceUdp>& remoteCandidates,
                                           bool controlling, const QString& localUfrag, const QString& localPwd,
                                           const QString& remoteUfrag, const QString& remotePwd)
    : m_controlling(controlling)
{
    // Checks sent carry remote:local with the remote password; checks received must carry
    // local:remote and are validated with the local password.
    m_outgoingUserName = remoteUfrag + QLatin1Char(':') + localUfrag;
    m_outgoingPassword = remotePwd;
    const QString incomingUser = localUfrag + QLatin1Char(':') + remoteUfrag;
    NATH_LOG("ICEConnectivityCheck") << " candidate checking - check validation data username: " << incomingUser
                                     << ", password " << hiddenSecret(localPwd);
    // Only host local candidates get an agent and pairs; server-reflexive and relay local
    // candidates are not checked from here.
    for (const CJingleTransportCandidateIceUdp& local : localCandidates) {
        if (local.iType != EJingleIceHost)
            continue;
        // The local candidate's protocol picks a UDP or a TCP agent.
        listenForChecks(QHostAddress(local.iIpAddress), local.iPort, local.iProtocol == EJingleSocketUdp,
                        incomingUser, localPwd);
        generatePairs(local, remoteCandidates);
    }
    NATH_LOG("ICEConnectivityCheck") << " candidate checking - pairs to check " << m_checkList.size();
    // Pairs got their check ids in creation order before sorting, so after the sort a pair's id no
    // longer matches its position; lookups go through pairIndexOf.
    std::sort(m_checkList.begin(), m_checkList.end(), &ICECandidateCheckListItem::LessPriorityThan);
}

ICEConnectivityCheck::~ICEConnectivityCheck()
{
    NATH_LOG("~ICEConnectivityCheck") << " candidate checking";
    // Drops slot calls already posted to this object. The agents report through queued
    // connections, and such calls must not run on a destroyed object.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    stop();
    m_checkList.clear();
}

void ICEConnectivityCheck::stop()
{
    // Cutting every agent's connections to this object before dropping the references stops
    // further reports; the pairs keep their states.
    for (const auto& agent : m_agents)
        agent->disconnect(this);
    m_agents.clear();
}

void ICEConnectivityCheck::listenForChecks(const QHostAddress& address, unsigned int port, bool udp,
                                           const QString& incomingUser, const QString& incomingPassword)
{
    NATH_LOG("listenForChecks") << " candidate checking - listening for checks at " << addressText(address, port);
    std::shared_ptr<STUNUdpICEClient> agent = STUNClientFactory::CreateICE(
        address, port, udp ? QAbstractSocket::UdpSocket : QAbstractSocket::TcpSocket);
    // Without an agent, the pairs for this local candidate fail when startPairCheck finds no agent
    // for them.
    if (!agent)
        return;
    agent->SetValidationData(m_outgoingUserName, m_outgoingPassword, incomingUser, incomingPassword, m_controlling);
    m_agents.append(agent);
    connect(agent.get(), &STUNUdpICEClient::checkSuccess, this, &ICEConnectivityCheck::onCheckSuccess,
            Qt::QueuedConnection);
    connect(agent.get(), &STUNUdpICEClient::checkFailed, this, &ICEConnectivityCheck::onCheckFailed,
            Qt::QueuedConnection);
    connect(agent.get(), &STUNUdpICEClient::checkEnded, this, &ICEConnectivityCheck::onCheckEnded,
            Qt::QueuedConnection);
    // Unlike the check reports, incoming STUN from the peer uses the default connection type.
    connect(agent.get(), &STUNUdpICEClient::remoteSTUNArrived, this, &ICEConnectivityCheck::onRemoteSTUNArrived);
}

void ICEConnectivityCheck::generatePairs(const CJingleTransportCandidateIceUdp& local,
                                         const QList<CJingleTransportCandidateIceUdp>& remotes)
{
    for (const CJingleTransportCandidateIceUdp& remote : remotes) {
        ICECandidateCheckListItem pair;
        pair.localCandidate = local;
        pair.remoteCandidate = remote;
        pair.state = ICECandidateCheckListItem::FROZEN;
        // The id starts as the pair's creation index and is replaced by the agent's id in
        // startPairCheck.
        pair.checkId = m_checkList.size();
        // The controlling side's priority goes first in both roles, so both peers compute the same
        // pair priority.
        pair.priority = m_controlling ? pairPriority(local.iPriority, remote.iPriority)
                                      : pairPriority(remote.iPriority, local.iPriority);
        m_checkList.append(pair);
    }
}

std::shared_ptr<STUNUdpICEClient> ICEConnectivityCheck::agentFor(const CJingleTransportCandidateIceUdp& local) const
{
    const QHostAddress address(local.iIpAddress);
    // An agent matches on both local port and parsed local address; if none matches, null is
    // returned.
    for (const auto& agent : m_agents)
        if (agent->getLocalPort() == local.iPort && agent->getLocalAddress() == address)
            return agent;
    return nullptr;
}

void ICEConnectivityCheck::startPairCheck(ICECandidateCheckListItem& pair, int delay)
{
    NATH_LOG("startPairCheck") << " candidate checking - check pair: " << pairText(pair);
    std::shared_ptr<STUNUdpICEClient> agent = agentFor(pair.localCandidate);
    if (!agent) {
        pair.state = ICECandidateCheckListItem::FAILED;
        return;
    }
    pair.state = ICECandidateCheckListItem::IN_PROGRESS;
    // The agent reports through queued connections, so nothing comes back
    // into the list while it is walked here.
    pair.checkId = agent->AddCheckingDestination(QHostAddress(pair.remoteCandidate.iIpAddress),
                                                 pair.remoteCandidate.iPort, pair.priority, pair.checkId, delay);
    // -1 from the agent means the destination was not accepted.
    if (pair.checkId == -1)
        pair.state = ICECandidateCheckListItem::FAILED;
}

void ICEConnectivityCheck::start()
{
    checkCandidates();
}

void ICEConnectivityCheck::checkCandidates()
{
    // Each started pair is delayed 200 more than the one before: 0, 200, 400 and so on.
    int delay = 0;
    bool open = false;
    for (int i = 0; i < m_checkList.size(); ++i) {
        ICECandidateCheckListItem& pair = m_checkList[i];
        switch (pair.state) {
        // Pairs already running or succeeded keep the list open without being restarted, so a
        // repeated walk starts only new pairs.
        case ICECandidateCheckListItem::IN_PROGRESS:
        case ICECandidateCheckListItem::SUCCEEDED:
            open = true;
            break;
        case ICECandidateCheckListItem::WAITING:
        case ICECandidateCheckListItem::FROZEN:
            NATH_LOG("checkCandidates") << " candidate checking - found a candidate "
                                        << (pair.state == ICECandidateCheckListItem::WAITING ? "waiting" : "frozen");
            // Pairs whose remote is a relay candidate stay frozen here and are left for
            // onCheckEnded.
            if (pair.remoteCandidate.iType == EJingleIceRelay)
                break;
            startPairCheck(pair, delay);
            delay += 200;
            open = true;
            break;
        default:
            break;
        }
    }
    // With no pair running, succeeded or just started, nothing will report back, so the end is
    // handled now.
    if (!open)
        onCheckEnded();
}

int ICEConnectivityCheck::pairIndexOf(int checkingID) const
{
    // Negative ids, such as the -1 stored for a refused check, never match a pair.
    if (checkingID < 0)
        return -1;
    for (int i = 0; i < m_checkList.size(); ++i)
        if (m_checkList[i].checkId == checkingID)
            return i;
    return -1;
}

void ICEConnectivityCheck::onCheckSuccess(int checkingID, int roundTripTime)
{
    // Reports for unknown ids are ignored.
    const int index = pairIndexOf(checkingID);
    if (index < 0)
        return;
    ICECandidateCheckListItem& pair = m_checkList[index];
    NATH_LOG("onCheckSuccess") << " candidate checking - SUCCESS for candidate: " << pairText(pair);
    pair.state = ICECandidateCheckListItem::SUCCEEDED;
    // The pair is copied before the emits so its values stay valid even if a receiver changes the
    // list.
    const ICECandidateCheckListItem chosen = pair;
    Q_EMIT proposedConnection(QHostAddress(chosen.localCandidate.iIpAddress), chosen.localCandidate.iPort,
                              QHostAddress(chosen.remoteCandidate.iIpAddress), chosen.remoteCandidate.iPort,
                              roundTripTime, chosen.remoteCandidate.iType);
    // After the first success every agent stops checking. The SUCCEEDED state makes later
    // onCheckEnded calls return at once, so no failure follows a success.
    Q_EMIT remoteCheckingEnded();
    for (const auto& agent : m_agents)
        agent->StopCheckingDestinations();
}

void ICEConnectivityCheck::onCheckFailed(int checkingID)
{
    const int index = pairIndexOf(checkingID);
    if (index < 0)
        return;
    NATH_LOG("onCheckFailed") << " candidate checking - FAIL for candidate: " << pairText(m_checkList[index]);
    // A failure only marks the pair; the agents' checkEnded report decides whether checking is
    // over.
    m_checkList[index].state = ICECandidateCheckListItem::FAILED;
}

void ICEConnectivityCheck::onCheckEnded()
{
    // Any running or succeeded pair means checking is not over yet.
    for (const ICECandidateCheckListItem& pair : m_checkList)
        if (pair.state == ICECandidateCheckListItem::IN_PROGRESS || pair.state == ICECandidateCheckListItem::SUCCEEDED)
            return;
    // The relay pairs, frozen until now. One that could not start (no agent
    // for its local candidate) fails at once and holds nothing back.
    bool started = false;
    for (int i = 0; i < m_checkList.size(); ++i) {
        if (m_checkList[i].state != ICECandidateCheckListItem::FROZEN)
            continue;
        // After checkCandidates has run, the frozen pairs left are those with a relay remote; each
        // is started with no delay.
        startPairCheck(m_checkList[i], 0);
        started = started || m_checkList[i].state == ICECandidateCheckListItem::IN_PROGRESS;
    }
    if (started)
        return;
    // No relay pair could start, so the first relay pair in list order is proposed without a
    // check, with round-trip time -1.
    for (const ICECandidateCheckListItem& pair : m_checkList) {
        if (pair.remoteCandidate.iType != EJingleIceRelay)
            continue;
        const ICECandidateCheckListItem chosen = pair;
        Q_EMIT proposedConnection(QHostAddress(chosen.localCandidate.iIpAddress), chosen.localCandidate.iPort,
                                  QHostAddress(chosen.remoteCandidate.iIpAddress), chosen.remoteCandidate.iPort, -1,
                                  EJingleIceRelay);
        return;
    }
    // Reached when there is no relay pair at all.
    Q_EMIT connectivityCheckFailed();
}

void ICEConnectivityCheck::onRemoteSTUNArrived(const QHostAddress& localAddress, unsigned int localPort,
                                               const QHostAddress& remoteAddress, unsigned int remotePort,
                                               unsigned int priority)
{
    // The request's local and remote endpoints and its priority become a peer-reflexive candidate.
    // The list is then walked again, which also ends checking if nothing is open.
    PrlfxCandidate candidate;
    candidate.localAddress = localAddress;
    candidate.localPort = localPort;
    candidate.remoteAddress = remoteAddress;
    candidate.remotePort = remotePort;
    candidate.priority = priority;
    addPrflxCandidate(candidate);
    checkCandidates();
}

void ICEConnectivityCheck::addPrflxCandidate(const PrlfxCandidate& c)
{
    const QString remoteText = c.remoteAddress.toString();
    const QString localText = c.localAddress.toString();
    unsigned int foundation = 0;
    // A remote endpoint already in any pair is not added twice. Meanwhile the highest remote
    // foundation is tracked, so foundations 1 and 3 give the new candidate 4.
    for (const ICECandidateCheckListItem& pair : m_checkList) {
        if (pair.remoteCandidate.iPort == c.remotePort && pair.remoteCandidate.iIpAddress == remoteText)
            return;
        foundation = std::max(foundation, pair.remoteCandidate.iFoundation);
    }
    foundation += 1;
    NATH_LOG("addPrflxCandidate") << " candidate checking - adding prflx candidate: "
                                  << addressText(c.remoteAddress, c.remotePort) << " to local interface "
                                  << addressText(c.localAddress, c.localPort);
    int found = -1;
    // The new pair borrows component, network and related endpoint from the first pair on the same
    // local endpoint whose remote is a host candidate; without such a pair nothing is added.
    for (int i = 0; i < m_checkList.size(); ++i) {
        const ICECandidateCheckListItem& pair = m_checkList[i];
        if (pair.localCandidate.iPort == c.localPort && pair.localCandidate.iIpAddress == localText &&
            pair.remoteCandidate.iType == EJingleIceHost) {
            found = i;
            break;
        }
    }
    if (found < 0)
        return;
    const ICECandidateCheckListItem& base = m_checkList[found];
    NATH_LOG("addPrflxCandidate") << " candidate checking - found host candidate to pair with: "
                                  << base.localCandidate.iIpAddress << ":" << base.localCandidate.iPort;
    ICECandidateCheckListItem pair;
    pair.localCandidate = base.localCandidate;
    pair.remoteCandidate = CJingleTransportCandidateIceUdp(
        EJingleIcePrflx, base.remoteCandidate.iComponent, foundation, 0, remoteText, base.remoteCandidate.iNetwork,
        c.remotePort, EJingleSocketUdp, base.remoteCandidate.iIpAddress, base.remoteCandidate.iPort);
    // The priority is the one carried in the incoming request, not one computed by pairPriority.
    pair.priority = c.priority;
    pair.state = ICECandidateCheckListItem::WAITING;
    // Appended after the sorted pairs with its list index as id, and checked at once with no
    // delay.
    pair.checkId = m_checkList.size();
    m_checkList.append(pair);
    startPairCheck(m_checkList.last(), 0);
}

void ICEConnectivityCheck::sendNATPunches()
{
    // Each non-relay pair gets one punch from every agent on its local endpoint, so a remote
    // shared by several pairs is punched once per pair.
    for (const ICECandidateCheckListItem& pair : m_checkList) {
        if (pair.remoteCandidate.iType == EJingleIceRelay)
            continue;
        const QHostAddress address(pair.localCandidate.iIpAddress);
        for (const auto& agent : m_agents)
            if (agent->getLocalPort() == pair.localCandidate.iPort && agent->getLocalAddress() == address)
                agent->sendNATPunch(QHostAddress(pair.remoteCandidate.iIpAddress), pair.remoteCandidate.iPort);
    }
}

} // namespace nath
