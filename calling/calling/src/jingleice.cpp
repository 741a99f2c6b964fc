/*
 * Drives ICE for one peer-to-peer call on behalf of the Jingle phone. The phone binds a call with
 * LoadCallbackInfo and then starts gathering. FillTransportCandidatesAndSendStanza parks its offer
 * or answer until gathering ends; the stanza then leaves with the local candidates and credentials
 * in its first content's transport. The connectivity check is built once both passwords are known
 * and is started by StartConnectivityCheck. Media starts when both sides have chosen. CallEnded
 * resets the call and logs the timing stamps.
 */
#include "calling/jingleice.h"

#include "jingle/JingleContent.h"
#include "jingle/JingleStanza.h"
#include "jingle/JingleTransport.h"
#include "logging/logmanager.h"
#include "nath/ice_candidategathering.h"
#include "nath/ice_connectivitycheck.h"

namespace calling {

// Prefixes each ICE log line on the peer-to-peer channel with the operation's name.
#define ICE_LOG(operation) (LOG_ENTRY(P2P) << operation)

namespace {

// Used only to log the chosen pair's type; a value not listed gives an empty string.
QString candidateTypeText(TJingleICECandidateType type)
{
    switch (type) {
    case EJingleIceHost:
        return QStringLiteral("host");
    case EJingleIceSrflx:
        return QStringLiteral("srflx");
    case EJingleIcePrflx:
        return QStringLiteral("prflx");
    case EJingleIceRelay:
        return QStringLiteral("relay");
    }
    return QString();
}

} // namespace

// Leaves a side with no candidates, credentials or chosen pair, and a null address.
void JingleICE::ICEPeerInformation::Clear()
{
    candidates.clear();
    ufrag.clear();
    pwd.clear();
    chosen = false;
    address = QHostAddress();
    port = 0;
}

JingleICE::JingleICE()
{
    // Registered so a candidate and its type can travel as signal arguments, which queued
    // connections need.
    qRegisterMetaType<TJingleICECandidateType>("TJingleICECandidateType");
    qRegisterMetaType<CJingleTransportCandidateIceUdp>("CJingleTransportCandidateIceUdp");
    // Runs for the object's whole life; stamps are offsets from it, so any duration is the
    // difference of two stamps.
    m_clock.start();
    for (int i = 0; i < StampCount; ++i)
        m_stamps[i] = -1;
}

JingleICE::~JingleICE()
{
    // Signals are cut before the reference is dropped, so a late candidate cannot reach this
    // object during destruction.
    if (m_gathering)
        m_gathering->disconnect(this);
    m_gathering.reset();
    releaseCheck();
    // The parked stanza is owned here until sent; deleting null does nothing.
    delete m_pendingStanza;
    m_local.Clear();
    m_remote.Clear();
}

void JingleICE::stamp(Stamp which)
{
    m_stamps[which] = m_clock.elapsed();
    m_times[which] = QTime::currentTime();
}

// deleteLater leaves destruction to the event loop, so a path reached from one of the check's own
// signals does not delete the sender under it.
void JingleICE::releaseCheck()
{
    if (!m_check)
        return;
    m_check->disconnect(this);
    m_check->stop();
    m_check->deleteLater();
    m_check = nullptr;
}

// Binding a new call drops the previous call's candidates, gathering and check, and clears every
// stamp. The call id is returned unchanged.
int JingleICE::LoadCallbackInfo(CJingleP2PPhone* phone, const int& callId)
{
    m_local.Clear();
    m_remote.Clear();
    if (m_gathering)
        m_gathering->disconnect(this);
    m_gathering.reset();
    releaseCheck();
    m_gatheringRunning = false;
    ICE_LOG("LoadCallbackInfo");
    m_phone = phone;
    m_callId = callId;
    for (int i = 0; i < StampCount; ++i) {
        m_stamps[i] = -1;
        m_times[i] = QTime();
    }
    return callId;
}

int JingleICE::StartCandidateGathering(const int& port, bool caller)
{
    ICE_LOG("StartCandidateGathering") << " candidate gathering - trying to start";
    // The caller flag is the ICE role: it goes to gathering and later to the check as initiator,
    // and only the non-initiator sends NAT punches.
    m_initiator = caller;
    stamp(GatheringStarted);
    if (m_gathering)
        m_gathering->disconnect(this);
    // Direct connections run the candidate slots in the emitting thread, so each candidate is
    // appended as soon as it is found.
    m_gathering = std::make_shared<nath::ICECandidateGathering>(static_cast<unsigned int>(port), caller);
    connect(m_gathering.get(), &nath::ICECandidateGathering::candidateFound, this, &JingleICE::onCandidateFound,
            Qt::DirectConnection);
    connect(m_gathering.get(), &nath::ICECandidateGathering::candidateSearchEnded, this,
            &JingleICE::onCandidateSearchEnded, Qt::DirectConnection);
    // Set before start, so a search that ends inside start still counts as running and sends a
    // parked stanza.
    m_gatheringRunning = true;
    m_gathering->start();
    ICE_LOG("StartCandidateGathering") << " candidate gathering - started";
    return KNcErrNone;
}

void JingleICE::onCandidateFound(CJingleTransportCandidateIceUdp candidate)
{
    // Every local candidate is kept, relays included.
    m_local.candidates.append(candidate);
    // Non-relay candidates stop here; a relay also adds a mirrored remote candidate to the peer's
    // list.
    if (candidate.iType != EJingleIceRelay)
        return;
    // The other end of the same relay channel is where the peer's media
    // comes from: a remote relay candidate with the two ports exchanged.
    m_remote.candidates.append(CJingleTransportCandidateIceUdp(
        EJingleIceRelay, candidate.iComponent, candidate.iFoundation, 0, candidate.iIpAddress, 0,
        candidate.iRelatedPort, EJingleSocketUdp, candidate.iRelatedAddress, candidate.iPort));
}

void JingleICE::onCandidateSearchEnded()
{
    // Only the end of a running search acts, so a repeated end signal, or one after CallEnded,
    // sends nothing.
    const bool wasRunning = m_gatheringRunning;
    m_gatheringRunning = false;
    stamp(GatheringFinished);
    // A stanza that arrived during gathering is sent now; one that arrives later is sent straight
    // from FillTransportCandidatesAndSendStanza.
    if (wasRunning && m_pendingStanza && m_pendingXmpp)
        addLocalCandidatesAndSend();
}

int JingleICE::FillTransportCandidatesAndSendStanza(CJingleStanza* stanza, MJingleXmppInterface* xmppInterface)
{
    // Takes ownership of the stanza; a stanza already parked is deleted, so only the latest offer
    // or answer goes out.
    delete m_pendingStanza;
    m_pendingStanza = stanza;
    m_pendingXmpp = xmppInterface;
    if (!m_gatheringRunning)
        addLocalCandidatesAndSend();
    return KNcErrNone;
}

void JingleICE::addLocalCandidatesAndSend()
{
    // Without a bound phone the stanza stays parked.
    if (!m_phone)
        return;
    ICE_LOG("addLocalCandidatesAndSend") << " candidate gathering - adding " << m_local.candidates.size()
                                         << " local candidates";
    CJingleTransport* transport = nullptr;
    // Only the first content's transport receives candidates.
    if (m_pendingStanza && m_pendingStanza->Contents().Count() > 0)
        transport = m_pendingStanza->Contents()[0]->Transport();
    // Without a transport or an interface the candidates have nowhere to go, so the stanza is
    // dropped and the call is released with a connectivity error.
    if (!transport || !m_pendingXmpp) {
        delete m_pendingStanza;
        m_pendingStanza = nullptr;
        m_pendingXmpp = nullptr;
        m_phone->ReleaseCall(m_callId, EJingleReasonConnectivityError, true);
        return;
    }
    for (const CJingleTransportCandidateIceUdp& candidate : m_local.candidates)
        transport->AddIceUdpTransportCandidate(candidate);
    // The local credentials come from the transport; once set, they let the check be built.
    m_local.ufrag = *transport->Ufrag();
    m_local.pwd = *transport->Pwd();
    ICE_LOG("addLocalCandidatesAndSend") << " candidate gathering - local info: ufrag:" << m_local.ufrag
                                         << " pwd:" << QStringLiteral("***");
    stamp(CandidatesSent);
    // The pending members are cleared before sending, so a call that re-enters during
    // SendJingleStanza finds nothing parked.
    CJingleStanza* stanza = m_pendingStanza;
    MJingleXmppInterface* xmpp = m_pendingXmpp;
    m_pendingStanza = nullptr;
    m_pendingXmpp = nullptr;
    xmpp->SendJingleStanza(*stanza);
    delete stanza;
    // Builds the check now if the peer's credentials have already arrived.
    tryToStartSTUNServers();
}

int JingleICE::LoadRemoteCandidates(CJingleTransport* transport)
{
    if (!transport)
        return KNcErrGeneral;
    // Only ICE-UDP candidates are kept; they join any mirrored relay candidates already in the
    // remote list.
    const auto& candidates = transport->TransportCandidates();
    ICE_LOG("LoadRemoteCandidates") << " candidate gathering - adding " << candidates.Count() << " remote candidates";
    stamp(CandidatesReceived);
    for (int i = 0; i < candidates.Count(); ++i) {
        if (candidates[i]->Type() != EJingleTransportIceUdp)
            continue;
        m_remote.candidates.append(*static_cast<CJingleTransportCandidateIceUdp*>(candidates[i]));
    }
    m_remote.ufrag = *transport->Ufrag();
    m_remote.pwd = *transport->Pwd();
    ICE_LOG("LoadRemoteCandidates") << " candidate gathering - remote info: ufrag:" << m_remote.ufrag
                                    << " pwd:" << QStringLiteral("***");
    tryToStartSTUNServers();
    return KNcErrNone;
}

void JingleICE::tryToStartSTUNServers()
{
    // An empty password on either side keeps waiting, and the check is built only once per call.
    if (m_remote.pwd.isEmpty() || m_local.pwd.isEmpty() || m_check)
        return;
    ICE_LOG("tryToStartSTUNServers") << " candidate checking - starting";
    m_check = new nath::ICEConnectivityCheck(m_local.candidates, m_remote.candidates, m_initiator, m_local.ufrag,
                                             m_local.pwd, m_remote.ufrag, m_remote.pwd);
    connect(m_check, &nath::ICEConnectivityCheck::proposedConnection, this, &JingleICE::onProposedConnection);
    connect(m_check, &nath::ICEConnectivityCheck::connectivityCheckFailed, this,
            &JingleICE::onConnectivityCheckFailed);
    connect(m_check, &nath::ICEConnectivityCheck::remoteCheckingEnded, this, &JingleICE::onRemoteCheckingEnded);
    // The non-initiator punches as soon as the check exists; the initiator's side begins only at
    // start.
    if (!m_initiator) {
        ICE_LOG("tryToStartSTUNServers") << " sending a NAT Puncher";
        m_check->sendNATPunches();
    }
    ICE_LOG("tryToStartSTUNServers") << " candidate checking - started";
}

int JingleICE::StartConnectivityCheck()
{
    ICE_LOG("StartConnectivityCheck") << " candidate checking - starting";
    stamp(CheckingStarted);
    // Without a check yet, only the stamp is taken.
    if (m_check)
        m_check->start();
    return KNcErrNone;
}

void JingleICE::onProposedConnection(QHostAddress localAddress, unsigned int localPort, QHostAddress remoteAddress,
                                     unsigned int remotePort, int roundTripTime,
                                     TJingleICECandidateType candidateType)
{
    // Only the first accepted proposal is used; later ones are ignored once the local side has
    // chosen.
    if (m_local.chosen)
        return;
    ICE_LOG("onProposedConnection") << ": socket info for calling: from " << localAddress.toString() << ":"
                                    << localPort << " to " << remoteAddress.toString() << ":" << remotePort;
    stamp(CheckingFinished);
    ICE_LOG("Candidate to be used: ") << candidateTypeText(candidateType) << ", RTT is " << roundTripTime
                                      << ", CODEC: " << (roundTripTime <= 899 ? "ISAC" : "ILBC");
    // -1 is the no-call value that CallEnded sets.
    if (!m_phone || m_callId == -1) {
        ICE_LOG("onProposedConnection") << ": null jinglephone or invalid callid, could not send transport-info for p2p";
        return;
    }
    // A nonzero return leaves nothing chosen, so a later proposal can still be tried.
    if (m_phone->AcceptICECandidate(m_callId, 1, remoteAddress.toString(), static_cast<int>(remotePort)) != 0) {
        ICE_LOG("onProposedConnection") << ": error could not send transport-info for p2p";
        return;
    }
    m_local.address = localAddress;
    m_local.port = localPort;
    m_local.chosen = true;
    m_remote.address = remoteAddress;
    m_remote.port = remotePort;
    // The remote side is marked chosen here as well, so the stream can start without waiting for
    // onRemoteCheckingEnded.
    m_remote.chosen = true;
    m_candidateType = candidateType;
    m_roundTripTime = roundTripTime;
    tryToStopSTUNServers();
}

void JingleICE::onRemoteCheckingEnded()
{
    // Does nothing once a proposal has already marked the remote side.
    if (m_remote.chosen)
        return;
    ICE_LOG("onRemoteCheckingEnded") << " candidate checking - remote peer ready to start rtp";
    m_remote.chosen = true;
    tryToStopSTUNServers();
}

void JingleICE::tryToStopSTUNServers()
{
    // Both sides must have chosen; since neither handler repeats once its side is chosen, the
    // stream starts at most once per call.
    if (!m_local.chosen || !m_remote.chosen || !m_phone)
        return;
    ICE_LOG("tryToStopSTUNServers") << " candidate checking - stopping";
    // The check is stopped, not released, so it stays until CallEnded or the next call.
    if (m_check)
        m_check->stop();
    ICE_LOG("tryToStopSTUNServers") << " starting call from " << m_local.address.toString() << ":" << m_local.port
                                    << " to " << m_remote.address.toString() << ":" << m_remote.port;
    m_phone->StartRTPStream(m_callId, m_local.address.toString(), static_cast<int>(m_local.port),
                            m_remote.address.toString(), static_cast<int>(m_remote.port), m_roundTripTime,
                            m_candidateType);
    stamp(AudioStarted);
}

void JingleICE::onConnectivityCheckFailed()
{
    if (!m_phone)
        return;
    ICE_LOG("onConnectivityCheckFailed") << " connectivity check - aborting call";
    m_phone->ReleaseCall(m_callId, EJingleReasonConnectivityError, true);
}

// Clears all call state, the parked stanza included, and unbinds the phone, so late signals have
// no phone to act on. The report is written last from the stamps, which survive until the next
// LoadCallbackInfo.
int JingleICE::CallEnded()
{
    ICE_LOG("CallEnded");
    m_local.Clear();
    m_remote.Clear();
    if (m_gathering)
        m_gathering->disconnect(this);
    m_gathering.reset();
    releaseCheck();
    delete m_pendingStanza;
    m_pendingStanza = nullptr;
    m_pendingXmpp = nullptr;
    m_phone = nullptr;
    m_callId = -1;
    m_gatheringRunning = false;
    writeReport();
    return KNcErrNone;
}

QString JingleICE::stampText(Stamp which) const
{
    // A stamp never reached prints as empty.
    return m_times[which].isValid() ? m_times[which].toString(QStringLiteral("hh:mm:ss.zzz")) : QString();
}

QString JingleICE::duration(Stamp from, Stamp to) const
{
    // E.g. a start at 100 and a finish at 350 gives 250; if either stamp is unset, the field is
    // empty.
    if (m_stamps[from] < 0 || m_stamps[to] < 0)
        return QString();
    return QString::number(m_stamps[to] - m_stamps[from]);
}

void JingleICE::writeReport()
{
    QString report = QStringLiteral("\nICE Performance information");
    report += QStringLiteral("\nGathering started:   ") + stampText(GatheringStarted);
    report += QStringLiteral("\nGathering finished:  ") + stampText(GatheringFinished);
    report += QStringLiteral("\nChecking started:    ") + stampText(CheckingStarted);
    report += QStringLiteral("\nChecking finished:   ") + stampText(CheckingFinished);
    report += QStringLiteral("\nCandidates received: ") + stampText(CandidatesReceived);
    report += QStringLiteral("\nCandidates sent:     ") + stampText(CandidatesSent);
    report += QStringLiteral("\nAudio started:       ") + stampText(AudioStarted);
    report += QStringLiteral("\nICE Performance information for ") +
              (m_initiator ? QStringLiteral("Initiator") : QStringLiteral("Receiver")) + QStringLiteral(" (ms)");
    report += QStringLiteral("\nGathering: ") + duration(GatheringStarted, GatheringFinished);
    report += QStringLiteral("\nCandidates sent: ") + duration(GatheringStarted, CandidatesSent);
    report += QStringLiteral("\nCandidates recv: ") + duration(GatheringStarted, CandidatesReceived);
    report += QStringLiteral("\nAudio from start: ") + duration(GatheringStarted, AudioStarted);
    // The initiator's checking counts from the check's start, the receiver's from sending its
    // candidates.
    report += QStringLiteral("\nChecking: ") +
              duration(m_initiator ? CheckingStarted : CandidatesSent, CheckingFinished);
    // Counts from receiving candidates for the initiator and from sending them for the receiver.
    report += QStringLiteral("\nAudio from session-accept: ") +
              duration(m_initiator ? CandidatesReceived : CandidatesSent, AudioStarted);
    LOG_ENTRY(P2P) << report;
}

} // namespace calling
