// One voice call carried by the peer-to-peer phone, identified by the
// phone's call id: its state machine, its local tones, the redirection of an
// unanswered call to a user of the service to voicemail, mute, volumes and
// DTMF, and the one call-history row written when it ends. The call manager
// creates every call and feeds it the phone's events, its peer's presence
// and the voice engine's reports on its media: a call whose peer went
// offline or fell silent ends as lost.
#pragma once

#include "calling/callbase.h"

#include <QDateTime>
#include <QRecursiveMutex>
#include <QString>

#include <functional>
#include <memory>

class CJingleP2PPhone;

namespace calling {

class SoundController;

class Call : public CallBase
{
    Q_OBJECT
public:
    static const QString INCOMING_RING;
    static const QString DIALING_TONE;
    static const QString OUTGOING_RING;
    static int VOICEMAIL_TIMEOUT;
    // How long an established call goes on without a sound from its peer
    // (neither RTP nor RTCP) before it ends as lost, in milliseconds.
    static int MEDIA_TIMEOUT;
    // The monotonic clock, in milliseconds, that silence is measured on; a
    // test may put one of its own in place (an empty one brings the real
    // one back).
    using MediaClock = std::function<qint64()>;
    static void setMediaClock(MediaClock clock);

    // The sound controller is held weakly: once the phone is stopped and the
    // controller gone, the volume operations answer -1 or false.
    Call(std::shared_ptr<CJingleP2PPhone> phone, std::weak_ptr<SoundController> soundController, int callId,
         std::shared_ptr<shared::ContactBase> contact, bool incoming);
    ~Call() override;

    bool hangup() override;
    int acceptCall() override;
    bool rejectCall() override;
    bool setOutputVolume(float scale) override;
    bool muteMicrophone(bool mute) override;
    std::shared_ptr<shared::ContactBase> getContact() const override { return m_contact; }
    bool isConferenceCall() const override { return false; }
    bool isIncomingCall() const override { return m_incoming; }
    bool isRosterCall() const override { return m_rosterCall; }
    bool isSipCall() const override;
    CallState getCallState() const override { return m_state; }
    int MicrophoneVolume() override;
    bool SetMicrophoneVolume(int volume) override;
    int SpeakerVolume() override;
    bool SetSpeakerVolume(int volume) override;
    bool isCallInProgress() const override { return m_state != Released; }
    QDateTime getInitiatedDateTime() const override { return m_startTime; }

    virtual bool setCallID(int id);
    int getCallID() const { return m_callId; }

    void remoteAlert();
    void remoteAnswer();
    void remoteRelease(int reason, const QString& description);
    void SendDTMFEvent(calling::CallBase::DTMFEvent event);
    void emitCallQualityChanged(calling::CallBase::CallQuality quality);
    void emitPeerConnectionEstablished(QString candidateType, QString codec, int rtt);
    void setRosterCall(const bool& value) { m_rosterCall = value; }
    // The voice engine's periodic word on the call's media: alive when RTP
    // or RTCP from the peer arrived since the last one. An established call
    // with a user that hears nothing from them for MEDIA_TIMEOUT ends as
    // lost.
    void onMediaReport(bool alive);

public Q_SLOTS:
    // A presence of one of the user's contacts. When it is the call's peer
    // and the resource in the call is gone (signed off, or its connection
    // lost), the call ends as lost; a peer that is merely away stays.
    virtual void onPresenceUpdated(const shared::ContactBase& contact);

protected:
    void timerEvent(QTimerEvent* event) override;
    void changeState(CallState state, const QString& description, int reason);
    void setContact(std::shared_ptr<shared::ContactBase> contact) { m_contact = std::move(contact); }
    bool stopVoicemailTimer();
    bool callToVoicemail();
    void saveCallLog();
    void startRingtone(const QString& file, bool loop);
    void stopRingtone();
    bool checkPhoneResult(int result, const char* operation) const;
    // The address of the other party of the call when it is a user (not one
    // of the service's components); empty otherwise.
    QString peerUser() const;
    // Ends a call whose peer is gone: the session goes with its media (the
    // peer is told, in case it is only unreachable for now), the call is
    // recorded and released with the reason time-out.
    void endLostCall(const char* why);

    std::shared_ptr<CJingleP2PPhone> m_phone;
    std::weak_ptr<SoundController> m_soundController;
    int m_callId;
    std::shared_ptr<shared::ContactBase> m_contact;
    QRecursiveMutex m_mutex;
    bool m_incoming;
    bool m_rosterCall = true;
    int m_voicemailTimer = 0;
    QDateTime m_startTime;
    bool m_ringtonePlaying = false;
    bool m_historyWritten = false;
    // When the peer's media was last heard of, on the media clock; -1
    // before the first report of the call.
    qint64 m_mediaHeardMs = -1;
};

} // namespace calling
