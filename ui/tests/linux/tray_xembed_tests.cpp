// The tray on the fixture's X desktop without a status-notifier watcher:
// Qt embeds the icon in trayer (XEmbed), and the screen shows the presence
// picture and then the count badge.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSet>
#include <QSystemTrayIcon>

#include "testsupport.h"
#include "ui/linux/dock.h"
#include "xdesktop.h"

using desktop_ui::MacDockHelper;

namespace {

// No session bus: the tray must be the XEmbed one.
[[maybe_unused]] const bool g_fixtureDisplay = [] {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velmora-test-bus");
    return platform_test::useFixtureDisplay();
}();

QImage screenArea(const QRect& area)
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(area);
}

int colours(const QImage& image)
{
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            seen.insert(image.pixel(x, y));
    }
    return seen.size();
}

} // namespace

TEST(TrayXEmbedTest, TrayerShowsThePresenceAndThenTheBadge)
{
    VELMORA_REQUIRE_PEER(platform_test::onFixtureDisplay(), "the xdesktop fixture's X display");
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    MacDockHelper* helper = MacDockHelper::getInstance();
    helper->setPresenceReader([] { return 0; });
    helper->updateDockIcon(false);
    // trayer sits in the top right corner.
    const QRect screenRect = QGuiApplication::primaryScreen()->geometry();
    const QRect area(screenRect.right() - 99, 0, 100, 50);
    ASSERT_TRUE(test_support::waitUntil([&] { return colours(screenArea(area)) > 4; }, 10000))
        << "the tray shows no picture";
    test_support::processEventsFor(300);
    const QImage plain = screenArea(area);

    for (int i = 0; i < 10; ++i)
        helper->addNotification();
    helper->stopBounce();  // the blink's blank phase would hide the picture
    EXPECT_TRUE(test_support::waitUntil([&] { return screenArea(area) != plain; }, 10000)) << "no badge came";
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QString folder = test_support::binaryDir() + QStringLiteral("/artifacts");
    QDir().mkpath(folder);
    screen.save(folder + QStringLiteral("/tray-xembed-badge-10.png"));
    screen.copy(area).scaled(area.size() * 4).save(folder + QStringLiteral("/tray-xembed-badge-10-zoomed.png"));
    const QImage badged = screen.copy(area);
    EXPECT_NE(badged, plain);
    EXPECT_EQ(helper->notificationCount(), 10);
    helper->setPresenceReader({});
}
