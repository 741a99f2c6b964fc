// The check for a newer release: versions compared, the feed read, the
// outcome boxes, and the notice of a newer release on the desktop, against
// the private session bus whose notification server is played by
// tests/peers/desktop-dbus-stub.py and a feed served over HTTPS on loopback.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <functional>

#include "desktopbus.h"
#include "httpqueue/httpqueuemanager.h"
#include "settings/settingsmanager.h"
#include "testsupport.h"
#include "uitestsupport.h"
#include "ui/linux/platform.h"
#include "ui/linux/updatecheck.h"
#include "ui/shell/mainwindowcontroller.h"

using desktop_ui::Platform;
using platform_test::DesktopBus;

namespace {

// One row of the version table: the feed's version and whether it counts as newer than 1.7.0.
struct VersionCase {
    const char* feed;
    bool newer;
};

class NewerVersionTest : public ::testing::TestWithParam<VersionCase>
{
};

// Each row goes through isNewerVersion with 1.7.0 as the running version.
TEST_P(NewerVersionTest, ComparedWithOneSevenZero)
{
    EXPECT_EQ(desktop_ui::isNewerVersion(QString::fromLatin1(GetParam().feed), QStringLiteral("1.7.0")),
              GetParam().newer);
}

INSTANTIATE_TEST_SUITE_P(Versions, NewerVersionTest,
                         ::testing::Values(VersionCase{"1.7.1", true}, VersionCase{"1.8.0", true},
                                           VersionCase{"2.0.0", true}, VersionCase{"1.7.0", false},
                                           VersionCase{"1.6.9", false}, VersionCase{"0.9.9", false},
                                           VersionCase{"1.7", false}, VersionCase{"", false},
                                           VersionCase{"1.7.0.5", false}, VersionCase{"1.10.0", true}));

// A named feed body and the version the parser must read from it, or empty when none should be
// read.
struct FeedCase {
    const char* name;
    const char* body;
    const char* version;
};

class FeedParseTest : public ::testing::TestWithParam<FeedCase>
{
};

TEST_P(FeedParseTest, ReadsTheEnclosureVersion)
{
    // Only parseVersionFromXMLBody is called, so nothing is fetched from this address.
    desktop_ui::SparkleVersionChecker checker(QStringLiteral("https://127.0.0.1:1/feed"), QString());
    EXPECT_EQ(checker.parseVersionFromXMLBody(QByteArray(GetParam().body)), QString::fromLatin1(GetParam().version));
}

// In languageFirst, the version inside a language element takes the place of the plain item's; a
// body that is not XML or has no version attribute yields an empty string; in dtd, the entity in
// the attribute must not become 9.9.9. Each case's name becomes its test name, so the names must
// stay unique and be valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    Feeds, FeedParseTest,
    ::testing::Values(
        FeedCase{"item", "<rss><channel><item><enclosure sparkle:version=\"1.8.0\"/></item></channel></rss>", "1.8.0"},
        FeedCase{"languageFirst",
                 "<rss><channel><item><enclosure sparkle:version=\"1.8.0\"/></item>"
                 "<language><item><enclosure sparkle:version=\"2.0.0\"/></item></language></channel></rss>",
                 "2.0.0"},
        FeedCase{"noVersion", "<rss><channel><item><enclosure url=\"x\"/></item></channel></rss>", ""},
        FeedCase{"notXml", "version 9.9.9", ""},
        FeedCase{"dtd",
                 "<!DOCTYPE rss [<!ENTITY v \"9.9.9\">]><rss><channel><item>"
                 "<enclosure sparkle:version=\"&v;\"/></item></channel></rss>",
                 ""}),
    [](const ::testing::TestParamInfo<FeedCase>& info) { return std::string(info.param.name); });

// A failure fed in through both onError and onFinished must reach notifyVersionError only once.
TEST(UpdateCheckTest, AFailureReportedTwiceIsPassedOnOnce)
{
    desktop_ui::SparkleVersionChecker checker(QStringLiteral("https://127.0.0.1:1/feed"), QString());
    checker.checkVersion();
    ASSERT_TRUE(checker.requestStarted());
    // The spy starts after checkVersion, so it counts only what the two calls below emit.
    QSignalSpy errors(&checker, &desktop_ui::SparkleVersionChecker::notifyVersionError);
    checker.onError(1);
    checker.onFinished(nullptr);
    EXPECT_EQ(errors.count(), 1);
    // The failure also clears the running flag; the next checkVersion starts a request again.
    EXPECT_FALSE(checker.requestStarted());
    // A second check while one runs queues nothing.
    checker.checkVersion();
    checker.checkVersion();
    EXPECT_TRUE(checker.requestStarted());
    // Ends the request the two calls above left running.
    checker.onError(1);
}

TEST(UpdateCheckTest, FeedAddressOfTheDomain)
{
    // The feed lives on the services host of the given domain, at a fixed path with uniqueid=linux
    // as its query.
    EXPECT_EQ(Platform::getInstance()->getFeedURL(QStringLiteral("example.org")),
              QStringLiteral("https://services.example.org/dbrequests/vm_latest_version.php?uniqueid=linux"));
}

// Which box runs: the outcome boxes close themselves from a timer that
// also keeps their picture.
QString runAndCloseBox(const std::function<void()>& action, const QString& artifact)
{
    QString text;
    QTimer poll;
    poll.setInterval(50);
    // Every 50 ms the visible top-level widgets are searched for a box named versionCheckBox; the
    // first one found stops the poll, gives up its text and a screenshot, and is closed with its
    // first button if it has one.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible() || box->objectName() != QLatin1String("versionCheckBox"))
                continue;
            poll.stop();
            text = box->text();
            ui_test::saveScreenshot(box, artifact);
            if (!box->buttons().isEmpty())
                box->buttons().first()->click();
            return;
        }
    });
    // The poll starts before action runs, so a box that action shows and waits on is still found
    // and closed; the text stays empty when no box came.
    poll.start();
    action();
    return text;
}

TEST(UpdateCheckTest, MenuCheckShowsLatestVersionOrErrorBoxes)
{
    Platform* platform = Platform::getInstance();
    // Starts a check from the menu, so the outcome calls below answer it with boxes.
    platform->checkForNewVersions(true, QStringLiteral("example.org"), QString());
    QCoreApplication::setApplicationVersion(QStringLiteral("1.7.0"));
    // The same version as the running one gives the latest-version box.
    EXPECT_EQ(runAndCloseBox([&] { platform->onVersionAvailable(QStringLiteral("1.7.0")); },
                             QStringLiteral("update-latest-version.png")),
              QStringLiteral("You are running the latest version of Velmora"));
    // An error during a menu check gives the error box, also named versionCheckBox.
    EXPECT_EQ(runAndCloseBox([&] { platform->onVersionError(); }, QStringLiteral("update-error.png")),
              QStringLiteral("An error has occurred while trying to get last version information"));
    // The queued request ends silently.
    platform->checkForNewVersions(false, QString(), QString());
    platform->versionChecker()->onError(1);
}

TEST(UpdateCheckTest, SilentCheckOfANewerVersionSendsOneNotification)
{
    VELMORA_REQUIRE_PEER(DesktopBus::running(), "dbus-daemon and the desktop stub");
    // The controller singleton is made for this test and destroyed at its end.
    desktop_ui::MainWindowController::initSingleton(QStringLiteral("example.org"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.7.0"));
    Platform* platform = Platform::getInstance();
    // A silent check, with false as its first argument, whose request is ended at once so that
    // only onVersionAvailable below drives the outcome.
    platform->checkForNewVersions(false, QStringLiteral("example.org"), QString());
    platform->versionChecker()->onError(1);
    // Earlier records are dropped, so the count below holds only the notifications this test
    // caused.
    DesktopBus::clearRecords();
    platform->onVersionAvailable(QStringLiteral("1.8.0"));
    ASSERT_TRUE(test_support::waitUntil([] { return !DesktopBus::records(QStringLiteral("Notify")).isEmpty(); }));
    const auto notes = DesktopBus::records(QStringLiteral("Notify"));
    // Exactly one Notify, and its body names the newer version.
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes.first().value(QStringLiteral("body")).toString().contains(QStringLiteral("1.8.0")));
    desktop_ui::MainWindowController::destroyInstance();
}

// --- Update check against an HTTPS feed -----------------------------------

// Stands for the desktop's web browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Every address handed to the desktop's browser, in order.
    QList<QUrl> urls;
public Q_SLOTS:
    // QDesktopServices calls this slot by its name, so the class needs Q_OBJECT and the moc
    // include at the end of the file.
    void open(const QUrl& url) { urls.append(url); }
};

// The feed is served over HTTPS on loopback by tests/peers/version's stub with
// a certificate of a test CA for services.example.org, reached through the
// web-host override.
class FeedCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The temporary folder holds the certificates, the feed body and the port file.
        ASSERT_TRUE(certs.isValid());
        QProcess make;
        make.setStandardOutputFile(QProcess::nullDevice());
        make.setStandardErrorFile(QProcess::nullDevice());
        // The script writes the test CA, the server certificate and its key into certs for the
        // domain; they are read back below by file name.
        make.start(QStringLiteral("bash"), {test_support::sourceDir() + QStringLiteral("/tests/peers/make-certs.sh"),
                                            certs.path(), QStringLiteral("example.org")});
        ASSERT_TRUE(make.waitForFinished(test_support::scaled(30000)));
        ASSERT_EQ(make.exitCode(), 0);
        // The controller singleton is made for each test here and destroyed in TearDown.
        desktop_ui::MainWindowController::initSingleton(QStringLiteral("example.org"));
        body = certs.filePath(QStringLiteral("feed.xml"));
        // The feed starts at 1.7.0, the same as the application version set at the end of SetUp,
        // so a first check finds nothing newer.
        serve("1.7.0");
        const QString portFile = certs.filePath(QStringLiteral("port"));
        // Only standard error is forwarded; standard output carries the READY line and then one
        // JSON line per request, which requests() reads.
        stub.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        stub.start(QStringLiteral("/usr/bin/python3"),
                   {test_support::sourceDir() + QStringLiteral("/tests/peers/version/version_stub.py"),
                    QStringLiteral("--cert"), certs.filePath(QStringLiteral("server.crt")), QStringLiteral("--key"),
                    certs.filePath(QStringLiteral("server.key")), QStringLiteral("--port-file"), portFile,
                    QStringLiteral("--body"), body});
        ASSERT_TRUE(stub.waitForStarted(test_support::scaled(5000)));
        // After READY is read, the port file gives the port the stub chose.
        ASSERT_TRUE(test_support::waitUntil([&] { return stub.canReadLine(); }, 10000));
        ASSERT_EQ(stub.readLine().trimmed(), QByteArray("READY"));
        port = test_support::readFile(portFile).trimmed().toInt();
        ASSERT_GT(port, 0);
        QSettings& settings = settings::SettingsManager::userSettings();
        // The test CA becomes the trust anchor the client verifies the stub's certificate against.
        settings.setValue(QStringLiteral("Behavior/TrustAnchors"), certs.filePath(QStringLiteral("ca.crt")));
        settings.setValue(QStringLiteral("Behavior/UseProxy"), false);
        // Requests go to the stub on loopback while still naming the services host, which the
        // test's host check confirms.
        pointAt(port);
        settings.sync();
        // The HTTP queue is started only after the settings are written and synced.
        httpqueue::HttpQueueManager::getInstance()->startup();
        // Pages the client opens land in opened instead of a browser.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &opened, "open");
        QCoreApplication::setApplicationVersion(QStringLiteral("1.7.0"));
    }
    void TearDown() override
    {
        // Puts back what SetUp changed, so later tests see no handlers, no controller and no
        // override.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        desktop_ui::MainWindowController::destroyInstance();
        settings::SettingsManager::userSettings().remove(QStringLiteral("Behavior/WebHostOverride"));
        stub.terminate();
        stub.waitForFinished(test_support::scaled(3000));
    }
    // Rewrites the file the stub serves; tests change the feed between checks this way, and
    // Truncate keeps a shorter body from leaving a tail of the old one.
    void serve(const char* version)
    {
        QFile out(body);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QStringLiteral("<?xml version=\"1.0\"?><rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
                                 "<channel><item><enclosure url=\"https://example.org/v.tar\" sparkle:version=\"%1\"/>"
                                 "</item></channel></rss>")
                      .arg(QLatin1String(version))
                      .toUtf8());
    }
    // Static, so it can be called with any port, as the test does with a closed one.
    static void pointAt(int to)
    {
        settings::SettingsManager::userSettings().setValue(QStringLiteral("Behavior/WebHostOverride"),
                                                           QStringLiteral("127.0.0.1:%1").arg(to));
    }
    // Runs a menu check and answers the box of that name with the button of
    // that text; returns the box's text (empty when no box came).
    QString check(const QString& boxName, const QString& button, int* boxes = nullptr)
    {
        // text is set only for the box with the wanted name, while shown counts every box seen,
        // whatever its name.
        QString text;
        int shown = 0;
        QTimer poll;
        poll.setInterval(30);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                // The answered property keeps a box from being counted or handled twice while it
                // stays visible across ticks.
                if (!box || !box->isVisible() || box->property("answered").toBool())
                    continue;
                box->setProperty("answered", true);
                ++shown;
                // Boxes with other names are counted but left as they are.
                if (box->objectName() != boxName)
                    continue;
                text = box->text();
                ui_test::saveScreenshot(box, QStringLiteral("update-feed-%1.png").arg(boxName));
                // The button is found by its visible text; if none matches, the box is rejected
                // instead.
                for (QAbstractButton* b : box->buttons()) {
                    if (b->text() == button) {
                        b->click();
                        return;
                    }
                }
                box->reject();
            }
        });
        poll.start();
        Platform::getInstance()->checkForNewVersions(true, QStringLiteral("example.org"), QString());
        // The wait's result is ignored: on timeout the empty text is returned and the caller's
        // comparison fails.
        test_support::waitUntil([&] { return !text.isEmpty(); }, 15000);
        // A second box would come right after the first.
        test_support::waitPeriod(200);
        if (boxes)
            *boxes = shown;
        return text;
    }
    QStringList filesUnder(const QString& folder)
    {
        QStringList files;
        // Lists all files under the folder and its subfolders, hidden and system ones too, sorted
        // so that two listings compare equal when nothing changed.
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        files.sort();
        return files;
    }
    QList<QJsonObject> requests()
    {
        QList<QJsonObject> list;
        // readAllStandardOutput consumes what it returns, so each call yields only the requests
        // made since the previous call.
        for (const QByteArray& line : stub.readAllStandardOutput().split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            // Blank or non-JSON lines parse to an empty object and are dropped.
            if (!object.isEmpty())
                list.append(object);
        }
        return list;
    }

    QTemporaryDir certs;
    QString body;
    QProcess stub;
    // The port the stub listens on, read from its port file.
    int port = 0;
    UrlCatcher opened;
};

TEST_F(FeedCheck, SameVersionNewerVersionAndAFailureFromTheMenu)
{
    // With the feed at 1.7.0, the latest-version box shows and is closed with Ok, after exactly
    // one request to the stub.
    EXPECT_EQ(check(QStringLiteral("versionCheckBox"), QStringLiteral("Ok")),
              QStringLiteral("You are running the latest version of Velmora"));
    const QList<QJsonObject> seen = requests();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.first().value(QStringLiteral("path")).toString(), QStringLiteral("/dbrequests/vm_latest_version.php"));
    EXPECT_EQ(seen.first().value(QStringLiteral("host")).toString(), QStringLiteral("services.example.org"));
    EXPECT_EQ(seen.first().value(QStringLiteral("query")).toObject().value(QStringLiteral("uniqueid")).toString(),
              QStringLiteral("linux"));

    // A newer release: the page opens, nothing is downloaded.
    serve("1.8.0");
    const QStringList before = filesUnder(test_support::testHome());
    // The offered version sits between U+2068 and U+2069, the Unicode isolate marks, so it cannot
    // reorder the sentence around it.
    EXPECT_EQ(check(QStringLiteral("newVersionBox"), QStringLiteral("Download page")),
              QStringLiteral("Velmora \u20681.8.0\u2069 is available."));
    // Download page opens the release page, once.
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls.first(), QUrl(QStringLiteral("https://services.example.org/redir/linux/download")));
    // Still one request, from the new check only, since requests() drained the earlier one.
    EXPECT_EQ(requests().size(), 1);
    // No file appeared under the test home, so choosing the page downloaded nothing.
    EXPECT_EQ(filesUnder(test_support::testHome()), before);

    // A feed that cannot be reached: one warning box.
    QTcpServer closed;
    // Listening on any free loopback port and then closing yields a port with nothing behind it.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const int closedPort = closed.serverPort();
    closed.close();
    pointAt(closedPort);
    int boxes = 0;
    EXPECT_EQ(check(QStringLiteral("versionCheckBox"), QStringLiteral("Ok"), &boxes),
              QStringLiteral("An error has occurred while trying to get last version information"));
    // One box in all, the error box, since the count covers every visible box.
    EXPECT_EQ(boxes, 1);
    // The failure opens no page, so the count stays at the one from before.
    EXPECT_EQ(opened.urls.size(), 1);
}


// --- The notice of a newer release on the desktop --------------------------

// Answers every box that shows, and counts them.
class BoxAnswerer
{
public:
    // Every 20 ms, each visible box not yet answered is marked, counted and rejected, so a box
    // never blocks a test and shown tells whether any came.
    BoxAnswerer()
    {
        m_poll.setInterval(20);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (!box || !box->isVisible() || box->property("answered").toBool())
                    continue;
                box->setProperty("answered", true);
                ++shown;
                box->reject();
            }
        });
        m_poll.start();
    }
    int shown = 0;

private:
    QTimer m_poll;
};

// Stands for the desktop's web browser.
class PageCatcher : public QObject
{
    Q_OBJECT
public:
    // Catches http and https for the object's whole life; the destructor hands the schemes back.
    PageCatcher()
    {
        for (const char* scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~PageCatcher() override
    {
        for (const char* scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }
};

// Sees every ActionInvoked that reaches the client's connection, whoever
// sent it, so a test knows a signal has arrived before it looks at what the
// updater did with it.
class ActionSeen : public QObject
{
    Q_OBJECT
public:
    ActionSeen()
    {
        // An empty service matches any sender, so signals from the stub and from any other
        // connection are counted alike.
        QDBusConnection::sessionBus().connect(QString(), QStringLiteral("/org/freedesktop/Notifications"),
                                              QStringLiteral("org.freedesktop.Notifications"),
                                              QStringLiteral("ActionInvoked"), this, SLOT(seen(uint, QString)));
    }
    ~ActionSeen() override
    {
        QDBusConnection::sessionBus().disconnect(QString(), QStringLiteral("/org/freedesktop/Notifications"),
                                                 QStringLiteral("org.freedesktop.Notifications"),
                                                 QStringLiteral("ActionInvoked"), this, SLOT(seen(uint, QString)));
    }
    int count = 0;
public Q_SLOTS:
    void seen(uint, const QString&) { ++count; }
};

// The release page set on the updater, and the one expected to open.
const QString kPage = QStringLiteral("https://services.example.org/redir/linux/download");

class UpdateNotice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Tests in this fixture need the session bus with the stub as the notification server.
        VELMORA_REQUIRE_PEER(DesktopBus::running(), "dbus-daemon and the desktop stub");
        DesktopBus::clearRecords();
        updater = std::make_unique<FeedAutoUpdater>(QStringLiteral("https://services.example.org/feed"));
        // Sets 1.8.0 with kPage as the release; the third argument stays false throughout.
        updater->setRelease(QStringLiteral("1.8.0"), kPage, false);
    }
    void TearDown() override
    {
        // Releases any held answers before the updater is destroyed.
        DesktopBus::holdNotifyAnswers(false);
        updater.reset();
    }
    static int notifyCalls() { return int(DesktopBus::records(QStringLiteral("Notify")).size()); }
    // The id the notification server gave the newest notification.
    static uint shownId()
    {
        const auto notes = DesktopBus::records(QStringLiteral("Notify"));
        // The id from the last Notify record, or 0 when there is none.
        return notes.isEmpty() ? 0 : uint(notes.last().value(QStringLiteral("id")).toInt());
    }

    std::unique_ptr<FeedAutoUpdater> updater;
    // pages and boxes are active for the whole of each test, from the fixture's construction on.
    PageCatcher pages;
    BoxAnswerer boxes;
};

// A notification server that is slow to answer holds nothing up: the call
// returns before the answer, the program goes on, and the answer is taken
// when it comes.
TEST_F(UpdateNotice, TheNotificationIsSentWithoutWaitingForTheServer)
{
    // The stub now keeps its answers to Notify; the HoldNotify record shows it took that order
    // before the check starts.
    DesktopBus::holdNotifyAnswers(true);
    ASSERT_TRUE(test_support::waitUntil([] { return !DesktopBus::records(QStringLiteral("HoldNotify")).isEmpty(); }));

    bool timerRan = false;
    // A zero-delay timer runs only when events are processed; its flag is still false after
    // checkForUpdates, which shows the call ran no event loop.
    QTimer::singleShot(0, [&timerRan] { timerRan = true; });
    updater->checkForUpdates();
    EXPECT_FALSE(timerRan);
    EXPECT_TRUE(updater->notificationPending());
    // The server has the call and keeps its answer; the program runs on.
    ASSERT_TRUE(test_support::waitUntil([] { return notifyCalls() == 1; }));
    EXPECT_TRUE(test_support::waitUntil([&timerRan] { return timerRan; }));
    // There is no id until the answer comes, and the notice stays pending.
    EXPECT_EQ(updater->notificationId(), 0u);
    EXPECT_TRUE(updater->notificationPending());

    DesktopBus::holdNotifyAnswers(false);
    // Once answers flow, the held reply arrives and its id is taken; it must equal the id the stub
    // recorded.
    ASSERT_TRUE(test_support::waitUntil([this] { return updater->notificationId() != 0; }));
    EXPECT_EQ(updater->notificationId(), shownId());
    EXPECT_FALSE(updater->notificationPending());
    // No box came while the notice was sent.
    EXPECT_EQ(boxes.shown, 0);
}

// An action of the notification opens the release page only when the
// notification server that showed it reports it, for that notification.
// Any other program sending the same signal, to everybody or to the client
// alone, opens nothing; nor does a program that took the server's name
// after it, whose notifications may bear the same numbers.
TEST_F(UpdateNotice, OnlyTheServerThatShowedItOpensThePage)
{
    updater->checkForUpdates();
    ASSERT_TRUE(test_support::waitUntil([] { return notifyCalls() == 1; }));
    const uint id = shownId();
    ASSERT_TRUE(test_support::waitUntil([this, id] { return updater->notificationId() == id; }));
    // The server is known by its unique bus name, which starts with a colon, and not by the
    // well-known name that another program could take.
    EXPECT_TRUE(updater->notificationServer().startsWith(QLatin1Char(':'))) << "the server's unique name";

    ActionSeen seen;
    // A second, separately named connection plays the other program.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    ASSERT_TRUE(other.isConnected());
    const QString path = QStringLiteral("/org/freedesktop/Notifications");
    const QString interface = QStringLiteral("org.freedesktop.Notifications");
    // An empty target broadcasts the signal; otherwise the signal goes only to that bus name.
    auto sendAction = [&](const QString& to) {
        QDBusMessage signal = to.isEmpty()
                                  ? QDBusMessage::createSignal(path, interface, QStringLiteral("ActionInvoked"))
                                  : QDBusMessage::createTargetedSignal(to, path, interface, QStringLiteral("ActionInvoked"));
        signal << id << QStringLiteral("open");
        return other.send(signal);
    };
    // Both signals carry the shown id and the open action, once broadcast and once aimed at the
    // client's own unique name.
    ASSERT_TRUE(sendAction(QString()));
    ASSERT_TRUE(sendAction(QDBusConnection::sessionBus().baseService()));
    // ActionSeen shows a signal arrived; the extra 100 ms lets the updater handle it before pages
    // is checked.
    ASSERT_TRUE(test_support::waitUntil([&seen] { return seen.count >= 1; }));
    test_support::waitPeriod(100);
    EXPECT_TRUE(pages.urls.isEmpty()) << pages.urls.value(0).toString().toStdString();

    // The server goes; another program takes its name and reports the
    // same number.
    ASSERT_TRUE(DesktopBus::ownNotificationsName(false));
    ASSERT_TRUE(other.registerService(QStringLiteral("org.freedesktop.Notifications")));
    // The count is taken here, so the wait below needs a new signal.
    const int before = seen.count;
    ASSERT_TRUE(sendAction(QString()));
    ASSERT_TRUE(test_support::waitUntil([&seen, before] { return seen.count > before; }));
    test_support::waitPeriod(100);
    EXPECT_TRUE(pages.urls.isEmpty()) << pages.urls.value(0).toString().toStdString();
    other.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
    // The stub takes the name back for the rest of the test.
    ASSERT_TRUE(DesktopBus::ownNotificationsName(true));

    // The server reports another notification's action, then another
    // action of this one: nothing; then the page's action: the page opens.
    const int settled = seen.count;
    // Both come from the real server: one for an id 100 higher, and one with the default action on
    // the shown id.
    DesktopBus::invokeNotificationAction(id + 100, QStringLiteral("open"));
    DesktopBus::invokeNotificationAction(id, QStringLiteral("default"));
    // Waits for both to arrive before checking that no page opened.
    ASSERT_TRUE(test_support::waitUntil([&seen, settled] { return seen.count >= settled + 2; }));
    EXPECT_TRUE(pages.urls.isEmpty());
    DesktopBus::invokeNotificationAction(id, QStringLiteral("open"));
    ASSERT_TRUE(test_support::waitUntil([this] { return !pages.urls.isEmpty(); }));
    // Exactly one page opened, the release page.
    EXPECT_EQ(pages.urls, QList<QUrl>{QUrl(kPage)});
}

// The version a feed names stands apart from the sentence it is put in.
TEST_F(UpdateNotice, TheFeedsVersionCannotTurnTheSentenceAround)
{
    // U+202E, the right-to-left override, is appended to the version.
    updater->setRelease(QStringLiteral("1.8.0\u202E"), kPage, false);
    updater->checkForUpdates();
    ASSERT_TRUE(test_support::waitUntil([] { return notifyCalls() == 1; }));
    const QString body = DesktopBus::records(QStringLiteral("Notify")).first().value(QStringLiteral("body")).toString();
    // The end of the body must still read left to right despite the override in the version.
    EXPECT_TRUE(ui_test::tailReadsLeftToRight(body, QStringLiteral(" can be downloaded."))) << body.toStdString();
}

} // namespace

#include "updatecheck_tests.moc"
