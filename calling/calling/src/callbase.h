// One voice call as the windows, the dial pad and the settings pages see
// it. The implementations are the call of the call manager and the outgoing
// conference call; everything else holds calls as std::shared_ptr<CallBase>.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>

namespace shared {
class ContactBase;
}

namespace calling {

class CallBase : public QObject
{
    Q_OBJECT
public:
    enum CallState {
        OutgoingSetup = 0,     // the peer has not alerted yet
        OutgoingVoicemail = 1, // redirected to voicemail, waiting for it to answer
        Ringing = 2,           // incoming not yet accepted, or outgoing whose peer alerted
        Established = 3,
        Released = 4,
    };
    Q_ENUM(CallState)

    // The dial pad's keys: 0-9 the digits, 10 star, 11 the number sign; the
    // values go unchanged to the phone and the voice engine.
    enum DTMFEvent {
        DTMF0 = 0, DTMF1 = 1, DTMF2 = 2, DTMF3 = 3, DTMF4 = 4, DTMF5 = 5, DTMF6 = 6, DTMF7 = 7, DTMF8 = 8, DTMF9 = 9,
        DTMFStar = 10,
        DTMFPound = 11,
    };
    Q_ENUM(DTMFEvent)

    // Quality class of a peer-to-peer call: 0 best to 4 media through a relay.
    enum CallQuality { Quality0 = 0, Quality1 = 1, Quality2 = 2, Quality3 = 3, Quality4Relayed = 4 };
    Q_ENUM(CallQuality)

    explicit CallBase(QObject* parent = nullptr);
    ~CallBase() override;

    virtual bool hangup() = 0;
    // A termination reason of the Jingle library.
    virtual int acceptCall() = 0;
    virtual bool rejectCall() = 0;
    virtual bool setOutputVolume(float scale) = 0;
    virtual bool muteMicrophone(bool mute) = 0;
    virtual std::shared_ptr<shared::ContactBase> getContact() const = 0;
    virtual bool isConferenceCall() const = 0;
    virtual bool isIncomingCall() const = 0;
    virtual bool isRosterCall() const = 0;
    virtual bool isSipCall() const = 0;
    virtual CallState getCallState() const = 0;
    virtual int MicrophoneVolume() = 0;
    virtual bool SetMicrophoneVolume(int volume) = 0;
    virtual int SpeakerVolume() = 0;
    virtual bool SetSpeakerVolume(int volume) = 0;
    virtual bool isCallInProgress() const = 0;
    virtual QDateTime getInitiatedDateTime() const = 0;

Q_SIGNALS:
    void notifyCallAlerted();
    void notifyCallAnswered();
    void notifyCallReleased(int reason, const QString& description);
    void notifyCallStatusUpdated(calling::CallBase::CallState state, int reason);
    void notifyPeerConnectionEstablished(QString candidateType, QString codec, int rtt);
    void notifyCallQualityChanged(calling::CallBase::CallQuality quality);

protected:
    CallState m_state = Released;
};

} // namespace calling
