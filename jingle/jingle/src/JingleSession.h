// What the phone keeps of one call: route, addresses, state, the content the
// other side offered or answered with, the voice-engine channel and the
// codecs both sides support. Its index in the phone's session list is the
// call id.
#pragma once

#include "jingle/Codec.h"
#include "jingle/JingleContent.h"
#include "jingle/JingleTypes.h"
#include "jingle/NcPointerArray.h"

#include <QString>

#include <memory>
#include <optional>

class CJingleSession
{
public:
    // Note the order: where to send first, the route last. The address the
    // session's requests first go to is also the session's peer for good:
    // only the peer may speak for the other side of the call.
    CJingleSession(const QString& jidToSendTo, const QString& contactJid, const QString& sessionId,
                   const QString& initiator, const QString& responder, TJingleGateway route);
    static CJingleSession* New(const QString& jidToSendTo, const QString& contactJid, const QString& sessionId,
                               const QString& initiator, const QString& responder, TJingleGateway route);

    TJingleGateway ServerGateway() const { return iRoute; }
    const QString& ContactJid() const { return iContactJid; }
    const QString& SessionId() const { return iSessionId; }
    const QString& Initiator() const { return iInitiator; }
    const QString& Responder() const { return iResponder; }
    TJingleSessionState State() const { return iState; }
    CJingleContent* RemoteContentInfo() const { return iRemoteContent.get(); }
    CNcPointerArray<CCodec>& Codecs() { return iCodecs; }
    int AudioChannel() const { return iAudioChannel; }
    const QString* LastSentIqId() const { return iLastSentIqId ? &*iLastSentIqId : nullptr; }
    const QString* JidToSendTo() const { return iJidToSendTo ? &*iJidToSendTo : nullptr; }
    const QString& PeerJid() const { return iPeerJid; }

    void SetState(TJingleSessionState state) { iState = state; }
    void SetAudioChannel(int channel) { iAudioChannel = channel; }
    // Takes ownership.
    void SetRemoteContentInfo(CJingleContent* content) { iRemoteContent.reset(content); }
    int SetJidToSendTo(const QString& jid);
    int SetLastSentIqId(const QString& iqId);
    // Replaces the responder unless it already equals the text.
    void SetResponder(const QString& responder);

    void ResetCodecs() { iCodecs.Clear(); }
    int AddCodec(CCodec* codec) { return iCodecs.Add(codec); }
    TJingleTransportType GetTransportType() const;

private:
    TJingleGateway iRoute;
    QString iContactJid;
    QString iSessionId;
    QString iInitiator;
    QString iResponder;
    std::optional<QString> iLastSentIqId;
    std::optional<QString> iJidToSendTo;
    TJingleSessionState iState = EJingleSessionNew;
    std::unique_ptr<CJingleContent> iRemoteContent;
    int iAudioChannel = -1;
    CNcPointerArray<CCodec> iCodecs{1};
    QString iPeerJid;
};
