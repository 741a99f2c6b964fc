/*
 * Holds one call's addresses and ids as they were given. The peer address starts out equal to the
 * reply address, and SetJidToSendTo changes only the reply address, so the peer stays as it was.
 * New returns null instead of throwing when memory runs out, and both setters always report
 * success. The transport type is read from the remote content and is none until a remote content
 * is set.
 */
#include "jingle/JingleSession.h"

#include <new>

CJingleSession::CJingleSession(const QString& jidToSendTo, const QString& contactJid, const QString& sessionId,
                               const QString& initiator, const QString& responder, TJingleGateway route)
    : iRoute(route)
    , iContactJid(contactJid)
    , iSessionId(sessionId)
    , iInitiator(initiator)
    , iResponder(responder)
    , iJidToSendTo(jidToSendTo)
    , iPeerJid(jidToSendTo)
{
}

CJingleSession* CJingleSession::New(const QString& jidToSendTo, const QString& contactJid, const QString& sessionId,
                                    const QString& initiator, const QString& responder, TJingleGateway route)
{
    return new (std::nothrow) CJingleSession(jidToSendTo, contactJid, sessionId, initiator, responder, route);
}

int CJingleSession::SetJidToSendTo(const QString& jid)
{
    iJidToSendTo = jid;
    return KNcErrNone;
}

int CJingleSession::SetLastSentIqId(const QString& iqId)
{
    iLastSentIqId = iqId;
    return KNcErrNone;
}

void CJingleSession::SetResponder(const QString& responder)
{
    if (iResponder != responder)
        iResponder = responder;
}

TJingleTransportType CJingleSession::GetTransportType() const
{
    return iRemoteContent ? iRemoteContent->GetTransportType() : EJingleTransportNone;
}
