/*
 * Extends the base phone with a peer-to-peer path over ICE-UDP, handing candidate and connectivity
 * work to the ICE interface and signalling to the XMPP interface. An outgoing P2P call builds a
 * session-initiate, starts gathering and gives the stanza to the ICE interface to complete and
 * send. An incoming initiate starts gathering and loads the offered candidates. An ICE-UDP accept
 * is matched against local codecs before the connectivity check starts. Accepting sends a
 * session-accept, and the connectivity check waits for its acknowledgement in ProcessIqAck. Call
 * ids are indexes into iSessions, so after any call that may end a session the index is looked up
 * again by session id.
 */
#include "jingle/JingleP2PPhone.h"

#include "jingle/JingleLog.h"
#include "jingle/Osa.h"

#include <memory>

#define PHONE_LOG JINGLE_LOG("JingleP2PPhone")

MJingleICEInterface::~MJingleICEInterface() = default;

// listener is passed to the base and also kept as iP2PListener, for the P2P-only callback
// HandleP2PCallEstablished.
CJingleP2PPhone::CJingleP2PPhone(MJingleP2PPhoneListener& listener, MJingleXmppInterface& xmppInterface,
                                 MJingleICEInterface& iceInterface)
    : CJinglePhone(listener, xmppInterface), iIceInterface(iceInterface), iP2PListener(listener)
{
}

CJingleP2PPhone::~CJingleP2PPhone() = default;

TJingleGateway CJingleP2PPhone::DetermineGatewayID(const QString& jid)
{
    // The base's answer is kept when it recognises the JID; only otherwise is the server-domain
    // test tried.
    const TJingleGateway route = CJinglePhone::DetermineGatewayID(jid);
    if (route != EJingleGatewayUnknown)
        return route;
    if (iServerDomain.isEmpty()) {
        PHONE_LOG << "CJinglePhone::DetermineGatewayID, iServerDomain is null";
        return EJingleGatewayUnknown;
    }
    // A user (an address with a node) of the service's own server.
    const int slash = jid.indexOf(QLatin1Char('/'));
    const QString bare = slash >= 0 ? jid.left(slash) : jid;
    const int at = bare.indexOf(QLatin1Char('@'));
    if (at <= 0)
        return EJingleGatewayUnknown;
    const QString domain = bare.mid(at + 1).section(QLatin1Char('@'), 0, 0);
    // Case-insensitive, so "Example.ORG" matches a server domain of "example.org".
    return domain.compare(iServerDomain, Qt::CaseInsensitive) == 0 ? EJingleGatewayP2P : EJingleGatewayUnknown;
}

int CJingleP2PPhone::Call(const QString& callee, int& callId, TJingleGateway route, TJingleCallType callType)
{
    // Calls of any other type take the base's path unchanged.
    if (callType != EJingleCallP2P)
        return CJinglePhone::Call(callee, callId, route, callType);
    if (iUserJid.isEmpty() || iLocalIp.isEmpty()) {
        PHONE_LOG << "CJinglePhone::Call, one of the required parameters is null";
        return KNcErrGeneral;
    }
    if (iServerDomain.isEmpty()) {
        PHONE_LOG << "CJinglePhone::Call, iServerDomain is null";
        return KNcErrGeneral;
    }
    // route indexes iCodecs below, so values outside 0 to EJingleGatewayUnknown are refused first.
    if (route < 0 || route > EJingleGatewayUnknown)
        return KNcErrGeneral;

    std::unique_ptr<QString> sessionId(COsa::StringAlloc(COsa::RandomNumber()));
    if (!sessionId)
        return KNcErrNoMemory;
    // Until iSessions takes it, the session is owned only by this pointer, hence the deletes on
    // each failure before the Add.
    CJingleSession* session = CJingleSession::New(callee, callee, *sessionId, iUserJid, callee, route);
    if (!session)
        return KNcErrNoMemory;
    std::unique_ptr<QString> iqId(CJingleStanza::NewIqId());
    if (!iqId) {
        delete session;
        return KNcErrNoMemory;
    }
    // Stored before sending, so a later reply can be matched to this session by IQ id.
    session->SetLastSentIqId(*iqId);
    std::unique_ptr<CJingleStanza> stanza(
        CJingleStanza::New(EJingleSessionInitiate, *iqId, iUserJid, callee, *sessionId, iUserJid));
    if (!stanza) {
        delete session;
        return KNcErrNoMemory;
    }
    stanza->SetResponder(callee);

    // The call id is the index the session will take, read before Add appends it; with two
    // sessions present the new call gets id 2.
    callId = iSessions.Count();
    const int added = iSessions.Add(session);
    if (added != KNcErrNone) {
        delete session;
        return added;
    }
    // The ICE interface learns which call id its callbacks concern before gathering starts.
    iIceInterface.LoadCallbackInfo(this, callId);
    iIceInterface.StartCandidateGathering(GatheringPort(), true);
    const int result = AddIceUdpTransport(*stanza, *iCodecs[route]);
    // On failure the session is removed and the ICE work ended, and callId is reset to -1 so the
    // caller keeps no index to a removed session.
    if (result != KNcErrNone) {
        RemoveSession(*sessionId);
        iIceInterface.CallEnded();
        callId = -1;
        return result;
    }
    // The partner sends the offer once gathering has ended.
    iIceInterface.FillTransportCandidatesAndSendStanza(stanza.release(), &iXmppInterface);
    return KNcErrNone;
}

int CJingleP2PPhone::AddIceUdpTransport(CJingleStanza& stanza, CNcPointerArray<CCodec>& codecs)
{
    if (iUserJid.isEmpty()) {
        PHONE_LOG << "CJinglePhone::AddIceUdpTransport, iUserJid is null";
        return KNcErrGeneral;
    }
    CJingleContent* content = stanza.AddContent();
    if (!content) {
        PHONE_LOG << "KNcErrNoMemory";
        return KNcErrNoMemory;
    }
    content->SetName(iUserJid);
    const int result = AddCodecsToContent(content, codecs);
    if (result != KNcErrNone)
        return result;
    if (!content->SetTransport(EJingleTransportIceUdp)) {
        PHONE_LOG << "KNcErrNoMemory";
        return KNcErrNoMemory;
    }
    return KNcErrNone;
}

int CJingleP2PPhone::ProcessIncomingJingleStanza(CJingleStanza& stanza)
{
    // Accept, info and terminate go straight to the base; transport-info is handled here; any
    // other action is answered with service-unavailable.
    switch (stanza.Action()) {
    case EJingleSessionAccept:
    case EJingleSessionInfo:
    case EJingleSessionTerminate:
        return CJinglePhone::ProcessIncomingJingleStanza(stanza);
    case EJingleSessionInitiate: {
        // A repeated (or borrowed) session id must not restart the ICE work
        // of the call that owns it.
        const bool known = FindSessionIndex(stanza.SessionId()) >= 0;
        // The base creates the session for a new id; when it fails, or the id was already known,
        // nothing ICE-related starts and KNcErrNone is still returned.
        if (CJinglePhone::ProcessIncomingJingleStanza(stanza) != KNcErrNone || known)
            return KNcErrNone;
        // Looked up again because the base may have placed the new session at any index.
        const int index = FindSessionIndex(stanza.SessionId());
        if (index < 0)
            return KNcErrNone;
        CJingleSession* session = iSessions[index];
        if (!session)
            return KNcErrNoMemory;
        if (session->GetTransportType() == EJingleTransportIceUdp) {
            iIceInterface.LoadCallbackInfo(this, index);
            // Passes false where Call passes true, which separates gathering for a received offer
            // from gathering for an outgoing one; the offered candidates are loaded after
            // gathering starts.
            iIceInterface.StartCandidateGathering(GatheringPort(), false);
            iIceInterface.LoadRemoteCandidates(session->RemoteContentInfo()->Transport());
        }
        return KNcErrNone;
    }
    case EJingleTransportInfo:
        return ProcessTransportInfo(stanza);
    default:
        iXmppInterface.SendIqError(stanza.IqId(), stanza.From(), EJingleXmppServiceUnavailable, EJingleConditionNone);
        return KNcErrNone;
    }
}

int CJingleP2PPhone::ProcessTransportInfo(CJingleStanza& stanza)
{
    // A transport-info for which FindPeerSessionIndex finds no session is dropped without any
    // reply.
    if (FindPeerSessionIndex(stanza) < 0)
        return KNcErrNone;
    // The peer's choice does not change the local one: it is acknowledged.
    if (stanza.Contents().Count() > 0
        && stanza.Contents()[0]->GetTransportType() == EJingleTransportRemoteCandidate) {
        iXmppInterface.SendIqResult(stanza.IqId(), stanza.From());
        return KNcErrNone;
    }
    // Any other content, or no content at all, is refused with service-unavailable.
    iXmppInterface.SendIqError(stanza.IqId(), stanza.From(), EJingleXmppServiceUnavailable, EJingleConditionNone);
    return KNcErrNone;
}

int CJingleP2PPhone::ProcessSessionAcceptTransport(int& callId, CJingleStanza& stanza, CJingleContent& content,
                                                   TJingleTransportType transportType)
{
    // Only ICE-UDP is handled here; other transports keep the base's handling.
    if (transportType == EJingleTransportIceUdp)
        return ProcessSessionAcceptIceUdpTransport(callId, stanza, content);
    return CJinglePhone::ProcessSessionAcceptTransport(callId, stanza, content, transportType);
}

int CJingleP2PPhone::ProcessSessionAcceptIceUdpTransport(const int& callId, CJingleStanza& stanza,
                                                         CJingleContent& content)
{
    CJingleSession* session = SessionAt(callId);
    if (!session)
        return KNcErrGeneral;
    // An answer without codecs is refused with unsupported-info, a terminate is sent, and the
    // session is ended with notification.
    if (content.Codecs().Count() == 0) {
        iXmppInterface.SendIqError(stanza.IqId(), stanza.From(), EJingleXmppFeatureNotImplemented,
                                   EJingleConditionUnsupportedInfo);
        SendTerminate(EJingleReasonMediaError, callId);
        // Found again by session id after SendTerminate rather than trusting callId.
        const int index = FindSessionIndex(stanza.SessionId());
        if (index >= 0)
            EndSession(index, true, EJingleReasonMediaError, QString());
        return KNcErrGeneral;
    }
    int common = 0;
    for (int i = 0; i < content.Codecs().Count(); ++i) {
        const CCodec& remote = *content.Codecs()[i];
        CCodec* local = FindLocalCodec(session->ServerGateway(), remote);
        // A pairing counts only when a local codec is found and both sides carry a name;
        // number-only codecs are skipped.
        if (local && local->Name() && remote.Name()) {
            AddSessionCodec(*session, *local, remote);
            ++common;
        }
    }
    // An answer with none of our codecs ends here, as one without codecs:
    // it would otherwise run the connection check and fail only when the
    // media starts, with no word on why.
    if (common == 0)
        return RefuseAcceptedContent(callId, stanza, EJingleXmppFeatureNotImplemented,
                                     EJingleConditionUnsupportedInfo);
    // The candidates are loaded and the IQ acknowledged before the connectivity check starts; only
    // then is the session marked active.
    iIceInterface.LoadRemoteCandidates(content.Transport());
    iXmppInterface.SendIqResult(stanza.IqId(), stanza.From());
    iIceInterface.StartConnectivityCheck();
    const int index = FindSessionIndex(stanza.SessionId());
    if (index >= 0)
        iSessions[index]->SetState(EJingleSessionActive);
    return KNcErrNone;
}

int CJingleP2PPhone::AcceptCall(int callId, TJingleCallType callType)
{
    if (!IsValidCallId(callId))
        return KNcErrOutOfRange;
    if (iUserJid.isEmpty()) {
        PHONE_LOG << "CJinglePhone::AcceptCall, iUserJid is null";
        return KNcErrGeneral;
    }
    CJingleSession* session = iSessions[callId];
    if (!session) {
        PHONE_LOG << "CJinglePhone::AcceptCall, session is null";
        return KNcErrGeneral;
    }
    // The ICE path is taken when the session's transport is ICE-UDP or a P2P call is asked for;
    // only when neither holds does the base accept it.
    if (session->GetTransportType() != EJingleTransportIceUdp && callType != EJingleCallP2P)
        return CJinglePhone::AcceptCall(callId, callType);

    std::unique_ptr<QString> iqId(CJingleStanza::NewIqId());
    if (!iqId)
        return KNcErrNoMemory;
    session->SetLastSentIqId(*iqId);
    // A missing destination JID is reported as KNcErrNoMemory.
    if (!session->JidToSendTo())
        return KNcErrNoMemory;
    // Held as a copy so the id is still usable when the failure paths below end the session.
    const QString sessionId = session->SessionId();
    std::unique_ptr<CJingleStanza> stanza(CJingleStanza::New(EJingleSessionAccept, *iqId, iUserJid,
                                                             *session->JidToSendTo(), sessionId,
                                                             session->Initiator()));
    if (!stanza) {
        TerminateAndEnd(sessionId, EJingleReasonGeneralError);
        return KNcErrNoMemory;
    }
    stanza->SetResponder(iUserJid);
    const int result = AddIceUdpTransport(*stanza, session->Codecs());
    if (result != KNcErrNone) {
        stanza.reset();
        TerminateAndEnd(sessionId, EJingleReasonGeneralError);
        return result;
    }
    // Unlike Call, no connectivity check starts here: ProcessIqAck starts it when this IQ is
    // acknowledged, matched by the id stored above and the AcceptSent state set below.
    iIceInterface.FillTransportCandidatesAndSendStanza(stanza.release(), &iXmppInterface);
    const int index = FindSessionIndex(sessionId);
    if (index >= 0)
        iSessions[index]->SetState(EJingleSessionAcceptSent);
    return KNcErrNone;
}

void CJingleP2PPhone::TerminateAndEnd(const QString& sessionId, TJingleTerminationReason reason, bool notify)
{
    const int index = FindSessionIndex(sessionId);
    if (index < 0)
        return;
    SendTerminate(reason, index);
    // SendTerminate may change iSessions, so the index is found again; without notify the reason
    // passed on is EJingleReasonNone.
    const int again = FindSessionIndex(sessionId);
    if (again >= 0)
        EndSession(again, notify, notify ? reason : EJingleReasonNone, QString());
}

int CJingleP2PPhone::ProcessIqAck(const QString& iqId)
{
    // Returns 1 at the first session in AcceptSent whose last sent IQ id equals the acknowledged
    // one, after marking it active and starting the check; otherwise 0.
    for (int i = 0; i < iSessions.Count(); ++i) {
        CJingleSession* session = iSessions[i];
        if (session->State() == EJingleSessionAcceptSent && session->LastSentIqId()
            && *session->LastSentIqId() == iqId) {
            session->SetState(EJingleSessionActive);
            iIceInterface.StartConnectivityCheck();
            return 1;
        }
    }
    return 0;
}

int CJingleP2PPhone::AcceptICECandidate(const int& callId, unsigned char component, const QString& ipAddress,
                                        const int& port)
{
    if (iUserJid.isEmpty()) {
        PHONE_LOG << "CJinglePhone::AcceptICECandidate, iUserJid is null";
        return KNcErrGeneral;
    }
    if (!IsValidCallId(callId))
        return KNcErrOutOfRange;
    // Builds a transport-info with one remote-candidate transport naming the chosen candidate, in
    // a content named after the initiator, and returns the send result.
    std::unique_ptr<QString> iqId(CJingleStanza::NewIqId());
    if (!iqId)
        return KNcErrNoMemory;
    CJingleSession* session = iSessions[callId];
    if (!session)
        return KNcErrGeneral;
    session->SetLastSentIqId(*iqId);
    if (!session->JidToSendTo())
        return KNcErrNoMemory;
    std::unique_ptr<CJingleStanza> stanza(CJingleStanza::New(EJingleTransportInfo, *iqId, iUserJid,
                                                             *session->JidToSendTo(), session->SessionId(),
                                                             session->Initiator()));
    if (!stanza)
        return KNcErrNoMemory;
    stanza->SetResponder(session->Responder());
    CJingleContent* content = stanza->AddContent();
    CJingleTransport* transport = content ? content->SetTransport(EJingleTransportRemoteCandidate) : nullptr;
    if (!content || !transport
        || !transport->AddRemoteTransportCandidate(component, ipAddress, static_cast<unsigned int>(port))) {
        PHONE_LOG << "KNcErrNoMemory";
        return KNcErrGeneral;
    }
    content->SetName(session->Initiator());
    return iXmppInterface.SendJingleStanza(*stanza);
}

int CJingleP2PPhone::StartRTPStream(const int& callId, const QString& localIp, const int& localPort,
                                    const QString& remoteIp, const int& remotePort, const int& roundTripTime,
                                    TJingleICECandidateType type)
{
    if (!IsValidCallId(callId))
        return KNcErrOutOfRange;
    if (!iVoiceEngine) {
        PHONE_LOG << "CJinglePhone::StartICERTPStream, iVoiceEngine is null";
        return KNcErrGeneral;
    }
    // Copied before HandleCallAnswered, since the listener may change iSessions; the session is
    // found again by id afterwards.
    const QString sessionId = iSessions[callId]->SessionId();
    const int channel = iVoiceEngine->OpenRtpChannel(localIp, localPort);
    iListener.HandleCallAnswered(callId);
    const int index = FindSessionIndex(sessionId);
    CJingleSession* session = index >= 0 ? iSessions[index] : nullptr;
    // The call was reported answered above: a failure from here on ends it
    // with notification, so that it shows as failed rather than connected.
    if (channel == -1 || !session) {
        TerminateAndEnd(sessionId, EJingleReasonGeneralError, true);
        return KNcErrGeneral;
    }
    session->SetState(EJingleSessionActive);
    InitSessionDTMF(*session, channel);
    session->SetAudioChannel(channel);
    if (session->AudioChannel() < 0) {
        PHONE_LOG << "StartICERTPStream. got no open audio channel! ";
        return KNcErrGeneral;
    }
    if (session->Codecs().Count() == 0) {
        PHONE_LOG << "StartICERTPStream. got no codec! ";
        TerminateAndEnd(sessionId, EJingleReasonGeneralError, true);
        return KNcErrGeneral;
    }
    // The round-trip time chooses among the named codecs; when none of the preferred names is
    // present, the session's first codec is used.
    CCodec* codec = PickCodecFromRTT(session->Codecs(), type, roundTripTime);
    if (!codec)
        codec = session->Codecs()[0];
    PHONE_LOG << "StartICERTPStream. Using codec: " << codec->PayloadType();
    const int result = iVoiceEngine->StartRtpStream(*codec, channel, remoteIp, remotePort);
    if (result == KNcErrNone) {
        iP2PListener.HandleP2PCallEstablished(type, codec->Name() ? *codec->Name() : QString(), roundTripTime);
        return KNcErrNone;
    }
    // A sound-device failure is reported as stream-not-started, and any other failure as a general
    // error.
    TerminateAndEnd(sessionId,
                    result == KNcErrSoundDevice ? EJingleReasonStreamNotStarted : EJingleReasonGeneralError, true);
    return result;
}

CCodec* CJingleP2PPhone::PickCodecFromRTT(CNcPointerArray<CCodec>& codecs, TJingleICECandidateType,
                                          const int& rtt)
{
    // ISAC is considered only for a round-trip time from 1 to 899; 0 or 900 rules it out.
    const bool isacEligible = rtt >= 1 && rtt <= 899;
    CCodec* isac = nullptr;
    CCodec* ilbc = nullptr;
    CCodec* amr = nullptr;
    for (int i = 0; i < codecs.Count(); ++i) {
        CCodec* codec = codecs[i];
        if (!codec->Name())
            continue;
        if (isacEligible && COsa::StringEqualIgnoreCase(*codec->Name(), QStringLiteral("ISAC")))
            isac = codec;
        else if (COsa::StringEqualIgnoreCase(*codec->Name(), QStringLiteral("ILBC")))
            ilbc = codec;
        else if (COsa::StringEqualIgnoreCase(*codec->Name(), QStringLiteral("AMR")))
            amr = codec;
    }
    // Preference is ISAC, then ILBC, then AMR; null when none is present, which StartRTPStream
    // replaces with the first codec.
    return isac ? isac : ilbc ? ilbc : amr;
}

int CJingleP2PPhone::EndSession(int callId, bool notify, TJingleTerminationReason reason, const QString& text)
{
    if (!IsValidCallId(callId))
        return KNcErrOutOfRange;
    // A busy refusal of a second call leaves the current call's ICE work alone.
    if (iSessions[callId] && reason != EJingleReasonBusy && iSessions[callId]->ServerGateway() == EJingleGatewayP2P)
        iIceInterface.CallEnded();
    return CJinglePhone::EndSession(callId, notify, reason, text);
}

// The macro is this file's own: the library compiles in unity batches.
#undef PHONE_LOG
