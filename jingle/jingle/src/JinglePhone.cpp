/*
 * Keeps the base phone's list of calls and carries each one through its Jingle signalling.
 * Session-initiate, session-accept, session-info and session-terminate stanzas are built here and
 * go out through the XMPP interface, while audio channels, RTP streams, DTMF and ringtones go to
 * the voice engine. A call id is the position of its session in iSessions, so removing a session
 * shifts the ids of every later call. Codecs are kept in one list per route, and a session holds
 * its own copies carrying the peer's payload numbers. Calls need the JID, domain, addresses and
 * voice engine that Initialize stores, and refuse to work without them.
 */
#include "jingle/JinglePhone.h"

#include "jingle/JingleLog.h"
#include "jingle/Osa.h"

#include <memory>
#include <new>

// Every message below goes to the log under the "JinglePhone" tag.
#define PHONE_LOG JINGLE_LOG("JinglePhone")

namespace {

// The labels of the service's components by route; voicemail is the last
// route a component serves.
const char* const routeLabels[] = {"jingle", "sip", "vout", "voicemail"};
// Adds "rp", the component that dial-in calls are addressed to. It counts as a service component
// but is no route, so DetermineGatewayID and AllocServerJid never produce it.
const char* const componentLabels[] = {"jingle", "sip", "vout", "voicemail", "rp"};

// Node and domain of an address; the resource is dropped.
struct JidParts {
    QString node;
    QString domain;
};

// Node and domain of an address: the resource is everything after the first
// "/", the node everything before the first "@" ahead of it.
JidParts splitJid(const QString& text)
{
    JidParts parts;
    const int slash = text.indexOf(QLatin1Char('/'));
    const QString bare = slash >= 0 ? text.left(slash) : text;
    const int at = bare.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        parts.node = bare.left(at);
        // Only the text up to a second "@" is the domain: "a@b@c" gives node "a" and domain "b".
        parts.domain = bare.mid(at + 1).section(QLatin1Char('@'), 0, 0);
    } else {
        // With no "@" the whole bare address is the domain, as for a component such as
        // "sip.example.org", and the node stays empty.
        parts.domain = bare;
    }
    return parts;
}

bool sameDomain(const QString& first, const QString& second)
{
    // An empty first domain never matches, so two addresses that both lack a domain are not taken
    // as the same server.
    return !first.isEmpty() && first.compare(second, Qt::CaseInsensitive) == 0;
}

// The same account: node and domain equal without regard to letter case.
bool sameBareJid(const QString& first, const QString& second)
{
    const JidParts a = splitJid(first);
    const JidParts b = splitJid(second);
    return sameDomain(a.domain, b.domain) && a.node.compare(b.node, Qt::CaseInsensitive) == 0;
}

QString textOf(const QString* text)
{
    // Empty text in place of a null pointer.
    return text ? *text : QString();
}

QString newSessionId()
{
    // A random number turned into text by COsa, or an empty id when that allocation fails; the
    // unique_ptr frees the allocated string once it has been copied.
    std::unique_ptr<QString> id(COsa::StringAlloc(COsa::RandomNumber()));
    return id ? *id : QString();
}

} // namespace

MJinglePhoneListener::~MJinglePhoneListener() = default;

// Default for listeners that ignore early media: it does nothing and returns 0.
int MJinglePhoneListener::HandleReceivingEarlyMedia(int)
{
    return 0;
}

MJingleXmppInterface::~MJingleXmppInterface() = default;

CJinglePhone::CJinglePhone(MJinglePhoneListener& listener, MJingleXmppInterface& xmppInterface)
    : iListener(listener), iXmppInterface(xmppInterface)
{
    // One codec list per route, indexed by TJingleGateway; the lists live as long as the phone and
    // are deleted in the destructor.
    for (auto& codecs : iCodecs)
        codecs = new CNcPointerArray<CCodec>(5);
}

CJinglePhone::~CJinglePhone()
{
    // Empties the call list first, so every call id becomes invalid.
    iSessions.Clear();
    for (auto& codecs : iCodecs)
        delete codecs;
}

// Stores the settings the calls use and checks none of them. localPort is the RTP port tried first
// for each call; a negative value sends OpenRtpAudioChannel straight to its port scan.
int CJinglePhone::Initialize(CVoiceEngine* voiceEngine, const QString& serverDomain, const QString& userJid,
                             const QString& localIp, int localPort)
{
    iVoiceEngine = voiceEngine;
    iServerDomain = serverDomain;
    iUserJid = userJid;
    iLocalIp = localIp;
    iRtpPort = localPort;
    return KNcErrNone;
}

// Forgets the addresses, the JID and the voice engine. With iPublicPort back at -1,
// AddDefaultTransportCandidate offers the local address again. Sessions, codec lists and the RTP
// port are kept.
void CJinglePhone::Uninitialize()
{
    iServerDomain.clear();
    iUserJid.clear();
    iLocalIp.clear();
    iPublicIp.clear();
    iVoiceEngine = nullptr;
    iPublicPort = -1;
}

// A public address is offered only when both the address and a port other than -1 are set.
int CJinglePhone::SetPublicIp(const QString& ipAddress, int port)
{
    iPublicIp = ipAddress;
    iPublicPort = port;
    return KNcErrNone;
}

int CJinglePhone::UpdateFullJidCurrentUser(const QString& jid)
{
    iUserJid = jid;
    return KNcErrNone;
}

int CJinglePhone::AddCodec(TJingleGateway route, int payloadType, const QString& name, int clockRate)
{
    // The range check keeps the index inside iCodecs. The list keeps the codec only when Add
    // succeeds; otherwise the codec is deleted here.
    if (route < 0 || route >= KJingleGatewayCount)
        return KNcErrGeneral;
    CCodec* codec = CCodec::New(payloadType, name, clockRate);
    if (!codec)
        return KNcErrNoMemory;
    const int result = iCodecs[route]->Add(codec);
    if (result != KNcErrNone)
        delete codec;
    return result;
}

// Gives each route its own codec object, route by route, and stops at the first failure; routes
// handled before the failure keep their codec.
int CJinglePhone::AddCodec(int payloadType, const QString& name, int clockRate)
{
    int result = KNcErrNone;
    for (int route = 0; route < KJingleGatewayCount && result == KNcErrNone; ++route)
        result = AddCodec(static_cast<TJingleGateway>(route), payloadType, name, clockRate);
    return result;
}

CJingleSession* CJinglePhone::SessionAt(int callId) const
{
    // Null for an id outside the session list.
    return IsValidCallId(callId) ? iSessions[callId] : nullptr;
}

// True only for a bare domain: any address with a node, such as a user's, is refused, while a
// resource is ignored. The domain matches when it equals one of the labelled components under the
// server domain (e.g. "sip.<domain>") or a node-less entry of iServiceJids, without regard to
// case.
bool CJinglePhone::IsServiceComponent(const QString& jid) const
{
    const JidParts parts = splitJid(jid);
    if (!parts.node.isEmpty() || parts.domain.isEmpty())
        return false;
    if (!iServerDomain.isEmpty()) {
        for (const char* label : componentLabels) {
            if (sameDomain(parts.domain, QLatin1String(label) + QLatin1Char('.') + iServerDomain))
                return true;
        }
    }
    for (const QString& listed : iServiceJids) {
        const JidParts service = splitJid(listed);
        if (service.node.isEmpty() && sameDomain(parts.domain, service.domain))
            return true;
    }
    return false;
}

// When the call's peer is a service component, a request from any component is accepted. When the
// peer is a user, the sender must be the same account, whatever its resource.
bool CJinglePhone::IsSessionPeer(const CJingleSession& session, const QString& from) const
{
    if (IsServiceComponent(session.PeerJid()))
        return IsServiceComponent(from);
    return sameBareJid(session.PeerJid(), from);
}

TJingleGateway CJinglePhone::DetermineGatewayID(const QString& jid)
{
    // Only the component itself, by its exact address: "sip.x@<domain>" is
    // a user and "jingle.<domain>.elsewhere" another server.
    if (iServerDomain.isEmpty())
        return EJingleGatewayUnknown;
    const JidParts parts = splitJid(jid);
    if (!parts.node.isEmpty())
        return EJingleGatewayUnknown;
    // The label's position is the route value, so "sip.<domain>" gives route 1; voicemail is the
    // highest route this loop can return.
    for (int route = 0; route < 4; ++route) {
        if (sameDomain(parts.domain, QLatin1String(routeLabels[route]) + QLatin1Char('.') + iServerDomain))
            return static_cast<TJingleGateway>(route);
    }
    return EJingleGatewayUnknown;
}

QString CJinglePhone::AllocServerJid(TJingleGateway route) const
{
    // Empty for a route without a label or before a server domain is known; Call reports that as
    // KNcErrNoMemory.
    if (route < 0 || route > EJingleGatewayVoicemail || iServerDomain.isEmpty())
        return QString();
    return QLatin1String(routeLabels[route]) + QLatin1Char('.') + iServerDomain;
}

// Linear search by session id; the index found is also the call id, and -1 means no session has
// that id.
int CJinglePhone::FindSessionIndex(const QString& sessionId) const
{
    for (int i = 0; i < iSessions.Count(); ++i) {
        if (iSessions[i]->SessionId() == sessionId)
            return i;
    }
    return -1;
}

int CJinglePhone::FindPeerSessionIndex(CJingleStanza& stanza)
{
    // When it returns -1, it has already answered the IQ with bad-request and unknown-session, so
    // callers only need to stop. A known session addressed by someone other than its peer gets the
    // same answer, plus a log line.
    const int index = FindSessionIndex(stanza.SessionId());
    if (index >= 0 && IsSessionPeer(*iSessions[index], stanza.From()))
        return index;
    if (index >= 0)
        PHONE_LOG << "CJinglePhone: a request for a session from another party than its peer: " << stanza.From();
    iXmppInterface.SendIqError(stanza.IqId(), stanza.From(), EJingleXmppBadRequest, EJingleConditionUnknownSession);
    return -1;
}

// For a session that never entered the list: deletes its audio channel, if one was opened, and
// then the session itself.
void CJinglePhone::DiscardSession(CJingleSession* session)
{
    if (!session)
        return;
    if (session->AudioChannel() >= 0 && iVoiceEngine)
        iVoiceEngine->DeleteChannel(session->AudioChannel());
    delete session;
}

// Removes a session by id and does nothing when no session has it. Unlike EndSession, it leaves
// the audio channel alone and tells no listener.
void CJinglePhone::RemoveSession(const QString& sessionId)
{
    const int index = FindSessionIndex(sessionId);
    if (index >= 0)
        iSessions.Delete(index);
}

// Finds the local codec that a remote one corresponds to. Dynamic RTP payload numbers are chosen
// by each side, so those match by name, case-insensitively; static numbers match by value. A clock
// rate of 0 on either side accepts any rate. E.g. a remote "speex" on 97 at 16000 matches a local
// "SPEEX" on 110 at 16000, but not one at 8000.
CCodec* CJinglePhone::FindLocalCodec(TJingleGateway route, const CCodec& remoteCodec) const
{
    if (route < 0 || route >= KJingleGatewayCount)
        return nullptr;
    // The unknown route uses the jingle route's list.
    const CNcPointerArray<CCodec>& codecs = *iCodecs[route == EJingleGatewayUnknown ? EJingleGatewayJingle : route];
    const auto sameRate = [&remoteCodec](const CCodec& local) {
        return local.ClockRate() == 0 || remoteCodec.ClockRate() == 0 || local.ClockRate() == remoteCodec.ClockRate();
    };
    for (int i = 0; i < codecs.Count(); ++i) {
        CCodec* local = codecs[i];
        if (remoteCodec.IsDynamicPayloadType()) {
            if (local->Name() && remoteCodec.Name() && COsa::StringEqualIgnoreCase(*local->Name(), *remoteCodec.Name())
                && sameRate(*local))
                return local;
        } else if (local->PayloadType() == remoteCodec.PayloadType() && sameRate(*local)) {
            return local;
        }
    }
    return nullptr;
}

int CJinglePhone::AddSessionCodec(CJingleSession& session, const CCodec& localCodec, const CCodec& remoteCodec)
{
    // The session gets its own copy of the local codec. When the numbers differ, e.g. local 110
    // and remote 97, the copy records 97, so that AddCodecsToContent answers with the peer's
    // number.
    CCodec* copy = CCodec::New(localCodec);
    if (!copy)
        return KNcErrNoMemory;
    if (localCodec.PayloadType() != remoteCodec.PayloadType())
        copy->SetRemotePayloadType(remoteCodec.PayloadType());
    const int result = session.AddCodec(copy);
    if (result != KNcErrNone)
        delete copy;
    return result;
}

int CJinglePhone::AddCodecsToContent(CJingleContent* content, const CNcPointerArray<CCodec>& codecs)
{
    if (!content)
        return KNcErrGeneral;
    for (int i = 0; i < codecs.Count(); ++i) {
        if (!codecs[i])
            continue;
        CCodec* copy = CCodec::New(*codecs[i]);
        // A copy with a recorded remote number is sent under that number: local 110 with remote 97
        // goes out as 97.
        if (copy && copy->RemotePayloadType() >= 0)
            copy->SetPayloadType(copy->RemotePayloadType());
        // A failed add deletes the copy here; codecs added before it stay in the content.
        if (!copy || content->AddCodec(copy) != KNcErrNone) {
            delete copy;
            PHONE_LOG << "JinglePhone::AddCodecsToContent, KNcErrNoMemory";
            return KNcErrNoMemory;
        }
    }
    return KNcErrNone;
}

// Opens the call's RTP channel: first on the configured port, then by scanning for a free one.
int CJinglePhone::OpenRtpAudioChannel(CJingleSession& session)
{
    if (!iVoiceEngine) {
        PHONE_LOG << "CJinglePhone::OpenRtpAudioChannel, iVoiceEngine is null";
        return KNcErrGeneral;
    }
    int channel = -1;
    if (iRtpPort >= 0)
        channel = iVoiceEngine->OpenRtpChannel(iRtpPort);
    // A sound device that does not start fails on every port alike.
    if (channel == KNcErrSoundDevice)
        return KNcErrSoundDevice;
    if (channel < 0) {
        // One pass over the even ports 5004 to 14998, from where the last
        // call stopped.
        const int start = iNextRtpPort;
        int wraps = 0;
        for (;;) {
            channel = iVoiceEngine->OpenRtpChannel(iNextRtpPort);
            // The port advances before the result is checked, so the next call starts after the
            // port just tried or taken. E.g. starting at 14998 it tries 14998, moves to 15000,
            // wraps to 5004 and counts one wrap.
            iNextRtpPort += 2;
            if (iNextRtpPort > 14999) {
                iNextRtpPort = 5004;
                ++wraps;
            }
            if (channel >= 0)
                break;
            if (channel == KNcErrSoundDevice)
                return KNcErrSoundDevice;
            // The scan ends after a full circle back to the start port, and a second wrap ends it
            // even when the start port is never met again.
            if (iNextRtpPort == start || wraps >= 2)
                return KNcErrGeneral;
        }
    }
    // DTMF looks for telephone-event among the session's codecs, so it finds nothing if the
    // session has none yet.
    InitSessionDTMF(session, channel);
    session.SetAudioChannel(channel);
    return KNcErrNone;
}

void CJinglePhone::InitSessionDTMF(CJingleSession& session, int channel)
{
    // Keys go out as telephone events under the session's number for them,
    // and the peer's events are played on the channel.
    if (channel < 0)
        return;
    CNcPointerArray<CCodec>& codecs = session.Codecs();
    for (int i = 0; i < codecs.Count(); ++i) {
        if (codecs[i]->Name() && COsa::StringEqualIgnoreCase(*codecs[i]->Name(), QStringLiteral("telephone-event"))) {
            // Only the first telephone-event codec is used, under its local payload number.
            iVoiceEngine->InitOutbandDTMF(channel, codecs[i]->PayloadType());
            break;
        }
    }
}

// Offers one candidate. When both parts of the public address are known, that address is used,
// flagged true. Otherwise the local IP goes out, flagged false, with the port the voice engine
// bound for the session's channel, so that channel must already be open.
int CJinglePhone::AddDefaultTransportCandidate(CJingleSession& session, CJingleTransport* transport)
{
    if (!iVoiceEngine) {
        PHONE_LOG << "CJinglePhone::AddDefaultTransportCandidate, iVoiceEngine is null";
        return KNcErrGeneral;
    }
    if (!transport) {
        PHONE_LOG << "CJinglePhone::AddDefaultTransportCandidate, transport is null";
        return KNcErrGeneral;
    }
    if (iPublicPort != -1 && !iPublicIp.isEmpty()) {
        if (!transport->AddTransportCandidate(iPublicIp, iPublicPort, true)) {
            PHONE_LOG << "KNcErrNoMemory";
            return KNcErrNoMemory;
        }
        return KNcErrNone;
    }
    const int port = iVoiceEngine->GetLocalRtpPort(session.AudioChannel());
    if (port < 0) {
        PHONE_LOG << "no port opened yet!";
        return KNcErrGeneral;
    }
    if (!transport->AddTransportCandidate(iLocalIp, port, false)) {
        PHONE_LOG << "KNcErrNoMemory";
        return KNcErrNoMemory;
    }
    return KNcErrNone;
}

// Adds the audio content of an offer or answer: named after the user's JID, with copies of the
// codecs and a raw-UDP transport holding one candidate. It needs an open channel because the
// candidate's port comes from it.
int CJinglePhone::AddRawUdpTransport(CJingleSession& session, CJingleStanza& stanza,
                                     const CNcPointerArray<CCodec>& codecs)
{
    if (iUserJid.isEmpty()) {
        PHONE_LOG << "CJinglePhone::AddRawUdpTransport, iUserJid is null";
        return KNcErrGeneral;
    }
    if (session.AudioChannel() < 0) {
        PHONE_LOG << "no audio channel opened yet!";
        return KNcErrGeneral;
    }
    CJingleContent* content = stanza.AddContent();
    if (!content) {
        PHONE_LOG << "KNcErrNoMemory";
        return KNcErrNoMemory;
    }
    content->SetName(iUserJid);
    // On an error the content stays half filled in the stanza; both callers drop the whole stanza
    // then.
    const int result = AddCodecsToContent(content, codecs);
    if (result != KNcErrNone)
        return result;
    CJingleTransport* transport = content->SetTransport(EJingleTransportRawUdp);
    if (!transport) {
        PHONE_LOG << "KNcErrNoMemory";
        return KNcErrNoMemory;
    }
    return AddDefaultTransportCandidate(session, transport);
}

// A dial-in content carries no codecs, only a dial-in candidate; it is named after the user only
// when all three steps have worked.
int CJinglePhone::AddDialInTransport(CJingleStanza& stanza)
{
    if (iUserJid.isEmpty()) {
        PHONE_LOG << "CJinglePhone::AddDialInTransport, iUserJid is null";
        return KNcErrGeneral;
    }
    CJingleContent* content = stanza.AddContent();
    CJingleTransport* transport = content ? content->SetTransport(EJingleTransportDialIn) : nullptr;
    if (!content || !transport || !transport->AddDialInTransportCandidate()) {
        PHONE_LOG << "KNcErrNoMemory";
        return KNcErrNoMemory;
    }
    content->SetName(iUserJid);
    return KNcErrNone;
}

// Dial-in calls go to the "rp" component with a dial-in transport. Raw-UDP calls go to the route's
// component with an RTP channel and that route's codecs. In both cases the callee travels as
// responder, not as addressee.
int CJinglePhone::Call(const QString& callee, int& callId, TJingleGateway route, TJingleCallType callType)
{
    if (iUserJid.isEmpty() || iLocalIp.isEmpty())
        return KNcErrGeneral;
    if (iServerDomain.isEmpty()) {
        PHONE_LOG << "CJinglePhone::Call, iServerDomain is null";
        return KNcErrGeneral;
    }
    if (route < 0 || route > EJingleGatewayUnknown)
        return KNcErrGeneral;
    const QString addressee = callType != EJingleCallRawUdp ? QStringLiteral("rp.") + iServerDomain
                                                            : AllocServerJid(route);
    if (addressee.isEmpty())
        return KNcErrNoMemory;
    const QString sessionId = newSessionId();
    CJingleSession* session = CJingleSession::New(addressee, callee, sessionId, iUserJid, callee, route);
    if (!session)
        return KNcErrNoMemory;
    if (callType == EJingleCallRawUdp && OpenRtpAudioChannel(*session) != KNcErrNone) {
        DiscardSession(session);
        return KNcErrGeneral;
    }
    std::unique_ptr<QString> iqId(CJingleStanza::NewIqId());
    if (!iqId) {
        DiscardSession(session);
        return KNcErrNoMemory;
    }
    // The last IQ id is kept on the session, so that the peer's acknowledgement can be matched to
    // it.
    session->SetLastSentIqId(*iqId);
    std::unique_ptr<CJingleStanza> stanza(
        CJingleStanza::New(EJingleSessionInitiate, *iqId, iUserJid, addressee, sessionId, iUserJid));
    if (!stanza) {
        DiscardSession(session);
        return KNcErrNoMemory;
    }
    stanza->SetResponder(callee);
    int result = callType != EJingleCallRawUdp ? AddDialInTransport(*stanza)
                                               : AddRawUdpTransport(*session, *stanza, *iCodecs[route]);
    if (result != KNcErrNone) {
        DiscardSession(session);
        return result;
    }
    result = iXmppInterface.SendJingleStanza(*stanza);
    if (result == KNcErrNone) {
        // The session joins the list only after the offer has gone out; its call id is the count
        // before Add, the position it takes.
        callId = iSessions.Count();
        result = iSessions.Add(session);
    }
    if (result != KNcErrNone)
        DiscardSession(session);
    return result;
}

// Answers an incoming call. The RTP channel is opened and the stream started towards the peer's
// preferred raw-UDP candidate before session-accept is sent, so a failure there reaches the peer
// as session-terminate instead.
int CJinglePhone::AcceptCall(int callId, TJingleCallType callType)
{
    if (!IsValidCallId(callId))
        return KNcErrOutOfRange;
    if (iUserJid.isEmpty()) {
        PHONE_LOG << "CJinglePhone::AcceptCall, iUserJid is null";
        return KNcErrGeneral;
    }
    CJingleSession* session = iSessions[callId];
    if (!session)
        return KNcErrGeneral;
    if (callType == EJingleCallDialIn)
        return ForwardCallToDialIn(*session);

    const QString sessionId = session->SessionId();
    // Each failure terminates the call. The session is looked up again by its id rather than by
    // callId, and it is ended without telling the listener.
    const auto fail = [this, &sessionId](TJingleTerminationReason reason, int result) {
        const int index = FindSessionIndex(sessionId);
        if (index >= 0) {
            SendTerminate(reason, index);
            const int again = FindSessionIndex(sessionId);
            if (again >= 0)
                EndSession(again, false, EJingleReasonNone, QString());
        }
        return result;
    };
    if (OpenRtpAudioChannel(*session) != KNcErrNone)
        return fail(EJingleReasonGeneralError, KNcErrGeneral);
    int result = StartRTPStream(*session);
    // E.g. a sound device that will not start gives KNcErrSoundDevice, and the peer hears
    // stream-not-started; any other failure is sent as a general error.
    if (result != KNcErrNone)
        return fail(result == KNcErrSoundDevice ? EJingleReasonStreamNotStarted : EJingleReasonGeneralError, result);

    std::unique_ptr<QString> iqId(CJingleStanza::NewIqId());
    if (!iqId)
        return KNcErrNoMemory;
    session->SetLastSentIqId(*iqId);
    if (!session->JidToSendTo())
        return KNcErrNoMemory;
    std::unique_ptr<CJingleStanza> stanza(CJingleStanza::New(EJingleSessionAccept, *iqId, iUserJid,
                                                             *session->JidToSendTo(), sessionId,
                                                             session->Initiator()));
    if (!stanza)
        return fail(EJingleReasonGeneralError, KNcErrNoMemory);
    stanza->SetResponder(iUserJid);
    // The answer carries the session's own codec copies, so AddCodecsToContent sends them under
    // the peer's payload numbers.
    result = AddRawUdpTransport(*session, *stanza, session->Codecs());
    if (result == KNcErrNone)
        result = iXmppInterface.SendJingleStanza(*stanza);
    if (result != KNcErrNone)
        return fail(EJingleReasonGeneralError, result);
    // The call becomes active only after the answer has gone out.
    const int index = FindSessionIndex(sessionId);
    if (index >= 0)
        iSessions[index]->SetState(EJingleSessionActive);
    return KNcErrNone;
}

// For a call taken over dial-in: sends a new session-initiate to the "rp" component on the
// initiator's behalf, with the same session id and responder and a copy of the caller's raw-UDP
// content.
int CJinglePhone::ForwardCallToDialIn(CJingleSession& session)
{
    if (iServerDomain.isEmpty()) {
        PHONE_LOG << "CJinglePhone::ForwardCallToDialIn, iServerDomain is null";
        return KNcErrGeneral;
    }
    std::unique_ptr<QString> iqId(CJingleStanza::NewIqId());
    if (!iqId)
        return KNcErrNoMemory;
    session.SetLastSentIqId(*iqId);
    std::unique_ptr<CJingleStanza> stanza(CJingleStanza::New(EJingleSessionInitiate, *iqId, session.Initiator(),
                                                             QStringLiteral("rp.") + iServerDomain,
                                                             session.SessionId(), session.Initiator()));
    if (!stanza)
        return KNcErrNoMemory;
    stanza->SetResponder(session.Responder());
    CJingleContent* remote = session.RemoteContentInfo();
    // Only a peer content with at least one raw-UDP candidate can be forwarded.
    if (!remote || remote->GetTransportType() != EJingleTransportRawUdp
        || remote->Transport()->TransportCandidates().Count() == 0)
        return KNcErrGeneral;
    CJingleContent* copy = CJingleContent::New(*remote);
    if (!copy)
        return KNcErrNoMemory;
    // The stanza takes the copy only when AddContent succeeds.
    if (stanza->AddContent(copy) != KNcErrNone) {
        delete copy;
        return KNcErrNoMemory;
    }
    return iXmppInterface.SendJingleStanza(*stanza);
}

int CJinglePhone::RejectCall(int callId)
{
    // Sends busy and ends a valid call even when the send failed; the caller gets the send result.
    const int result = SendTerminate(EJingleReasonBusy, callId);
    if (IsValidCallId(callId))
        EndSession(callId, false, EJingleReasonBusy, QString());
    return result;
}

int CJinglePhone::ReleaseCall(int callId, TJingleTerminationReason reason, bool notify)
{
    // Like RejectCall with a chosen reason; notify decides whether the listener hears of the
    // release.
    const int result = SendTerminate(reason, callId);
    if (IsValidCallId(callId))
        EndSession(callId, notify, reason, QString());
    return result;
}

int CJinglePhone::SendTerminate(TJingleTerminationReason reason, int callId)
{
    if (!IsValidCallId(callId))
        return KNcErrOutOfRange;
    if (iUserJid.isEmpty()) {
        PHONE_LOG << "CJinglePhone::SendTerminate, iUserJid is null";
        return KNcErrGeneral;
    }
    CJingleSession* session = iSessions[callId];
    std::unique_ptr<QString> iqId(CJingleStanza::NewIqId());
    if (!iqId)
        return KNcErrNoMemory;
    session->SetLastSentIqId(*iqId);
    // Addressed to the session's JidToSendTo, or to empty text when it has none.
    std::unique_ptr<CJingleStanza> stanza(CJingleStanza::New(EJingleSessionTerminate, *iqId, iUserJid,
                                                             textOf(session->JidToSendTo()), session->SessionId(),
                                                             session->Initiator()));
    if (!stanza)
        return KNcErrNoMemory;
    stanza->SetResponder(session->Responder());
    stanza->SetTerminationReason(reason);
    return iXmppInterface.SendJingleStanza(*stanza);
}

int CJinglePhone::SendInfoStanza(TJingleSessionInfoType type, CJingleSession& session)
{
    if (iUserJid.isEmpty()) {
        PHONE_LOG << "CJinglePhone::SendInfoStanza, iUserJid is null";
        return KNcErrGeneral;
    }
    std::unique_ptr<QString> iqId(CJingleStanza::NewIqId());
    if (!iqId)
        return KNcErrNoMemory;
    session.SetLastSentIqId(*iqId);
    // Session-info of the given type, addressed the same way as SendTerminate.
    std::unique_ptr<CJingleStanza> stanza(CJingleStanza::New(EJingleSessionInfo, *iqId, iUserJid,
                                                             textOf(session.JidToSendTo()), session.SessionId(),
                                                             session.Initiator()));
    if (!stanza)
        return KNcErrNoMemory;
    stanza->SetResponder(session.Responder());
    stanza->SetSessionInfoType(type);
    return iXmppInterface.SendJingleStanza(*stanza);
}

// Deletes the call's audio channel, removes the session and, with notify, tells the listener. If
// the voice engine refuses to delete the channel, the session stays and KNcErrGeneral comes back.
// After removal every later call id drops by one, so the id handed to HandleCallReleased no longer
// names a slot of this call.
int CJinglePhone::EndSession(int callId, bool notify, TJingleTerminationReason reason, const QString& text)
{
    if (!iVoiceEngine) {
        PHONE_LOG << "CJinglePhone::EndSession, iVoiceEngine is null";
        return KNcErrGeneral;
    }
    if (!IsValidCallId(callId))
        return KNcErrOutOfRange;
    CJingleSession* session = iSessions[callId];
    if (session && session->AudioChannel() >= 0 && !iVoiceEngine->DeleteChannel(session->AudioChannel()))
        return KNcErrGeneral;
    iSessions.Delete(callId);
    if (notify)
        iListener.HandleCallReleased(callId, reason, text);
    // The local audio channel carries the tones of a call that has no
    // channel of its own yet (its ring or dial tone): it goes with the last
    // session only, so that refusing a second caller leaves the current
    // call's tone playing.
    if (iVoiceEngine && iSessions.Count() == 0)
        iVoiceEngine->CloseLocalAudioChannel();
    return KNcErrNone;
}

// Checks, in order, for the voice engine, a first codec, an open channel and a raw-UDP candidate
// of the peer; any missing one gives KNcErrGeneral. Otherwise the engine's own result is passed
// on, which AcceptCall tests for KNcErrSoundDevice.
int CJinglePhone::StartRTPStream(CJingleSession& session)
{
    if (!iVoiceEngine) {
        PHONE_LOG << "CJinglePhone::StartRTPStream, iVoiceEngine is null";
        return KNcErrGeneral;
    }
    if (session.Codecs().Count() == 0) {
        PHONE_LOG << "StartRTPStream. got no codec! ";
        return KNcErrGeneral;
    }
    CCodec* codec = session.Codecs()[0];
    PHONE_LOG << "StartRTPStream. Using codec: " << codec->PayloadType();
    if (session.AudioChannel() < 0) {
        PHONE_LOG << "StartRTPStream. got no open audio channel! ";
        return KNcErrGeneral;
    }
    CJingleContent* remote = session.RemoteContentInfo();
    if (!remote || remote->GetTransportType() != EJingleTransportRawUdp
        || remote->Transport()->TransportCandidates().Count() == 0)
        return KNcErrGeneral;
    auto* candidate =
        dynamic_cast<CJingleTransportCandidateRawUdp*>(remote->Transport()->GetPreferredTransportCandidate());
    if (!candidate || !candidate->IpAddress())
        return KNcErrGeneral;
    return iVoiceEngine->StartRtpStream(*codec, session.AudioChannel(), *candidate->IpAddress(), candidate->Port());
}

int CJinglePhone::StopRTPStream(CJingleSession& session)
{
    // With no voice engine this still reports success, as long as the session has a channel.
    if (session.AudioChannel() < 0) {
        PHONE_LOG << "StopRTPStream. got no open audio channel! ";
        return KNcErrGeneral;
    }
    if (iVoiceEngine)
        iVoiceEngine->StopRtpStream(session.AudioChannel());
    return KNcErrNone;
}

int CJinglePhone::GetCallState(int callId, TJingleSessionState& state) const
{
    // For an invalid id, state is left untouched.
    if (!IsValidCallId(callId))
        return KNcErrOutOfRange;
    state = iSessions[callId]->State();
    return KNcErrNone;
}

// Maps a voice-engine channel back to a call id; -1 when no session uses that channel.
int CJinglePhone::GetCallId(int channel) const
{
    for (int i = 0; i < iSessions.Count(); ++i) {
        if (iSessions[i]->AudioChannel() == channel)
            return i;
    }
    return -1;
}

TJingleGateway CJinglePhone::getGateway(int callId) const
{
    // Invalid ids fall back to the jingle route.
    return IsValidCallId(callId) ? iSessions[callId]->ServerGateway() : EJingleGatewayJingle;
}

// The number only when the peer's content uses a dial-in transport and its preferred candidate is
// a dial-in one; null otherwise.
const QString* CJinglePhone::GetDialInNumber(int callId) const
{
    if (!IsValidCallId(callId))
        return nullptr;
    CJingleContent* remote = iSessions[callId]->RemoteContentInfo();
    if (!remote || remote->GetTransportType() != EJingleTransportDialIn)
        return nullptr;
    auto* candidate =
        dynamic_cast<CJingleTransportCandidateDialIn*>(remote->Transport()->GetPreferredTransportCandidate());
    return candidate ? candidate->DialInNumber() : nullptr;
}

int CJinglePhone::SendDTMFTone(int callId, int event, bool playLocally)
{
    if (!iVoiceEngine) {
        PHONE_LOG << "CJinglePhone::SendDTMFTone, iVoiceEngine is null";
        return KNcErrGeneral;
    }
    // Needs a call with an open channel; a false from the voice engine becomes KNcErrGeneral.
    if (!IsValidCallId(callId) || iSessions[callId]->AudioChannel() < 0)
        return KNcErrOutOfRange;
    return iVoiceEngine->SendDTMFTone(iSessions[callId]->AudioChannel(), event, playLocally) ? KNcErrNone
                                                                                             : KNcErrGeneral;
}

int CJinglePhone::PlayDTMFTone(int event)
{
    if (!iVoiceEngine) {
        PHONE_LOG << "CJinglePhone::PlayDTMFTone, iVoiceEngine is null";
        return KNcErrGeneral;
    }
    return iVoiceEngine->PlayDTMFTone(event) ? KNcErrNone : KNcErrGeneral;
}

int CJinglePhone::MuteMicrophone(int callId, bool mute)
{
    if (!iVoiceEngine) {
        PHONE_LOG << "CJinglePhone::MuteMicrophone, iVoiceEngine is null";
        return KNcErrGeneral;
    }
    if (!IsValidCallId(callId) || iSessions[callId]->AudioChannel() < 0)
        return KNcErrOutOfRange;
    return iVoiceEngine->MuteMicrophone(iSessions[callId]->AudioChannel(), mute) ? KNcErrNone : KNcErrGeneral;
}

int CJinglePhone::SetOutputVolumeScale(int callId, float scale)
{
    if (!iVoiceEngine)
        return KNcErrGeneral;
    if (!IsValidCallId(callId) || iSessions[callId]->AudioChannel() < 0)
        return KNcErrOutOfRange;
    return iVoiceEngine->SetOutputVolumeScale(iSessions[callId]->AudioChannel(), scale) ? KNcErrNone
                                                                                        : KNcErrGeneral;
}

int CJinglePhone::SpeakerVolume()
{
    // -1 without a voice engine.
    return iVoiceEngine ? iVoiceEngine->SpeakerVolume() : -1;
}

bool CJinglePhone::SetSpeakerVolume(int volume)
{
    return iVoiceEngine && iVoiceEngine->SetSpeakerVolume(volume);
}

// The ringtone setters only store the file name. An empty name makes the matching Start, Stop,
// Replay or Play wrapper return KNcErrOutOfRange.
int CJinglePhone::SetOutgoingRingtone(const QString& file)
{
    iOutgoingRingtone = file;
    return KNcErrNone;
}

int CJinglePhone::SetDialingRingtone(const QString& file)
{
    iDialingRingtone = file;
    return KNcErrNone;
}

int CJinglePhone::SetNumberBusyRingtone(const QString& file)
{
    iNumberBusyRingtone = file;
    return KNcErrNone;
}

int CJinglePhone::SetConnectionErrorRingtone(const QString& file)
{
    iConnectionErrorRingtone = file;
    return KNcErrNone;
}

// Plays on the call's own channel. When the id is invalid or the call has no channel yet, it plays
// on the shared local channel instead.
int CJinglePhone::StartRingtone(int callId, const QString& file, bool loop)
{
    if (!iVoiceEngine) {
        PHONE_LOG << "CJinglePhone::StartRingtone, iVoiceEngine is null";
        return KNcErrGeneral;
    }
    int channel = IsValidCallId(callId) ? iSessions[callId]->AudioChannel() : -1;
    if (channel < 0) {
        PHONE_LOG << "No active session for aCallId, opening a local audio channel";
        channel = iVoiceEngine->OpenLocalAudioChannel();
        if (channel < 0) {
            PHONE_LOG << "invalid audio channel";
            return KNcErrOutOfRange;
        }
    }
    iVoiceEngine->PlayRingtone(channel, file, loop);
    return KNcErrNone;
}

// Finds the channel as StartRingtone does, opening the local one if needed. It closes the local
// channel afterwards in every case, even when the tone played on the call's own channel.
int CJinglePhone::StopRingtone(int callId)
{
    if (!iVoiceEngine) {
        PHONE_LOG << "CJinglePhone::StopRingtone, iVoiceEngine is null";
        return KNcErrGeneral;
    }
    int channel = IsValidCallId(callId) ? iSessions[callId]->AudioChannel() : -1;
    if (channel < 0) {
        channel = iVoiceEngine->OpenLocalAudioChannel();
        if (channel < 0) {
            PHONE_LOG << "invalid audio channel";
            return KNcErrGeneral;
        }
    }
    iVoiceEngine->StopPlayingRingtone(channel);
    iVoiceEngine->CloseLocalAudioChannel();
    return KNcErrNone;
}

int CJinglePhone::ReplayRingtone(int callId, const QString& file)
{
    // One play, never looped.
    return StartRingtone(callId, file, false);
}

int CJinglePhone::StartOutgoingRingtone(int callId, bool loop)
{
    return iOutgoingRingtone.isEmpty() ? KNcErrOutOfRange : StartRingtone(callId, iOutgoingRingtone, loop);
}

int CJinglePhone::StartDialingRingtone(int callId, bool loop)
{
    return iDialingRingtone.isEmpty() ? KNcErrOutOfRange : StartRingtone(callId, iDialingRingtone, loop);
}

int CJinglePhone::StopOutgoingRingtone(int callId)
{
    return iOutgoingRingtone.isEmpty() ? KNcErrOutOfRange : StopRingtone(callId);
}

int CJinglePhone::StopDialingRingtone(int callId)
{
    return iDialingRingtone.isEmpty() ? KNcErrOutOfRange : StopRingtone(callId);
}

int CJinglePhone::ReplayOutgoingRingtone(int callId)
{
    return iOutgoingRingtone.isEmpty() ? KNcErrOutOfRange : ReplayRingtone(callId, iOutgoingRingtone);
}

int CJinglePhone::ReplayDialingRingtone(int callId)
{
    return iDialingRingtone.isEmpty() ? KNcErrOutOfRange : ReplayRingtone(callId, iDialingRingtone);
}

int CJinglePhone::PlayNumberBusyRingtone(int callId)
{
    return iNumberBusyRingtone.isEmpty() ? KNcErrOutOfRange : StartRingtone(callId, iNumberBusyRingtone, false);
}

int CJinglePhone::PlayConnectionErrorRingtone(int callId)
{
    return iConnectionErrorRingtone.isEmpty() ? KNcErrOutOfRange
                                              : StartRingtone(callId, iConnectionErrorRingtone, false);
}

// The macro is this file's own: the library compiles in unity batches.
#undef PHONE_LOG
