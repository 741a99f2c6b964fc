// The tray on the fixture's X desktop with a status-notifier watcher on the
// session bus (the desktop stub): the watcher sees the item, reads its
// icon and clicks it; a bounce asks openbox for attention on the windows in
// the background, and do-not-disturb asks for none.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QWidget>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "desktopbus.h"
#include "ui/linux/platform.h"
#include "ui/linux/updatecheck.h"
#include "object_library/availabilitydata.h"
#include "testsupport.h"
#include "uitestsupport.h"
#include "ui/linux/dock.h"
#include "xdesktop.h"

using desktop_ui::MacDockHelper;
using platform_test::DesktopBus;

namespace {

// Runs during static initialisation, before any test; the result itself is not read.
[[maybe_unused]] const bool g_fixtureDisplay = platform_test::useFixtureDisplay();

// Starts the private session bus with the desktop stub before the tests and stops it after them;
// tests that need it check DesktopBus::running().
class DesktopBusEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { DesktopBus::start(0); }
    void TearDown() override { DesktopBus::stop(); }
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new DesktopBusEnvironment);

// The window state that asks the window manager for attention; windowState returns a window's
// states as text, which is searched for this name.
const QString kDemandsAttention = QStringLiteral("_NET_WM_STATE_DEMANDS_ATTENTION");

} // namespace

TEST(TrayItemTest, TheWatcherSeesTheItemReadsItsIconAndClicksIt)
{
    VELMORA_REQUIRE_PEER(platform_test::onFixtureDisplay(), "the xdesktop fixture's X display");
    VELMORA_REQUIRE_PEER(DesktopBus::running(), "dbus-daemon and the desktop stub");
    // One helper is shared by all tests, so whatever is changed on it here carries over into later
    // tests unless it is put back.
    MacDockHelper* helper = MacDockHelper::getInstance();
    desktop_ui::DockMenuActionHandler menu(nullptr);
    DockIconClickHandler handler;
    // Counts dockIconClicked from the handler; the activation below must fire it exactly once.
    QSignalSpy clicks(&handler, &DockIconClickHandler::dockIconClicked);
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    ASSERT_TRUE(helper->trayIcon()->isVisible());

    // The stub records what the watcher sees: the registration comes first, then the item's
    // properties as read over the bus.
    ASSERT_TRUE(test_support::waitUntil(
        [] { return !DesktopBus::records(QStringLiteral("RegisterStatusNotifierItem")).isEmpty(); }, 10000));
    ASSERT_TRUE(test_support::waitUntil(
        [] { return !DesktopBus::records(QStringLiteral("ItemProperties")).isEmpty(); }, 10000));
    EXPECT_TRUE(DesktopBus::records(QStringLiteral("ItemError")).isEmpty());
    // The first properties record is the one checked: status, icon sizes and menu path as the
    // watcher read them.
    const QJsonObject item = DesktopBus::records(QStringLiteral("ItemProperties")).first();
    EXPECT_EQ(item.value(QStringLiteral("status")).toString(), QStringLiteral("Active"));
    EXPECT_FALSE(item.value(QStringLiteral("sizes")).toArray().isEmpty());
    // The status menu travels as a dbusmenu.
    EXPECT_EQ(item.value(QStringLiteral("menu")).toString(), QStringLiteral("/MenuBar"));

    // Makes the stub activate the registered tray items, standing in for a click.
    DesktopBus::activateTrayItems();
    EXPECT_TRUE(test_support::waitUntil([&] { return clicks.count() == 1; }, 10000));
}

TEST(TrayAttentionTest, ABounceMarksTheWindowsBehindAndDoNotDisturbNone)
{
    VELMORA_REQUIRE_PEER(platform_test::onFixtureDisplay(), "the xdesktop fixture's X display");
    MacDockHelper* helper = MacDockHelper::getInstance();
    // The reader captures presence by reference, so the later assignments to presence change what
    // the helper reads.
    int presence = object_library::STATUS_CHAT;
    helper->setPresenceReader([&presence] { return presence; });
    // Set for this test only; it is put back to 5000 at the end, together with the presence
    // reader.
    helper->setBounceInterval(60000);

    QWidget behind;
    behind.setWindowTitle(QStringLiteral("behind"));
    behind.resize(200, 100);
    behind.show();
    QWidget front;
    front.setWindowTitle(QStringLiteral("front"));
    front.resize(200, 100);
    front.show();
    front.activateWindow();
    // front must be active so that behind is a window in the background; the bounce is then
    // expected on behind only.
    ASSERT_TRUE(test_support::waitUntil([&] { return front.isActiveWindow(); }, 5000));
    const unsigned long id = behind.winId();
    // Baseline: behind carries no attention state before the bounce.
    ASSERT_FALSE(platform_test::windowState(id).contains(kDemandsAttention));

    helper->bounceDock();
    EXPECT_TRUE(test_support::waitUntil([&] { return platform_test::windowState(id).contains(kDemandsAttention); }, 5000))
        << platform_test::windowState(id).toStdString();
    EXPECT_FALSE(platform_test::windowState(front.winId()).contains(kDemandsAttention));
    helper->stopBounce();
    // stopBounce withdraws the request, and the state must leave the window again.
    EXPECT_TRUE(test_support::waitUntil([&] { return !platform_test::windowState(id).contains(kDemandsAttention); }, 5000));

    // Do-not-disturb: no attention at all, also with unseen items.
    presence = object_library::STATUS_DND;
    helper->bounceDock();
    helper->addNotification();
    // An absence cannot be waited for, so the helper gets 300 ms before the check.
    test_support::waitPeriod(300);
    EXPECT_FALSE(platform_test::windowState(id).contains(kDemandsAttention));
    EXPECT_FALSE(helper->isBouncing());

    // And a second request after the first was withdrawn marks again.
    presence = object_library::STATUS_CHAT;
    helper->bounceDock();
    EXPECT_TRUE(test_support::waitUntil([&] { return platform_test::windowState(id).contains(kDemandsAttention); }, 5000));
    helper->stopBounce();
    // Restores the helper's reader and interval for later tests in the run.
    helper->setPresenceReader({});
    helper->setBounceInterval(5000);
}

// A check from the menu on X: the "latest version" box, with a picture of
// the whole screen.
TEST(TrayMenuCheckTest, TheLatestVersionBoxOnTheXDesktop)
{
    VELMORA_REQUIRE_PEER(platform_test::onFixtureDisplay(), "the xdesktop fixture's X display");
    desktop_ui::Platform* platform = desktop_ui::Platform::getInstance();
    QCoreApplication::setApplicationVersion(QStringLiteral("1.7.0"));
    // The box on the screen as the client draws it.
    const ui_test::ShippedLook look;
    // A check from the menu, with true as its first argument, so its outcome shows a box.
    platform->checkForNewVersions(true, QStringLiteral("example.org"), QString());
    QString text;
    QTimer poll;
    poll.setInterval(50);
    // On each 50 ms tick, looks for a visible box named versionCheckBox; once it is found the poll
    // stops, events run for 300 ms so the box is drawn, then its text and the whole screen are
    // kept and its first button closes it.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible() || box->objectName() != QLatin1String("versionCheckBox"))
                continue;
            poll.stop();
            test_support::processEventsFor(300);
            text = box->text();
            const QString folder = test_support::binaryDir() + QStringLiteral("/artifacts");
            QDir().mkpath(folder);
            QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QStringLiteral("/xdesktop-latest-version.png"));
            box->buttons().first()->click();
        }
    });
    poll.start();
    // The same version as the application's own, so the latest-version box shows; text is compared
    // with no wait after this call, so the box must be found and closed while the call runs.
    platform->onVersionAvailable(QStringLiteral("1.7.0"));
    EXPECT_EQ(text, QStringLiteral("You are running the latest version of Velmora"));
    // The silent check's request is ended through the checker's error path, as the update tests
    // also do.
    platform->checkForNewVersions(false, QString(), QString());
    platform->versionChecker()->onError(1);
}
