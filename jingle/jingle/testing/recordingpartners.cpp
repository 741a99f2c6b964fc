/*
 * Test partners that record what the Jingle code sends and calls, so tests can check those records
 * afterwards. SentRequest copies the values a test checks out of a stanza at the moment it is
 * sent. RecordingXmppInterface keeps those copies along with every iq result and error.
 * RecordingPhoneListener stores each phone callback as an event tagged with a kind string.
 * FakeIcePartner logs its calls as text, adds one loopback host candidate to outgoing stanzas and
 * can hold a stanza back until the test finishes gathering. ScriptedVoiceEngine hands out channel
 * numbers, refuses ports as scripted and logs stream and channel calls.
 */
#include "recordingpartners.h"

#include "jingle/JingleTransportCandidateIceUdp.h"

namespace jingle_testing {

SentRequest SentRequest::of(CJingleStanza& stanza)
{
    SentRequest request;
    request.action = stanza.Action();
    request.iqId = stanza.IqId();
    request.from = stanza.From();
    request.to = stanza.To();
    request.sessionId = stanza.SessionId();
    request.initiator = stanza.Initiator();
    // A missing responder or name is recorded as a null QString.
    request.responder = stanza.Responder() ? *stanza.Responder() : QString();
    request.reason = stanza.TerminationReason();
    request.info = stanza.SessionInfoType();
    request.contentCount = stanza.Contents().Count();
    // With no content, only the header fields and the zero count are set.
    if (request.contentCount == 0)
        return request;
    // Only the first content is described.
    CJingleContent* content = stanza.Contents()[0];
    request.contentName = content->Name() ? *content->Name() : QString();
    for (int i = 0; i < content->Codecs().Count(); ++i) {
        const CCodec* codec = content->Codecs()[i];
        request.codecs.append({codec->PayloadType(), codec->Name() ? *codec->Name() : QString(), codec->ClockRate()});
    }
    request.transport = content->GetTransportType();
    if (CJingleTransport* transport = content->Transport()) {
        request.candidateCount = transport->TransportCandidates().Count();
        request.ufrag = *transport->Ufrag();
        request.pwd = *transport->Pwd();
        CJingleTransportCandidate* preferred = transport->GetPreferredTransportCandidate();
        // The preferred candidate is tried as raw UDP, then remote, then ICE UDP. Any other type,
        // or none, leaves the candidate fields at their defaults.
        if (auto* raw = dynamic_cast<CJingleTransportCandidateRawUdp*>(preferred)) {
            request.candidateIp = raw->IpAddress() ? *raw->IpAddress() : QString();
            request.candidatePort = raw->Port();
            request.peerReflexive = raw->IsPeerReflexivePort();
        } else if (auto* remote = dynamic_cast<CJingleTransportCandidateRemote*>(preferred)) {
            request.candidateIp = remote->IpAddress() ? *remote->IpAddress() : QString();
            request.candidatePort = static_cast<int>(remote->Port());
        } else if (auto* ice = dynamic_cast<CJingleTransportCandidateIceUdp*>(preferred)) {
            request.candidateIp = ice->iIpAddress;
            request.candidatePort = static_cast<int>(ice->iPort);
        }
    }
    return request;
}

int RecordingXmppInterface::SendJingleStanza(CJingleStanza& stanza)
{
    // The copy is made at send time, and the scripted sendResult is returned to the sender.
    requests.append(SentRequest::of(stanza));
    return sendResult;
}

int RecordingXmppInterface::SendIqResult(const QString& iqId, const QString& to)
{
    // A result is recorded as an answer with the error flag false and no error code or condition.
    answers.append({iqId, to, false, EJingleXmppErrorNone, EJingleConditionNone});
    return 0;
}

int RecordingXmppInterface::SendIqError(const QString& iqId, const QString& to, TJingleXmppErrorCode code,
                                        TJingleErrorCondition condition)
{
    answers.append({iqId, to, true, code, condition});
    return 0;
}

void RecordingXmppInterface::clear()
{
    requests.clear();
    answers.clear();
}

int RecordingPhoneListener::HandleIncomingCall(int callId, const QString& caller, const QString& initiator,
                                               TJingleGateway route)
{
    events.append({QStringLiteral("incoming"), callId, caller, initiator, route});
    return 0;
}

int RecordingPhoneListener::HandleCallAlerted(int callId)
{
    // Fields that a callback does not supply stay empty, with 0 in the number field.
    events.append({QStringLiteral("alerted"), callId, QString(), QString(), 0});
    return 0;
}

int RecordingPhoneListener::HandleDialInCallAccepted(int callId, const QString& number, bool national)
{
    // national is recorded as 1 or 0 in the same number field that holds the route or the reason.
    events.append({QStringLiteral("dialin"), callId, number, QString(), national ? 1 : 0});
    return 0;
}

int RecordingPhoneListener::HandleReceivingEarlyMedia(int callId)
{
    events.append({QStringLiteral("early"), callId, QString(), QString(), 0});
    return 0;
}

int RecordingPhoneListener::HandleCallAnswered(int callId)
{
    events.append({QStringLiteral("answered"), callId, QString(), QString(), 0});
    return 0;
}

int RecordingPhoneListener::HandleCallReleased(int callId, TJingleTerminationReason reason, const QString& text)
{
    CallEvent event{QStringLiteral("released"), callId, text, QString(), reason};
    // Kept so that a test can tell a null text apart from an empty one.
    event.textIsNull = text.isNull();
    events.append(event);
    return 0;
}

int RecordingPhoneListener::HandleP2PCallEstablished(TJingleICECandidateType type, const QString& codec,
                                                     const int& rtt)
{
    // This callback has no call id, so -1 is recorded, and the round-trip time goes in the number
    // field.
    events.append({QStringLiteral("established"), -1, codec, QString(), rtt, type});
    return 0;
}

QStringList RecordingPhoneListener::kinds() const
{
    QStringList list;
    for (const CallEvent& event : events)
        list << event.kind;
    return list;
}

int FakeIcePartner::LoadCallbackInfo(CJingleP2PPhone* caller, const int& id)
{
    phone = caller;
    callId = id;
    calls << QStringLiteral("load %1").arg(id);
    return 0;
}

int FakeIcePartner::StartCandidateGathering(const int& port, bool caller)
{
    gatheringPort = port;
    calls << QStringLiteral("gather %1 %2").arg(port).arg(caller ? QStringLiteral("caller") : QStringLiteral("callee"));
    return 0;
}

int FakeIcePartner::FillTransportCandidatesAndSendStanza(CJingleStanza* stanza, MJingleXmppInterface* xmppInterface)
{
    calls << QStringLiteral("fill");
    // The partner owns the stanza from here on. It is deleted on return unless held.
    std::unique_ptr<CJingleStanza> owned(stanza);
    if (owned && owned->Contents().Count() > 0) {
        if (CJingleTransport* transport = owned->Contents()[0]->Transport()) {
            const unsigned int port = gatheringPort > 0 ? static_cast<unsigned int>(gatheringPort) : 5004u;
            transport->AddIceUdpTransportCandidate(CJingleTransportCandidateIceUdp(
                EJingleIceHost, 1, 1, 0, QStringLiteral("127.0.0.1"), 0, port, EJingleSocketUdp, QString(), 0));
        }
    }
    // A held stanza waits for finishGathering. A second fill replaces it, deleting the earlier one
    // without sending it.
    if (!sendAtOnce) {
        m_held = std::move(owned);
        m_heldInterface = xmppInterface;
        return 0;
    }
    if (owned && xmppInterface)
        xmppInterface->SendJingleStanza(*owned);
    return 0;
}

void FakeIcePartner::finishGathering()
{
    // Sends the held stanza once, then drops it, so a second call sends nothing.
    if (m_held && m_heldInterface)
        m_heldInterface->SendJingleStanza(*m_held);
    m_held.reset();
    m_heldInterface = nullptr;
}

int FakeIcePartner::LoadRemoteCandidates(CJingleTransport* transport)
{
    remoteCandidates = transport ? transport->TransportCandidates().Count() : 0;
    remoteUfrag = transport ? *transport->Ufrag() : QString();
    remotePwd = transport ? *transport->Pwd() : QString();
    calls << QStringLiteral("remote %1").arg(remoteCandidates);
    return 0;
}

int FakeIcePartner::StartConnectivityCheck()
{
    calls << QStringLiteral("check");
    return 0;
}

int FakeIcePartner::CallEnded()
{
    calls << QStringLiteral("ended");
    // Ending the call drops a held stanza without sending it.
    m_held.reset();
    m_heldInterface = nullptr;
    return 0;
}

int ScriptedVoiceEngine::OpenRtpChannel(int localPort)
{
    // Every attempt is recorded, refused ones included. A refusal uses up no channel number. With
    // nextChannel 1 and port 6000 refused, opening 6000 gives -1, then opening 6002 gives 1 and
    // leaves nextChannel at 2.
    openedPorts.append(localPort);
    if (refuseEveryPort || refusedPorts.contains(localPort))
        return -1;
    channelPorts.insert(nextChannel, localPort);
    return nextChannel++;
}

int ScriptedVoiceEngine::OpenRtpChannel(const QString& localAddress, int localPort)
{
    calls << QStringLiteral("open %1:%2").arg(localAddress).arg(localPort);
    // Logs the address, then shares the numbering and refusals of the single-argument form, so
    // openedPorts records this port as well.
    return OpenRtpChannel(localPort);
}

int ScriptedVoiceEngine::GetLocalRtpPort(int channel)
{
    // Unknown channels give -1. Deleting a channel does not remove it from this map.
    return channelPorts.value(channel, -1);
}

int ScriptedVoiceEngine::StartRtpStream(CCodec& codec, int channel, const QString& remoteAddress, int remotePort)
{
    calls << QStringLiteral("stream %1 %2:%3 pt %4").arg(channel).arg(remoteAddress).arg(remotePort).arg(
        codec.PayloadType());
    return streamResult;
}

void ScriptedVoiceEngine::StopRtpStream(int channel)
{
    calls << QStringLiteral("stop %1").arg(channel);
}

bool ScriptedVoiceEngine::DeleteChannel(int channel)
{
    calls << QStringLiteral("delete %1").arg(channel);
    // The call is logged even when the delete is refused.
    return !refuseDelete;
}

int ScriptedVoiceEngine::OpenLocalAudioChannel()
{
    calls << QStringLiteral("local open");
    return localChannelResult;
}

bool ScriptedVoiceEngine::CloseLocalAudioChannel()
{
    calls << QStringLiteral("local close");
    return true;
}

bool ScriptedVoiceEngine::PlayRingtone(int channel, const QString& file, bool loop)
{
    calls << QStringLiteral("play %1 %2 %3").arg(channel).arg(file).arg(loop ? QStringLiteral("loop") : QStringLiteral("once"));
    return true;
}

bool ScriptedVoiceEngine::StopPlayingRingtone(int channel)
{
    calls << QStringLiteral("stop ringtone %1").arg(channel);
    return true;
}

int ScriptedVoiceEngine::InitOutbandDTMF(int channel, int payloadType)
{
    calls << QStringLiteral("dtmf %1 %2").arg(channel).arg(payloadType);
    return 0;
}

} // namespace jingle_testing
