// Jingle call signalling on the command bus: a request in either direction
// (a transaction that carries one CJingleStanza), and the empty result and
// the error with which the client answers a received request (or which it
// received). The classes hold data only; the call management's translators
// give them their wire form.
#pragma once

#include "command_library/command.h"
#include "command_library/transaction.h"
#include "jingle/JingleStanza.h"
#include "jingle/JingleTypes.h"

#include <QString>

#include <memory>

namespace command_library {

class JingleRequest : public Transaction
{
    Q_OBJECT
public:
    static constexpr int TIMEOUT = 120000;

    // Outgoing: refers to the caller's stanza, which is read only while the
    // request is translated; the transaction id is the stanza's IQ id.
    explicit JingleRequest(CJingleStanza& stanza);
    // Incoming: a stanza of its own with these values. When it cannot be
    // made the request carries none (getJingleStanza() is null).
    JingleRequest(TJingleAction action, const QString& iqId, QString& from, const QString& to, const QString& sid,
                  const QString& initiator);
    ~JingleRequest() override;

    CJingleStanza* getJingleStanza() const { return jingleStanza; }
    TJingleAction getJingleAction() const;
    void setErrorCode(const TJingleXmppErrorCode& code) { errorCode = code; }
    void setFrom(const std::shared_ptr<object_library::JabberId>& jid) { from = jid; }
    // The responder when the stanza has one, else its addressee.
    QString getToUser() const;
    QString getFromUser() const;
    std::shared_ptr<object_library::JabberId> getFromJid() const override { return from; }

    // The code of the error answer; -1 until one arrived.
    TJingleXmppErrorCode errorCode = EJingleXmppErrorNone;

private:
    void takeIdentity();

    CJingleStanza* jingleStanza = nullptr;
    bool ownsStanza = false;
    // First the stanza's initiator, then the sender of an error answer.
    std::shared_ptr<object_library::JabberId> from;
};

// The empty result that acknowledges a received request.
class JingleResult : public Command
{
public:
    JingleResult(const QString& iqId, const QString& to);
    JingleResult(QString iqId, std::shared_ptr<object_library::JabberId> to);

    std::shared_ptr<object_library::JabberId> jid;
    QString iqId;
};

// An error: one the client sends in answer to a received request
// (received false), or one it received from a peer (received true).
class JingleError : public Command
{
public:
    JingleError(const QString& iqId, bool received, const QString& jid, TJingleXmppErrorCode code,
                TJingleErrorCondition condition);
    JingleError(QString iqId, bool received, std::shared_ptr<object_library::JabberId> jid,
                TJingleXmppErrorCode code, TJingleErrorCondition condition);

    // A received error is filed under its sender; an error to send has none.
    std::shared_ptr<object_library::JabberId> getFromJid() const override;

    QString iqId;
    bool received;
    TJingleErrorCondition condition;
    TJingleXmppErrorCode errorCode;
    std::shared_ptr<object_library::JabberId> jid;
};

} // namespace command_library
