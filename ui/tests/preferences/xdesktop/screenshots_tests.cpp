// What a person checks by eye, on the xdesktop fixture's X server (Xvfb,
// openbox) with the shipped look: each page of the preferences window with
// its controls, opened the way the client opens it.
#include "uitestsupport.h"

#include "../../linux/xdesktop.h"

#include "persistence/persistencemanagerimplementation.h"
#include "chatsessions/chathistorymanager.h"
#include "ui/preferences/linux/settingwindowcontroller.h"
#include "ui/preferences/settingwindow.h"
#include "ui/shell/openwindowscontroller.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace desktop_ui;

// Evaluated once during static initialization, before any test in this file runs; the value is not
// read again in this file.
const bool onX = platform_test::useFixtureDisplay();

// One row of the page table: name becomes both the test name and part of the screenshot file name,
// tab is converted to SettingsTabsEnum for OpenSettingsWindow, and control is the object name
// looked up on the page that ends up current.
struct PageShot {
    const char* name;
    int tab;
    const char* control;  // a control the page must show
};

// Makes gtest print only the page name for a parameter, instead of the raw bytes of the struct.
void PrintTo(const PageShot& c, std::ostream* os) { *os << c.name; }

class PreferencesOnTheDesktop : public ::testing::TestWithParam<PageShot>
{
protected:
    void SetUp() override
    {
        // Every later step needs the fixture's X display, so a case fails here instead of opening
        // windows somewhere else.
        ASSERT_TRUE(platform_test::onFixtureDisplay()) << "the xdesktop fixture's X display";
        // The data folder and account providers exist only on the implementation class, so the
        // cast must succeed or the case stops.
        auto* storage = dynamic_cast<persistence::PersistenceManagerImplementation*>(
            persistence::PersistenceManager::getInstance());
        ASSERT_NE(storage, nullptr);
        // The lambda copies the temporary folder's path now, so every case keeps its stored data
        // in its own folder, which QTemporaryDir removes when the fixture is destroyed.
        storage->setDataFolderProvider([path = data.path()] { return path; });
        storage->setAccountJidProvider([] { return QStringLiteral("alice@velmora.test"); });
        // Persistence is started before the chat history manager, and TearDown shuts them down in
        // the reverse order.
        storage->startup();
        chatsessions::ChatHistoryManager::getInstance()->startup();
    }
    void TearDown() override
    {
        // Deletes the window the case opened, if any, so it does not outlive the case.
        if (auto* controller = OpenWindowsController::getInstance()->settingWindowController())
            delete controller->window();
        chatsessions::ChatHistoryManager::getInstance()->shutdown();
        persistence::PersistenceManager::getInstance()->shutdown();
    }
    QTemporaryDir data;
    ui_test::ShippedLook look;
};

TEST_P(PreferencesOnTheDesktop, ThePageWithItsControls)
{
    OpenWindowsController::getInstance()->OpenSettingsWindow(SettingsTabsEnum(GetParam().tab));
    SettingWindowController* controller = OpenWindowsController::getInstance()->settingWindowController();
    ASSERT_TRUE(controller);
    SettingWindow* window = controller->window();
    // Controls can only report isVisible and be captured once the window is really shown on the
    // display.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ui_test::ShippedLook::settle();
    // Only the stacked widget's current page is searched, so a control with the same name on
    // another page would not pass; this checks that the requested tab was really opened.
    QWidget* control = window->stackedWidget->currentWidget()->findChild<QWidget*>(
        QString::fromLatin1(GetParam().control));
    ASSERT_TRUE(control) << GetParam().control;
    EXPECT_TRUE(control->isVisible());
    const QImage shot =
        ui_test::saveScreenshot(window, QStringLiteral("preferences-xvfb-%1.png").arg(QString::fromLatin1(GetParam().name)));
    // The image is in device pixels, so dividing by the ratio gives logical pixels: 1200 rows at
    // ratio 2 round to 600, which must equal the window height.
    EXPECT_EQ(qRound(shot.height() / shot.devicePixelRatio()), window->height());
}

// gtest test names may hold only letters, digits and underscores, so the hyphen is stripped:
// "contact-list" becomes "contactlist".
INSTANTIATE_TEST_SUITE_P(
    Pages, PreferencesOnTheDesktop,
    ::testing::Values(PageShot{"general", SETTINGS_GENERAL, "cmbFileLocation"},
                      PageShot{"contact-list", SETTINGS_CONTACT_LIST, "chkShowOffline"},
                      PageShot{"accounts", SETTINGS_ACCOUNTS, "scrollArea"},
                      PageShot{"calls", SETTINGS_CALLS, "radSIP"},
                      PageShot{"chats", SETTINGS_CHATS, "btnDeleteHistory"},
                      PageShot{"audio", SETTINGS_AUDIO, "btnTest"},
                      PageShot{"twitter", SETTINGS_TWITTER, "btnConnect"}),
    [](const auto& info) { return QString::fromLatin1(info.param.name).remove(QLatin1Char('-')).toStdString(); });

} // namespace
