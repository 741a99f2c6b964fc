/*
 * Builds Jingle requests, results and errors. A request either points at a caller's stanza it does
 * not own, or creates and owns one through CJingleStanza::New. In both cases takeIdentity then
 * copies the stanza's initiator into the sender and its IQ id into the transaction id. Each
 * accessor falls back to an empty or unknown value when there is no stanza.
 */
#include "jinglecommands.h"

#include "object_library/jabberid.h"

namespace command_library {

JingleRequest::JingleRequest(CJingleStanza& stanza)
    : Transaction(JINGLE_REQUEST, TIMEOUT, true), jingleStanza(&stanza), ownsStanza(false)
{
    takeIdentity();
}

JingleRequest::JingleRequest(TJingleAction action, const QString& iqId, QString& fromAddress, const QString& to,
                             const QString& sid, const QString& initiator)
    : Transaction(JINGLE_REQUEST, TIMEOUT, true)
    , jingleStanza(CJingleStanza::New(action, iqId, fromAddress, to, sid, initiator))
    , ownsStanza(true)
{
    takeIdentity();
}

// Deletes only a stanza this request created; in the reference form the stanza stays with the
// caller.
JingleRequest::~JingleRequest()
{
    if (ownsStanza)
        delete jingleStanza;
}

void JingleRequest::takeIdentity()
{
    // When New gave no stanza, the request keeps the id and the null sender it started with.
    if (!jingleStanza)
        return;
    // An empty initiator leaves from null rather than making an empty JabberId.
    if (!jingleStanza->Initiator().isEmpty())
        from = std::make_shared<object_library::JabberId>(jingleStanza->Initiator());
    replaceTransactionId(jingleStanza->IqId());
}

TJingleAction JingleRequest::getJingleAction() const
{
    return jingleStanza ? jingleStanza->Action() : EJingleActionUnknown;
}

QString JingleRequest::getToUser() const
{
    if (!jingleStanza)
        return QString();
    // Responder() is a pointer; when it is set, its text is used in place of To().
    return jingleStanza->Responder() ? *jingleStanza->Responder() : jingleStanza->To();
}

QString JingleRequest::getFromUser() const
{
    return jingleStanza ? jingleStanza->Initiator() : QString();
}

JingleResult::JingleResult(const QString& id, const QString& to)
    : Command(JINGLE_RESULT), jid(std::make_shared<object_library::JabberId>(to)), iqId(id)
{
}

JingleResult::JingleResult(QString id, std::shared_ptr<object_library::JabberId> to)
    : Command(JINGLE_RESULT), jid(std::move(to)), iqId(std::move(id))
{
}

JingleError::JingleError(const QString& id, bool wasReceived, const QString& address, TJingleXmppErrorCode code,
                         TJingleErrorCondition jingleCondition)
    : Command(JINGLE_ERROR)
    , iqId(id)
    , received(wasReceived)
    , condition(jingleCondition)
    , errorCode(code)
    , jid(std::make_shared<object_library::JabberId>(address))
{
}

JingleError::JingleError(QString id, bool wasReceived, std::shared_ptr<object_library::JabberId> address,
                         TJingleXmppErrorCode code, TJingleErrorCondition jingleCondition)
    : Command(JINGLE_ERROR)
    , iqId(std::move(id))
    , received(wasReceived)
    , condition(jingleCondition)
    , errorCode(code)
    , jid(std::move(address))
{
}

std::shared_ptr<object_library::JabberId> JingleError::getFromJid() const
{
    // For an error to send, jid is the addressee, so only a received error reports jid as its
    // sender, and any other returns null.
    return received ? jid : nullptr;
}

} // namespace command_library
