// Doubles for the call windows' tests: a call that records what the window
// asks of it and changes state when told, a call manager that records the
// calls started and hands out prepared calls, and the injections that answer
// the boxes, stand for the sound devices and the tone player.
#pragma once

#include "calling/callbase.h"
#include "calling/callmanager.h"
#include "ui/calls/callwindowmanager.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <memory>

namespace shared {
class ContactBase;
}

namespace calls_testing {

class CallDouble : public calling::CallBase
{
    Q_OBJECT
public:
    CallDouble(std::shared_ptr<shared::ContactBase> contact, CallState state, bool incoming);

    bool hangup() override;
    int acceptCall() override;
    bool rejectCall() override;
    bool setOutputVolume(float) override { return true; }
    bool muteMicrophone(bool) override { return true; }
    std::shared_ptr<shared::ContactBase> getContact() const override { return m_contact; }
    bool isConferenceCall() const override { return conference; }
    bool isIncomingCall() const override { return m_incoming; }
    bool isRosterCall() const override { return roster; }
    bool isSipCall() const override { return sip; }
    CallState getCallState() const override { return m_state; }
    int MicrophoneVolume() override { return 0; }
    bool SetMicrophoneVolume(int) override { return true; }
    int SpeakerVolume() override { return 0; }
    bool SetSpeakerVolume(int) override { return true; }
    bool isCallInProgress() const override { return m_state != Released; }
    QDateTime getInitiatedDateTime() const override { return initiated; }

    // Moves the call as the phone would, with the signals the phone sends.
    void alert();
    void answer();
    void toVoicemail(); // unanswered, sent on to voicemail
    void release(int reason, const QString& description = QString());

    bool conference = false;
    bool roster = true;
    bool sip = false;
    int acceptResult = 1;
    QDateTime initiated;
    QStringList actions; // "hangup", "accept", "reject" in order

private:
    std::shared_ptr<shared::ContactBase> m_contact;
    bool m_incoming;
};

// Records every start; hands out the prepared call, or none.
class RecordingCallManager : public calling::CallManager
{
    Q_OBJECT
public:
    std::shared_ptr<calling::CallBase> call(std::shared_ptr<shared::ContactBase> contact) override;
    std::shared_ptr<calling::CallBase> testCall() override;
    std::shared_ptr<calling::CallBase> conferenceCall(const QList<std::shared_ptr<shared::ContactBase>>& contacts) override;
    calling::SoundController* getSoundController() override { return nullptr; }
    std::shared_ptr<calling::CallBase> redial() override { return nullptr; }
    QString getCurrentCallServer() const override { return server; }
    std::shared_ptr<calling::CallBase> dial(const QString& number, const QString& name, bool velmoraOut) override;
    void setSipServer() override {}
    void setJingleServer() override {}
    void setVelmoraOutServer() override {}
    bool isSipConnected() const override { return false; }
    bool isVoipEnabled() const override { return voipEnabled; }
    void SendDTMFEvent(calling::CallBase::DTMFEvent) override {}
    void startup() override {}
    void shutdown() override {}

    // Emits the call manager's own signals, as the phone would.
    void ring(std::shared_ptr<calling::CallBase> incoming) { Q_EMIT notifyIncomingCall(incoming); }
    void relay(calling::CallBase::CallState state, int reason) { Q_EMIT notifyCallStatusUpdated(state, reason); }

    std::shared_ptr<calling::CallBase> nextCall;
    bool voipEnabled = true;
    QString server = QStringLiteral("jingle");
    QStringList requests; // "call <jid>", "conference <jids>", "test", "dial <number> <name> <paid>"

Q_SIGNALS:
    // What the start operations asked for.
    void notifyCallStarted(QString number, QString displayName);
    void notifySingleCallStarted(QString jid);
    void notifyConferenceCallStarted(QStringList jids);
};

// The state the window's outside holds during one test.
struct CallWorld {
    RecordingCallManager manager;
    QList<desktop_ui::CallWindowManager::Box> boxes; // every box shown, in order
    QList<int> answers;                              // the answers to give, in order; -1 once they run out
    int devicesState = 2;                            // 0 no sound controller, 1 devices missing, 2 present
    bool defaultsWork = true;
    QList<QPair<int, int>> volumesSet;               // (type, volume)
    QStringList tones;                               // the tone files, one per player made
    QList<std::weak_ptr<desktop_ui::SoundPlayer>> players;
    QDateTime now;                                   // invalid: the real clock
};

// Installs the doubles for the whole program once and returns them; every
// test starts from a fresh state with reset().
CallWorld& callWorld();
void resetCallWorld();
// Closes the call window, if any, and waits until it is gone.
void closeCallWindowAndWait();

// The contact a test calls: a roster user with an avatar holder.
std::shared_ptr<shared::ContactBase> makeContact(const QString& jid, const QString& name);

// For tests of other windows: makes the call window hold a running call, or
// closes it.
void setCurrentCallActive(bool active);

} // namespace calls_testing
