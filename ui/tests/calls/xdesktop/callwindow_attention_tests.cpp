// The call window on the fixture's X desktop (Xvfb with openbox): an incoming
// call's window asks the window manager for attention without taking the
// focus, and focusing it takes the request back; the screenshots of an
// incoming call and of a paid call as the X server draws them.
#include "calltesting.h"
#include "calling/fakecontact.h"
#include "object_library/availabilitydata.h"
#include "testsupport.h"
#include "uitestsupport.h"
#include "xdesktop.h"
#include "ui/calls/callwindowmanager.h"
#include "ui/calls/linux/simplecalldialogcontroller.h"
#include "ui/calls/simplecalldialog.h"
#include "ui/linux/dock.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using calling::CallBase;
using calls_testing::CallDouble;
using calls_testing::callWorld;
using desktop_ui::CallWindowManager;
using desktop_ui::SimpleCallDialog;

namespace {

// Initialized during static initialization, so useFixtureDisplay runs before any test's SetUp asks
// onFixtureDisplay whether the fixture's X desktop is in use.
[[maybe_unused]] const bool g_fixtureDisplay = platform_test::useFixtureDisplay();

// The EWMH state atom that windowState is searched for; the tests check only whether its name
// appears in or disappears from the window's state list.
const QString kDemands = QStringLiteral("_NET_WM_STATE_DEMANDS_ATTENTION");

// Runs xdotool with the arguments while the event loop goes on.
bool xdotool(const QStringList& arguments)
{
    // The process is polled through waitUntil rather than blocked on, so the client's own windows
    // keep handling X events while "windowactivate --sync" waits for the window manager.
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForStarted(test_support::scaled(5000)))
        return false;
    const bool finished = test_support::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 30000);
    // After the 30 s wait runs out, the process is killed and reaped, and the call reports false
    // whatever the exit code was.
    if (!finished) {
        process.kill();
        process.waitForFinished(test_support::scaled(5000));
    }
    // Success needs a normal exit with code 0; a crash or a nonzero code from xdotool both count
    // as failure.
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The whole X screen as the user sees it, cut to the window's frame.
QImage grabOnScreen(QWidget* window)
{
    QScreen* screen = window->screen();
    const QRect frame = window->frameGeometry();
    // Grabbing window 0 takes the screen's root, so the image includes the window manager's frame
    // and anything drawn over the window, cut to frameGeometry rather than the client area.
    return screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
}

class CallWindowOnX : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test in this fixture fails at once, with the reason, when the fixture's X display
        // is not in use.
        ASSERT_TRUE(platform_test::onFixtureDisplay()) << "no X desktop from the xdesktop fixture";
        calls_testing::resetCallWorld();
        auto* dock = desktop_ui::MacDockHelper::getInstance();
        // The dock helper reads presence through this callback; fixing it at STATUS_CHAT keeps the
        // tests independent of any signed-in session.
        dock->setPresenceReader([] { return int(object_library::STATUS_CHAT); });
        dock->setBounceInterval(120000);
    }
    void TearDown() override
    {
        // Any bounce is stopped and the 5000 ms interval and empty reader put back, so a later
        // test starts from those values.
        calls_testing::resetCallWorld();
        desktop_ui::MacDockHelper::getInstance()->stopBounce();
        desktop_ui::MacDockHelper::getInstance()->setBounceInterval(5000);
        desktop_ui::MacDockHelper::getInstance()->setPresenceReader(nullptr);
    }

    static CallWindowManager* windows() { return CallWindowManager::getInstance(); }
    static desktop_ui::SimpleCallDialogController* controller() { return windows()->dialogController(); }
    static SimpleCallDialog* view() { return controller() ? controller()->view() : nullptr; }
};

TEST_F(CallWindowOnX, AnIncomingCallAsksForAttentionUntilItIsFocused)
{
    ui_test::ShippedLook look;
    // Another window of the client holds the focus, as the main window would.
    QWidget main;
    main.setWindowTitle(QStringLiteral("main"));
    main.resize(300, 200);
    main.show();
    // The main window must be exposed and really active before the call rings; otherwise the later
    // check that the call window did not take focus would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, 20000));
    main.activateWindow();
    ASSERT_TRUE(test_support::waitUntil([&] { return main.isActiveWindow(); }, 20000));

    auto call = std::make_shared<CallDouble>(calls_testing::makeContact(QStringLiteral("alice@127.0.0.1"),
                                                                        QStringLiteral("Alice Moss")),
                                             CallBase::Ringing, true);
    callWorld().manager.ring(call);
    // A QPointer turns to null if the dialog is destroyed, which the later wait checks before
    // touching it.
    QPointer<SimpleCallDialog> window = view();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data(), 20000));
    EXPECT_TRUE(controller()->isDockBouncing());
    // The native X window id, used both to read the window's state and as xdotool's target.
    const unsigned long id = window->winId();
    EXPECT_TRUE(test_support::waitUntil([&] { return platform_test::windowState(id).contains(kDemands); }, 20000))
        << platform_test::windowState(id).toStdString();
    // Shown without taking the focus from the main window.
    test_support::waitPeriod(300);
    // Checked only after the pause, so an activation that arrives late is still caught.
    EXPECT_FALSE(window->isActiveWindow());
    EXPECT_TRUE(window->btnYes->isVisible());
    EXPECT_TRUE(window->btnNo->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Incoming call (Ringing...)"));
    ui_test::ShippedLook::settle();
    const QImage shot = grabOnScreen(window);
    EXPECT_FALSE(shot.isNull());
    ui_test::saveArtifact(shot, QStringLiteral("callwindow-x-incoming.png"));

    // The user brings the window forward: the request is taken back.
    ASSERT_TRUE(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(id)}));
    EXPECT_TRUE(test_support::waitUntil([&] { return window && window->isActiveWindow(); }, 20000));
    EXPECT_TRUE(test_support::waitUntil([&] { return !platform_test::windowState(id).contains(kDemands); }, 20000))
        << platform_test::windowState(id).toStdString();
    // Focusing the window ends the dock bouncing as well as the attention request.
    EXPECT_FALSE(controller()->isDockBouncing());
}

TEST_F(CallWindowOnX, ScreenshotsOfAPaidCall)
{
    ui_test::ShippedLook look;
    auto call = std::make_shared<CallDouble>(
        std::make_shared<calling::FakeContact>(QStringLiteral("+4930123456"), QString(), true), CallBase::OutgoingSetup,
        false);
    call->roster = false;
    call->sip = true;
    const QDateTime start = QDateTime::currentDateTime();
    call->initiated = start;
    // The clock is set 125 s past the start, so the duration reads 2 min 5 s, the "02:05" waited
    // for below.
    callWorld().now = start.addSecs(125);
    callWorld().manager.nextCall = call;
    ASSERT_TRUE(windows()->startSipCall(QStringLiteral("+4930123456"), QString()));
    QPointer<SimpleCallDialog> window = view();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data(), 20000));
    // The rate text is set by hand, so the screenshot shows a header with a rate without any rate
    // request being made.
    window->lblCallRate->setText(QStringLiteral("(EUR 0.05/min)"));
    window->lblCallRate->show();
    call->answer();
    ASSERT_TRUE(test_support::waitUntil([&] { return window->lblCallTime->text() == QLatin1String("02:05"); }, 10000));
    ui_test::ShippedLook::settle();
    // Gives the X server time to draw the settled look before the screen is grabbed.
    test_support::processEventsFor(300);
    ui_test::saveArtifact(grabOnScreen(window), QStringLiteral("callwindow-x-paid-running.png"));

    // A 402 release after the call was answered should switch the message to the out-of-credit
    // text with the "#buy" link.
    call->release(5, QStringLiteral("402 Payment Required"));
    ui_test::ShippedLook::settle();
    // The wait's result is not checked; the EXPECT on the next line reports the failure instead.
    test_support::waitUntil([&] { return window->lblErrorMessage->text().contains(QStringLiteral("#buy")); });
    EXPECT_TRUE(window->lblErrorMessage->text().contains(QStringLiteral("#buy")));
    ui_test::saveArtifact(grabOnScreen(window), QStringLiteral("callwindow-x-nocredit.png"));
}

} // namespace
