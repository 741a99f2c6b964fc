// The main container's bottom bar and the invisible-mode note offscreen.
#include "shelltestsupport.h"

#include "session_manager/sessionmanager.h"
#include "settings/settingsmanager.h"
#include "ui/shell/invisiblewarningmessagebox.h"
#include "ui/shell/linux/maincontainercontroller.h"
#include "ui/shell/maincontainer.h"
#include "ui/shell/openwindowscontroller.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using desktop_ui::MainContainerControllerBase;

namespace {

// Drives a shown MainContainer and its MainContainerController to check the bottom bar: how
// presses and clicks mark the contacts, messages and dial-pad buttons and switch pages, how the
// unread count is drawn into the messages icon, what a session end resets, and how the Welkin
// button's state follows a press, a failed request and the browser opening and closing. Each
// Container test builds a fresh view and a controller handed that view in SetUp, and TearDown
// deletes only the view. A separate InvisibleWarning fixture removes the stored don't-show-again
// choice before each test, so every note test starts as if the user had never answered.
class Container : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The translation goes in before any widget is built, so the texts the tests compare are
        // already the translated ones.
        shell_test::installTranslation();
        view = new desktop_ui::MainContainer(nullptr);
        controller = new desktop_ui::MainContainerController(view);
        view->resize(284, 400);
        view->show();
        // An ASSERT in SetUp stops the test before its body runs if the window is never exposed,
        // so no mouse event is sent to an unmapped widget.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    }
    void TearDown() override { delete view; }

    // Reads a dynamic property as a bool; a property never set gives an invalid QVariant, which
    // reads false, so an unmarked button counts as false.
    bool flag(QPushButton* button, const char* property) const { return button->property(property).toBool(); }
    QList<bool> flags(const char* property) const
    {
        // The order is contacts, messages, dial pad, and every expected list below follows it:
        // {false, false, true} means only the dial-pad button carries the mark.
        return {flag(view->btnContacts, property), flag(view->btnMessages, property), flag(view->btnDialpad, property)};
    }
    // The Welkin button's look as a string property; an empty string when nothing has set it yet.
    QString welkinState() const { return view->btnWelkin->property("state").toString(); }

    desktop_ui::MainContainer* view = nullptr;
    desktop_ui::MainContainerController* controller = nullptr;
};

// One table row: the count handed to addMessageCountBadge and the width in digits of the pill
// expected on the icon, where 0 means the icon must equal the plain image.
struct BadgeCase {
    const char* name;
    int count;
    int pillDigits;  // 0: no pill
};

class ContainerBadge : public Container, public ::testing::WithParamInterface<BadgeCase>
{
};

// The first column (from the left) where two pictures differ; -1 when none.
int firstDifferentColumn(const QImage& a, const QImage& b)
{
    // Walks column by column, so the first mismatch met is the leftmost; both images must be at
    // least as large as the first one, which the caller ensures by asking the icon for the plain
    // image's size.
    for (int x = 0; x < a.width(); ++x) {
        for (int y = 0; y < a.height(); ++y) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return x;
        }
    }
    return -1;
}

TEST_P(ContainerBadge, PillOfTheCountsDigits)
{
    const BadgeCase& row = GetParam();
    // The badge is set before the icon is read, so the icon already carries any pill.
    controller->addMessageCountBadge(row.count);
    // Both the plain image and the shown icon are converted to ARGB32, so the equality and the
    // pixel comparison below do not depend on the formats they were loaded in.
    const QImage base = QImage(QStringLiteral(":/buttons/bottombar-messages.png")).convertToFormat(QImage::Format_ARGB32);
    const QIcon icon = view->btnMessages->icon();
    ASSERT_FALSE(icon.isNull());
    const QImage shown = icon.pixmap(base.size()).toImage().convertToFormat(QImage::Format_ARGB32);
    // Rows "None" (0) and "Negative" (-3) expect no pill at all: the icon must be the unchanged
    // plain image.
    if (row.pillDigits == 0) {
        EXPECT_EQ(shown, base);
        return;
    }
    // The pill image is picked by digit count; the "Thousands" row (4321) expects the same
    // three-digit pill as 120.
    const QImage pill(QStringLiteral(":/messages/pill-%1.png").arg(row.pillDigits));
    ASSERT_FALSE(pill.isNull());
    // The pill's left edge sits one pixel off the right edge less its width.
    const int pillX = qMax(0, base.width() - pill.width() - 1);
    // No difference at all yields -1, which fails the EXPECT_GE below because pillX is never
    // negative.
    const int column = firstDifferentColumn(shown, base);
    EXPECT_GE(column, pillX);
    EXPECT_LE(column, pillX + 3);
}

// Each case is named after its row's name field, so a failure reads as, for example,
// Table/ContainerBadge.PillOfTheCountsDigits/TwoDigits.
INSTANTIATE_TEST_SUITE_P(Table, ContainerBadge,
                         ::testing::Values(BadgeCase{"None", 0, 0}, BadgeCase{"Negative", -3, 0},
                                           BadgeCase{"OneDigit", 7, 1}, BadgeCase{"TwoDigits", 42, 2},
                                           BadgeCase{"ThreeDigits", 120, 3}, BadgeCase{"Thousands", 4321, 3}),
                         [](const ::testing::TestParamInfo<BadgeCase>& info) { return std::string(info.param.name); });

TEST_F(Container, PressMarksPushedReleaseClearsItClickMakesTheDialPadActive)
{
    // The spy starts before the press, so it counts only the view changes this test causes.
    QSignalSpy changes(controller, &MainContainerControllerBase::notifyCurrentViewChange);
    QTest::mousePress(view->btnDialpad, Qt::LeftButton);
    // While pressed, only the dial-pad button is marked Pushed and no button is Active yet.
    EXPECT_EQ(flags("Pushed"), (QList<bool>{false, false, true}));
    QTest::mouseRelease(view->btnDialpad, Qt::LeftButton);
    EXPECT_EQ(flags("Pushed"), (QList<bool>{false, false, false}));
    // Release clears Pushed and moves Active onto the released button, with the page switched and
    // a single change signalled.
    EXPECT_EQ(flags("Active"), (QList<bool>{false, false, true}));
    EXPECT_EQ(view->mainContainerStack->currentWidget(), view->pageDialpad);
    EXPECT_EQ(controller->getCurrentView(), MainContainerControllerBase::DIALPAD_VIEW);
    EXPECT_EQ(changes.count(), 1);
    // A full click on another button moves the Active mark off the dial pad.
    QTest::mouseClick(view->btnMessages, Qt::LeftButton);
    EXPECT_EQ(controller->getCurrentView(), MainContainerControllerBase::MESSAGES_VIEW);
    EXPECT_EQ(flags("Active"), (QList<bool>{false, true, false}));
}

TEST_F(Container, AnUnknownViewClearsTheMarksKeepsThePageAndStillTellsIt)
{
    // Messages is made current first so there is a known page to keep; the spy is created
    // afterwards and so counts only the unknown view.
    controller->setCurrentView(MainContainerControllerBase::MESSAGES_VIEW);
    QSignalSpy changes(controller, &MainContainerControllerBase::notifyCurrentViewChange);
    // A value cast to the enum that names none of the three views these tests use: the marks are
    // all cleared, the page stays on messages, and the change is still signalled once.
    controller->setCurrentView(static_cast<MainContainerControllerBase::MainContainerView>(5));
    EXPECT_EQ(flags("Active"), (QList<bool>{false, false, false}));
    EXPECT_EQ(view->mainContainerStack->currentWidget(), view->pageMessages);
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(Container, TheSessionEndShowsTheContactsAndClearsTheBadge)
{
    controller->setCurrentView(MainContainerControllerBase::DIALPAD_VIEW);
    // The badge of 7 is set first so the test can check that the session end removes it.
    controller->addMessageCountBadge(7);
    QSignalSpy changes(controller, &MainContainerControllerBase::notifyCurrentViewChange);
    // The session end is emitted straight on the SessionManager singleton, the same object the
    // container listens to.
    Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEnded(error_codes::SessionEndedCause(0));
    EXPECT_EQ(view->mainContainerStack->currentWidget(), view->pageContacts);
    EXPECT_EQ(changes.count(), 1);
    const QImage base = QImage(QStringLiteral(":/buttons/bottombar-messages-active.png")).convertToFormat(QImage::Format_ARGB32);
    const QImage plain = QImage(QStringLiteral(":/buttons/bottombar-messages.png")).convertToFormat(QImage::Format_ARGB32);
    const QImage shown = view->btnMessages->icon().pixmap(plain.size()).toImage().convertToFormat(QImage::Format_ARGB32);
    // Either the plain or the active messages image counts, as long as no pill is drawn into it.
    EXPECT_TRUE(shown == plain || shown == base);
}

TEST_F(Container, WelkinButtonFollowsPressTheBrowserAndAFailedAnswer)
{
    // The button starts inactive before any press.
    EXPECT_EQ(welkinState(), "inactive");
    QTest::mousePress(view->btnWelkin, Qt::LeftButton);
    EXPECT_EQ(welkinState(), "pushed");
    // A failed avatar-shop answer shows the error box and keeps the look.
    QString boxText;
    // The handler is registered before the failing answer arrives, so the box is answered as soon
    // as it shows; it clicks Ok, or the first button when the box has no Ok.
    shell_test::whenMessageBoxShows([&](QMessageBox* box) {
        boxText = box->text();
        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->buttons().first()->click();
    });
    // A timeout with an empty answer stands for the failed request.
    controller->onWelkinAvatarRequestReady(command_library::Transaction::TRANSACTION_TIMEOUT, QString());
    EXPECT_EQ(boxText, "We are sorry, Welkin is not available.\nTry again later.");
    // The failure leaves the pressed look; only the browser signals below change it.
    EXPECT_EQ(welkinState(), "pushed");
    // The browser signals are emitted by hand on the OpenWindowsController singleton, without any
    // browser opening.
    Q_EMIT desktop_ui::OpenWindowsController::getInstance()->notifyWelkinWebBrowserOpened();
    EXPECT_EQ(welkinState(), "active");
    Q_EMIT desktop_ui::OpenWindowsController::getInstance()->notifyWelkinWebBrowserClosed();
    EXPECT_EQ(welkinState(), "inactive");
}

TEST_F(Container, TheWelkinBrowserOpensOnceOverHttpsAndTheButtonClosesIt)
{
    auto* opener = desktop_ui::OpenWindowsController::getInstance();
    QSignalSpy opened(opener, &desktop_ui::OpenWindowsController::notifyWelkinWebBrowserOpened);
    QSignalSpy closed(opener, &desktop_ui::OpenWindowsController::notifyWelkinWebBrowserClosed);
    // Loopback only; nothing needs to answer.
    const QString port = QString::number(peers::freePort());
    // A plain http address is refused: no browser window and no opened signal.
    opener->OpenWelkinWebBrowser(QStringLiteral("http://127.0.0.1:%1/shop").arg(port));
    EXPECT_FALSE(opener->welkinWebBrowser());
    EXPECT_EQ(opened.count(), 0);

    // The same address over https opens the browser and marks the button active.
    opener->OpenWelkinWebBrowser(QStringLiteral("https://127.0.0.1:%1/shop").arg(port));
    QPointer<QWidget> browser = opener->welkinWebBrowser();
    ASSERT_TRUE(browser);
    EXPECT_TRUE(opener->isWelkinWebBrowserOpen());
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(welkinState(), "active");
    // A second https request with another path reuses the open window and signals nothing new.
    opener->OpenWelkinWebBrowser(QStringLiteral("https://127.0.0.1:%1/other").arg(port));
    EXPECT_EQ(opener->welkinWebBrowser(), browser.data());
    EXPECT_EQ(opened.count(), 1);

    // Pressing while active combines both looks as "activepushed".
    QTest::mousePress(view->btnWelkin, Qt::LeftButton);
    EXPECT_EQ(welkinState(), "activepushed");
    QTest::mouseRelease(view->btnWelkin, Qt::LeftButton);
    // The release closes the browser at once, so the opener no longer hands it out.
    EXPECT_FALSE(opener->welkinWebBrowser());
    // The QPointer turns null once the window is really deleted; the closed signal and the
    // inactive look are checked only after that.
    ASSERT_TRUE(shell_test::waitForDeletion(browser));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(welkinState(), "inactive");
}

TEST_F(Container, ScreenshotWithSevenUnread)
{
    shell_test::applyApplicationStyle();
    controller->setCurrentView(MainContainerControllerBase::CONTACTS_VIEW);
    controller->addMessageCountBadge(7);
    // Lets pending layout and paint events run before the capture.
    test_support::processEventsFor(20);
    shell_test::saveScreenshot(view, QStringLiteral("main-container-7-unread"));
    // The application style sheet is cleared again so tests run later in the same process do not
    // inherit it.
    qApp->setStyleSheet(QString());
}

class InvisibleWarning : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shell_test::installTranslation();
        // Removing the key leaves the setting unset, which reads back as an invalid QVariant in
        // the tests below.
        settings::SettingsManager::userSettings().remove(QStringLiteral("Application/InvisibleModeWarning"));
    }
};

TEST_F(InvisibleWarning, WithoutThePrivacyListTheServiceIsNotNamed)
{
    desktop_ui::InvisibleWarningMessageBox box(nullptr);
    // Without a privacy list the note names no single service but lists them all, bold, in a box
    // 380 wide.
    EXPECT_EQ(box.widgets().lblInvisible->text(),
              "You now appear as offline on:\nWindows Live Messenger, Yahoo, Google Talk, AOL, MySpace.");
    EXPECT_EQ(box.widgets().lblInvisible->property("bold").toBool(), true);
    EXPECT_EQ(box.width(), 380);
}

TEST_F(InvisibleWarning, OkWithDoNotShowAgainStoresFalseAndLaterRequestsShowNothing)
{
    desktop_ui::InvisibleWarningMessageBox box(nullptr);
    // open() shows the box window-modal; the screenshot is taken with the application style, which
    // is cleared again before the clicks.
    box.open();
    ASSERT_TRUE(box.isVisible());
    EXPECT_EQ(box.windowModality(), Qt::WindowModal);
    shell_test::applyApplicationStyle();
    test_support::processEventsFor(20);
    shell_test::saveScreenshot(&box, QStringLiteral("invisible-warning"));
    qApp->setStyleSheet(QString());
    // Ticking the box and pressing Ok must store false; the stored value is read back through
    // getApplicationSetting.
    box.widgets().chkAgain->setChecked(true);
    QTest::mouseClick(box.widgets().btnOk, Qt::LeftButton);
    EXPECT_FALSE(box.isVisible());
    const QVariant stored = settings::SettingsManager::getApplicationSetting(settings::InvisibleModeWarning);
    ASSERT_TRUE(stored.isValid());
    EXPECT_FALSE(stored.toBool());
    // After that stored false, open() shows nothing.
    box.open();
    EXPECT_FALSE(box.isVisible());
}

TEST_F(InvisibleWarning, ClosingTheWindowStoresNothing)
{
    desktop_ui::InvisibleWarningMessageBox box(nullptr);
    box.open();
    // Here the box is ticked but the window is closed instead of answered with Ok.
    box.widgets().chkAgain->setChecked(true);
    box.close();
    // Closing stores nothing, so the setting stays invalid and the next open() shows the note
    // again.
    EXPECT_FALSE(settings::SettingsManager::getApplicationSetting(settings::InvisibleModeWarning).isValid());
    box.open();
    EXPECT_TRUE(box.isVisible());
    box.close();
}

TEST_F(InvisibleWarning, TheOpenerKeepsOneNote)
{
    auto* opener = desktop_ui::OpenWindowsController::getInstance();
    // The first request creates the note and the opener keeps it.
    opener->OpenInvisibleModeWarning();
    desktop_ui::InvisibleWarningMessageBox* first = opener->invisibleWarning();
    ASSERT_TRUE(first);
    first->close();
    // After the note is closed, a second request hands back the same object and shows it again
    // instead of building a new one.
    opener->OpenInvisibleModeWarning();
    EXPECT_EQ(opener->invisibleWarning(), first);
    EXPECT_TRUE(first->isVisible());
    first->close();
}

} // namespace
