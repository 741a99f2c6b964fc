// The About dialog, the log window and the paid-call test window offscreen,
// opened as the running client opens them (the window opener), with
// screenshots in the build's artifacts/ folder.
#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"
#include "testsupport.h"
#include "uitestsupport.h"
#include "ui/notices/aboutvelmoradialog.h"
#include "ui/notices/logdebugwindow.h"
#include "ui/notices/velmoraoutdebugwindow.h"
#include "ui/shell/openwindowscontroller.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using command_processor::CommandProcessor;
using desktop_ui::AboutVelmoraDialog;
using desktop_ui::LogDebugWindow;
using desktop_ui::OpenWindowsController;
using desktop_ui::VelmoraOutDebugWindow;

namespace {

// Returns the process-wide window opener, the same object the running client goes through, so each
// test drives the real open-or-reuse path rather than building the window itself.
OpenWindowsController* opener()
{
    return OpenWindowsController::getInstance();
}

// Polls until the QPointer goes null, which happens once the QObject is destroyed. Each poll
// flushes DeferredDelete events because closing a WA_DeleteOnClose window only schedules
// deleteLater, and the test has no event loop pass of its own that would run it. The result is
// whatever test_support::waitUntil reports, so a widget that never goes away fails the caller's
// ASSERT.
bool waitForDeletion(const QPointer<QWidget>& widget)
{
    return test_support::waitUntil([&widget] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return widget.isNull();
    });
}

logging::LogManager* logs()
{
    return logging::LogManager::getInstance();
}

// Base fixture for the plain tests and, through inheritance, for LogLongLog, LogClose and
// PaidCallSignedOut; TearDown undoes the process-wide changes these windows make, so one test's
// state does not reach the next.
class Windows : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Only visible top-level windows are closed. The deletion they schedule on close is then
        // forced by the flush, so the opener's pointers are already cleared when the next test
        // asks for a window.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible())
                w->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Drops both log destinations the log window registers when its boxes are ticked, so the
        // next test starts without them whatever the last one left behind.
        logs()->removeDestination(logging::XMPP_DESTINATION, QString());
        logs()->removeDestination(logging::P2P_DESTINATION, QString());
        // Puts the long-log setting back to 2500, since the log window tests write to it both at
        // construction and on every control change.
        CommandProcessor::getInstance()->setLongLog(2500);
    }
};

} // namespace

// ------------------------------------------------------------------ About

TEST_F(Windows, AboutShowsVersionAndRevisionAndIsOneFixedDialog)
{
    // Set before the dialog opens because the version label is built from it; the expected text
    // adds a revision the test does not set.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.7.0"));
    opener()->OpenAboutDialog();
    QPointer<AboutVelmoraDialog> about = opener()->aboutDialog();
    ASSERT_TRUE(about);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About Velmora"));
    EXPECT_EQ(about->labelVersion->text(), QStringLiteral("Version 1.7.0 rev 6167"));
    EXPECT_EQ(about->labelVelmora->text(), QStringLiteral("Velmora"));
    EXPECT_FALSE(about->isModal());
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    EXPECT_EQ(about->minimumSize(), QSize(284, 192));
    EXPECT_EQ(about->maximumSize(), QSize(284, 192));
    EXPECT_TRUE(about->testAttribute(Qt::WA_DeleteOnClose));
    ui_test::saveScreenshot(about, QStringLiteral("about-dialog.png"));

    // Minimized, a second request brings the same one back.
    about->showMinimized();
    // A second open while the dialog is minimized must hand back the same instance and restore it,
    // not create another dialog.
    opener()->OpenAboutDialog();
    EXPECT_EQ(opener()->aboutDialog(), about.data());
    EXPECT_FALSE(about->isMinimized());
    about->close();
    // Closing deletes the dialog (WA_DeleteOnClose above), after which the opener no longer
    // returns it.
    ASSERT_TRUE(waitForDeletion(about.data()));
    EXPECT_FALSE(opener()->aboutDialog());
}

// -------------------------------------------------------------- the log

struct LongLogCase {
    // Row label, also used as the generated test name and by PrintTo.
    const char* name;
    // Long-log value stored in the command processor before the window is built; -1 stands for the
    // full log.
    int before;
    // Whether the window must start with the full-log box ticked.
    bool fullChecked;
    // Expected spin box value; ignored when fullChecked is true.
    int spinValue;
    // Value the command processor holds once the window has been constructed.
    int after;
};

// Lets gtest print a failing row by its name instead of dumping the struct's bytes.
void PrintTo(const LongLogCase& c, std::ostream* os)
{
    *os << c.name;
}

class LogLongLog : public Windows, public ::testing::WithParamInterface<LongLogCase>
{
};

TEST_P(LogLongLog, TheWindowShowsAndStoresTheValue)
{
    const LongLogCase& c = GetParam();
    // Set before construction because the window reads the stored value when it is built and may
    // write a corrected one back.
    CommandProcessor::getInstance()->setLongLog(c.before);
    LogDebugWindow window(nullptr);
    // Traced rows: 2500 shows 2000 and stores 2000; 100 shows 500 and stores 500; 750 is kept; -1
    // ticks the full box, disables the spin box and is kept as -1.
    EXPECT_EQ(window.chkFullLog->isChecked(), c.fullChecked);
    EXPECT_EQ(window.sbxLevel->isEnabled(), !c.fullChecked);
    if (!c.fullChecked)
        EXPECT_EQ(window.sbxLevel->value(), c.spinValue);
    EXPECT_EQ(CommandProcessor::getInstance()->getLongLog(), c.after);
}

// The fourth argument names each generated test after its row, for example Table/LogLongLog.Full.
INSTANTIATE_TEST_SUITE_P(Table, LogLongLog,
                         ::testing::Values(LongLogCase{"StartValueClamped", 2500, false, 2000, 2000},
                                           LongLogCase{"Full", -1, true, 0, -1},
                                           LongLogCase{"InRange", 750, false, 750, 750},
                                           LongLogCase{"BelowRange", 100, false, 500, 500}),
                         [](const ::testing::TestParamInfo<LongLogCase>& info) { return std::string(info.param.name); });

TEST_F(Windows, LogLevelWrapsAndFullLogTakesOver)
{
    LogDebugWindow window(nullptr);
    // Stepping up from 2000 wraps the spin box to 500, and each change is written straight to the
    // command processor.
    window.sbxLevel->setValue(2000);
    window.sbxLevel->stepUp();
    EXPECT_EQ(window.sbxLevel->value(), 500);
    EXPECT_EQ(CommandProcessor::getInstance()->getLongLog(), 500);
    window.chkFullLog->setChecked(true);
    // Ticking the full box stores -1 and disables the spin box; unticking stores the spin box
    // value again, here 500.
    EXPECT_EQ(CommandProcessor::getInstance()->getLongLog(), -1);
    EXPECT_FALSE(window.sbxLevel->isEnabled());
    window.chkFullLog->setChecked(false);
    EXPECT_EQ(CommandProcessor::getInstance()->getLongLog(), 500);
}

TEST_F(Windows, LogShowsTrafficOnlyWhileItsBoxIsTicked)
{
    // Opened through the opener so the window's default state applies: the XMPP box starts ticked,
    // giving an XMPP logger, and the P2P box does not.
    opener()->OpenDebugWindow();
    QPointer<LogDebugWindow> window = opener()->debugWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(logs()->getXMPPLogger());
    EXPECT_FALSE(logs()->getP2PLogger());
    LOG_ENTRY(XMPP) << "<presence from='bob@velmora.test/peer'/>";
    // Polls because the entry is not asserted to be in the view at the moment LOG_ENTRY returns.
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return window->txtDebugMessage->toPlainText().contains(QStringLiteral("bob@velmora.test/peer")); }));

    // Unticking removes the XMPP logger, so the entry written next has no window sink.
    window->chkXMPPLog->setChecked(false);
    EXPECT_FALSE(logs()->getXMPPLogger());
    LOG_ENTRY(XMPP) << "<presence from='hidden@velmora.test'/>";
    window->chkP2PLog->setChecked(true);
    ASSERT_TRUE(logs()->getP2PLogger());
    LOG_ENTRY(P2P) << "candidate 127.0.0.1:5000";
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return window->txtDebugMessage->toPlainText().contains(QStringLiteral("candidate 127.0.0.1:5000")); }));
    // The hidden entry is checked only after a later P2P entry has shown up, not straight after it
    // was written.
    EXPECT_FALSE(window->txtDebugMessage->toPlainText().contains(QStringLiteral("hidden@velmora.test")));

    window->chkXMPPLog->setChecked(true);
    LOG_ENTRY(XMPP) << "<message from='carol@velmora.test'><body>again</body></message>";
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return window->txtDebugMessage->toPlainText().contains(QStringLiteral("carol@velmora.test")); }));
    ui_test::saveScreenshot(window, QStringLiteral("log-window-offscreen.png"));

    // Clear empties the view at once, and the window keeps receiving entries afterwards.
    window->btnClear->click();
    EXPECT_TRUE(window->txtDebugMessage->toPlainText().isEmpty());
    LOG_ENTRY(XMPP) << "<presence from='dave@velmora.test'/>";
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return window->txtDebugMessage->toPlainText().contains(QStringLiteral("dave@velmora.test")); }));
}

struct CloseCase {
    const char* name;
    // Action that closes the window one way; all rows must end in the same state.
    std::function<void(LogDebugWindow*)> close;
};

void PrintTo(const CloseCase& c, std::ostream* os)
{
    *os << c.name;
}

class LogClose : public Windows, public ::testing::WithParamInterface<CloseCase>
{
};

TEST_P(LogClose, AnyCloseTakesTheWindowsSinksAway)
{
    // Each close path must delete the window, emit closed exactly once, remove both loggers and
    // clear the opener's pointer.
    opener()->OpenDebugWindow();
    QPointer<LogDebugWindow> window = opener()->debugWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Ticks P2P as well, so the removal of both sinks on close is checked.
    window->chkP2PLog->setChecked(true);
    ASSERT_TRUE(logs()->getXMPPLogger());
    ASSERT_TRUE(logs()->getP2PLogger());
    // The spy is attached before closing so it catches the signal sent during the close.
    QSignalSpy closed(window.data(), &LogDebugWindow::closed);
    GetParam().close(window);
    ASSERT_TRUE(waitForDeletion(window.data()));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(logs()->getXMPPLogger());
    EXPECT_FALSE(logs()->getP2PLogger());
    EXPECT_FALSE(opener()->debugWindow());
    // Entries written now reach nothing of the window's.
    LOG_ENTRY(XMPP) << "<presence/>";
}

INSTANTIATE_TEST_SUITE_P(
    Table, LogClose,
    ::testing::Values(CloseCase{"CloseButton", [](LogDebugWindow* w) { w->btnClose->click(); }},
                      CloseCase{"TitleBar", [](LogDebugWindow* w) { w->close(); }},
                      CloseCase{"CtrlW",
                                [](LogDebugWindow* w) {
                                    // Activates the window first so the Ctrl+W key click is
                                    // delivered to an active window.
                                    w->activateWindow();
                                    QTest::keyClick(w, Qt::Key_W, Qt::ControlModifier);
                                }}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST_F(Windows, LogKeepsABoundedNumberOfLines)
{
    LogDebugWindow window(nullptr);
    // 100000 entries, each starting with a newline, must leave exactly maximumBlocks blocks, and
    // the last one written must be at the end, so the view drops the oldest lines.
    for (int i = 0; i < 100000; ++i)
        window.onMessage(QStringLiteral("\nline %1").arg(i));
    EXPECT_EQ(window.txtDebugMessage->document()->blockCount(), LogDebugWindow::maximumBlocks);
    EXPECT_TRUE(window.txtDebugMessage->toPlainText().endsWith(QStringLiteral("line 99999")));
}

// --------------------------------------------------------- the paid-call test

TEST_F(Windows, PaidCallWindowOpensOnTheBalanceTab)
{
    opener()->OpenVelmoraOutDebugWindow();
    QPointer<VelmoraOutDebugWindow> window = opener()->velmoraOutDebugWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Velmora Out test"));
    // The window must open on the balance tab with the execute button as the dialog default.
    EXPECT_EQ(window->tabWidget->currentWidget(), window->tabAccountBalance);
    EXPECT_EQ(window->lblCurrency4->text(), QStringLiteral("Currecy:"));
    EXPECT_EQ(window->lblCurrency2->text(), QStringLiteral("Currency:"));
    EXPECT_FALSE(window->lineAmount4->isEnabled());
    // The disabled amount field carries a dynamic style property, checked as the string
    // "errorMessage".
    EXPECT_EQ(window->lineAmount4->property("style").toString(), QStringLiteral("errorMessage"));
    EXPECT_TRUE(window->btnExecute->isDefault());
    // A second open returns the same window instead of creating another.
    opener()->OpenVelmoraOutDebugWindow();
    EXPECT_EQ(opener()->velmoraOutDebugWindow(), window.data());
    window->btnClose->click();
    ASSERT_TRUE(waitForDeletion(window.data()));
}

struct CodeCase {
    // Raw response code, cast to velmora_out::VelmoraOutResponseCodes in the test.
    int code;
    const char* text;
};

class PaidCallCodes : public ::testing::TestWithParam<CodeCase>
{
};

TEST_P(PaidCallCodes, TextOfTheCode)
{
    EXPECT_STREQ(VelmoraOutDebugWindow::errorString(velmora_out::VelmoraOutResponseCodes(GetParam().code)),
                 GetParam().text);
}

// 401 and 7 have no text of their own and must come back as "unknown".
INSTANTIATE_TEST_SUITE_P(Table, PaidCallCodes,
                         ::testing::Values(CodeCase{0, "OK"}, CodeCase{-1, "TIMEOUT"}, CodeCase{-2, "OTHER_ERROR"},
                                           CodeCase{400, "BAD_REQUEST"}, CodeCase{404, "ITEM_NOT_FOUND"},
                                           CodeCase{406, "NOT_ACCEPTABLE"}, CodeCase{500, "INTERNAL_SERVER_ERROR"},
                                           CodeCase{401, "unknown"}, CodeCase{7, "unknown"}));

// Signed out, the manager takes no query: each tab says so and the window
// takes the next query.
class PaidCallSignedOut : public Windows, public ::testing::WithParamInterface<int>
{
};

TEST_P(PaidCallSignedOut, SaysServiceNotStartedAndComesBack)
{
    // Built directly, with no session signed in, so the manager takes no query.
    VelmoraOutDebugWindow window(nullptr);
    // Range(0, 5) excludes its end, giving tab indexes 0 to 4.
    window.tabWidget->setCurrentIndex(GetParam());
    window.btnExecute->click();
    QLineEdit* answer = nullptr;
    // Each tab writes its answer to its own field; index 4 falls through to the default case.
    switch (GetParam()) {
    case 0: answer = window.lineResult1; break;
    case 1: answer = window.lineCurrency2; break;
    case 2: answer = window.lineCurrency3; break;
    case 3: answer = window.lineCurrency4; break;
    default: answer = window.lineURL5; break;
    }
    EXPECT_EQ(answer->text(), QStringLiteral("service not started"));
    // After the refused query the answer field, the tabs and the execute button are enabled again
    // and no query is counted as outstanding.
    EXPECT_TRUE(answer->isEnabled());
    EXPECT_TRUE(window.tabWidget->isEnabled());
    EXPECT_TRUE(window.btnExecute->isEnabled());
    EXPECT_EQ(window.outstandingCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Tabs, PaidCallSignedOut, ::testing::Range(0, 5));
