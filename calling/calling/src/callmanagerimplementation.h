// The call manager: after sign-in it tests the network against the service's
// STUN component and then starts the phone (voice engine, Jingle receiver on
// the command bus, route codecs, the Jingle capabilities in presence). It
// places calls to contacts, numbers, the echo test and conferences, takes
// incoming calls (busy while a call runs), and relays the current call's
// state changes to the call windows. It tells the current call of its
// peer's presence and of the voice engine's reports on its media, so that a
// call whose peer is gone ends.
#pragma once

#include "calling/callmanager.h"
#include "jingle/JingleP2PPhone.h"

#include <QAbstractSocket>
#include <QHostAddress>

#include <memory>

namespace nath {
class STUNAbstractClient;
}

namespace roster {
class Contact;
}

namespace calling {

class Call;
class JingleICE;
class JingleXMPPReceiver;
class JingleXMPPSender;

class CallManagerImplementation : public CallManager, public MJingleP2PPhoneListener
{
    Q_OBJECT
public:
    static constexpr int LOGIN_STEP = 9;

    CallManagerImplementation();
    ~CallManagerImplementation() override;

    // Puts the process's manager in its login step.
    static void registerLoginStep();

    void startup() override;
    void shutdown() override;

    std::shared_ptr<CallBase> call(std::shared_ptr<shared::ContactBase> contact) override;
    std::shared_ptr<CallBase> testCall() override;
    std::shared_ptr<CallBase> conferenceCall(const QList<std::shared_ptr<shared::ContactBase>>& contacts) override;
    SoundController* getSoundController() override { return m_soundController.get(); }
    std::shared_ptr<CallBase> redial() override;
    QString getCurrentCallServer() const override { return m_currentCallServer; }
    std::shared_ptr<CallBase> dial(const QString& number, const QString& name, bool velmoraOut) override;
    void setSipServer() override;
    void setJingleServer() override;
    void setVelmoraOutServer() override;
    bool isSipConnected() const override { return verifySipGatewayConnected(); }
    bool isVoipEnabled() const override;
    void SendDTMFEvent(calling::CallBase::DTMFEvent event) override;

    int HandleIncomingCall(int callId, const QString& caller, const QString& initiator,
                           TJingleGateway route) override;
    int HandleDialInCallAccepted(int callId, const QString& number, bool national) override;
    int HandleCallReleased(int callId, TJingleTerminationReason reason, const QString& text) override;
    int HandleCallAnswered(int callId) override;
    int HandleCallAlerted(int callId) override;
    int HandleP2PCallEstablished(TJingleICECandidateType type, const QString& codec, const int& rtt) override;
    virtual std::shared_ptr<CallBase> makeCall(std::shared_ptr<shared::ContactBase> contact);

    // The quality class of a peer-to-peer call's media path.
    static CallBase::CallQuality qualityOf(TJingleICECandidateType type, const QString& codec, int rtt);

    // The current call, released or not; empty before the first call.
    std::shared_ptr<Call> currentCall() const { return m_currentCall; }
    CJingleP2PPhone* phone() const { return m_phone.get(); }
    bool hasReceiver() const { return m_receiver != nullptr; }

    // Tests: runs the manager on a phone built around other partners, as
    // though start-up and the STUN test had brought it up.
    void adoptPhoneForTesting(std::shared_ptr<CJingleP2PPhone> phone);
    // The manager's own partners, for a phone a test builds.
    MJingleXmppInterface& xmppSender();
    MJingleICEInterface& iceInterface();

public Q_SLOTS:
    void onCallReleased(int reason, QString description);
    // The voice engine's report on one channel: the current call hears of
    // it when the channel is its own.
    void onMediaReport(int channel, bool alive);
    // A roster contact's presence changed: the current call follows its
    // peer's.
    void onContactPresenceUpdated(std::shared_ptr<roster::Contact> contact);
    void onStunTestFailed();
    void onStunTestSucceded(QHostAddress localAddress, uint localPort, QHostAddress publicAddress, uint publicPort,
                            QAbstractSocket::SocketType protocol, QHostAddress stunAddress);

protected:
    // Makes the call the current call and relays its state changes.
    void adoptCall(std::shared_ptr<Call> call);

private:
    bool startPhone(int localPort);
    void stopPhone();
    bool setOutgoingRingtone(QString file) const;
    bool verifyCallConditions() const;
    bool verifySipGatewayConnected() const;
    bool isConferenceService(const QString& jid) const;
    QStringList serviceJids() const;

    std::shared_ptr<CJingleP2PPhone> m_phone;
    std::shared_ptr<Call> m_currentCall;
    // Calls hold it weakly: stopping the phone ends it for all of them.
    std::shared_ptr<SoundController> m_soundController;
    std::shared_ptr<JingleXMPPReceiver> m_receiver;
    std::shared_ptr<JingleXMPPSender> m_sender;
    QString m_currentCallServer;
    bool m_started = false;
    std::shared_ptr<nath::STUNAbstractClient> m_stunClient;
    bool m_voipEnabled = false;
    std::shared_ptr<JingleICE> m_ice;
};

} // namespace calling
