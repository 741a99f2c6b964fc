/*
 * A single process-wide manager drives one call-window controller at a time. An outgoing call
 * first passes the sound-device check and the network check, either of which may ask the user
 * through ask. It then gets a controller and is bound to it by setCall. Incoming calls and status
 * updates arrive as signals from whichever call manager CallManagerInstance returns, and that
 * wiring is renewed on each getInstance. Tests replace the asker, sound devices, tone player,
 * clock and timer intervals through one shared static hooks struct. The controller pointer is
 * dropped when its window starts closing or the controller is destroyed, so the next call builds a
 * new window.
 */
#include "ui/calls/callwindowmanager.h"

#include "calling/callmanager.h"
#include "calling/soundcontroller.h"
#include "logging/logmanager.h"
#include "shared_holders/contactbase.h"
#include "ui/calls/callmanagerinstance.h"
#include "ui/calls/linux/simplecalldialogcontroller.h"
#include "ui/calls/simplecalldialog.h"
#include "ui/shell/openwindowscontroller.h"
#include "ui/toolkit/safemessagebox.h"
#include "ui/toolkit/soundplayer.h"
#include "ui/toolkit/velmoraouthelper.h"

#include <QCoreApplication>
#include <QPushButton>

namespace desktop_ui {

namespace {

// Call window texts and button labels are looked up under separate translation contexts, so a
// catalogue must carry each string under the matching one.
const char* const kCallWindowContext = "CallWindowClass";
const char* const kButtonContext = "DialogButtonMessage";

QString callWindowText(const char* text)
{
    return QCoreApplication::translate(kCallWindowContext, text);
}

QString callWindowButtonText(const char* text)
{
    return QCoreApplication::translate(kButtonContext, text);
}

// Hooks shared by every user of the static setters; an empty function means the built-in behaviour
// is used. The defaults refresh the duration every second and close a finished window after five
// seconds.
struct CallWindowInjections {
    CallWindowManager::Asker asker;
    CallWindowManager::SoundDevices devices;
    CallWindowManager::TonePlayerFactory tonePlayers;
    CallWindowManager::Clock clock;
    int callTimerMs = 1000;
    int closeTimerMs = 5000;
};

// Built on first use, so the setters may run before any call window or manager instance exists.
CallWindowInjections& callWindowInjections()
{
    static CallWindowInjections hooks;
    return hooks;
}

// Looked up anew on each call, so the default sound lambdas follow a manager registered later;
// null when there is no manager or it has no sound controller.
calling::SoundController* currentSoundController()
{
    calling::CallManager* manager = CallManagerInstance::get();
    return manager ? manager->getSoundController() : nullptr;
}

// The box the user answers, with the roles the buttons have in order.
int askCallWindowQuestion(const CallWindowManager::Box& box, const QList<QMessageBox::ButtonRole>& roles)
{
    // Built with no standard buttons, so the only buttons are the labelled ones added below, in
    // the box's order.
    SafeMessageBox message(box.parent, box.icon, box.title, box.text, QMessageBox::NoButton);
    message.setWindowModality(Qt::ApplicationModal);
    message.setWindowIcon();
    if (box.format != Qt::AutoText)
        message.setTextFormat(box.format);
    QList<QPushButton*> buttons;
    // A label with no matching role falls back to AcceptRole; e.g. three labels with roles
    // {Accept, Reject} give the third one AcceptRole.
    for (int i = 0; i < box.buttons.size(); ++i)
        buttons << message.addButton(box.buttons.at(i), i < roles.size() ? roles.at(i) : QMessageBox::AcceptRole);
    // An out-of-range default, such as the -1 default of Box, leaves the choice of default button
    // to Qt.
    if (box.defaultButton >= 0 && box.defaultButton < buttons.size())
        message.setDefaultButton(buttons.at(box.defaultButton));
    message.exec();
    QAbstractButton* clicked = message.clickedButton();
    // The answer is the index of the clicked button among the ones added; when clickedButton
    // matches none of them the result is -1.
    for (int i = 0; i < buttons.size(); ++i) {
        if (buttons.at(i) == clicked)
            return i;
    }
    return -1;
}

// One rule of the tone table: a call state, the direction it applies to, whether the reason must
// equal the given one, a file path relative to the application directory and whether to loop.
struct CallToneRow {
    calling::CallBase::CallState state;
    int direction; // 0 incoming only, 1 outgoing only, 2 any
    bool reasonMustMatch;
    int reason;
    const char* file;
    bool loop;
};

} // namespace

// The instance lives until process exit; every call rewires it to the current call manager, so a
// manager registered with CallManagerInstance::set is picked up on the next getInstance.
CallWindowManager* CallWindowManager::getInstance()
{
    static CallWindowManager manager;
    manager.connectCallManager();
    return &manager;
}

CallWindowManager::CallWindowManager()
{
    LOG_ENTRY(MEMORY) << "CallWindowManager()";
}

CallWindowManager::~CallWindowManager()
{
    LOG_ENTRY(MEMORY) << "~CallWindowManager()";
}

// Follows the call manager in use, also when a tool registers its own.
void CallWindowManager::connectCallManager()
{
    calling::CallManager* manager = CallManagerInstance::get();
    // Same manager, or null both times: the existing connections stay, since connecting again
    // would deliver each signal twice.
    if (m_connectedCallManager.data() == manager)
        return;
    // Removes every connection from the old manager to this object; a destroyed manager already
    // reads as null through the QPointer and needs none.
    if (m_connectedCallManager)
        disconnect(m_connectedCallManager.data(), nullptr, this, nullptr);
    m_connectedCallManager = manager;
    // With no manager the pointer stays null, so a later getInstance tries again.
    if (!manager)
        return;
    connect(manager, &calling::CallManager::notifyIncomingCall, this, &CallWindowManager::onIncomingCall);
    connect(manager, &calling::CallManager::notifyCallStatusUpdated, this, &CallWindowManager::callStatusUpdated);
}

void CallWindowManager::setAsker(Asker asker)
{
    callWindowInjections().asker = std::move(asker);
}

int CallWindowManager::ask(const Box& box, const QList<QMessageBox::ButtonRole>& roles)
{
    // A registered asker replaces the box entirely and never sees the roles; its return value is
    // taken as the button index.
    if (callWindowInjections().asker)
        return callWindowInjections().asker(box);
    return askCallWindowQuestion(box, roles);
}

void CallWindowManager::setSoundDevices(SoundDevices devices)
{
    callWindowInjections().devices = std::move(devices);
}

CallWindowManager::SoundDevices CallWindowManager::soundDevices()
{
    // Starts from a copy of the injected set and fills only the missing functions, so a test can
    // override one check and keep the others real.
    SoundDevices devices = callWindowInjections().devices;
    if (!devices.exists)
        devices.exists = [] { return currentSoundController() != nullptr; };
    if (!devices.available)
        devices.available = [] {
            calling::SoundController* sound = currentSoundController();
            return sound && sound->AreCurrentSoundDevicesAvailable();
        };
    if (!devices.useDefaults)
        devices.useDefaults = [] {
            calling::SoundController* sound = currentSoundController();
            return sound && sound->UseDefaultSoundDevices();
        };
    if (!devices.volume)
        devices.volume = [](int type) {
            calling::SoundController* sound = currentSoundController();
            return sound ? sound->GetVolume(calling::SoundController::SoundDeviceType(type)) : 0;
        };
    if (!devices.setVolume)
        devices.setVolume = [](int type, int volume) {
            calling::SoundController* sound = currentSoundController();
            return sound && sound->SetVolume(calling::SoundController::SoundDeviceType(type), volume);
        };
    return devices;
}

void CallWindowManager::setTonePlayerFactory(TonePlayerFactory factory)
{
    callWindowInjections().tonePlayers = std::move(factory);
}

void CallWindowManager::setClock(Clock clock)
{
    callWindowInjections().clock = std::move(clock);
}

QDateTime CallWindowManager::now()
{
    // The injected clock also drives toElapsedTimeString, so durations can be checked without
    // waiting.
    return callWindowInjections().clock ? callWindowInjections().clock() : QDateTime::currentDateTime();
}

void CallWindowManager::setTimerIntervals(int callTimerMs, int closeTimerMs)
{
    callWindowInjections().callTimerMs = callTimerMs;
    callWindowInjections().closeTimerMs = closeTimerMs;
}

int CallWindowManager::callTimerInterval()
{
    return callWindowInjections().callTimerMs;
}

int CallWindowManager::closeTimerInterval()
{
    return callWindowInjections().closeTimerMs;
}

bool CallWindowManager::isCurrentCallActive() const
{
    // Active means a controller exists and holds a call, whatever that call's state, Released
    // included.
    return m_dialogController && m_dialogController->getCall();
}

bool CallWindowManager::isCurrentCallSipCall() const
{
    return isCurrentCallActive() && m_dialogController->getCall()->isSipCall();
}

QString CallWindowManager::getStatusMessage(calling::CallBase::CallState state)
{
    switch (state) {
    case calling::CallBase::OutgoingSetup: return callWindowText("Connecting...");
    case calling::CallBase::OutgoingVoicemail: return callWindowText("Connecting to Voicemail...");
    case calling::CallBase::Ringing: return callWindowText("Ringing...");
    case calling::CallBase::Established: return callWindowText("Calling");
    case calling::CallBase::Released: return callWindowText("Call ended");
    }
    // States with no text above give an empty string.
    return QString();
}

// The real time passed since the start, in 64 bits: no wrap after weeks and
// no jump when the clocks change for daylight saving.
QString CallWindowManager::toElapsedTimeString(const QDateTime& start)
{
    // E.g. a start 3,725,000 ms ago gives 1 hour with 125,000 ms left, then 2 minutes and 5
    // seconds, so "01:02:05"; 125,000 ms alone gives "02:05".
    qint64 ms = start.msecsTo(now());
    qint64 hours = 0;
    // A start in the future, such as after the injected clock is set back, shows "00:00".
    if (ms < 0) {
        ms = 0;
    } else {
        hours = ms / 3600000;
        ms %= 3600000;
    }
    const qint64 minutes = ms / 60000;
    const qint64 seconds = (ms % 60000) / 1000;
    // Width 2 is only a minimum: 100 hours still prints in full as "100".
    const auto two = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    QString text = two(minutes) + QLatin1Char(':') + two(seconds);
    // The hour field appears only from one hour on.
    if (hours > 0)
        text = two(hours) + QLatin1Char(':') + text;
    return text;
}

bool CallWindowManager::startNewSingleCall(std::shared_ptr<shared::ContactBase> contact)
{
    // A null contact fails with no message to the user.
    if (!contact)
        return false;
    // Devices are checked before the network, so a refusal in the device check means the network
    // question is never asked.
    if (!setAudioDevices() || !checkVoipConnection())
        return false;
    // Reuses the open window's controller if there is one; otherwise a new window and controller
    // are built.
    createDialogController();
    calling::CallManager* manager = CallManagerInstance::get();
    if (!m_dialogController || !manager)
        return false;
    // setCall shows the user an error when the manager hands back a null call.
    return setCall(manager->call(contact), true);
}

bool CallWindowManager::startConferenceCall(QList<std::shared_ptr<shared::ContactBase>> contacts)
{
    // An empty list fails with no message.
    if (contacts.isEmpty())
        return false;
    if (!setAudioDevices() || !checkVoipConnection())
        return false;
    createDialogController();
    calling::CallManager* manager = CallManagerInstance::get();
    if (!m_dialogController || !manager)
        return false;
    return setCall(manager->conferenceCall(contacts), true);
}

bool CallWindowManager::newEchoTestCall()
{
    // The echo test skips the sound-device check and asks only about the network.
    if (!checkVoipConnection())
        return false;
    createDialogController();
    calling::CallManager* manager = CallManagerInstance::get();
    if (!m_dialogController || !manager)
        return false;
    return setCall(manager->testCall(), true);
}

bool CallWindowManager::startSipCall(const QString& number, const QString& name)
{
    if (number.isEmpty())
        return false;
    if (!setAudioDevices() || !checkVoipConnection())
        return false;
    createDialogController();
    VelmoraOutHelper* helper = VelmoraOutHelper::getInstance();
    // The call goes through the paid service when that is in use, else through a connected SIP
    // provider; the flag tells dial which route to take.
    const bool viaPaidService = helper->isVelmoraOut();
    if (viaPaidService || helper->isSipConnected()) {
        calling::CallManager* manager = CallManagerInstance::get();
        if (!m_dialogController || !manager)
            return false;
        return setCall(manager->dial(number, name, viaPaidService), true);
    }
    // Neither route is open: the user is offered the call settings, and the call is not placed
    // whatever the answer.
    Box box;
    box.icon = QMessageBox::Warning;
    box.title = callWindowText("Oops ! Something went wrong.");
    box.text = callWindowText("You have chosen to call through a VoIP provider instead of VelmoraOut, but are not "
                        "connected to one.\nDo you want to connect now?");
    box.buttons = {callWindowButtonText("Yes"), callWindowButtonText("No")};
    box.defaultButton = 1;
    // Yes is index 0 with AcceptRole, No is index 1 with RejectRole and is the default.
    const int answer = ask(box, {QMessageBox::AcceptRole, QMessageBox::RejectRole});
    if (answer == 0)
        OpenWindowsController::getInstance()->OpenSettingsWindow(SETTINGS_CALLS);
    return false;
}

void CallWindowManager::closeCallWindow()
{
    if (m_dialogController)
        m_dialogController->closeCallWindow();
}

bool CallWindowManager::showWindowNeedingAttention()
{
    if (!m_dialogController)
        return false;
    // Something must be asking for attention, a bouncing dock icon or the pending flag; otherwise
    // nothing is raised.
    if (!m_dialogController->isDockBouncing() && !m_dialogController->isAttentionPending())
        return false;
    // The flag is cleared first, so a second request reports false unless the dock is still
    // bouncing.
    m_dialogController->setAttentionPending(false);
    activateCallWindow(true);
    return true;
}

void CallWindowManager::stopRingtone()
{
    if (!m_tonePlayer)
        return;
    LOG_ENTRY(INFO) << "stopRingtone" << " ringtone calling stop";
    // The loop count is cleared before stop, and the player is released afterwards, so each new
    // tone gets a fresh player.
    m_tonePlayer->setLoops(0);
    m_tonePlayer->stop();
    LOG_ENTRY(INFO) << "stopRingtone" << " ringtone finished: " << m_tonePlayer->isFinished();
    m_tonePlayer.reset();
}

void CallWindowManager::onIncomingCall(std::shared_ptr<calling::CallBase> call)
{
    // A null call is only logged; no window is opened.
    if (!call) {
        LOG_ENTRY(ERROR) << "onIncomingCall" << " callParam is null";
        return;
    }
    createDialogController();
    if (!m_dialogController) {
        LOG_ENTRY(ERROR) << "onIncomingCall" << ": dialogController is null";
        return;
    }
    // Incoming calls are bound with activate false, unlike the calls the user starts.
    setCall(call, false);
}

void CallWindowManager::callStatusUpdated(calling::CallBase::CallState state, int reason)
{
    QString file;
    bool loop = false;
    // getToneInfo needs the window's call to know the direction; without one no file is chosen.
    getToneInfo(state, reason, file, loop);
    LOG_ENTRY(INFO) << "callStatusUpdated" << " ringtone updated, callstate: " << int(state) << ", reason: " << reason
                    << ", ringtone: " << file << ", loop: " << loop;
    // Every update stops the current tone first, so a state with no tone row silences whatever was
    // playing.
    stopRingtone();
    if (file.isEmpty())
        return;
    // An injected factory builds the player and may return null, which skips playback.
    if (callWindowInjections().tonePlayers)
        m_tonePlayer = callWindowInjections().tonePlayers(file);
    else
        m_tonePlayer = std::make_shared<SoundPlayer>(SoundPlayer::CALL_RING_TONE, file, nullptr);
    if (!m_tonePlayer)
        return;
    // -1 when the row asks for looping, otherwise a single play.
    m_tonePlayer->setLoops(loop ? -1 : 1);
    LOG_ENTRY(INFO) << "callStatusUpdated" << " ringtone play";
    m_tonePlayer->play();
}

void CallWindowManager::callDialogCallStatusUpdated(std::shared_ptr<calling::CallBase> call, int reason)
{
    // Relays the controller's own update to the listeners of this manager.
    Q_EMIT notifyCallStatusUpdated(call, reason);
}

void CallWindowManager::onControllerDestroyed()
{
    // A direct call has no sender and always forgets the controller.
    LOG_ENTRY(DEBUG) << "ControllerDestroyed!";
    // A window closed earlier may go after a new one opened: only the
    // current controller is forgotten.
    if (!sender() || sender() == m_dialogController.data())
        m_dialogController.clear();
}

void CallWindowManager::onEstablished()
{
}

void CallWindowManager::onSignInError(error_codes::SignInError)
{
}

void CallWindowManager::onSessionEnded(error_codes::SessionEndedCause)
{
    // Ending the session closes the open call window; with none there is only a log line.
    if (!m_dialogController) {
        LOG_ENTRY(INFO) << "CallWindowManager::onSessionEnded() -> dialogController is null, will not close a thing";
        return;
    }
    m_dialogController->closeCallWindow();
}

bool CallWindowManager::createDialogController()
{
    // false means a controller already exists; the callers shown ignore the result and check
    // m_dialogController instead.
    if (m_dialogController)
        return false;
    // The view has no parent widget, so it is its own top-level window; the controller is built
    // around it.
    auto* view = new SimpleCallDialog(nullptr);
    auto* controller = new SimpleCallDialogController(view);
    m_dialogController = controller;
    connect(controller, &SimpleCallDialogControllerBase::notifyControllerDestroyed, this,
            &CallWindowManager::onControllerDestroyed);
    connect(controller, &SimpleCallDialogControllerBase::notifyCallStatusUpdated, this,
            &CallWindowManager::callDialogCallStatusUpdated);
    // The pointer clears itself when the controller goes with its view, and
    // is dropped as soon as the window closes: a closing window takes no new
    // call.
    connect(view, &SimpleCallDialog::notifyTryToClose, this, [this, controller] {
        if (m_dialogController == controller)
            m_dialogController.clear();
    });
    return true;
}

bool CallWindowManager::setCall(std::shared_ptr<calling::CallBase> call, bool activate)
{
    if (!call) {
        // Only a window holding a call that is still going on explains the
        // refusal as a second call.
        const bool busy = m_dialogController && m_dialogController->getCall() &&
                          m_dialogController->getCall()->getCallState() != calling::CallBase::Released;
        // Every null call ends here with a single Close button, and the user's answer is not used.
        Box box;
        box.icon = QMessageBox::Critical;
        box.title = callWindowText("Calling Error.");
        box.text = busy ? callWindowText("There is an active call. You can`t make more than one call at a time.")
                        : callWindowText("The call could not be started.");
        box.buttons = {callWindowButtonText("Close")};
        box.defaultButton = 0;
        ask(box, {QMessageBox::AcceptRole});
        return false;
    }
    // Without a controller the call is dropped with no message.
    if (!m_dialogController)
        return false;
    // The controller's verdict is returned, but the tone update and the window activation run even
    // when binding fails.
    const bool bound = m_dialogController->setCall(call);
    // Reason 0 is passed: with a call already Released this matches the last tone row and plays
    // the error tone.
    callStatusUpdated(call->getCallState(), 0);
    activateCallWindow(activate);
    return bound;
}

void CallWindowManager::activateCallWindow(bool activate)
{
    if (!m_dialogController) {
        LOG_ENTRY(ERROR) << "activateCallWindow" << ": dialog controller null";
        return;
    }
    m_dialogController->activateCallWindow(activate);
}

bool CallWindowManager::checkVoipConnection()
{
    calling::CallManager* manager = CallManagerInstance::get();
    // A missing manager counts as VoIP being off, so the user is asked instead of the call failing
    // outright.
    if (manager && manager->isVoipEnabled())
        return true;
    Box box;
    box.icon = QMessageBox::Question;
    box.title = callWindowText("Connection  Problem");
    box.text = callWindowText(
        "VoIP audio traffic may be blocked on your current network connection. Do you want to start the call anyway?");
    box.buttons = {callWindowButtonText("Yes"), callWindowButtonText("No")};
    box.defaultButton = 1;
    const int answer = ask(box, {QMessageBox::AcceptRole, QMessageBox::RejectRole});
    // Only Yes (index 0) lets the call start; No and a closed box (-1) refuse it.
    return answer == 0;
}

bool CallWindowManager::setAudioDevices()
{
    // While the window holds a call that is not yet released, the device check is skipped and
    // reported as passed.
    if (!canSetAudioDevicesOnCurrentCallState())
        return true;
    const SoundDevices devices = soundDevices();
    // No sound controller: the call is refused without any message.
    if (!devices.exists())
        return false;
    if (devices.available())
        return true;
    // useDefaults picks the message: true gives the not-found text, which can still let the call
    // go on; false gives the not-working text, which never does.
    if (devices.useDefaults())
        return showAudioSettingMessage(AudioDevicesNotFound);
    return showAudioSettingMessage(AudioDevicesNotWorking);
}

bool CallWindowManager::canSetAudioDevicesOnCurrentCallState() const
{
    if (!m_dialogController || !m_dialogController->getCall())
        return true;
    // Only a Released call allows a new device check; every other state blocks it.
    return m_dialogController->getCall()->getCallState() == calling::CallBase::Released;
}

bool CallWindowManager::showAudioSettingMessage(const ShowAudioMessages& kind)
{
    Box box;
    box.icon = QMessageBox::Question;
    box.title = callWindowText("Audio Problem");
    if (kind == AudioDevicesNotFound)
        box.text = callWindowText("The selected Audio Devices were not found and Default values will be used.") +
                   QLatin1Char('\n') + callWindowText("Do you want to cancel the call and configure it now?");
    else if (kind == AudioDevicesNotWorking)
        box.text = callWindowText("The call will be cancelled because your audio devices seem not to be working.") +
                   QLatin1Char('\n') + callWindowText("Do you want to configure them now?");
    else
        return false;
    box.buttons = {callWindowButtonText("Yes"), callWindowButtonText("No")};
    box.defaultButton = 1;
    // The roles are the reverse of the other Yes/No boxes, Yes RejectRole and No AcceptRole, yet
    // the answer is still the index: 0 for Yes, 1 for No.
    const int answer = ask(box, {QMessageBox::RejectRole, QMessageBox::AcceptRole});
    // Yes opens the audio settings and cancels the call.
    if (answer == 0) {
        OpenWindowsController::getInstance()->OpenSettingsWindow(SETTINGS_AUDIO);
        return false;
    }
    // Only No on the not-found message lets the call go on; a closed box and every not-working
    // case return false.
    return kind == AudioDevicesNotFound && answer == 1;
}

bool CallWindowManager::getToneInfo(const calling::CallBase::CallState& state, int reason, QString& file,
                                    bool& loop) const
{
    file.clear();
    loop = false;
    // No call in the window means no tone, whatever the state.
    if (!m_dialogController || !m_dialogController->getCall())
        return false;
    // Rows are checked top to bottom and the first match wins. Every row is for Released in any
    // direction and differs only by reason: 3 gives the busy tone; 4, 5, 6, 9 and 0 give the error
    // tone; any other reason gives none.
    static const CallToneRow rows[6] = {
        {calling::CallBase::Released, 2, true, 3, "/busy.wav", false},
        {calling::CallBase::Released, 2, true, 4, "/error.wav", false},
        {calling::CallBase::Released, 2, true, 5, "/error.wav", false},
        {calling::CallBase::Released, 2, true, 6, "/error.wav", false},
        {calling::CallBase::Released, 2, true, 9, "/error.wav", false},
        {calling::CallBase::Released, 2, true, 0, "/error.wav", false},
    };
    const bool incoming = m_dialogController->getCall()->isIncomingCall();
    for (const CallToneRow& row : rows) {
        if (row.state != state)
            continue;
        // Direction codes: 0 incoming only, 1 outgoing only, 2 either.
        const bool direction = row.direction == 2 || (row.direction == 0 && incoming) || (row.direction == 1 && !incoming);
        if (!direction)
            continue;
        if (row.reasonMustMatch && row.reason != reason)
            continue;
        // The row's path is appended to the application directory, e.g. "<appdir>/busy.wav".
        file = QCoreApplication::applicationDirPath() + QString::fromLatin1(row.file);
        loop = row.loop;
        return true;
    }
    return false;
}

} // namespace desktop_ui
