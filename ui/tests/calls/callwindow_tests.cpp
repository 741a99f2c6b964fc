// The call window offscreen against recording call and call-manager doubles:
// its look in every state, the release messages, the tones, the checks
// before a call, the duration, hostile text, every way it closes, and the
// screenshots of an outgoing, an incoming and a running call.
#include "calltesting.h"
#include "calling/fakecontact.h"
#include "uitestsupport.h"

#include "shared_holders/contactbase.h"
#include "ui/calls/callwindowmanager.h"
#include "ui/calls/linux/simplecalldialogcontroller.h"
#include "ui/calls/simplecalldialog.h"
#include "ui/toolkit/avatarwidget.h"
#include "ui/toolkit/soundplayer.h"
#include "testsupport.h"
#include "voice/wavfile.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

using calling::CallBase;
using calls_testing::CallDouble;
using calls_testing::callWorld;
using desktop_ui::CallWindowManager;
using desktop_ui::SimpleCallDialog;

namespace {

// Fixture for the call window tests, with the shared world reset before and after each test. The
// helpers read the window manager singleton's controller and view, and both are null while no call
// window exists.
class CallWindow : public ::testing::Test
{
protected:
    void SetUp() override { calls_testing::resetCallWorld(); }
    void TearDown() override { calls_testing::resetCallWorld(); }

    static CallWindowManager* windows() { return CallWindowManager::getInstance(); }
    static desktop_ui::SimpleCallDialogController* controller() { return windows()->dialogController(); }
    static SimpleCallDialog* view() { return controller() ? controller()->view() : nullptr; }

    // Builds an alice call double without registering it anywhere; the caller decides whether it
    // is started or rung in.
    std::shared_ptr<CallDouble> prepare(CallBase::CallState state, bool incoming, const QString& name = QStringLiteral("Alice"))
    {
        auto call = std::make_shared<CallDouble>(calls_testing::makeContact(QStringLiteral("alice@127.0.0.1"), name),
                                                 state, incoming);
        return call;
    }
    // An outgoing call started from the contact list.
    std::shared_ptr<CallDouble> startOutgoing(CallBase::CallState state = CallBase::OutgoingSetup)
    {
        // Storing the call as nextCall makes the recording manager hand this very object back when
        // the window manager asks it to call.
        auto call = prepare(state, false);
        callWorld().manager.nextCall = call;
        EXPECT_TRUE(windows()->startNewSingleCall(call->getContact()));
        return call;
    }
    std::shared_ptr<CallDouble> ringIncoming(const QString& name = QStringLiteral("Alice"))
    {
        // Rings through the manager's incoming-call signal, so none of the checks run before an
        // outgoing call.
        auto call = prepare(CallBase::Ringing, true, name);
        callWorld().manager.ring(call);
        return call;
    }
    static QStringList boxTitles()
    {
        QStringList titles;
        for (const auto& box : callWorld().boxes)
            titles << box.title;
        return titles;
    }
    // Closes the window and waits for it to go, so the next step starts without one.
    static void settle() { calls_testing::closeCallWindowAndWait(); }
};

// --- The look of every state ------------------------------------------------

struct StateCase {
    // Each case sets the expected status text, window title, whether the accept page shows,
    // whether the time shows, and whether the call timer runs.
    const char* name;
    CallBase::CallState state;
    bool incoming;
    const char* status;
    const char* title;
    bool acceptPage;
    bool timeShown;
    bool callTimer;
};

class CallWindowStates : public CallWindow, public ::testing::WithParamInterface<StateCase>
{
};

// Incoming cases ring the call in and outgoing cases start it through the manager. In every state
// the hang-up button stays enabled and no close timer runs.
TEST_P(CallWindowStates, ShowStatusPageButtonAndDuration)
{
    const StateCase c = GetParam();
    auto call = prepare(c.state, c.incoming);
    if (c.incoming) {
        callWorld().manager.ring(call);
    } else {
        callWorld().manager.nextCall = call;
        ASSERT_TRUE(windows()->startNewSingleCall(call->getContact()));
    }
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(view()->lblCallStatus->text(), QString::fromUtf8(c.status));
    EXPECT_EQ(view()->windowTitle(), QString::fromUtf8(c.title));
    EXPECT_EQ(view()->stkCallDirection->currentWidget() == view()->pagIncomming, c.acceptPage);
    EXPECT_TRUE(view()->btnHang->isEnabled());
    EXPECT_EQ(view()->lblCallTime->isVisible(), c.timeShown);
    EXPECT_EQ(controller()->isCallTimerRunning(), c.callTimer);
    EXPECT_FALSE(controller()->isCloseTimerRunning());
    EXPECT_TRUE(windows()->isCurrentCallActive());
}

// Only an established call shows the time and runs the call timer. Only a ringing incoming call
// shows the accept page, and incoming calls wrap the status in "Incoming call (...)" in the title.
INSTANTIATE_TEST_SUITE_P(
    Table, CallWindowStates,
    ::testing::Values(
        StateCase{"NewOutgoing", CallBase::OutgoingSetup, false, "Connecting...", "Connecting...", false, false, false},
        StateCase{"Voicemail", CallBase::OutgoingVoicemail, false, "Connecting to Voicemail...",
                  "Connecting to Voicemail...", false, false, false},
        StateCase{"RingingOutgoing", CallBase::Ringing, false, "Ringing...", "Ringing...", false, false, false},
        StateCase{"RingingIncoming", CallBase::Ringing, true, "Ringing...", "Incoming call (Ringing...)", true, false,
                  false},
        StateCase{"EstablishedOutgoing", CallBase::Established, false, "Calling", "Calling", false, true, true},
        StateCase{"EstablishedIncoming", CallBase::Established, true, "Calling", "Incoming call (Calling)", false, true,
                  true}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

// A normal end closes the window by itself after outgoing calls and calls the
// user answered; a missed call stays until the user closes it.
struct EndCase {
    const char* name;
    bool incoming;
    const char* userAction; // "", "accept", "decline"
    bool closeTimer;
};

class CallWindowNormalEnd : public CallWindow, public ::testing::WithParamInterface<EndCase>
{
};

TEST_P(CallWindowNormalEnd, StartsTheCloseTimerOnlyWhenTheUserTookPart)
{
    const EndCase c = GetParam();
    std::shared_ptr<CallDouble> call = c.incoming ? ringIncoming() : startOutgoing(CallBase::Ringing);
    ASSERT_NE(view(), nullptr);
    // Each action is a click on its button, and an empty action clicks nothing, which stands for a
    // missed call.
    if (QLatin1String(c.userAction) == QLatin1String("accept"))
        QTest::mouseClick(view()->btnYes, Qt::LeftButton);
    else if (QLatin1String(c.userAction) == QLatin1String("decline"))
        QTest::mouseClick(view()->btnNo, Qt::LeftButton);
    else if (QLatin1String(c.userAction) == QLatin1String("hangup"))
        QTest::mouseClick(view()->btnHang, Qt::LeftButton);
    // Hang-up and decline already released the double through hangup and rejectCall, while accept
    // only established it and the missed call is still ringing. This line releases those two.
    if (call->getCallState() != CallBase::Released)
        call->release(1);
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(view()->lblCallStatus->text(), QStringLiteral("Call ended"));
    EXPECT_FALSE(view()->btnHang->isEnabled());
    EXPECT_EQ(controller()->isCloseTimerRunning(), c.closeTimer);
    EXPECT_FALSE(controller()->isCallTimerRunning());
    EXPECT_TRUE(windows()->isCurrentCallActive()); // a released call stays bound until the window goes
}

// Only the missed incoming call leaves the close timer off, so it stays until the user closes it.
INSTANTIATE_TEST_SUITE_P(Table, CallWindowNormalEnd,
                         ::testing::Values(EndCase{"OutgoingHungUp", false, "hangup", true},
                                           EndCase{"IncomingAccepted", true, "accept", true},
                                           EndCase{"IncomingDeclined", true, "decline", true},
                                           EndCase{"IncomingMissed", true, "", false}),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// --- Why a call ended -----------------------------------------------------

// An outgoing call that never got an answer: nobody answered, the service
// that carries it (or voicemail) is missing, or the number was refused. Each
// says so in its own words and the window stays until the user closes it.
struct UnansweredCase {
    const char* name;
    bool number;           // a dialled VelmoraOut number, else a contact
    bool viaVoicemail;     // not answered and sent on to voicemail first
    int reason;
    const char* description;  // the code of the error that answered the offer
    const char* status;
    const char* message;
};

// Lets gtest print a failing case by its name instead of the struct's bytes.
void PrintTo(const UnansweredCase& c, std::ostream* os) { *os << c.name; }

class CallWindowUnanswered : public CallWindow, public ::testing::WithParamInterface<UnansweredCase>
{
};

TEST_P(CallWindowUnanswered, SaysWhyInItsOwnWords)
{
    const UnansweredCase c = GetParam();
    // A number case uses a FakeContact with a phone-number jid, and a contact case uses a name
    // with markup, so the unreachable message can show it escaped.
    std::shared_ptr<shared::ContactBase> contact =
        c.number ? std::static_pointer_cast<shared::ContactBase>(std::make_shared<calling::FakeContact>(
                       QStringLiteral("+4930111111@vout.velmora.test"), QStringLiteral("+4930111111"), true))
                 : calls_testing::makeContact(QStringLiteral("alice@127.0.0.1"), QStringLiteral("Al<b>ice</b>"));
    // The voicemail case starts ringing so that toVoicemail has a call to move on, and every other
    // case starts in setup.
    auto call = std::make_shared<CallDouble>(contact, c.viaVoicemail ? CallBase::Ringing : CallBase::OutgoingSetup,
                                             false);
    // A dialled number is not a roster contact, which is what separates the number messages from
    // the contact ones.
    call->roster = !c.number;
    callWorld().manager.nextCall = call;
    ASSERT_TRUE(windows()->startNewSingleCall(contact));
    if (c.viaVoicemail)
        call->toVoicemail();
    call->release(c.reason, QString::fromUtf8(c.description));
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(view()->lblCallStatus->text(), QString::fromUtf8(c.status));
    EXPECT_EQ(view()->lblErrorMessage->text(), QString::fromUtf8(c.message));
    EXPECT_EQ(view()->lblCallStatus->property("style").toString(), QStringLiteral("error"));
    EXPECT_FALSE(view()->btnDetails->isVisible());
    EXPECT_TRUE(view()->frmBuyCredit->isVisible());
    EXPECT_FALSE(controller()->isCloseTimerRunning());
    ui_test::saveScreenshot(view(), QStringLiteral("call-window-%1.png").arg(QString::fromLatin1(c.name)));
}

// The same reason 0 with "503" reads "No answer" after voicemail, "Call failed" for a contact and
// a service message for a number. A number with "404" or "406" is an invalid number, and the
// contact name comes out as escaped entities.
INSTANTIATE_TEST_SUITE_P(
    Table, CallWindowUnanswered,
    ::testing::Values(
        UnansweredCase{"NobodyAnswered", false, false, 1, "", "No answer", "The call was not answered."},
        UnansweredCase{"VoicemailMissing", false, true, 0, "503", "No answer",
                       "The call was not answered, and voicemail is not available now."},
        UnansweredCase{"ContactUnreachable", false, false, 0, "503", "Call failed",
                       "Al&lt;b&gt;ice&lt;/b&gt; could not be reached."},
        UnansweredCase{"CallingServiceMissing", true, false, 0, "503", "Call failed",
                       "The calling service is not available now. Please try again later."},
        UnansweredCase{"NumberRefused", true, false, 0, "404", "Invalid phone number",
                       "The number you dialed does not exist"},
        UnansweredCase{"NumberNotAccepted", true, false, 0, "406", "Invalid phone number",
                       "The number you dialed does not exist"}),
    [](const ::testing::TestParamInfo<UnansweredCase>& info) { return std::string(info.param.name); });

struct ReleaseCase {
    const char* name;
    int reason;
    const char* description;
    bool established;
    const char* status;
    const char* message; // a part of the message
    bool details;
    const char* style;
    bool timeShown;
};

class CallWindowReleases : public CallWindow, public ::testing::WithParamInterface<ReleaseCase>
{
};

TEST_P(CallWindowReleases, ShowTheReasonsMessage)
{
    const ReleaseCase c = GetParam();
    auto call = startOutgoing(c.established ? CallBase::Established : CallBase::OutgoingSetup);
    // The spy listens to the window manager's own relayed status signal, not the call's.
    QSignalSpy relayed(windows(), &CallWindowManager::notifyCallStatusUpdated);
    // The case's reason and description reach the window through the call's release signals.
    call->release(c.reason, QString::fromUtf8(c.description));
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(view()->lblCallStatus->text(), QString::fromUtf8(c.status));
    EXPECT_TRUE(view()->lblErrorMessage->text().contains(QString::fromUtf8(c.message)))
        << view()->lblErrorMessage->text().toStdString();
    EXPECT_EQ(view()->btnDetails->isVisible(), c.details);
    EXPECT_EQ(view()->lblCallStatus->property("style").toString(), QString::fromUtf8(c.style));
    EXPECT_TRUE(view()->frmBuyCredit->isVisible());
    // Once released, the direction pages and the volume frame hide.
    EXPECT_FALSE(view()->stkCallDirection->isVisible());
    EXPECT_FALSE(view()->frmVolumen->isVisible());
    EXPECT_EQ(view()->lblCallTime->isVisible(), c.timeShown);
    ASSERT_FALSE(relayed.isEmpty());
    // Reasons above 9 are relayed as 0, so the Unknown case with 42 expects a relayed 0 while 9
    // comes through as 9.
    EXPECT_EQ(relayed.last().at(1).toInt(), c.reason > 9 ? 0 : c.reason);
    EXPECT_FALSE(controller()->isCloseTimerRunning());
}

// An empty description hides the details button, as the declined pair shows. "402" in the
// description turns reason 5 into the credit messages, with an error style before the call and a
// message style with the time during it. "404" turns reason 7 into an invalid number.
INSTANTIATE_TEST_SUITE_P(
    Table, CallWindowReleases,
    ::testing::Values(
        ReleaseCase{"NoReason", 0, "x", false, "Call failed", "An unexpected error occurred", true, "error", false},
        ReleaseCase{"Declined", 2, "x", false, "Call declined", "The operator declined the call", true, "error", false},
        ReleaseCase{"DeclinedWithoutDescription", 2, "", false, "Call declined", "The operator declined", false,
                    "error", false},
        ReleaseCase{"Busy", 3, "x", false, "Busy", "The number you dialed is busy", false, "error", false},
        ReleaseCase{"Connectivity", 4, "x", false, "Call failed", "A connectivity error occurred", true, "error", false},
        ReleaseCase{"General", 5, "x", false, "Call failed", "An unexpected error occurred", true, "error", false},
        ReleaseCase{"Media", 6, "x", false, "Call failed", "audio codecs that are compatible", true, "error", false},
        ReleaseCase{"SecondConnectivity", 7, "x", false, "Call failed", "microphone and speakers", false, "error",
                    false},
        ReleaseCase{"Security", 8, "x", false, "Call failed", "An authorization error occurred", true, "error", false},
        ReleaseCase{"TimeOut", 9, "x", false, "Call ended", "The call timed out", true, "error", false},
        ReleaseCase{"Unknown", 42, "x", false, "Call failed", "An unexpected error occurred", true, "error", false},
        ReleaseCase{"NoCreditBefore", 5, "payment 402", false, "No VelmoraOut Credits",
                    "You have no credit to make a phone call. <a href=\"#buy\">", false, "error", false},
        ReleaseCase{"NoCreditDuring", 5, "payment 402", true, "Call ended",
                    "You ran out of VelmoraOut credit. <a href=\"#buy\">", false, "message", true},
        ReleaseCase{"NoSuchNumber", 7, "404 not found", false, "Invalid phone number",
                    "The number you dialed does not exist", false, "error", false}),
    [](const ::testing::TestParamInfo<ReleaseCase>& info) { return std::string(info.param.name); });

// An incoming call that has not been answered and ends busy counts as a normal end, with no
// message and a zero duration in parentheses.
TEST_F(CallWindow, BusyWhileAnIncomingCallRingsIsANormalEnd)
{
    auto call = ringIncoming();
    call->release(3, QStringLiteral("busy"));
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(view()->lblCallStatus->text(), QStringLiteral("Call ended"));
    EXPECT_EQ(view()->lblErrorMessage->text(), QString());
    EXPECT_EQ(view()->lblCallTime->text(), QStringLiteral("(00:00)"));
}

// With acceptResult 4 the accept fails and the double keeps ringing, yet the window shows the
// message it uses for a release with reason 4.
TEST_F(CallWindow, AFailedAcceptIsShownAsARelease)
{
    auto call = ringIncoming();
    call->acceptResult = 4;
    QTest::mouseClick(view()->btnYes, Qt::LeftButton);
    EXPECT_EQ(view()->lblCallStatus->text(), QStringLiteral("Call failed"));
    EXPECT_TRUE(view()->lblErrorMessage->text().contains(QStringLiteral("A connectivity error occurred")));
}

// --- Tones ------------------------------------------------------------------

struct ToneCase {
    int reason;
    const char* file; // "" for none
};

class CallWindowTones : public CallWindow, public ::testing::WithParamInterface<ToneCase>
{
};

TEST_P(CallWindowTones, PlayOnceForBusyAndErrorsOnly)
{
    const ToneCase c = GetParam();
    // Tones recorded while starting are cleared, so only the release tone is counted.
    startOutgoing();
    callWorld().tones.clear();
    callWorld().manager.relay(CallBase::Released, c.reason);
    if (*c.file) {
        ASSERT_EQ(callWorld().tones.size(), 1);
        // Tone files are looked up beside the program, so the path is applicationDirPath, a slash
        // and the file name.
        EXPECT_EQ(callWorld().tones.at(0), QCoreApplication::applicationDirPath() + QLatin1Char('/') + QString::fromUtf8(c.file));
        // players holds weak references, and lock succeeds only while the window still owns the
        // player.
        auto player = callWorld().players.at(0).lock();
        ASSERT_TRUE(player);
        EXPECT_EQ(player->loops(), 1);
    } else {
        EXPECT_TRUE(callWorld().tones.isEmpty());
    }
}

// Reason 3 plays busy.wav, reasons 1, 2, 7 and 8 play nothing, and every other reason in 0 to 9
// plays error.wav.
INSTANTIATE_TEST_SUITE_P(Table, CallWindowTones,
                         ::testing::Values(ToneCase{0, "error.wav"}, ToneCase{1, ""}, ToneCase{2, ""},
                                           ToneCase{3, "busy.wav"}, ToneCase{4, "error.wav"}, ToneCase{5, "error.wav"},
                                           ToneCase{6, "error.wav"}, ToneCase{7, ""}, ToneCase{8, ""},
                                           ToneCase{9, "error.wav"}),
                         [](const ::testing::TestParamInfo<ToneCase>& info) {
                             return "Reason" + std::to_string(info.param.reason);
                         });

TEST_F(CallWindow, ToneStatesOtherThanReleasedAreSilentAndARunningToneStopsFirst)
{
    startOutgoing();
    // Every state value from 0 to 3 is relayed with reason 3, which plays busy.wav when the state
    // is Released, and none of them plays a tone.
    for (int state = 0; state < 4; ++state)
        callWorld().manager.relay(CallBase::CallState(state), 3);
    EXPECT_TRUE(callWorld().tones.isEmpty());
    callWorld().manager.relay(CallBase::Released, 3);
    ASSERT_EQ(callWorld().players.size(), 1);
    EXPECT_FALSE(callWorld().players.at(0).expired());
    // A second released status makes a new player, and the first has expired by then because the
    // window let go of it first.
    callWorld().manager.relay(CallBase::Released, 4);
    EXPECT_TRUE(callWorld().players.at(0).expired()); // stopped and dropped before the next
    ASSERT_EQ(callWorld().players.size(), 2);
    // stopRingtone lets go of the current player as well, so the second one expires too.
    windows()->stopRingtone();
    EXPECT_TRUE(callWorld().players.at(1).expired());
}

TEST_F(CallWindow, BindingAReleasedCallPlaysTheErrorToneOnce)
{
    auto call = prepare(CallBase::Released, false);
    callWorld().manager.nextCall = call;
    // Binding a call that is already released plays error.wav exactly once.
    windows()->startNewSingleCall(call->getContact());
    EXPECT_EQ(callWorld().tones, QStringList{QCoreApplication::applicationDirPath() + QStringLiteral("/error.wav")});
}

TEST_F(CallWindow, NoCreditBeforeTheCallSilencesTheErrorTone)
{
    auto call = startOutgoing();
    // The relay plays the error tone first; the release with a "402" description that follows must
    // drop that player.
    callWorld().manager.relay(CallBase::Released, 5);
    ASSERT_EQ(callWorld().players.size(), 1);
    call->release(5, QStringLiteral("402 Payment Required"));
    EXPECT_TRUE(callWorld().players.at(0).expired());
}

// --- The checks before a call -----------------------------------------------

struct StartCase {
    const char* name;
    int devices; // 0 no sound controller, 1 missing, 2 present
    bool defaultsWork;
    bool voip;
    const char* answers; // one digit per box, in order
    QStringList titles;
    bool started;
};

class CallWindowStarts : public CallWindow, public ::testing::WithParamInterface<StartCase>
{
};

// Drives the checks made before an outgoing call through the injected devices and answers, and
// compares the boxes shown and whether the call started.
TEST_P(CallWindowStarts, AskInOrderAndHonourEachAnswer)
{
    const StartCase c = GetParam();
    callWorld().devicesState = c.devices;
    callWorld().defaultsWork = c.defaultsWork;
    callWorld().manager.voipEnabled = c.voip;
    // Each digit character becomes one queued answer, so "10" queues 1 and then 0.
    for (const char* a = c.answers; *a; ++a)
        callWorld().answers << (*a - '0');
    auto call = prepare(CallBase::OutgoingSetup, false);
    callWorld().manager.nextCall = call;
    EXPECT_EQ(windows()->startNewSingleCall(call->getContact()), c.started);
    EXPECT_EQ(boxTitles(), c.titles);
    // Exactly one request reaches the manager when the call starts, and none when a check stops
    // it.
    EXPECT_EQ(callWorld().manager.requests.size(), c.started ? 1 : 0);
    EXPECT_EQ(view() != nullptr && view()->isVisible(), c.started);
}

// The box titles are compared exactly, spacing included.
const QString kAudio = QStringLiteral("Audio Problem");
const QString kConnection = QStringLiteral("Connection  Problem");

// With no sound controller the start fails without a box. Missing devices ask once, and 1 goes on
// only if the defaults work. A blocked VoIP asks too, and there 0 goes on while 1 or no answer
// stops. In BothAsked the audio box comes before the connection box and both are answered so that
// the call goes on.
INSTANTIATE_TEST_SUITE_P(
    Table, CallWindowStarts,
    ::testing::Values(StartCase{"AllWell", 2, true, true, "", {}, true},
                      StartCase{"NoSoundController", 0, true, true, "", {}, false},
                      StartCase{"DefaultsTakenGoOn", 1, true, true, "1", {kAudio}, true},
                      StartCase{"DefaultsTakenConfigure", 1, true, true, "0", {kAudio}, false},
                      StartCase{"NoDevicesNo", 1, false, true, "1", {kAudio}, false},
                      StartCase{"NoDevicesYes", 1, false, true, "0", {kAudio}, false},
                      StartCase{"VoipBlockedYes", 2, true, false, "0", {kConnection}, true},
                      StartCase{"VoipBlockedNo", 2, true, false, "1", {kConnection}, false},
                      StartCase{"VoipBlockedClosed", 2, true, false, "", {kConnection}, false},
                      StartCase{"BothAsked", 1, true, false, "10", {kAudio, kConnection}, true}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

TEST_F(CallWindow, ASecondCallIsRefusedAndTheFirstGoesOn)
{
    auto first = startOutgoing(CallBase::Established);
    // With devicesState 0 a fresh start would fail without any box. The single "Calling Error."
    // box shows that the active-call refusal comes before the device checks.
    callWorld().devicesState = 0; // not consulted while a call runs
    EXPECT_FALSE(windows()->startSipCall(QStringLiteral("+34600111222"), QString()));
    ASSERT_EQ(callWorld().boxes.size(), 1);
    EXPECT_EQ(callWorld().boxes.at(0).title, QStringLiteral("Calling Error."));
    EXPECT_EQ(callWorld().boxes.at(0).text,
              QStringLiteral("There is an active call. You can`t make more than one call at a time."));
    EXPECT_EQ(controller()->getCall(), first);
    EXPECT_EQ(view()->lblCallStatus->text(), QStringLiteral("Calling"));
    EXPECT_TRUE(first->actions.isEmpty());
}

TEST_F(CallWindow, ARefusalWithoutARunningCallSaysTheCallCouldNotStart)
{
    // No call is prepared, so the manager returns null and the window reports that the call could
    // not be started.
    EXPECT_FALSE(windows()->startNewSingleCall(calls_testing::makeContact(QStringLiteral("bob@127.0.0.1"), QStringLiteral("Bob"))));
    ASSERT_EQ(callWorld().boxes.size(), 1);
    EXPECT_EQ(callWorld().boxes.at(0).text, QStringLiteral("The call could not be started."));
}

TEST_F(CallWindow, EmptyStartsAskNothing)
{
    // A null contact, an empty conference list and an empty number are each refused before any box
    // or request.
    EXPECT_FALSE(windows()->startNewSingleCall(nullptr));
    EXPECT_FALSE(windows()->startConferenceCall({}));
    EXPECT_FALSE(windows()->startSipCall(QString(), QStringLiteral("x")));
    EXPECT_TRUE(callWorld().boxes.isEmpty());
    EXPECT_TRUE(callWorld().manager.requests.isEmpty());
}

TEST_F(CallWindow, TheEchoTestSkipsTheDeviceCheck)
{
    // Missing devices would normally bring up the audio box, but the echo test starts without it.
    callWorld().devicesState = 1;
    callWorld().manager.nextCall = prepare(CallBase::OutgoingSetup, false);
    EXPECT_TRUE(windows()->newEchoTestCall());
    EXPECT_TRUE(callWorld().boxes.isEmpty());
    EXPECT_EQ(callWorld().manager.requests, QStringList{QStringLiteral("test")});
}

// --- Duration ---------------------------------------------------------------

struct DurationCase {
    const char* name;
    qint64 seconds;
    const char* text;
};

class ElapsedTime : public CallWindow, public ::testing::WithParamInterface<DurationCase>
{
};

TEST_P(ElapsedTime, MinutesAndSecondsWithHoursFromOneHourOn)
{
    const DurationCase c = GetParam();
    // The start is fixed and the injected clock is set that many seconds later, so the string
    // depends only on the difference.
    const QDateTime start(QDate(2026, 1, 10), QTime(8, 0));
    callWorld().now = start.addSecs(c.seconds);
    EXPECT_EQ(CallWindowManager::toElapsedTimeString(start), QString::fromUtf8(c.text));
}

// Hours appear from one hour on and are not wrapped at a day, so thirty days read 720:00:00. A
// start in the future reads 00:00.
INSTANTIATE_TEST_SUITE_P(Table, ElapsedTime,
                         ::testing::Values(DurationCase{"Zero", 0, "00:00"}, DurationCase{"OneMinuteFive", 65, "01:05"},
                                           DurationCase{"ThreeHours", 3 * 3600 + 2 * 60 + 1, "03:02:01"},
                                           DurationCase{"HundredHours", 100 * 3600, "100:00:00"},
                                           DurationCase{"ThirtyDays", 30LL * 86400, "720:00:00"},
                                           DurationCase{"Future", -30, "00:00"}),
                         [](const ::testing::TestParamInfo<DurationCase>& info) { return std::string(info.param.name); });

TEST_F(CallWindow, ElapsedTimeAcrossADaylightSavingChangeIsTheRealTime)
{
    const QTimeZone amsterdam("Europe/Amsterdam");
    ASSERT_TRUE(amsterdam.isValid());
    // Clocks go from 02:00 to 03:00 on the last Sunday of March: one real hour.
    const QDateTime start(QDate(2026, 3, 29), QTime(1, 30), amsterdam);
    callWorld().now = QDateTime(QDate(2026, 3, 29), QTime(3, 30), amsterdam);
    EXPECT_EQ(CallWindowManager::toElapsedTimeString(start), QStringLiteral("01:00:00"));
    // And back in October: two real hours between 01:30 and 02:30 (second time).
    const QDateTime autumn(QDate(2026, 10, 25), QTime(1, 30), amsterdam);
    // addSecs counts real seconds, so two hours later lands on the repeated 02:30 and must read
    // two hours.
    callWorld().now = autumn.addSecs(2 * 3600);
    EXPECT_EQ(CallWindowManager::toElapsedTimeString(autumn), QStringLiteral("02:00:00"));
}

TEST_F(CallWindow, StatusTextsOfEveryState)
{
    // A state value past the known ones gives an empty status text.
    EXPECT_EQ(CallWindowManager::getStatusMessage(CallBase::CallState(7)), QString());
    EXPECT_EQ(CallWindowManager::getStatusMessage(CallBase::Released), QStringLiteral("Call ended"));
}

// --- The story of an incoming call ------------------------------------------

TEST_F(CallWindow, AnIncomingCallIsAnsweredTimedAndEnds)
{
    // Short timer intervals let the call time update and the window close within the test's waits.
    CallWindowManager::setTimerIntervals(20, 50);
    auto call = ringIncoming();
    ASSERT_NE(view(), nullptr);
    EXPECT_TRUE(view()->isVisible());
    EXPECT_EQ(view()->windowTitle(), QStringLiteral("Incoming call (Ringing...)"));
    EXPECT_TRUE(view()->btnYes->isVisible());
    EXPECT_TRUE(view()->btnNo->isVisible());
    EXPECT_TRUE(controller()->isDockBouncing());

    const QDateTime start = QDateTime::currentDateTime();
    // The call's start and the clock are the same moment, so the time starts at 00:00. Moving the
    // clock three seconds ahead shows 00:03 at the next timer tick.
    call->initiated = start;
    callWorld().now = start;
    QTest::mouseClick(view()->btnYes, Qt::LeftButton);
    EXPECT_EQ(call->actions, QStringList{QStringLiteral("accept")});
    EXPECT_EQ(view()->lblCallStatus->text(), QStringLiteral("Calling"));
    callWorld().now = start.addSecs(3);
    test_support::waitUntil([&] { return view()->lblCallTime->text() == QStringLiteral("00:03"); });
    ASSERT_EQ(view()->lblCallTime->text(), QStringLiteral("00:03"));

    // Moving the speaker slider to 200 is recorded as a volume of type 1.
    view()->sliderSpeakerVol->setValue(200);
    view()->sliderMicrophoneVol->setValue(300); // out of range: clamped by the slider to 255
    EXPECT_TRUE(callWorld().volumesSet.contains(qMakePair(1, 200)));
    // Values outside the slider's range, 256 and -1, are passed to the slots directly and must not
    // reach the sound devices.
    controller()->onSliderSpeakerVolChanged(256);
    controller()->onSliderMicrophoneVolChanged(-1);
    EXPECT_FALSE(callWorld().volumesSet.contains(qMakePair(1, 256)));
    EXPECT_FALSE(callWorld().volumesSet.contains(qMakePair(0, -1)));

    callWorld().now = start.addSecs(5);
    // The release at five seconds freezes the time in parentheses and stops the dock bounce. The
    // short close interval then removes the window and its controller.
    call->release(1);
    EXPECT_EQ(view()->lblCallStatus->text(), QStringLiteral("Call ended"));
    EXPECT_EQ(view()->lblCallTime->text(), QStringLiteral("(00:05)"));
    EXPECT_FALSE(controller()->isDockBouncing());
    ASSERT_TRUE(test_support::waitUntil([&] { return controller() == nullptr; }));
}

// The callee does not answer: the call goes on to voicemail, which answers.
TEST_F(CallWindow, AnUnansweredCallSentToVoicemailSaysSoUntilVoicemailAnswers)
{
    ui_test::ShippedLook look;
    auto call = startOutgoing();
    ASSERT_NE(view(), nullptr);
    // The call moves from ringing to voicemail to answered. Only the answer starts the call timer,
    // and the outgoing page stays up while voicemail is connecting.
    call->alert();
    EXPECT_EQ(view()->lblCallStatus->text(), QStringLiteral("Ringing..."));

    call->toVoicemail();
    EXPECT_EQ(view()->lblCallStatus->text(), QStringLiteral("Connecting to Voicemail..."));
    EXPECT_EQ(view()->windowTitle(), QStringLiteral("Connecting to Voicemail..."));
    EXPECT_EQ(view()->stkCallDirection->currentWidget(), view()->pagOutgoing);
    EXPECT_TRUE(view()->btnHang->isEnabled());
    EXPECT_FALSE(view()->lblCallTime->isVisible());
    EXPECT_FALSE(controller()->isCallTimerRunning());
    ui_test::ShippedLook::settle();
    EXPECT_FALSE(ui_test::saveScreenshot(view(), QStringLiteral("callwindow-voicemail.png")).isNull());

    call->answer();
    EXPECT_EQ(view()->lblCallStatus->text(), QStringLiteral("Calling"));
    EXPECT_TRUE(controller()->isCallTimerRunning());
    QTest::mouseClick(view()->btnHang, Qt::LeftButton);
    // A hang-up click makes exactly one request to the call.
    EXPECT_EQ(call->actions, QStringList{QStringLiteral("hangup")});
}

TEST_F(CallWindow, TheTrayClickBringsForwardOnlyAWindowWaitingForTheUser)
{
    // No window and an outgoing call both leave nothing to bring forward; only a ringing incoming
    // call does, and only until the window is focused.
    EXPECT_FALSE(windows()->showWindowNeedingAttention());
    startOutgoing();
    EXPECT_FALSE(windows()->showWindowNeedingAttention());
    windows()->closeCallWindow();
    settle();
    ringIncoming();
    EXPECT_TRUE(windows()->showWindowNeedingAttention());
    controller()->onWindowFocused(); // focusing stops the bounce
    EXPECT_FALSE(controller()->isDockBouncing());
    EXPECT_FALSE(windows()->showWindowNeedingAttention());
}

// --- Text from outside ------------------------------------------------------

TEST_F(CallWindow, HostileNamesAndDescriptionsShowLiterally)
{
    // The name carries markup, so the label must show it as plain text starting with the literal
    // tags.
    const QString name = QStringLiteral("<b>Eve</b><img src=x>");
    auto call = ringIncoming(name);
    EXPECT_EQ(view()->labelRecipientName->textFormat(), Qt::PlainText);
    EXPECT_TRUE(view()->labelRecipientName->text().startsWith(QStringLiteral("<b>Eve")));
    // A non-Latin description with markup and a newline must reach the details box word for word
    // as plain text, and must stay out of the error label.
    const QString description = QStringLiteral("Связь <b>прервана</b>\nline two");
    call->release(4, description);
    ASSERT_TRUE(view()->btnDetails->isVisible());
    QTest::mouseClick(view()->btnDetails, Qt::LeftButton);
    ASSERT_EQ(callWorld().boxes.size(), 1);
    EXPECT_EQ(callWorld().boxes.at(0).title, QStringLiteral("Error details"));
    EXPECT_EQ(callWorld().boxes.at(0).text, description);
    EXPECT_EQ(callWorld().boxes.at(0).format, Qt::PlainText);
    EXPECT_FALSE(view()->lblErrorMessage->text().contains(QStringLiteral("прервана")));
}

// --- Every way the window closes --------------------------------------------

struct CloseCase {
    const char* name;
    // Each case closes the window its own way, given the view and its controller.
    std::function<void(SimpleCallDialog*, desktop_ui::SimpleCallDialogController*)> close;
};

class CallWindowCloses : public CallWindow, public ::testing::WithParamInterface<CloseCase>
{
};

TEST_P(CallWindowCloses, EndTheCallStopTheToneAndForgetTheWindow)
{
    auto call = startOutgoing(CallBase::Established);
    // Relaying a release with reason 3 starts a busy tone, so the test can check that closing
    // stops it.
    callWorld().manager.relay(CallBase::Released, 3); // a tone playing
    ASSERT_EQ(callWorld().players.size(), 1);
    QPointer<SimpleCallDialog> window = view();
    // Whichever way is used, the window must go, the controller must be dropped, the call must be
    // hung up and released, and the tone's player must expire.
    GetParam().close(view(), controller());
    ASSERT_TRUE(test_support::waitUntil([&] { return window.isNull(); }));
    EXPECT_EQ(controller(), nullptr);
    EXPECT_FALSE(windows()->isCurrentCallActive());
    EXPECT_EQ(call->getCallState(), CallBase::Released);
    EXPECT_TRUE(call->actions.contains(QStringLiteral("hangup")));
    EXPECT_TRUE(callWorld().players.at(0).expired());
}

INSTANTIATE_TEST_SUITE_P(
    Table, CallWindowCloses,
    ::testing::Values(CloseCase{"CloseBox", [](SimpleCallDialog* v, auto*) { v->close(); }},
                      CloseCase{"Escape", [](SimpleCallDialog* v, auto*) { QTest::keyClick(v, Qt::Key_Escape); }},
                      CloseCase{"CtrlW",
                                [](SimpleCallDialog* v, auto*) {
                                    v->activateWindow();
                                    // The shortcut answers in the active window only.
                                    test_support::waitUntil([v] { return v->isActiveWindow(); });
                                    QTest::keyClick(v, Qt::Key_W, Qt::ControlModifier);
                                }},
                      CloseCase{"CloseButton",
                                [](SimpleCallDialog* v, auto*) {
                                    v->btnClose->show();
                                    v->btnClose->click();
                                }},
                      CloseCase{"SessionEnd",
                                [](SimpleCallDialog*, auto*) {
                                    // The end of the session closes the window like the other
                                    // ways, with cause 0.
                                    CallWindowManager::getInstance()->onSessionEnded(
                                        error_codes::SessionEndedCause(0));
                                }},
                      CloseCase{"Manager", [](SimpleCallDialog*, auto*) { CallWindowManager::getInstance()->closeCallWindow(); }}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST_F(CallWindow, TheCloseTimerClosesAfterANormalEnd)
{
    // Only the close interval is shortened, so after a release with reason 1 the window closes on
    // its own within the wait.
    CallWindowManager::setTimerIntervals(1000, 30);
    auto call = startOutgoing(CallBase::Established);
    QPointer<SimpleCallDialog> window = view();
    call->release(1);
    ASSERT_TRUE(test_support::waitUntil([&] { return window.isNull(); }));
    EXPECT_EQ(controller(), nullptr);
}

TEST_F(CallWindow, AReleaseDuringTheDetailsBoxLeavesNothingBehind)
{
    auto call = startOutgoing(CallBase::Established);
    // A release with reason 4 and a description brings up the details button.
    call->release(4, QStringLiteral("gone"));
    QPointer<SimpleCallDialog> window = view();
    // This asker ends the session from inside the details box, and the reset after the test
    // installs the usual one again.
    CallWindowManager::setAsker([&](const CallWindowManager::Box& box) {
        callWorld().boxes << box;
        // The session ends while the box is open.
        CallWindowManager::getInstance()->onSessionEnded(error_codes::SessionEndedCause(0));
        return 0;
    });
    QTest::mouseClick(view()->btnDetails, Qt::LeftButton);
    // Even when the window is torn down while its box is open, both the view and the controller
    // must be gone afterwards.
    ASSERT_TRUE(test_support::waitUntil([&] { return window.isNull(); }));
    EXPECT_EQ(controller(), nullptr);
}

// --- The shipped look: every text stands out from what is behind it -------

// The relative luminance of a colour, as contrast ratios are reckoned.
double luminance(QRgb colour)
{
    const auto channel = [](int value) {
        // Each channel is linearised from its 0 to 255 value the sRGB way, with a linear part for
        // the darkest values.
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) + 0.0722 * channel(qBlue(colour));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    // The ratio runs from 1 for equal colours to 21 for black against white, which gives (1 +
    // 0.05) / (0 + 0.05).
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Within a label's area of the grabbed window: the commonest colour is what
// lies behind the text, and the text's own colour is the one that differs most
// from it. Their contrast ratio.
double textContrast(const QImage& window, const QRect& area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[window.pixel(x, y) | 0xff000000u];
    QRgb background = 0;
    int most = -1;
    // The commonest colour is taken as the background. On a tie, the first one met in the hash's
    // order wins.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    // Starting from 1.0, the lowest possible ratio, an area of a single colour yields 1 and fails
    // the check.
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrast(background, it.key()));
    return best;
}

struct LookCase {
    const char* name;
    bool paid;
    int reason;          // -1: the call goes on
    bool established;
    QStringList labels;  // object names of the labels read
};

class CallWindowLook : public CallWindow, public ::testing::WithParamInterface<LookCase>
{
};

// Renders the shipped look in one state and checks that each named label is visible, has text,
// stands out from its background and, when it wraps, is tall enough for its lines.
TEST_P(CallWindowLook, TextsStandOutFromTheirBackground)
{
    const LookCase c = GetParam();
    ui_test::ShippedLook look;
    auto call = prepare(c.established ? CallBase::Established : CallBase::OutgoingSetup, false,
                        QStringLiteral("Alice Moss"));
    // A paid call is neither a roster call nor an ordinary contact call; it is a SIP call, and its
    // rate label is filled in by the test.
    if (c.paid) {
        call->roster = false;
        call->sip = true;
    }
    callWorld().manager.nextCall = call;
    ASSERT_TRUE(windows()->startNewSingleCall(call->getContact()));
    ASSERT_NE(view(), nullptr);
    if (c.paid) {
        view()->lblCallRate->setText(QStringLiteral("(EUR 0.05/min)"));
        view()->lblCallRate->show();
    }
    // A negative reason leaves the call running, and any other reason releases it with a "402"
    // description.
    if (c.reason >= 0)
        call->release(c.reason, QStringLiteral("402 Payment Required"));
    ui_test::ShippedLook::settle();
    const QImage window = ui_test::saveScreenshot(view(), QStringLiteral("callwindow-look-%1.png").arg(QString::fromLatin1(c.name)));
    ASSERT_FALSE(window.isNull());
    for (const QString& name : c.labels) {
        SCOPED_TRACE(name.toStdString());
        auto* label = view()->findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr);
        ASSERT_TRUE(label->isVisible());
        ASSERT_FALSE(label->text().isEmpty());
        // The label's rectangle is mapped into the view's coordinates and clipped to the grabbed
        // image, since a label may reach past it.
        const QRect area = QRect(label->mapTo(view(), QPoint(0, 0)), label->size()).intersected(window.rect());
        ASSERT_FALSE(area.isEmpty());
        // 3:1 is the least contrast for large or bold text to be read.
        EXPECT_GE(textContrast(window, area), 3.0) << label->text().toStdString();
        // A wrapped text gets the height its lines need: nothing is cut off.
        if (label->wordWrap())
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
    }
}

// With reason 5 and a "402" description, CreditRanOut ends a running paid call, so the credit
// message and the frozen time are read.
INSTANTIATE_TEST_SUITE_P(
    Table, CallWindowLook,
    ::testing::Values(
        LookCase{"Running", false, -1, true,
                 {QStringLiteral("labelRecipientName"), QStringLiteral("lblCallStatus"), QStringLiteral("lblCallTime"),
                  QStringLiteral("lblSpeakerLow"), QStringLiteral("lblSpeakerHigh"), QStringLiteral("lblMicLow"),
                  QStringLiteral("lblMicHigh")}},
        LookCase{"PaidRunning", true, -1, true,
                 {QStringLiteral("lblVelmoraOut"), QStringLiteral("lblCallRate"), QStringLiteral("lblCallStatus")}},
        LookCase{"Failed", false, 4, false,
                 {QStringLiteral("labelRecipientName"), QStringLiteral("lblCallStatus"), QStringLiteral("lblErrorMessage")}},
        LookCase{"CreditRanOut", true, 5, true,
                 {QStringLiteral("lblCallStatus"), QStringLiteral("lblCallTime"), QStringLiteral("lblErrorMessage")}}),
    [](const ::testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

// A party without a picture of its own is shown with the default picture, not
// an empty frame.
TEST_F(CallWindow, APartyWithoutAPictureShowsTheDefaultOne)
{
    ui_test::ShippedLook look;
    ringIncoming(QStringLiteral("Alice Moss"));
    ASSERT_NE(view(), nullptr);
    ui_test::ShippedLook::settle();
    // Only the avatar widget is grabbed. A flat frame would have a few colours, while a picture
    // has more than twenty.
    const QImage picture = view()->avatarWidget->grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 20);
}

// --- The busy and error tones beside the program ----------------------------

class CallTones : public ::testing::TestWithParam<const char*>
{
};

// Each tone is built beside the client program, where the window plays it
// from: a readable 8 kHz mono file that lasts at least half a second and is
// loud enough to be heard.
TEST_P(CallTones, AreBuiltBesideTheProgram)
{
    // The file is read from the build's application directory, where the window plays its tones
    // from.
    const QString path = test_support::buildPath(QStringLiteral(VELMORA_APP_DIR "/")) + QString::fromLatin1(GetParam());
    const QByteArray bytes = test_support::readFile(path);
    ASSERT_FALSE(bytes.isEmpty()) << path.toStdString();
    const auto wav = voice::parseWav(bytes);
    ASSERT_TRUE(wav.has_value());
    EXPECT_EQ(wav->sampleRate, 8000);
    EXPECT_EQ(wav->channels, 1);
    // 4000 samples at 8000 Hz are half a second.
    EXPECT_GE(wav->samples.size(), 4000u);
    int peak = 0;
    for (int16_t sample : wav->samples)
        peak = std::max(peak, std::abs(int(sample)));
    // The loudest sample must pass 3000 out of the 16-bit range of 32767.
    EXPECT_GT(peak, 3000);
}

INSTANTIATE_TEST_SUITE_P(Files, CallTones, ::testing::Values("busy.wav", "error.wav"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // The test name is the file name up to its dot, so "busy" and
                             // "error".
                             return std::string(info.param).substr(0, std::string(info.param).find('.'));
                         });

// --- Screenshots ------------------------------------------------------------

TEST_F(CallWindow, Screenshots)
{
    ui_test::ShippedLook look;
    // Takes screenshots in turn of an outgoing call, a ringing incoming one, the same call
    // running, and the no-credit end.
    auto outgoing = startOutgoing();
    ui_test::ShippedLook::settle();
    EXPECT_FALSE(ui_test::saveScreenshot(view(), QStringLiteral("callwindow-outgoing.png")).isNull());
    windows()->closeCallWindow();
    settle();

    auto incoming = ringIncoming(QStringLiteral("Alice Moss"));
    ui_test::ShippedLook::settle();
    ASSERT_NE(view(), nullptr);
    EXPECT_TRUE(view()->btnYes->isVisible());
    EXPECT_FALSE(ui_test::saveScreenshot(view(), QStringLiteral("callwindow-incoming.png")).isNull());
    const QDateTime start = QDateTime::currentDateTime();
    incoming->initiated = start;
    // The clock is set 65 seconds after the start, so once the call is accepted the first tick
    // shows 01:05.
    callWorld().now = start.addSecs(65);
    QTest::mouseClick(view()->btnYes, Qt::LeftButton);
    test_support::waitUntil([&] { return view()->lblCallTime->text() == QStringLiteral("01:05"); });
    ASSERT_EQ(view()->lblCallTime->text(), QStringLiteral("01:05"));
    view()->sliderSpeakerVol->setValue(200);
    ui_test::ShippedLook::settle();
    EXPECT_FALSE(ui_test::saveScreenshot(view(), QStringLiteral("callwindow-running.png")).isNull());
    // A release with reason 5 and a "402" description while the call runs gives the no-credit end.
    incoming->release(5, QStringLiteral("402 Payment Required"));
    ui_test::ShippedLook::settle();
    EXPECT_FALSE(ui_test::saveScreenshot(view(), QStringLiteral("callwindow-nocredit.png")).isNull());
}

} // namespace
