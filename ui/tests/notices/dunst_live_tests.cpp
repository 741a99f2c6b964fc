// A real notification daemon: dunst on the X desktop of the xdesktop
// fixture and a private session bus, alice signed in to the fixture's
// Prosody and bob's slixmpp client (components/message_peer.py). Bob's
// message shows as one pop-up whose text stays literal, and dunst's default
// action opens his chat.
#include "messaginglive.h"
#include "xdesktop.h"

#include "uitestsupport.h"
#include "ui/chat/chatwindowcontroller.h"
#include "ui/notices/aboutvelmoradialog.h"
#include "ui/notices/logdebugwindow.h"
#include "ui/notices/notificationmanager.h"
#include "ui/notices/velmoraoutdebugwindow.h"
#include "ui/shell/openwindowscontroller.h"
#include "testsupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace messaging_live;

namespace {

// Runs during static initialisation, before main and so before any case's SetUp; the value is kept
// only so that the call is made.
[[maybe_unused]] const bool g_fixtureDisplay = platform_test::useFixtureDisplay();

// Created by DunstEnvironment::SetUp and deleted in its TearDown. If SetUp returns early, g_dunst
// stays null, and DunstLive::SetUp reads that as dunst being unavailable.
QProcess* g_daemon = nullptr;
QProcess* g_dunst = nullptr;
QTemporaryDir* g_folder = nullptr;

// A private session bus with dunst owning the notification service's name.
class DunstEnvironment : public ::testing::Environment
{
public:
    // The order matters: the bus daemon comes first and its address goes into this process's
    // environment before anything connects. Both QDBusConnection::sessionBus() and the dunst
    // started afterwards then use the private bus and not the desktop's.
    void SetUp() override
    {
        g_folder = new QTemporaryDir;
        g_daemon = new QProcess;
        // --print-address=1 makes the daemon write its address to file descriptor 1, so
        // waitForReadyRead and the readLine below get it as the first line of standard output.
        g_daemon->start(QStringLiteral("dbus-daemon"),
                        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!g_daemon->waitForStarted(test_support::scaled(5000))
            || !g_daemon->waitForReadyRead(test_support::scaled(5000)))
            return;
        // This has to happen before the first QDBusConnection::sessionBus() call, which happens in
        // the wait below. dunst and dunstctl are started without their own environment, so they
        // inherit this address too.
        qputenv("DBUS_SESSION_BUS_ADDRESS", g_daemon->readLine().trimmed());
        // Pop-ups stay until they are acted on, in a font every machine has.
        const QString config = g_folder->filePath(QStringLiteral("dunstrc"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        // markup = full would let dunst render tags in a body, and that is what gives the
        // literal-text case its meaning. origin, offset and width put the pop-up in the top-left
        // corner, inside the 520x200 crop that the first case saves.
        file.write("[global]\n    font = DejaVu Sans 11\n    markup = full\n    width = 420\n"
                   "    origin = top-left\n    offset = 20x20\n"
                   "[urgency_low]\n    timeout = 0\n[urgency_normal]\n    timeout = 0\n"
                   "[urgency_critical]\n    timeout = 0\n");
        file.close();
        g_dunst = new QProcess;
        g_dunst->setProcessChannelMode(QProcess::ForwardedChannels);
        g_dunst->start(QStringLiteral("dunst"), {QStringLiteral("-config"), config});
        g_dunst->waitForStarted(test_support::scaled(5000));
        // The result is ignored. If the service name never appears within 10 s, the cases later
        // fail on dunstctl counts instead of here.
        test_support::waitUntil(
            [] {
                return QDBusConnection::sessionBus().interface()->isServiceRegistered(
                    QStringLiteral("org.freedesktop.Notifications"));
            },
            10000);
    }
    void TearDown() override
    {
        // dunst is stopped before the daemon, so it does not lose its bus while it is still
        // running. The null check covers an early return in SetUp. Each process gets terminate
        // first and kill only after 3 s.
        for (QProcess* process : {g_dunst, g_daemon}) {
            if (!process)
                continue;
            process->terminate();
            if (!process->waitForFinished(test_support::scaled(3000)))
                process->kill();
            process->waitForFinished(test_support::scaled(3000));
            delete process;
        }
        g_dunst = g_daemon = nullptr;
        delete g_folder;
        g_folder = nullptr;
    }
};

// googletest takes ownership of the environment and runs its SetUp once, before the first case of
// the binary.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new DunstEnvironment);

// What dunstctl prints for its arguments.
QString dunstctl(const QStringList& arguments)
{
    // Inherits DBUS_SESSION_BUS_ADDRESS from this process, so it talks to the private dunst. On a
    // timeout it returns an empty string, which never equals "0" or "1", so the count checks fail
    // and do not pass.
    QProcess control;
    control.start(QStringLiteral("dunstctl"), arguments);
    if (!control.waitForFinished(test_support::scaled(5000)))
        return QString();
    return QString::fromUtf8(control.readAllStandardOutput()).trimmed();
}

class DunstLive : public MessagingLive
{
protected:
    void SetUp() override
    {
        // Both requirements are checked before MessagingLive::SetUp, so a skipped case starts no
        // server session.
        VELMORA_REQUIRE_PEER(platform_test::onFixtureDisplay(), "the xdesktop fixture's X display");
        VELMORA_REQUIRE_PEER(g_dunst && g_dunst->state() == QProcess::Running, "dunst on the private session bus");
        MessagingLive::SetUp();
        // Creates the notification manager before the base fixture's sign-in path is used, so it
        // already exists when bob's message arrives.
        desktop_ui::NotificationManager::getInstance();
    }
};

} // namespace

TEST_F(DunstLive, BobsMessageShowsLiterallyAndItsActionOpensHisChat)
{
    UserPeer bob;
    ASSERT_TRUE(bob.start(QStringLiteral("bob"), {QStringLiteral("--befriend"), QStringLiteral("alice")}))
        << bob.output().toStdString();
    ASSERT_TRUE(signIn());
    ASSERT_TRUE(test_support::waitUntil(
        [] { return roster::RosterManager::getInstance()->isJidInRoster(jid(QStringLiteral("bob"))); }, 10000));
    // No pop-up from an earlier case may be on screen, because the checks below expect exactly
    // one.
    ASSERT_EQ(dunstctl({QStringLiteral("count"), QStringLiteral("displayed")}), QStringLiteral("0"));

    // The body carries XML entities, so the text alice receives is the literal "<b>x</b> & <img
    // src=x>" and not markup.
    ASSERT_TRUE(bob.command(QStringLiteral("send <message to='%1/desk'><body>%2</body></message>")
                                .arg(jid(QStringLiteral("alice")),
                                     QStringLiteral("&lt;b&gt;x&lt;/b&gt; &amp; &lt;img src=x&gt;"))));
    ASSERT_TRUE(test_support::waitUntil(
        [] { return dunstctl({QStringLiteral("count"), QStringLiteral("displayed")}) == QLatin1String("1"); },
        10000));
    // After the count reaches 1, this waits a further 500 ms and counts again, so a duplicate
    // pop-up that arrives late still fails the case.
    test_support::waitPeriod(500);
    EXPECT_EQ(dunstctl({QStringLiteral("count"), QStringLiteral("displayed")}), QStringLiteral("1"));
    // grabWindow(0) grabs the whole root window. The crop is clamped with qMin so that a screen
    // smaller than 520x200 still works.
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    ui_test::saveArtifact(screen.copy(0, 0, qMin(screen.width(), 520), qMin(screen.height(), 200)),
                          QStringLiteral("dunst-notification.png"));

    // The spy is attached before the action so that a signal emitted at once is not missed.
    QSignalSpy chat(desktop_ui::ChatWindowController::getInstance(),
                    &desktop_ui::ChatWindowController::notifyChatRequested);
    // Invokes the default action of the notification at position 0, the only one displayed.
    dunstctl({QStringLiteral("action"), QStringLiteral("0")});
    ASSERT_TRUE(chat.wait(test_support::scaled(30000)));
    EXPECT_EQ(chat.first().at(0).toString(), jid(QStringLiteral("bob")));
}

// The three windows as the opener shows them on a real X desktop.
TEST_F(DunstLive, TheWindowsOnTheXDesktop)
{
    // No pop-up of an earlier case in the way.
    dunstctl({QStringLiteral("close-all")});
    ASSERT_TRUE(test_support::waitUntil(
        [] { return dunstctl({QStringLiteral("count"), QStringLiteral("displayed")}) == QLatin1String("0"); }, 5000));
    // Each window is opened through the opener, and the same accessor is then asked for it, so the
    // case also checks that the opener keeps the window it showed.
    auto* opener = desktop_ui::OpenWindowsController::getInstance();
    auto shoot = [](QWidget* window, const QString& name) {
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // The ShippedLook guard lives only for the wait and the grab; the 300 ms of event
        // processing lets the exposed window finish painting.
        ui_test::ShippedLook look;
        test_support::processEventsFor(300);
        ui_test::saveArtifact(QGuiApplication::primaryScreen()->grabWindow(window->winId()).toImage(), name);
    };
    // Set before the dialog opens, because the dialog reads the version when it is built; the
    // expected label joins it with a revision that comes from elsewhere.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.7.0"));
    opener->OpenAboutDialog();
    shoot(opener->aboutDialog(), QStringLiteral("xdesktop-about.png"));
    EXPECT_EQ(opener->aboutDialog()->labelVersion->text(), QStringLiteral("Version 1.7.0 rev 6167"));
    opener->aboutDialog()->close();

    // The log window is opened before signIn so that it captures the sign-in traffic; the roster
    // namespace showing up proves the session got that far.
    opener->OpenDebugWindow();
    ASSERT_TRUE(signIn());
    auto* log = opener->debugWindow();
    ASSERT_TRUE(log);
    ASSERT_TRUE(test_support::waitUntil(
        [log] { return log->txtDebugMessage->toPlainText().contains(QStringLiteral("jabber:iq:roster")); }, 10000));
    shoot(log, QStringLiteral("xdesktop-log-window.png"));
    log->close();

    // Needs nothing from the service; it is only opened, grabbed and closed.
    opener->OpenVelmoraOutDebugWindow();
    shoot(opener->velmoraOutDebugWindow(), QStringLiteral("xdesktop-paid-call-window.png"));
    opener->velmoraOutDebugWindow()->close();
}
