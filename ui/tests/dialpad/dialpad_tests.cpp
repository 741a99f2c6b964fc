// The dial pad offscreen with the call doubles: the held "0", DTMF during a
// call, the keyboard only on the dial-pad view, Return and Call, the check of
// the number while paid calls are in use, the status line of a failed call
// and the information panel that stays closed.
#include "calltesting.h"

#include "settings/settingsmanager.h"
#include "ui/calls/callwindowmanager.h"
#include "ui/calls/dialpadcontainerwidget.h"
#include "ui/calls/linux/dialpadcontainerwidgetcontroller.h"
#include "ui/calls/phonenumberentrywidget.h"
#include "ui/shell/linux/maincontainercontroller.h"
#include "ui/shell/maincontainer.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

using desktop_ui::CallWindowManager;
using desktop_ui::DialPadContainerWidget;
using desktop_ui::DialPadContainerWidgetController;
using desktop_ui::DialPadContainerWidgetControllerBase;

namespace {

class DialPad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        calls_testing::callWorld();
        // Paid calls start off, and the information panel is set to show, so
        // ClosedInformationStaysClosed starts from an open panel.
        settings::SettingsManager::setBehaviorSetting(settings::UseVelmoraOut, false);
        settings::SettingsManager::setApplicationSetting(settings::VelmoraOutInformation, true);
        // Default intervals restore the standard timings. FailedCallStaysUntilTheHideDelay
        // shortens one of them.
        DialPadContainerWidgetControllerBase::setIntervals(DialPadContainerWidgetControllerBase::Intervals());
        DialPadContainerWidgetControllerBase::Outside outside;
        // The pad asks for the current view through this hook. With 2 key presses count, and with
        // 0 they are ignored, as KeysCountOnlyOnTheDialPadView shows.
        outside.currentView = [this] { return view; };
        // Records every start and answers with startResult, so RefusedStartStaysIdle can refuse a
        // call.
        outside.startSipCall = [this](const QString& number, const QString& name) {
            started.append(qMakePair(number, name));
            return startResult;
        };
        // Tones are kept as ints: digits as themselves, star as 10 and number sign as 11.
        outside.sendDtmf = [this](calling::CallBase::DTMFEvent event) { dtmf.append(int(event)); };
        outside.phonebookAvailable = [] { return true; };
        DialPadContainerWidgetControllerBase::setOutside(outside);
        makePad();
    }

    void TearDown() override
    {
        // The controller is not deleted separately; it was created with the panel as its argument
        // and is found as the panel's child elsewhere.
        delete panel;
        // The hooks and intervals are static, so they are reset here to keep them from reaching
        // the next test.
        DialPadContainerWidgetControllerBase::resetOutside();
        DialPadContainerWidgetControllerBase::setIntervals(DialPadContainerWidgetControllerBase::Intervals());
        settings::SettingsManager::setBehaviorSetting(settings::UseVelmoraOut, false);
    }

    void makePad()
    {
        panel = new DialPadContainerWidget(nullptr);
        panel->resize(282, 566);
        controller = new DialPadContainerWidgetController(panel);
        panel->show();
    }

    QString number() const { return panel->pewPhone->getNumber(); }
    QString statusStyle() const { return panel->lblCallStatus->property("style").toString(); }

    void key(int code, const QString& text)
    {
        QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier, text);
        // Calls the controller's handler directly, without focus or event delivery.
        controller->keyPressEvent(&event);
    }

    void report(calling::CallBase::CallState state, int reason = 1)
    {
        // Each report replaces the call double. The call starts 83 s back, so the duration reads
        // 01:23 (83 = 60 + 23).
        call = std::make_shared<calls_testing::CallDouble>(nullptr, state, false);
        call->initiated = QDateTime::currentDateTime().addSecs(-83);
        Q_EMIT CallWindowManager::getInstance()->notifyCallStatusUpdated(call, reason);
    }

    // 2 is the view on which keys count.
    int view = 2;
    bool startResult = true;
    QList<QPair<QString, QString>> started;
    QList<int> dtmf;
    DialPadContainerWidget* panel = nullptr;
    DialPadContainerWidgetController* controller = nullptr;
    // Starts released, so the pad begins outside any call.
    std::shared_ptr<calls_testing::CallDouble> call =
        std::make_shared<calls_testing::CallDouble>(nullptr, calling::CallBase::Released, false);
};

TEST_F(DialPad, ZeroHeldGivesPlusAndAShortPressZero)
{
    QElapsedTimer held;
    held.start();
    QTest::mousePress(panel->btn0, Qt::LeftButton);
    // The press is held until the number turns into "+". The elapsed check below requires at least
    // 950 ms of holding.
    test_support::waitUntil([&] { return number() == QStringLiteral("+"); }, 10000);
    ASSERT_EQ(number(), QStringLiteral("+"));
    EXPECT_GE(held.elapsed(), 950);
    QTest::mouseRelease(panel->btn0, Qt::LeftButton);
    EXPECT_EQ(number(), QStringLiteral("+"));

    // Empties the number so the next short press is the first character again.
    panel->pewPhone->clearNumber(false);
    panel->pewPhone->setNumber(QString());
    QTest::mousePress(panel->btn0, Qt::LeftButton);
    QTest::mouseRelease(panel->btn0, Qt::LeftButton);
    // A short "0" as the first character types "0" without a tone.
    EXPECT_EQ(number(), QStringLiteral("0"));
    EXPECT_TRUE(dtmf.isEmpty());
    // After the first character "0" types at once, with its tone.
    QTest::mousePress(panel->btn0, Qt::LeftButton);
    QTest::mouseRelease(panel->btn0, Qt::LeftButton);
    EXPECT_EQ(number(), QStringLiteral("00"));
    EXPECT_EQ(dtmf, QList<int>{0});
}

TEST_F(DialPad, DigitsTypeAndSoundWhileIdle)
{
    for (QPushButton* button : {panel->btn3, panel->btn1, panel->btn9})
        QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(number(), QStringLiteral("319"));
    EXPECT_EQ(dtmf, (QList<int>{3, 1, 9}));
    // Star and number sign stay disabled while idle and are only enabled once the call is
    // established.
    EXPECT_FALSE(panel->btnStar->isEnabled());
    EXPECT_FALSE(panel->btnNumberSign->isEnabled());
}

TEST_F(DialPad, InACallKeysSendDtmfAndLeaveTheNumber)
{
    report(calling::CallBase::OutgoingSetup);
    panel->pewPhone->setNumber(QStringLiteral("+31201234567"));
    EXPECT_TRUE(controller->isInCall());
    EXPECT_FALSE(panel->btnStar->isEnabled());
    for (QPushButton* button : {panel->btn1, panel->btn2, panel->btn3, panel->btn4, panel->btn5, panel->btn6,
                                panel->btn7, panel->btn8, panel->btn9})
        QTest::mouseClick(button, Qt::LeftButton);
    QTest::mousePress(panel->btn0, Qt::LeftButton);
    QTest::mouseRelease(panel->btn0, Qt::LeftButton);
    key(Qt::Key_7, QStringLiteral("7"));
    key(Qt::Key_Plus, QStringLiteral("+"));
    key(Qt::Key_Backspace, QString());
    // During setup every digit sends a tone but leaves the number unchanged. Plus and Backspace
    // send nothing, which gives 11 tones: 1 to 9, 0 and 7.
    EXPECT_EQ(dtmf, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 7}));

    EXPECT_EQ(number(), QStringLiteral("+31201234567"));
    report(calling::CallBase::Established);
    panel->pewPhone->setNumber(QStringLiteral("+31201234567"));
    ASSERT_TRUE(panel->btnStar->isEnabled());
    ASSERT_TRUE(panel->btnNumberSign->isEnabled());
    QTest::mouseClick(panel->btnStar, Qt::LeftButton);
    QTest::mouseClick(panel->btnNumberSign, Qt::LeftButton);
    // Star and number sign come after those 11 tones, as 10 and 11.
    EXPECT_EQ(dtmf.mid(11), (QList<int>{10, 11}));
    EXPECT_EQ(number(), QStringLiteral("+31201234567"));
    EXPECT_EQ(panel->lblCallStatus->text(),
              CallWindowManager::getStatusMessage(calling::CallBase::Established) + QStringLiteral(" (01:23)"));
    EXPECT_EQ(statusStyle(), QStringLiteral("message"));
}

TEST_F(DialPad, KeysCountOnlyOnTheDialPadView)
{
    view = 0;
    // On view 0 the key is neither typed nor sounded.
    key(Qt::Key_5, QStringLiteral("5"));
    EXPECT_EQ(number(), QString());
    EXPECT_TRUE(dtmf.isEmpty());
    view = 2;
    key(Qt::Key_5, QStringLiteral("5"));
    QKeyEvent keypad(QEvent::KeyPress, Qt::Key_6, Qt::KeypadModifier, QStringLiteral("6"));
    controller->keyPressEvent(&keypad);
    QKeyEvent withControl(QEvent::KeyPress, Qt::Key_7, Qt::ControlModifier, QStringLiteral("7"));
    controller->keyPressEvent(&withControl);
    key(Qt::Key_Plus, QStringLiteral("+"));
    // Keypad 6 counts and Control+7 does not: 5, 6 and + give "56+".
    EXPECT_EQ(number(), QStringLiteral("56+"));
    key(Qt::Key_Backspace, QString());
    EXPECT_EQ(number(), QStringLiteral("56"));
    // The panel hands its own key presses over.
    QTest::keyClick(panel, Qt::Key_8);
    EXPECT_EQ(number(), QStringLiteral("568"));
}

TEST_F(DialPad, ReturnCallsTheSelectedNumber)
{
    panel->pewPhone->setNumber(QStringLiteral("+31 (20) 123-4567"));
    key(Qt::Key_Return, QString());
    ASSERT_EQ(started.size(), 1);
    // Spaces, parentheses and the hyphen are stripped before the call starts, and the name is
    // empty.
    EXPECT_EQ(started.at(0), qMakePair(QStringLiteral("+31201234567"), QString()));
    EXPECT_TRUE(controller->isInCall());
    // While in a call the number box and Call are disabled.
    EXPECT_FALSE(panel->pewPhone->cmbNumber->isEnabled());
    EXPECT_FALSE(panel->btnCall->isEnabled());
}

TEST_F(DialPad, RefusedStartStaysIdle)
{
    startResult = false;
    panel->pewPhone->setNumber(QStringLiteral("+31201234567"));
    QTest::mouseClick(panel->btnCall, Qt::LeftButton);
    // The start was attempted once, but since it was refused the pad stays out of a call.
    EXPECT_EQ(started.size(), 1);
    EXPECT_FALSE(controller->isInCall());
}

TEST_F(DialPad, PaidCallsCheckTheNumber)
{
    settings::SettingsManager::setBehaviorSetting(settings::UseVelmoraOut, true);
    // The controller is told about the setting change explicitly before the number is checked.
    controller->velmoraOutChanged();
    panel->pewPhone->setNumber(QStringLiteral("12a"));
    // "12a" is flagged as soon as it is set.
    EXPECT_EQ(panel->lblCallStatus->text(), QStringLiteral("Invalid phone number"));
    EXPECT_EQ(statusStyle(), QStringLiteral("error"));

    panel->pewPhone->setNumber(QStringLiteral("+3120"));
    // "+3120" is not flagged while it is typed, but Return refuses it and then shows the error.
    EXPECT_EQ(statusStyle(), QStringLiteral("hided"));
    key(Qt::Key_Return, QString());
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(panel->lblCallStatus->text(), QStringLiteral("Invalid phone number"));
    EXPECT_EQ(statusStyle(), QStringLiteral("error"));
}

TEST_F(DialPad, FailedCallStaysUntilTheHideDelay)
{
    DialPadContainerWidgetControllerBase::Intervals intervals;
    intervals.elapsedTime = 20;
    // A short elapsedTime makes the running duration tick often, so the 300 ms wait spans many
    // ticks.
    DialPadContainerWidgetControllerBase::setIntervals(intervals);
    panel->pewPhone->setNumber(QStringLiteral("+31201234567"));
    report(calling::CallBase::OutgoingSetup);
    report(calling::CallBase::Established);
    QElapsedTimer shown;
    shown.start();
    // Released with reason 5 after an established call shows "Call failed".
    report(calling::CallBase::Released, 5);
    EXPECT_EQ(panel->lblCallStatus->text(), QStringLiteral("Call failed"));
    // Many ticks of the running duration later the failure still shows.
    QTest::qWait(300);
    EXPECT_EQ(panel->lblCallStatus->text(), QStringLiteral("Call failed"));
    // Polls for up to 20 s for the status line to be hidden.
    test_support::waitUntil([&] { return statusStyle() == QStringLiteral("hided"); }, 20000);
    ASSERT_EQ(statusStyle(), QStringLiteral("hided"));
    // Coarse timers may fire up to 5 % early.
    EXPECT_GE(shown.elapsed(), 4700);
    EXPECT_FALSE(controller->isInCall());
    // Once hidden, the pad is out of the call, and the label keeps its last text.
    EXPECT_EQ(panel->lblCallStatus->text(), QStringLiteral("Call failed"));
}

TEST_F(DialPad, ClosedInformationStaysClosed)
{
    settings::SettingsManager::setBehaviorSetting(settings::UseVelmoraOut, true);
    controller->velmoraOutChanged();
    EXPECT_TRUE(panel->frmInfo->isVisible());
    QTest::mouseClick(panel->btnClose, Qt::LeftButton);
    // Closing the panel stores false in the application setting.
    EXPECT_FALSE(panel->frmInfo->isVisible());
    EXPECT_EQ(settings::SettingsManager::getApplicationSetting(settings::VelmoraOutInformation), QVariant(false));
    delete panel;
    makePad();
    // A newly built pad reads that setting and keeps the panel closed. The setting is then set
    // back to true for the other tests.
    EXPECT_FALSE(panel->frmInfo->isVisible());
    settings::SettingsManager::setApplicationSetting(settings::VelmoraOutInformation, true);
}

TEST_F(DialPad, ClearTwiceEmptiesEverything)
{
    panel->pewPhone->setNumber(QStringLiteral("+31201234567"));
    QTest::mouseClick(panel->btnClear, Qt::LeftButton);
    // The first Clear leaves "+31" and disables Call. The second empties the number and resets the
    // country selector to index 0.
    EXPECT_EQ(number(), QStringLiteral("+31"));
    EXPECT_FALSE(panel->btnCall->isEnabled());
    QTest::mouseClick(panel->btnClear, Qt::LeftButton);
    EXPECT_EQ(number(), QString());
    EXPECT_EQ(panel->pewPhone->cmbCountry->currentIndex(), 0);
}

// The bottom bar's "Keypad" shows the dial pad, whose Call starts the call of
// the typed number.
TEST(DialPadInTheContainer, KeypadShowsItAndCallStartsTheNumber)
{
    calls_testing::callWorld();
    settings::SettingsManager::setBehaviorSetting(settings::UseVelmoraOut, false);
    QList<QPair<QString, QString>> started;
    DialPadContainerWidgetControllerBase::Outside outside;
    outside.startSipCall = [&started](const QString& number, const QString& name) {
        started.append(qMakePair(number, name));
        return true;
    };
    // Only the start hook is set, so the test depends only on Call passing the number through.
    DialPadContainerWidgetControllerBase::setOutside(outside);
    auto* view = new desktop_ui::MainContainer(nullptr);
    auto* controller = new desktop_ui::MainContainerController(view);
    view->resize(284, 600);
    view->show();
    // The bottom bar's Keypad button switches the main stack to the dial-pad page and the
    // controller's view to DIALPAD_VIEW.
    QTest::mouseClick(view->btnDialpad, Qt::LeftButton);
    EXPECT_EQ(view->mainContainerStack->currentWidget(), view->pageDialpad);
    EXPECT_EQ(controller->getCurrentView(), desktop_ui::MainContainerControllerBase::DIALPAD_VIEW);
    DialPadContainerWidget* pad = view->dialpadContainer;
    ASSERT_TRUE(pad->isVisible());
    ASSERT_NE(pad->findChild<DialPadContainerWidgetController*>(), nullptr);
    pad->pewPhone->setNumber(QStringLiteral("+31201234567"));
    // Setting the number also moves the country selector.
    EXPECT_EQ(pad->pewPhone->getSelectedCountry().code, QStringLiteral("NL"));
    QTest::mouseClick(pad->btnCall, Qt::LeftButton);
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started.at(0).first, QStringLiteral("+31201234567"));
    delete view;
    // Reset after the view is deleted, so the static hooks do not reach later tests.
    DialPadContainerWidgetControllerBase::resetOutside();
}

} // namespace
