// The call-signalling engine: every call of the signed-in user as a session,
// the Jingle requests of the calls it places and answers, its reaction to
// the requests that arrive, the codec agreed with the other side, the local
// RTP port and media address, and the voice engine driven for channels,
// streams, ring tones, DTMF and volumes. It never touches XML or the
// network: requests leave through an MJingleXmppInterface partner and call
// events go to an MJinglePhoneListener partner.
//
// A call id is the index of its session in the session list: ending a call
// moves every later call one index down.
//
// Only the peer of a session speaks for the other side of its call: the
// address the session was placed to or received from, compared as a bare
// JID, or, when that is one of the service's components, any of them. A
// request for an existing session from anybody else is refused as an
// unknown session and changes nothing; an error from anybody else is
// ignored.
#pragma once

#include "jingle/Codec.h"
#include "jingle/JingleContent.h"
#include "jingle/JingleSession.h"
#include "jingle/JingleStanza.h"
#include "jingle/JingleTypes.h"
#include "jingle/NcPointerArray.h"
#include "jingle/VoiceEngine.h"

#include <QString>
#include <QStringList>

// Call events of the phone. Every result is ignored.
class MJinglePhoneListener
{
public:
    // A session-initiate was taken, acknowledged and answered with ringing.
    // The caller text is the offered content's name when it has one, else
    // the initiator.
    virtual int HandleIncomingCall(int callId, const QString& caller, const QString& initiator,
                                   TJingleGateway route) = 0;
    virtual int HandleCallAlerted(int callId) = 0;
    virtual int HandleDialInCallAccepted(int callId, const QString& number, bool national) = 0;
    virtual int HandleReceivingEarlyMedia(int callId);
    virtual int HandleCallAnswered(int callId) = 0;
    // The reason text is null when the other side gave none.
    virtual int HandleCallReleased(int callId, TJingleTerminationReason reason, const QString& text) = 0;
    virtual ~MJinglePhoneListener();
};

// The road to the other side. The addressee of every answer is the from
// address of the request it answers.
class MJingleXmppInterface
{
public:
    // 0 when the request was handed to the server; the stanza need not
    // outlive the call.
    virtual int SendJingleStanza(CJingleStanza& stanza) = 0;
    virtual int SendIqResult(const QString& iqId, const QString& to) = 0;
    virtual int SendIqError(const QString& iqId, const QString& to, TJingleXmppErrorCode code,
                            TJingleErrorCondition condition) = 0;
    virtual ~MJingleXmppInterface();
};

class CJinglePhone
{
public:
    CJinglePhone(MJinglePhoneListener& listener, MJingleXmppInterface& xmppInterface);
    virtual ~CJinglePhone();
    CJinglePhone(const CJinglePhone&) = delete;
    CJinglePhone& operator=(const CJinglePhone&) = delete;

    // Set-up.
    int Initialize(CVoiceEngine* voiceEngine, const QString& serverDomain, const QString& userJid,
                   const QString& localIp, int localPort);
    void Uninitialize();
    int SetPublicIp(const QString& ipAddress, int port);
    int UpdateFullJidCurrentUser(const QString& jid);
    int AddCodec(TJingleGateway route, int payloadType, const QString& name, int clockRate);
    int AddCodec(int payloadType, const QString& name, int clockRate);
    CVoiceEngine* VoiceEngine() const { return iVoiceEngine; }
    // Components the server listed besides those named "<label>.<server
    // domain>"; they count as service components too.
    void SetServiceJids(const QStringList& jids) { iServiceJids = jids; }

    // Calls.
    virtual int Call(const QString& callee, int& callId, TJingleGateway route, TJingleCallType callType);
    virtual int AcceptCall(int callId, TJingleCallType callType);
    int RejectCall(int callId);
    int ReleaseCall(int callId, TJingleTerminationReason reason, bool notify);
    virtual int EndSession(int callId, bool notify, TJingleTerminationReason reason, const QString& text);
    virtual int ProcessIncomingJingleStanza(CJingleStanza& stanza);
    virtual int ProcessSessionAcceptTransport(int& callId, CJingleStanza& stanza, CJingleContent& content,
                                              TJingleTransportType transportType);
    virtual TJingleGateway DetermineGatewayID(const QString& jid);
    // The outcome of one of the phone's own requests (an error answer or a
    // time-out): true when it ended a session. It ends a session whose offer
    // or whose answer still waits for the other side to take it up.
    bool ProcessIqError(const QString& iqId, const QString& from, TJingleXmppErrorCode code);
    // An error that arrived outside a pending request: it counts only when it
    // comes from the peer of the session it names.
    bool ProcessReceivedIqError(const QString& iqId, const QString& from, TJingleXmppErrorCode code);
    int ProcessPresenceUnavailable(const QString& jid);

    // Queries.
    int GetCallState(int callId, TJingleSessionState& state) const;
    int GetCallId(int channel) const;
    TJingleGateway getGateway(int callId) const;
    const QString* GetDialInNumber(int callId) const;
    int SessionCount() const { return iSessions.Count(); }
    CJingleSession* SessionAt(int callId) const;
    int NextRtpPort() const { return iNextRtpPort; }
    const CNcPointerArray<CCodec>& RouteCodecs(TJingleGateway route) const { return *iCodecs[route]; }

    // Media controls.
    int SendDTMFTone(int callId, int event, bool playLocally);
    int PlayDTMFTone(int event);
    int MuteMicrophone(int callId, bool mute);
    int SetOutputVolumeScale(int callId, float scale);
    int SpeakerVolume();
    bool SetSpeakerVolume(int volume);

    // Ring tones.
    int SetOutgoingRingtone(const QString& file);
    int SetDialingRingtone(const QString& file);
    int SetNumberBusyRingtone(const QString& file);
    int SetConnectionErrorRingtone(const QString& file);
    int StartRingtone(int callId, const QString& file, bool loop);
    int StopRingtone(int callId);
    int ReplayRingtone(int callId, const QString& file);
    int StartOutgoingRingtone(int callId, bool loop);
    int StartDialingRingtone(int callId, bool loop);
    int StopOutgoingRingtone(int callId);
    int StopDialingRingtone(int callId);
    int ReplayOutgoingRingtone(int callId);
    int ReplayDialingRingtone(int callId);
    int PlayNumberBusyRingtone(int callId);
    int PlayConnectionErrorRingtone(int callId);

    // Whether the address is one of the service's components: no node and
    // "jingle.", "sip.", "vout.", "voicemail." or "rp." followed by the
    // server domain, or one that the server listed.
    bool IsServiceComponent(const QString& jid) const;
    // Whether the address may speak for the other side of the session.
    bool IsSessionPeer(const CJingleSession& session, const QString& from) const;

protected:
    int FindSessionIndex(const QString& sessionId) const;
    CCodec* FindLocalCodec(TJingleGateway route, const CCodec& remoteCodec) const;
    int AddSessionCodec(CJingleSession& session, const CCodec& localCodec, const CCodec& remoteCodec);
    int AddCodecsToContent(CJingleContent* content, const CNcPointerArray<CCodec>& codecs);
    int SendTerminate(TJingleTerminationReason reason, int callId);
    int SendInfoStanza(TJingleSessionInfoType type, CJingleSession& session);
    bool IsValidCallId(int callId) const { return callId >= 0 && callId < iSessions.Count(); }
    // The session of a request for an existing session, when its sender is
    // the session's peer; otherwise -1, and the request was answered with
    // 400/unknown-session.
    int FindPeerSessionIndex(CJingleStanza& stanza);
    // The port a new call gathers on or opens its channel on first.
    int GatheringPort() const { return iRtpPort >= 0 ? iRtpPort : iNextRtpPort; }
    // Drops a session that never reached the other side, with its channel.
    void DiscardSession(CJingleSession* session);
    void RemoveSession(const QString& sessionId);

    int OpenRtpAudioChannel(CJingleSession& session);
    // Sets up sending and playing telephone events on the session's audio channel.
    void InitSessionDTMF(CJingleSession& session, int channel);
    int AddDefaultTransportCandidate(CJingleSession& session, CJingleTransport* transport);
    int AddRawUdpTransport(CJingleSession& session, CJingleStanza& stanza, const CNcPointerArray<CCodec>& codecs);
    int AddDialInTransport(CJingleStanza& stanza);
    int ForwardCallToDialIn(CJingleSession& session);
    int StartRTPStream(CJingleSession& session);
    int StopRTPStream(CJingleSession& session);
    QString AllocServerJid(TJingleGateway route) const;

    // The inbound half.
    int ProcessSessionInitiate(CJingleStanza& stanza);
    int ProcessSessionInfo(CJingleStanza& stanza);
    int ProcessSessionTerminate(CJingleStanza& stanza);
    int ProcessSessionAccept(CJingleStanza& stanza);
    int ProcessSessionAcceptRawUdpTransport(int& callId, CJingleStanza& stanza, CJingleContent& content,
                                            bool earlyMedia);
    int ProcessSessionAcceptDialInTransport(int& callId, CJingleStanza& stanza, CJingleContent& content);
    int RefuseAcceptedContent(int callId, CJingleStanza& stanza, TJingleXmppErrorCode code,
                              TJingleErrorCondition condition);

    QString iServerDomain;
    QString iUserJid;
    QString iLocalIp;
    int iRtpPort = -1;
    QString iOutgoingRingtone;
    QString iDialingRingtone;
    QString iNumberBusyRingtone;
    QString iConnectionErrorRingtone;
    QString iPublicIp;
    int iPublicPort = -1;
    int iNextRtpPort = 5004;
    CNcPointerArray<CCodec>* iCodecs[KJingleGatewayCount];
    CNcPointerArray<CJingleSession> iSessions{2};
    CVoiceEngine* iVoiceEngine = nullptr;
    MJinglePhoneListener& iListener;
    MJingleXmppInterface& iXmppInterface;
    QStringList iServiceJids;
};
