// The inbound half of the phone: received requests, the transport of an
// accepted content, error answers to the phone's own requests and contacts
// going offline. Every request the phone handles is answered exactly once;
// only a repeated session-initiate from the session's own peer stays
// unanswered.
#include "jingle/JinglePhone.h"

#include "jingle/JingleLog.h"
#include "jingle/Osa.h"

#define PHONE_LOG JINGLE_LOG("JinglePhone")

namespace {

// An unnamed codec logs as an empty string instead of dereferencing a null name.
QString nameOf(const CCodec& codec)
{
    return codec.Name() ? *codec.Name() : QString();
}

// The account part of an address, for comparing initiator and sender.
QString bareLower(const QString& jid)
{
    const int slash = jid.indexOf(QLatin1Char('/'));
    return (slash >= 0 ? jid.left(slash) : jid).toLower();
}

// An error or a time-out of the session's last request ends it while the
// other side has yet to take the call up: an offer not acknowledged, or an
// answer the caller never acknowledged (without its acknowledgement the
// checks never start, and the call would wait in silence for good).
bool endsOnRequestError(TJingleSessionState state)
{
    return state == EJingleSessionNew || state == EJingleSessionAcceptSent;
}

} // namespace

// A content-add goes down the session-accept path, and the transport step later treats it as early
// media. Any other action is refused with service-unavailable, yet the result still reports
// success.
int CJinglePhone::ProcessIncomingJingleStanza(CJingleStanza& stanza)
{
    switch (stanza.Action()) {
    case EJingleSessionInitiate:
        return ProcessSessionInitiate(stanza);
    case EJingleSessionInfo:
        return ProcessSessionInfo(stanza);
    case EJingleSessionTerminate:
        return ProcessSessionTerminate(stanza);
    case EJingleSessionAccept:
    case EJingleContentAdd:
        return ProcessSessionAccept(stanza);
    default:
        iXmppInterface.SendIqError(stanza.IqId(), stanza.From(), EJingleXmppServiceUnavailable, EJingleConditionNone);
        return KNcErrNone;
    }
}

int CJinglePhone::ProcessSessionInitiate(CJingleStanza& stanza)
{
    const int existing = FindSessionIndex(stanza.SessionId());
    if (existing >= 0) {
        // A repeat from the peer is not answered; anybody else naming the
        // session learns nothing of it.
        if (!IsSessionPeer(*iSessions[existing], stanza.From()))
            iXmppInterface.SendIqError(stanza.IqId(), stanza.From(), EJingleXmppBadRequest,
                                       EJingleConditionUnknownSession);
        return KNcErrNone;
    }
    // Everybody calls in their own name; only the service's own components
    // place calls for others. A user, another server or a component of
    // another server naming someone else is refused: it would ring as a
    // call from that party.
    if (!IsServiceComponent(stanza.From()) && bareLower(stanza.Initiator()) != bareLower(stanza.From())) {
        PHONE_LOG << "CJinglePhone: a session-initiate whose initiator is not its sender: " << stanza.From();
        iXmppInterface.SendIqError(stanza.IqId(), stanza.From(), EJingleXmppBadRequest, EJingleConditionNone);
        return KNcErrNone;
    }

    // The sender becomes both the reply address and the peer, the initiator becomes the contact,
    // and the signed-in user becomes the responder.
    const TJingleGateway route = DetermineGatewayID(stanza.From());
    CJingleSession* session = CJingleSession::New(stanza.From(), stanza.Initiator(), stanza.SessionId(),
                                                  stanza.Initiator(), iUserJid, route);
    // The count taken before adding is the index the new session gets in the list; SendTerminate
    // is given this id below.
    const int callId = iSessions.Count();
    // When creating or adding fails, the session is deleted (deleting null does nothing), the
    // request gets 500 and the result is no-memory.
    if (!session || iSessions.Add(session) != KNcErrNone) {
        delete session;
        iXmppInterface.SendIqError(stanza.IqId(), stanza.From(), EJingleXmppInternalServerError,
                                   EJingleConditionNone);
        return KNcErrNoMemory;
    }
    // The session is already listed at this point, so an offer without content has to remove it
    // again after the 400 answer.
    if (stanza.Contents().Count() == 0) {
        iXmppInterface.SendIqError(stanza.IqId(), stanza.From(), EJingleXmppBadRequest, EJingleConditionNone);
        RemoveSession(stanza.SessionId());
        return KNcErrNone;
    }
    // Only the first content is taken out of the stanza and given to the session; any further
    // contents are ignored.
    CJingleContent* content = stanza.Contents().Remove(0);
    session->SetRemoteContentInfo(content);
    const QString caller = content->Name() && !content->Name()->isEmpty() ? *content->Name() : stanza.Initiator();
    // Each offered codec that has a local match on this route is kept, in the caller's order, as a
    // pair of the local and the remote description.
    for (int i = 0; i < content->Codecs().Count(); ++i) {
        const CCodec& remote = *content->Codecs()[i];
        if (CCodec* local = FindLocalCodec(route, remote))
            AddSessionCodec(*session, *local, remote);
    }
    // With no codec in common, the offer gets 501/unsupported-info and a terminate with
    // media-error follows. The session is then dropped without the listener ever hearing of the
    // call.
    if (session->Codecs().Count() == 0) {
        iXmppInterface.SendIqError(stanza.IqId(), stanza.From(), EJingleXmppFeatureNotImplemented,
                                   EJingleConditionUnsupportedInfo);
        SendTerminate(EJingleReasonMediaError, callId);
        RemoveSession(stanza.SessionId());
        return KNcErrNone;
    }
    // The order is acknowledgement, then ringing, then the listener. The index is looked up
    // afresh, and the listener is skipped when the session is no longer listed.
    iXmppInterface.SendIqResult(stanza.IqId(), stanza.From());
    SendInfoStanza(EJingleSessionInfoRinging, *session);
    const int index = FindSessionIndex(stanza.SessionId());
    if (index >= 0)
        iListener.HandleIncomingCall(index, caller, stanza.Initiator(), route);
    return KNcErrNone;
}

int CJinglePhone::ProcessSessionInfo(CJingleStanza& stanza)
{
    const int callId = FindPeerSessionIndex(stanza);
    if (callId < 0)
        return KNcErrNone;
    CJingleSession* session = iSessions[callId];
    // Every info request from the peer moves the reply address to its exact sender; if that fails,
    // the request gets 500 and is not acknowledged.
    if (session->SetJidToSendTo(stanza.From()) != KNcErrNone) {
        iXmppInterface.SendIqError(stanza.IqId(), stanza.From(), EJingleXmppInternalServerError,
                                   EJingleConditionNone);
        return KNcErrNoMemory;
    }
    iXmppInterface.SendIqResult(stanza.IqId(), stanza.From());
    if (stanza.Responder())
        session->SetResponder(*stanza.Responder());
    if (stanza.SessionInfoType() == EJingleSessionInfoRinging)
        iListener.HandleCallAlerted(callId);
    return KNcErrNone;
}

int CJinglePhone::ProcessSessionTerminate(CJingleStanza& stanza)
{
    const int callId = FindPeerSessionIndex(stanza);
    if (callId < 0)
        return KNcErrNone;
    // The request is acknowledged before the session ends; the reason text is passed on as a null
    // string when the stanza carries none.
    iXmppInterface.SendIqResult(stanza.IqId(), stanza.From());
    const int index = FindSessionIndex(stanza.SessionId());
    if (index >= 0) {
        const QString* text = stanza.TerminationReasonText();
        EndSession(index, true, stanza.TerminationReason(), text ? *text : QString());
    }
    return KNcErrNone;
}

int CJinglePhone::ProcessSessionAccept(CJingleStanza& stanza)
{
    int callId = FindPeerSessionIndex(stanza);
    if (callId < 0)
        return KNcErrNone;
    CJingleSession* session = iSessions[callId];
    // An accept for a call that is already active is refused as out of order and leaves the
    // session unchanged. An early-media session can still be accepted and move to active.
    if (session->State() == EJingleSessionActive) {
        iXmppInterface.SendIqError(stanza.IqId(), stanza.From(), EJingleXmppBadRequest, EJingleConditionOutOfOrder);
        return KNcErrNone;
    }
    if (session->SetJidToSendTo(stanza.From()) != KNcErrNone) {
        iXmppInterface.SendIqError(stanza.IqId(), stanza.From(), EJingleXmppInternalServerError,
                                   EJingleConditionNone);
        return KNcErrNoMemory;
    }
    if (stanza.Responder())
        session->SetResponder(*stanza.Responder());
    if (stanza.Contents().Count() == 0) {
        RefuseAcceptedContent(callId, stanza, EJingleXmppBadRequest, EJingleConditionNone);
        return KNcErrNone;
    }
    CJingleContent* content = stanza.Contents().Remove(0);
    session->SetRemoteContentInfo(content);
    // With a transport, the handler decides. Without one, or when the handler fails, the fallback
    // below answers 501 and ends the call, provided the session is still listed.
    if (content->Transport()
        && ProcessSessionAcceptTransport(callId, stanza, *content, content->GetTransportType()) == KNcErrNone)
        return KNcErrNone;
    // A handler that refused has answered, terminated and ended the session.
    const int index = FindSessionIndex(stanza.SessionId());
    if (index >= 0)
        RefuseAcceptedContent(index, stanza, EJingleXmppFeatureNotImplemented, EJingleConditionUnsupportedInfo);
    return KNcErrNone;
}

int CJinglePhone::RefuseAcceptedContent(int callId, CJingleStanza& stanza, TJingleXmppErrorCode code,
                                        TJingleErrorCondition condition)
{
    // The answer, the terminate and the end come in this order because SendTerminate needs the
    // call id before EndSession moves later calls down. The result is always KNcErrGeneral, so
    // callers can return it as their failure.
    iXmppInterface.SendIqError(stanza.IqId(), stanza.From(), code, condition);
    SendTerminate(EJingleReasonMediaError, callId);
    const int index = FindSessionIndex(stanza.SessionId());
    if (index >= 0)
        EndSession(index, true, EJingleReasonMediaError, QString());
    return KNcErrGeneral;
}

int CJinglePhone::ProcessSessionAcceptTransport(int& callId, CJingleStanza& stanza, CJingleContent& content,
                                                TJingleTransportType transportType)
{
    // Raw UDP counts as early media exactly when the request was a content-add. A dial-in
    // transport is taken only from a content-add; in a session-accept, like any other type, it
    // gives a general error with nothing answered, and the caller then refuses it.
    if (transportType == EJingleTransportRawUdp)
        return ProcessSessionAcceptRawUdpTransport(callId, stanza, content, stanza.Action() == EJingleContentAdd);
    if (transportType == EJingleTransportDialIn && stanza.Action() != EJingleSessionAccept)
        return ProcessSessionAcceptDialInTransport(callId, stanza, content);
    return KNcErrGeneral;
}

int CJinglePhone::ProcessSessionAcceptRawUdpTransport(int& callId, CJingleStanza& stanza, CJingleContent& content,
                                                      bool earlyMedia)
{
    CJingleSession* session = SessionAt(callId);
    if (!session)
        return KNcErrGeneral;
    const CCodec* local = nullptr;
    const CCodec* remote = nullptr;
    // The first offered codec with a local match on the session's route wins; the codecs after it
    // are not examined.
    for (int i = 0; i < content.Codecs().Count(); ++i) {
        local = FindLocalCodec(session->ServerGateway(), *content.Codecs()[i]);
        if (local) {
            remote = content.Codecs()[i];
            PHONE_LOG << "Local codec: " << nameOf(*local);
            PHONE_LOG << "Remote codec: " << nameOf(*remote);
            break;
        }
    }
    if (!local)
        return RefuseAcceptedContent(callId, stanza, EJingleXmppFeatureNotImplemented, EJingleConditionUnsupportedInfo);
    // The session's codec list is replaced by this single pair, dropping whatever an earlier offer
    // or early-media content left there.
    session->ResetCodecs();
    if (AddSessionCodec(*session, *local, *remote) != KNcErrNone)
        return RefuseAcceptedContent(callId, stanza, EJingleXmppFeatureNotImplemented, EJingleConditionUnsupportedInfo);

    // The request is acknowledged before media starts, so a stream failure below ends the call
    // without a second answer. An early-media stream is stopped first so that it starts again with
    // the codec just chosen.
    iXmppInterface.SendIqResult(stanza.IqId(), stanza.From());
    if (session->State() == EJingleSessionEarlyMedia)
        StopRTPStream(*session);
    const int result = StartRTPStream(*session);
    // A sound-device failure ends the call as stream-not-started and any other failure as
    // general-error. The peer is sent a terminate, the session ends with notify set, and the
    // stream's own error is returned.
    if (result != KNcErrNone) {
        const TJingleTerminationReason reason =
            result == KNcErrSoundDevice ? EJingleReasonStreamNotStarted : EJingleReasonGeneralError;
        SendTerminate(reason, callId);
        const int index = FindSessionIndex(stanza.SessionId());
        if (index >= 0)
            EndSession(index, true, reason, QString());
        return result;
    }
    // A content-add leads to early media and HandleReceivingEarlyMedia; a session-accept leads to
    // active and HandleCallAnswered. A later session-accept therefore turns early media into an
    // answered call.
    if (earlyMedia) {
        session->SetState(EJingleSessionEarlyMedia);
        iListener.HandleReceivingEarlyMedia(callId);
    } else {
        session->SetState(EJingleSessionActive);
        iListener.HandleCallAnswered(callId);
    }
    return KNcErrNone;
}

int CJinglePhone::ProcessSessionAcceptDialInTransport(int& callId, CJingleStanza& stanza, CJingleContent& content)
{
    CJingleSession* session = SessionAt(callId);
    if (!session)
        return KNcErrGeneral;
    // The preferred candidate must be a dial-in candidate that carries a number; anything else is
    // refused with 400 and ends the call.
    auto* candidate = content.Transport() ? dynamic_cast<CJingleTransportCandidateDialIn*>(
                                                content.Transport()->GetPreferredTransportCandidate())
                                          : nullptr;
    if (!candidate || !candidate->DialInNumber())
        return RefuseAcceptedContent(callId, stanza, EJingleXmppBadRequest, EJingleConditionNone);
    const QString number = *candidate->DialInNumber();
    const bool national = candidate->DialInNumberIsNational();
    PHONE_LOG << "dialInNumber: " << number;
    // No RTP stream is started for a dial-in call: it becomes active, and the listener gets the
    // number and whether it is national.
    iXmppInterface.SendIqResult(stanza.IqId(), stanza.From());
    session->SetState(EJingleSessionActive);
    iListener.HandleDialInCallAccepted(callId, number, national);
    return KNcErrNone;
}

// Only the first session whose last sent request id matches and whose state is new or accept-sent
// is ended, with no reason and notify set. For sessions in any other state the error changes
// nothing and the result is false.
bool CJinglePhone::ProcessIqError(const QString& iqId, const QString&, TJingleXmppErrorCode code)
{
    // The error's code goes with the release as its text, so that the user
    // can be told a missing service from a refused number.
    const QString text = code == EJingleXmppErrorNone ? QString() : QString::number(static_cast<int>(code));
    for (int i = 0; i < iSessions.Count(); ++i) {
        CJingleSession* session = iSessions[i];
        if (endsOnRequestError(session->State()) && session->LastSentIqId() && *session->LastSentIqId() == iqId) {
            EndSession(i, true, EJingleReasonNone, text);
            return true;
        }
    }
    return false;
}

bool CJinglePhone::ProcessReceivedIqError(const QString& iqId, const QString& from, TJingleXmppErrorCode code)
{
    // This finds the same first matching session as ProcessIqError. If the sender is not that
    // session's peer, the error is logged and dropped. If the sender is the peer, or no session
    // matches, ProcessIqError decides.
    for (int i = 0; i < iSessions.Count(); ++i) {
        CJingleSession* session = iSessions[i];
        if (endsOnRequestError(session->State()) && session->LastSentIqId() && *session->LastSentIqId() == iqId) {
            if (!IsSessionPeer(*session, from)) {
                PHONE_LOG << "CJinglePhone: an error for a session from another party than its peer: " << from;
                return false;
            }
            break;
        }
    }
    return ProcessIqError(iqId, from, code);
}

int CJinglePhone::ProcessPresenceUnavailable(const QString& jid)
{
    // The contact address is compared exactly, resource and case included. Only the first matching
    // session ends, and its EndSession result is returned.
    for (int i = 0; i < iSessions.Count(); ++i) {
        if (iSessions[i]->ContactJid() == jid)
            return EndSession(i, true, EJingleReasonNone, QString());
    }
    return KNcErrNone;
}

// The macro is this file's own: the library compiles in unity batches.
#undef PHONE_LOG
