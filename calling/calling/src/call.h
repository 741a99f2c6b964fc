// One voice call carried by the peer-to-peer phone, identified by the
// phone's call id: its state machine, its local tones, the redirection of an
// unanswered call to a user of the service to voicemail, mute, volumes and
// DTMF, and the one call-history row written when it ends. The call manager
// creates every call and feeds it the phone's events.
#pragma once

#include "calling/callbase.h"

#include <QDateTime>
#include <QRecursiveMutex>
#include <QString>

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

public Q_SLOTS:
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
};

} // namespace calling
