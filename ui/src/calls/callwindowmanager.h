// The owner of the one call window: starts the outgoing calls after the
// sound-device and network checks, opens the window for incoming calls,
// plays the busy and error tones and relays the window's status changes.
#pragma once

#include "calling/callbase.h"
#include "ui/calls/linux/simplecalldialogcontroller.h"
#include "ui/toolkit/sessionmanagerlistener.h"

#include <QDateTime>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace shared {
class ContactBase;
}

namespace desktop_ui {

class SoundPlayer;

class CallWindowManager : public SessionManagerListener
{
    Q_OBJECT
public:
    enum ShowAudioMessages { AudioDevicesNotFound = 0, AudioDevicesNotWorking = 1 };

    // A question or message for the user; the answer is the index of the
    // button chosen, -1 when the box was closed otherwise.
    struct Box {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text;
        QStringList buttons;
        int defaultButton = -1;
        Qt::TextFormat format = Qt::AutoText;
        QWidget* parent = nullptr;
    };
    using Asker = std::function<int(const Box& box)>;

    // The selected sound devices as the call window sees them; by default
    // the call manager's sound controller.
    struct SoundDevices {
        std::function<bool()> exists;     // a sound controller exists
        std::function<bool()> available;  // the selected devices are present
        std::function<bool()> useDefaults;
        std::function<int(int type)> volume;            // type 0 microphone, 1 speaker
        std::function<bool(int type, int volume)> setVolume;
    };

    using TonePlayerFactory = std::function<std::shared_ptr<SoundPlayer>(const QString& file)>;
    using Clock = std::function<QDateTime()>;

    static CallWindowManager* getInstance();

    bool isCurrentCallActive() const;
    bool isCurrentCallSipCall() const;
    static QString getStatusMessage(calling::CallBase::CallState state);
    static QString toElapsedTimeString(const QDateTime& start);

    bool startNewSingleCall(std::shared_ptr<shared::ContactBase> contact);
    bool startConferenceCall(QList<std::shared_ptr<shared::ContactBase>> contacts);
    bool newEchoTestCall();
    bool startSipCall(const QString& number, const QString& name);

    void closeCallWindow();
    bool showWindowNeedingAttention();
    void stopRingtone();

    // The open window's controller; null without a window.
    SimpleCallDialogController* dialogController() const { return m_dialogController.data(); }

    // Injection points, also used by the tests.
    static void setAsker(Asker asker);
    // Asks through the registered asker, else with a message box whose
    // buttons have these roles.
    static int ask(const Box& box, const QList<QMessageBox::ButtonRole>& roles);
    static void setSoundDevices(SoundDevices devices);
    static SoundDevices soundDevices();
    static void setTonePlayerFactory(TonePlayerFactory factory);
    static void setClock(Clock clock);
    static QDateTime now();
    // The refresh of the running duration and the delay before a window
    // closes itself after a normal end.
    static void setTimerIntervals(int callTimerMs, int closeTimerMs);
    static int callTimerInterval();
    static int closeTimerInterval();

Q_SIGNALS:
    void notifyCallStatusUpdated(std::shared_ptr<calling::CallBase> call, int reason);

public Q_SLOTS:
    void onIncomingCall(std::shared_ptr<calling::CallBase> call);
    void callStatusUpdated(calling::CallBase::CallState state, int reason);
    void callDialogCallStatusUpdated(std::shared_ptr<calling::CallBase> call, int reason);
    void onControllerDestroyed();
    void onEstablished() override;
    void onSignInError(error_codes::SignInError error) override;
    void onSessionEnded(error_codes::SessionEndedCause cause) override;

private:
    CallWindowManager();
    ~CallWindowManager() override;

    void connectCallManager();
    bool createDialogController();
    bool setCall(std::shared_ptr<calling::CallBase> call, bool activate);
    void activateCallWindow(bool activate);
    bool checkVoipConnection();
    bool setAudioDevices();
    bool canSetAudioDevicesOnCurrentCallState() const;
    bool showAudioSettingMessage(const ShowAudioMessages& kind);
    bool getToneInfo(const calling::CallBase::CallState& state, int reason, QString& file, bool& loop) const;

    QPointer<SimpleCallDialogController> m_dialogController;
    std::shared_ptr<SoundPlayer> m_tonePlayer;
    QPointer<QObject> m_connectedCallManager;
};

} // namespace desktop_ui
