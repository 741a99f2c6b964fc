/*
 * Implements the call and call-manager doubles and plugs them, with one shared CallWorld, into the
 * window manager's injection points. The doubles record each action or start request as text and
 * emit the signals a real call would. Tests then drive a call's state through alert, answer,
 * toVoicemail or release. callWorld builds and installs the world on first use. resetCallWorld
 * closes any window, clears every record and installs the injections again, and the fixture calls
 * it before and after each test. For each start request the manager hands out the call prepared in
 * nextCall, then clears it.
 */
#include "calltesting.h"

#include "object_library/jabberid.h"
#include "settings/settingsmanager.h"
#include "shared_holders/avatarbase.h"
#include "shared_holders/contactbase.h"
#include "ui/calls/callmanagerinstance.h"
#include "ui/toolkit/soundplayer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTest>

namespace calls_testing {

CallDouble::CallDouble(std::shared_ptr<shared::ContactBase> contact, CallState state, bool incoming)
    : m_contact(std::move(contact))
    , m_incoming(incoming)
{
    // m_state is not declared by CallDouble, so it is assigned in the body rather than in the
    // initializer list.
    m_state = state;
    // The start time defaults to now; duration tests overwrite it to pin the elapsed time.
    initiated = QDateTime::currentDateTime();
}

bool CallDouble::hangup()
{
    // Each action is appended before it takes effect, so actions keeps the order of the window's
    // requests.
    actions << QStringLiteral("hangup");
    // A call that is already released is not released again, so the window never gets a second
    // pair of release signals from one hangup.
    if (m_state != Released)
        release(1);
    return true;
}

int CallDouble::acceptCall()
{
    actions << QStringLiteral("accept");
    // Only an acceptResult of 1 establishes the call; any other value leaves the state as it was
    // and is handed back to the window, as the failed-accept test does with 4.
    if (acceptResult == 1)
        m_state = Established;
    return acceptResult;
}

bool CallDouble::rejectCall()
{
    actions << QStringLiteral("reject");
    if (m_state != Released)
        release(1);
    return true;
}

void CallDouble::alert()
{
    m_state = Ringing;
    Q_EMIT notifyCallAlerted();
}

void CallDouble::answer()
{
    m_state = Established;
    Q_EMIT notifyCallAnswered();
}

void CallDouble::toVoicemail()
{
    m_state = OutgoingVoicemail;
    // Only a status update is emitted, so the call stays in progress and is not released.
    Q_EMIT notifyCallStatusUpdated(OutgoingVoicemail, 1);
}

void CallDouble::release(int reason, const QString& description)
{
    m_state = Released;
    // The released signal comes before the status update, and both carry the same reason.
    Q_EMIT notifyCallReleased(reason, description);
    Q_EMIT notifyCallStatusUpdated(Released, reason);
}

namespace {
QString bareJidOf(const std::shared_ptr<shared::ContactBase>& contact)
{
    // Gives an empty string when the contact or its Jabber id is null, so requests and signals
    // still get a value.
    return contact && contact->getJabberId() ? contact->getJabberId()->getBareJabberId() : QString();
}
} // namespace

std::shared_ptr<calling::CallBase> RecordingCallManager::call(std::shared_ptr<shared::ContactBase> contact)
{
    // The request is recorded first and may end in an empty jid.
    requests << QStringLiteral("call ") + bareJidOf(contact);
    Q_EMIT notifySingleCallStarted(bareJidOf(contact));
    // std::exchange hands out the prepared call and leaves nextCall empty, so a second start gets
    // null unless the test prepares another.
    return std::exchange(nextCall, nullptr);
}

std::shared_ptr<calling::CallBase> RecordingCallManager::testCall()
{
    requests << QStringLiteral("test");
    return std::exchange(nextCall, nullptr);
}

std::shared_ptr<calling::CallBase>
RecordingCallManager::conferenceCall(const QList<std::shared_ptr<shared::ContactBase>>& contacts)
{
    QStringList jids;
    for (const auto& contact : contacts)
        jids << bareJidOf(contact);
    // For contacts a@x and b@y the request reads "conference a@x,b@y"; an empty list gives
    // "conference ".
    requests << QStringLiteral("conference ") + jids.join(QLatin1Char(','));
    Q_EMIT notifyConferenceCallStarted(jids);
    return std::exchange(nextCall, nullptr);
}

std::shared_ptr<calling::CallBase> RecordingCallManager::dial(const QString& number, const QString& name,
                                                              bool velmoraOut)
{
    // For example dial("+1", "Bob", true) records "dial +1 Bob paid", and false records "sip" in
    // its place.
    requests << QStringLiteral("dial %1 %2 %3").arg(number, name, velmoraOut ? QStringLiteral("paid") : QStringLiteral("sip"));
    Q_EMIT notifyCallStarted(number, name);
    return std::exchange(nextCall, nullptr);
}

namespace {

void installCallWorld(CallWorld& world)
{
    using desktop_ui::CallWindowManager;
    // From here on the window manager talks to the recording manager instead of a real one.
    desktop_ui::CallManagerInstance::set(&world.manager);
    // Every box is recorded before it is answered. Answers come from the front of the queue, and
    // -1 is returned once the queue is empty.
    CallWindowManager::setAsker([&world](const CallWindowManager::Box& box) {
        world.boxes << box;
        return world.answers.isEmpty() ? -1 : world.answers.takeFirst();
    });
    CallWindowManager::SoundDevices devices;
    // devicesState 0 makes neither check pass, 1 passes only exists, and 2 passes both.
    devices.exists = [&world] { return world.devicesState > 0; };
    devices.available = [&world] { return world.devicesState == 2; };
    devices.useDefaults = [&world] { return world.defaultsWork; };
    // The reported volume is fixed per type, with type 1 differing from every other type.
    devices.volume = [](int type) { return type == 1 ? 180 : 120; };
    // Every volume the window sets is recorded as a (type, volume) pair and reported as set.
    devices.setVolume = [&world](int type, int volume) {
        world.volumesSet << qMakePair(type, volume);
        return true;
    };
    CallWindowManager::setSoundDevices(devices);
    // A real SoundPlayer is made for each tone, but the world keeps only weak references, so a
    // player expires as soon as the window drops it.
    CallWindowManager::setTonePlayerFactory([&world](const QString& file) {
        auto player = std::make_shared<desktop_ui::SoundPlayer>(desktop_ui::SoundPlayer::CALL_RING_TONE, file);
        world.tones << file;
        world.players << player;
        return player;
    });
    // An invalid now falls back to the real clock, so only tests that set now get a fixed time.
    CallWindowManager::setClock([&world] { return world.now.isValid() ? world.now : QDateTime::currentDateTime(); });
    // Numbers go through the paid-call service, so that dialling needs no
    // connected provider.
    settings::SettingsManager::setBehaviorSetting(settings::UseVelmoraOut, true);
    // The window manager instance is created only after every injection is in place.
    CallWindowManager::getInstance();
}

} // namespace

void closeCallWindowAndWait()
{
    auto* windows = desktop_ui::CallWindowManager::getInstance();
    // The QPointer turns null when the view is destroyed. Without a controller it is null from the
    // start, so the wait ends at once.
    QPointer<QObject> window = windows->dialogController() ? windows->dialogController()->view() : nullptr;
    windows->closeCallWindow();
    // The wait gives up after 5000 ms, and its result is not checked.
    QTest::qWaitFor([&window] { return window.isNull(); }, 5000);
}

CallWorld& callWorld()
{
    // The world is built on the first call and never destroyed, so the references the injected
    // lambdas hold stay valid for the rest of the program.
    static CallWorld* world = [] {
        auto* created = new CallWorld;
        installCallWorld(*created);
        return created;
    }();
    // Tests may start from fresh settings: numbers keep going through the
    // paid-call service.
    settings::SettingsManager::setBehaviorSetting(settings::UseVelmoraOut, true);
    return *world;
}

void resetCallWorld()
{
    CallWorld& world = callWorld();
    // The window is closed before the records are cleared, so any box, tone or volume the closing
    // produces is cleared along with the rest.
    closeCallWindowAndWait();
    desktop_ui::CallWindowManager::getInstance()->stopRingtone();
    world.boxes.clear();
    world.answers.clear();
    world.devicesState = 2;
    world.defaultsWork = true;
    world.volumesSet.clear();
    world.tones.clear();
    world.players.clear();
    world.now = QDateTime();
    world.manager.nextCall.reset();
    world.manager.voipEnabled = true;
    world.manager.server = QStringLiteral("jingle");
    world.manager.requests.clear();
    installCallWorld(world); // also undoes what a test injected itself
    // Resets both timer intervals, which single tests shorten, back to their defaults.
    desktop_ui::CallWindowManager::setTimerIntervals(1000, 5000);
}

std::shared_ptr<shared::ContactBase> makeContact(const QString& jid, const QString& name)
{
    // The contact and its avatar holder share one JabberId.
    auto id = std::make_shared<object_library::JabberId>(jid);
    auto avatar = std::make_shared<shared::AvatarBase>(id, 0);
    return std::make_shared<shared::ContactBase>(id, name, nullptr, avatar);
}

void setCurrentCallActive(bool active)
{
    CallWorld& world = callWorld();
    auto* windows = desktop_ui::CallWindowManager::getInstance();
    closeCallWindowAndWait();
    if (!active)
        return;
    // The prepared call is already established, so the window binds a running call rather than one
    // being set up.
    world.manager.nextCall = std::make_shared<CallDouble>(makeContact(QStringLiteral("carol@127.0.0.1"),
                                                                      QStringLiteral("Carol")),
                                                          calling::CallBase::Established, false);
    // nextCall was just set, so the contact is always passed here.
    windows->startNewSingleCall(world.manager.nextCall ? makeContact(QStringLiteral("carol@127.0.0.1"),
                                                                     QStringLiteral("Carol"))
                                                       : nullptr);
}

} // namespace calls_testing
