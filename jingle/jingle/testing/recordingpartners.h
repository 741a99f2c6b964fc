// Partners of the phone for tests: each records, in order, what the phone
// asked of it, so a test reads the exact requests, answers and call events a
// received stanza caused.
//
// - RecordingPhoneListener: every call event.
// - RecordingXmppInterface: every request (a summary of the stanza: action,
//   ids, addresses, reason, ringing, the first content's transport and
//   codecs), result and error the phone sent.
// - FakeIcePartner: an ICE partner that "gathers" one host candidate on
//   127.0.0.1 and sends the offer or answer at once (or when told), and
//   records every call the phone made of it.
// - ScriptedVoiceEngine: the base voice engine with refusals on cue (ports
//   that cannot be opened, a stream start result, a channel that cannot be
//   deleted), recording what it was asked.
#pragma once

#include "jingle/JingleP2PPhone.h"
#include "jingle/VoiceEngine.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace jingle_testing {

struct CodecSummary {
    int payloadType = 0;
    QString name;
    int clockRate = 0;
};

// What the phone put in one request.
struct SentRequest {
    TJingleAction action = EJingleActionUnknown;
    QString iqId;
    QString from;
    QString to;
    QString sessionId;
    QString initiator;
    QString responder;
    TJingleTerminationReason reason = EJingleReasonNone;
    TJingleSessionInfoType info = EJingleSessionInfoNone;
    int contentCount = 0;
    QString contentName;
    TJingleTransportType transport = EJingleTransportNone;
    QList<CodecSummary> codecs;
    int candidateCount = 0;
    QString ufrag;
    QString pwd;
    // raw-UDP: the preferred candidate's address; remote candidate: the same
    QString candidateIp;
    int candidatePort = 0;
    bool peerReflexive = false;

    static SentRequest of(CJingleStanza& stanza);
};

struct SentAnswer {
    QString iqId;
    QString to;
    bool error = false;
    TJingleXmppErrorCode code = EJingleXmppErrorNone;
    TJingleErrorCondition condition = EJingleConditionNone;
};

class RecordingXmppInterface : public MJingleXmppInterface
{
public:
    int SendJingleStanza(CJingleStanza& stanza) override;
    int SendIqResult(const QString& iqId, const QString& to) override;
    int SendIqError(const QString& iqId, const QString& to, TJingleXmppErrorCode code,
                    TJingleErrorCondition condition) override;

    void clear();

    QList<SentRequest> requests;
    QList<SentAnswer> answers;
    int sendResult = 0;  // what SendJingleStanza answers
};

struct CallEvent {
    QString kind;  // "incoming", "alerted", "dialin", "early", "answered", "released", "established"
    int callId = -1;
    QString text;        // caller, dial-in number, codec name or reason text
    QString initiator;
    int number = 0;      // route, reason, national flag or round-trip time
    int type = 0;        // candidate type of an established call
    bool textIsNull = false;
};

class RecordingPhoneListener : public MJingleP2PPhoneListener
{
public:
    int HandleIncomingCall(int callId, const QString& caller, const QString& initiator,
                           TJingleGateway route) override;
    int HandleCallAlerted(int callId) override;
    int HandleDialInCallAccepted(int callId, const QString& number, bool national) override;
    int HandleReceivingEarlyMedia(int callId) override;
    int HandleCallAnswered(int callId) override;
    int HandleCallReleased(int callId, TJingleTerminationReason reason, const QString& text) override;
    int HandleP2PCallEstablished(TJingleICECandidateType type, const QString& codec, const int& rtt) override;

    QStringList kinds() const;
    void clear() { events.clear(); }

    QList<CallEvent> events;
};

class FakeIcePartner : public MJingleICEInterface
{
public:
    int LoadCallbackInfo(CJingleP2PPhone* phone, const int& callId) override;
    int StartCandidateGathering(const int& port, bool caller) override;
    int FillTransportCandidatesAndSendStanza(CJingleStanza* stanza, MJingleXmppInterface* xmppInterface) override;
    int LoadRemoteCandidates(CJingleTransport* transport) override;
    int StartConnectivityCheck() override;
    int CallEnded() override;

    // Sends the stanza held back while sendAtOnce is false.
    void finishGathering();

    bool sendAtOnce = true;
    QStringList calls;  // "load 0", "gather 5004 caller", "fill", "remote 2", "check", "ended"
    CJingleP2PPhone* phone = nullptr;
    int callId = -1;
    int gatheringPort = -1;
    int remoteCandidates = 0;
    QString remoteUfrag;
    QString remotePwd;

private:
    std::unique_ptr<CJingleStanza> m_held;
    MJingleXmppInterface* m_heldInterface = nullptr;
};

class ScriptedVoiceEngine : public CVoiceEngine
{
public:
    int OpenRtpChannel(int localPort) override;
    int OpenRtpChannel(const QString& localAddress, int localPort) override;
    int GetLocalRtpPort(int channel) override;
    int StartRtpStream(CCodec& codec, int channel, const QString& remoteAddress, int remotePort) override;
    void StopRtpStream(int channel) override;
    bool DeleteChannel(int channel) override;
    int OpenLocalAudioChannel() override;
    bool CloseLocalAudioChannel() override;
    bool PlayRingtone(int channel, const QString& file, bool loop) override;
    bool StopPlayingRingtone(int channel) override;
    int InitOutbandDTMF(int channel, int payloadType) override;

    QSet<int> refusedPorts;     // OpenRtpChannel gives -1 for these
    bool refuseEveryPort = false;
    int streamResult = 0;       // what StartRtpStream answers
    bool refuseDelete = false;
    int localChannelResult = 7; // what OpenLocalAudioChannel answers

    QList<int> openedPorts;     // every port asked, in order
    QMap<int, int> channelPorts;
    QStringList calls;          // "stream 0 10.0.0.2:7000 pt 0", "stop 0", "delete 0", "dtmf 0 101", ...
    int nextChannel = 0;
};

} // namespace jingle_testing
