// The program as a user starts it, against the fixture's Prosody: alice
// signs in through the remembered password (the secret service of the test
// wrapper), a second start hands over and ends, SIGTERM ends with 0 and the
// next start opens at the same place, sleep and wake through a logind of
// the test's own, and the window on an X screen of its own.
#include "livetesting.h"
#include "login1bus.h"
#include "peers.h"
#include "settings/settingsmanager.h"
#include "testsupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QSettings>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/types.h>
#include <unistd.h>

namespace {

// How long a start of the client or its end may take on a loaded machine.
constexpr int START_WAIT_MS = 60000;

const QByteArray kListShown = "the contact list is shown";

QString logPath()
{
    return settings::SettingsManager::getVelmoraDirectory() + QStringLiteral("/velmora.log");
}

QByteArray logText()
{
    QFile file(logPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString artifactsFolder()
{
    const QString folder = test_support::binaryDir() + QStringLiteral("/artifacts");
    QDir().mkpath(folder);
    return folder;
}

// xdotool on a display; whether it ended well. A search ends with an X error
// when a window it reads goes away meanwhile (the client's windows come and
// go while it starts): it searches again. What it says on its error output
// is added to `errors` when one is given.
bool xdotoolOn(const QProcessEnvironment& environment, const QStringList& arguments, QByteArray* errors = nullptr)
{
    auto once = [&] {
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral("xdotool"), arguments);
        const bool done = tool.waitForFinished(test_support::scaled(20000)) && tool.exitCode() == 0;
        if (errors)
            *errors += tool.readAllStandardError();
        return done;
    };
    if (arguments.value(0) != QLatin1String("search"))
        return once();
    return test_support::waitUntil(once, 20000);
}

class VelmoraLive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(qgetenv("VELMORA_SECRET_SERVICE"), "keyring") << "run under run-with-secret-service.sh --keyring";
        const peers::ProsodyEnvironment& env = peers::prosody();
        ASSERT_TRUE(env.valid) << "the prosody fixture is not running";
        QSettings& settings = settings::SettingsManager::userSettings();
        settings.clear();
        settings.setValue(QStringLiteral("Behavior/TrustAnchors"), env.caFile);
        // No STUN test against the test domain's "concheck." host at the
        // system's resolver: a closed loopback port answers for it.
        settings.setValue(QStringLiteral("Behavior/StunServer"), QStringLiteral("127.0.0.1:1"));
        using settings::SettingsManager;
        SettingsManager::setApplicationSetting(settings::Username, QStringLiteral("alice"));
        SettingsManager::setApplicationSetting(settings::RememberUsername, true);
        SettingsManager::setApplicationSetting(settings::RememberPassword, true);
        SettingsManager::setApplicationSetting(settings::LoginOnStartup, true);
        ASSERT_TRUE(SettingsManager::setAccountPassword(env.jid(QStringLiteral("alice")), env.passwords.value("alice")));
        settings.sync();
        QFile::remove(logPath());
    }

    void TearDown() override
    {
        for (QProcess* client : {&first, &second}) {
            if (client->state() != QProcess::NotRunning) {
                client->kill();
                client->waitForFinished(test_support::scaled(5000));
            }
        }
    }

    void startClient(QProcess& client, const QString& display = QString(), const QStringList& extra = {},
                     const QStringList& server = {})
    {
        const peers::ProsodyEnvironment& env = peers::prosody();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (display.isEmpty()) {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        } else {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            environment.insert(QStringLiteral("DISPLAY"), display);
        }
        client.setProcessEnvironment(environment);
        client.setProcessChannelMode(QProcess::MergedChannels);
        client.start(test_support::buildPath(QStringLiteral(VELMORA_EXECUTABLE)),
                     (server.isEmpty() ? QStringList{QStringLiteral("--domain"), env.domain,
                                                     QStringLiteral("--customXmppServer"), env.hostAndPort()}
                                       : server)
                         + extra);
    }

    static bool waitForLog(const QByteArray& text, int timeoutMs = 30000)
    {
        return test_support::waitUntil([&] { return logText().contains(text); }, timeoutMs);
    }

    static int endWithSigterm(QProcess& client)
    {
        ::kill(static_cast<pid_t>(client.processId()), SIGTERM);
        if (!client.waitForFinished(test_support::scaled(15000)))
            return -2;
        return client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
    }

    QProcess first;
    QProcess second;
};

TEST_F(VelmoraLive, TheRememberedPasswordSignsAliceInASecondStartHandsOverAndSigtermEndsWithZero)
{
    startClient(first);
    ASSERT_TRUE(waitForLog(kListShown)) << logText().toStdString() << first.readAll().toStdString();
    // Every login step answered: none waited out its time-out.
    EXPECT_FALSE(logText().contains("timed out")) << logText().toStdString();

    // A client's start takes many seconds on a loaded machine: the second
    // start is waited for long; that it handed over is read in the log.
    startClient(second);
    ASSERT_TRUE(second.waitForFinished(test_support::scaled(START_WAIT_MS))) << "the second start did not end";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(waitForLog("the main window is brought forward")) << logText().toStdString();

    ASSERT_EQ(endWithSigterm(first), 0) << first.readAll().toStdString();
    settings::SettingsManager::userSettings().sync();
    const QRect stored = settings::SettingsManager::getApplicationSetting(settings::WindowGeometry).toRect();
    ASSERT_FALSE(stored.isNull());

    // The next start opens at the same place.
    QFile::remove(logPath());
    startClient(first);
    ASSERT_TRUE(waitForLog(kListShown)) << logText().toStdString();
    ASSERT_EQ(endWithSigterm(first), 0);
    settings::SettingsManager::userSettings().sync();
    EXPECT_EQ(settings::SettingsManager::getApplicationSetting(settings::WindowGeometry).toRect(), stored);
}

// The password as an earlier version remembered it (one entry, no word of
// it in the settings): the program still signs alice in with it, and keeps
// it from then on as her own entry.
TEST_F(VelmoraLive, APasswordAnEarlierVersionRememberedStillSignsAliceIn)
{
    using settings::SettingsManager;
    const peers::ProsodyEnvironment& env = peers::prosody();
    const QString alice = env.jid(QStringLiteral("alice"));
    ASSERT_TRUE(SettingsManager::setAccountPassword(alice, QVariant()));
    ASSERT_TRUE(SettingsManager::setApplicationSetting(settings::Password, env.passwords.value("alice")));
    SettingsManager::userSettings().remove(QStringLiteral("Application/PasswordEntryOwner"));
    SettingsManager::userSettings().sync();
    startClient(first);
    ASSERT_TRUE(waitForLog(kListShown)) << logText().toStdString() << first.readAll().toStdString();
    EXPECT_TRUE(waitForLog("the stored password of the earlier form is now " + alice.toUtf8() + "'s own"))
        << logText().toStdString();
    EXPECT_EQ(endWithSigterm(first), 0);
    EXPECT_EQ(SettingsManager::getAccountPassword(alice).toString(), env.passwords.value("alice"));
    EXPECT_FALSE(SettingsManager::getApplicationSetting(settings::Password).isValid());
}

TEST_F(VelmoraLive, AfterKillNineANewStartServes)
{
    startClient(first);
    ASSERT_TRUE(waitForLog(kListShown)) << logText().toStdString();
    first.kill();
    ASSERT_TRUE(first.waitForFinished(test_support::scaled(START_WAIT_MS)));
    QFile::remove(logPath());
    startClient(first);
    ASSERT_TRUE(waitForLog(kListShown)) << logText().toStdString();
    // It serves: a second start hands over to it and ends.
    startClient(second);
    ASSERT_TRUE(second.waitForFinished(test_support::scaled(START_WAIT_MS)));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(waitForLog("the main window is brought forward"));
    EXPECT_EQ(endWithSigterm(first), 0);
}

TEST_F(VelmoraLive, ANormalStartBesideADebugOneHandsOverAndTheDebugWindowStaysBehind)
{
    startClient(first, QString(), {QStringLiteral("--debug")});
    ASSERT_TRUE(waitForLog(kListShown)) << logText().toStdString();
    startClient(second);
    ASSERT_TRUE(second.waitForFinished(test_support::scaled(START_WAIT_MS)));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(logText().contains("the main window is brought forward"));
    EXPECT_EQ(endWithSigterm(first), 0);
}

// A library that ends the process with exit() (the web engine does when it
// cannot start) runs the exit handlers and static destructors under the live
// session: the process ends with that status, not by a crash, and no crash
// report is made.
TEST_F(VelmoraLive, AnExitFromInsideTheBrowserModuleEndsWithoutACrash)
{
    const QString crashes = settings::SettingsManager::getVelmoraDirectory() + QStringLiteral("/crashes");
    QDir(crashes).removeRecursively();
    const QString reporterRecord = settings::SettingsManager::getVelmoraDirectory() + QStringLiteral("/reporter-started");
    QFile::remove(reporterRecord);
    const peers::ProsodyEnvironment& env = peers::prosody();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    first.setProcessEnvironment(environment);
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(test_support::buildPath(QStringLiteral(VELMORA_EXIT_CHILD)),
                {QStringLiteral("--domain"), env.domain, QStringLiteral("--customXmppServer"), env.hostAndPort()});
    ASSERT_TRUE(first.waitForFinished(test_support::scaled(START_WAIT_MS))) << logText().toStdString();
    const QByteArray output = first.readAll();
    ASSERT_TRUE(output.contains("EXITING")) << output.toStdString() << logText().toStdString();
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(first.exitCode(), 3) << output.toStdString();
    EXPECT_TRUE(QDir(crashes).entryList(QDir::Files).isEmpty()) << QDir(crashes).entryList(QDir::Files).join(' ').toStdString();
    EXPECT_FALSE(QFile::exists(reporterRecord));
}

// A chat open when the user quits with Ctrl+Q on the X screen opens again at
// the next start, where the user left it; so does one open at a SIGTERM.
TEST_F(VelmoraLive, ACtrlQQuitKeepsTheOpenChatForTheNextStart)
{
    QFile displayFile(test_support::serverPath("VELMORA_XDESKTOP_DISPLAY_FILE"));
    ASSERT_TRUE(displayFile.open(QIODevice::ReadOnly)) << "the xdesktop fixture is not running";
    const QString display = QString::fromUtf8(displayFile.readAll()).trimmed();
    // Alice and bob are each other's contacts.
    const QByteArray prepared = own_user_live::runPeer({QStringLiteral("prepare"), QStringLiteral("nolist")});
    ASSERT_TRUE(prepared.contains("PREPARED both")) << prepared.toStdString();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    QByteArray xdotoolErrors;
    auto xdotool = [&](const QStringList& arguments) { return xdotoolOn(environment, arguments, &xdotoolErrors); };
    // Bob's chat window on the screen: its title is his name.
    const QStringList bobsWindow = {"search", "--sync", "--onlyvisible", "--name", "^bob$"};

    startClient(first, display);
    ASSERT_TRUE(waitForLog(kListShown)) << logText().toStdString() << first.readAll().toStdString();
    ASSERT_TRUE(xdotool({"search", "--sync", "--onlyvisible", "--name", "^Velmora$", "windowactivate", "--sync"}));
    // Bob writes: his chat opens beside the list.
    peers::ScriptedPeer bob;
    bob.start(QStringLiteral("/usr/bin/python3"), {peers::scriptsDir() + QStringLiteral("/chat-peer.py"),
                                                   peers::prosody().envFile, QStringLiteral("bob"), QStringLiteral("pc")});
    QByteArray bobSaid;
    ASSERT_TRUE(test_support::waitUntil([&] { return (bobSaid += bob.output()).contains("READY"); }, START_WAIT_MS))
        << bobSaid.toStdString();
    bob.process().write(
        QStringLiteral("send %1 bob-1 are you there?\n").arg(peers::prosody().jid(QStringLiteral("alice"))).toUtf8());
    ASSERT_TRUE(bob.process().waitForBytesWritten(test_support::scaled(10000)));
    ASSERT_TRUE(xdotool(bobsWindow)) << (bobSaid + bob.output()).toStdString() << xdotoolErrors.toStdString();

    // Ctrl+Q in the main window.
    ASSERT_TRUE(xdotool({"search", "--sync", "--onlyvisible", "--name", "^Velmora$", "windowactivate", "--sync"}));
    ASSERT_TRUE(xdotool({"key", "ctrl+q"}));
    ASSERT_TRUE(first.waitForFinished(test_support::scaled(START_WAIT_MS))) << "Ctrl+Q did not end the client";
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(logText().contains("ChatWindowPersistenceController: 1 open chats kept for the next sign-in"))
        << logText().toStdString();
    EXPECT_FALSE(logText().contains("windowsStatesData is empty")) << logText().toStdString();

    // The next start signs alice in and opens bob's chat again.
    QFile::remove(logPath());
    startClient(first, display);
    ASSERT_TRUE(waitForLog(kListShown)) << logText().toStdString();
    EXPECT_TRUE(waitForLog("ChatWindowPersistenceController: the chat with "
                           + peers::prosody().jid(QStringLiteral("bob")).toUtf8() + " opens again"))
        << logText().toStdString();
    EXPECT_TRUE(xdotool(bobsWindow)) << "bob's chat is not on the screen";
    const QString shot = artifactsFolder() + QStringLiteral("/velmora-chat-reopened-x.png");
    QFile::remove(shot);
    QProcess import;
    import.setProcessEnvironment(environment);
    test_support::processEventsFor(500);
    import.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), shot});
    EXPECT_TRUE(import.waitForFinished(test_support::scaled(20000)));

    // SIGTERM ends it as the menu does: the chat is kept again.
    ASSERT_EQ(endWithSigterm(first), 0);
    EXPECT_TRUE(logText().contains("ChatWindowPersistenceController: 1 open chats kept for the next sign-in"))
        << logText().toStdString();
}

class VelmoraSleepLive : public VelmoraLive
{
protected:
    static void sleep(const QByteArray& address, bool start)
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("control"));
        QDBusMessage call =
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                           QStringLiteral("org.velmora.test.Login1"), QStringLiteral("Sleep"));
        call << start;
        bus.call(call, QDBus::Block, 5000);
    }

    // The same signal, sent by someone who does not own the name.
    static void sleepFromStranger(const QByteArray& address)
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("stranger"));
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        signal << true;
        bus.send(signal);
        bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")),
                 QDBus::Block, 2000);
    }

    static bool hasEvent(const QList<QJsonObject>& events, const QString& kind)
    {
        return std::any_of(events.begin(), events.end(),
                           [&](const QJsonObject& event) { return event.value("kind").toString() == kind; });
    }
};

TEST_F(VelmoraSleepLive, SleepSignsAliceOutAndWakeBringsHerBackUnderANewResource)
{
    peers::Login1Bus logind;
    ASSERT_TRUE(logind.start());
    const QByteArray prepared = own_user_live::runPeer({QStringLiteral("prepare"), QStringLiteral("nolist")});
    ASSERT_TRUE(prepared.contains("PREPARED both")) << prepared.toStdString();
    own_user_live::Watcher bob;
    ASSERT_TRUE(bob.start()) << bob.output().toStdString();
    const QString alice = peers::prosody().jid(QStringLiteral("alice")) + '/';

    startClient(first);
    ASSERT_TRUE(waitForLog(kListShown)) << logText().toStdString();
    QString firstResource;
    ASSERT_TRUE(bob.waitFor([&](const QJsonObject& p) {
        if (p.value("from").toString().startsWith(alice) && p.value("type").toString() == "available")
            firstResource = p.value("from").toString().mid(alice.size());
        return !firstResource.isEmpty();
    })) << bob.output().toStdString();
    ASSERT_TRUE(test_support::waitUntil([&] { return hasEvent(logind.events(), "Inhibit"); }, 10000));

    // A PrepareForSleep from someone else is not logind's.
    sleepFromStranger(logind.address());
    EXPECT_FALSE(bob.waitFor(
        [&](const QJsonObject& p) {
            return p.value("from").toString() == alice + firstResource && p.value("type").toString() == "unavailable";
        },
        1500));
    EXPECT_FALSE(logText().contains("the system is going to sleep"));

    sleep(logind.address(), true);
    ASSERT_TRUE(bob.waitFor([&](const QJsonObject& p) {
        return p.value("from").toString() == alice + firstResource && p.value("type").toString() == "unavailable";
    })) << bob.output().toStdString();
    EXPECT_TRUE(test_support::waitUntil([&] { return hasEvent(logind.events(), "Released"); }, 10000));

    sleep(logind.address(), false);
    QString secondResource;
    ASSERT_TRUE(bob.waitFor(
        [&](const QJsonObject& p) {
            const QString from = p.value("from").toString();
            if (from.startsWith(alice) && from != alice + firstResource && p.value("type").toString() == "available")
                secondResource = from.mid(alice.size());
            return !secondResource.isEmpty();
        },
        40000))
        << bob.output().toStdString() << logText().toStdString();
    EXPECT_TRUE(secondResource.startsWith(QStringLiteral("velmoramac")));
    EXPECT_EQ(endWithSigterm(first), 0);
}

// On an X screen of its own: the window as the screen shows it.
TEST_F(VelmoraLive, OnAnXScreenTheSignedInWindowShowsHeaderListAndBottomBar)
{
    QFile displayFile(test_support::serverPath("VELMORA_XDESKTOP_DISPLAY_FILE"));
    ASSERT_TRUE(displayFile.open(QIODevice::ReadOnly)) << "the xdesktop fixture is not running";
    const QString display = QString::fromUtf8(displayFile.readAll()).trimmed();
    // Alice's roster holds bob, so the list has a contact to show.
    const QByteArray prepared = own_user_live::runPeer({QStringLiteral("prepare"), QStringLiteral("nolist")});
    ASSERT_TRUE(prepared.contains("PREPARED both")) << prepared.toStdString();
    startClient(first, display);
    ASSERT_TRUE(waitForLog(kListShown)) << logText().toStdString() << first.readAll().toStdString();
    const QString shot = artifactsFolder() + QStringLiteral("/velmora-signed-in-x.png");
    QFile::remove(shot);
    QProcess import;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    import.setProcessEnvironment(environment);
    // The window paints once the page changed; the next frame holds it.
    test_support::processEventsFor(500);
    import.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), shot});
    ASSERT_TRUE(import.waitForFinished(test_support::scaled(20000)));
    EXPECT_EQ(import.exitCode(), 0) << import.readAllStandardError().toStdString();
    EXPECT_GT(QFileInfo(shot).size(), 0);
    EXPECT_EQ(endWithSigterm(first), 0);
}

// Another server, named as host:port: an ejabberd of its own.
TEST_F(VelmoraLive, TheRememberedPasswordSignsAliceInAtEjabberdNamedAsHostAndPort)
{
    const QString folder = test_support::serverPath("VELMORA_EJABBERD_DIR");
    auto read = [&](const QString& name) {
        QFile file(folder + QLatin1Char('/') + name);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    };
    const QString port = read(QStringLiteral("c2s.port"));
    ASSERT_FALSE(port.isEmpty()) << "the ejabberd fixture is not running";
    QSettings& settings = settings::SettingsManager::userSettings();
    settings.setValue(QStringLiteral("Behavior/TrustAnchors"), folder + QStringLiteral("/ca.pem"));
    ASSERT_TRUE(settings::SettingsManager::setAccountPassword(QStringLiteral("alice@ejabberd.test"),
                                                              read(QStringLiteral("alice.password"))));
    settings.sync();
    startClient(first, QString(), {},
                {QStringLiteral("--domain"), QStringLiteral("ejabberd.test"), QStringLiteral("--customXmppServer"),
                 QStringLiteral("127.0.0.1:") + port});
    ASSERT_TRUE(waitForLog(kListShown)) << logText().toStdString();
    EXPECT_FALSE(logText().contains("timed out")) << logText().toStdString();
    EXPECT_EQ(endWithSigterm(first), 0);
}

// As a new user would: nothing remembered, name and password typed on the
// X screen, Return.
TEST_F(VelmoraLive, ANewUserTypesNameAndPasswordOnTheXScreen)
{
    QFile displayFile(test_support::serverPath("VELMORA_XDESKTOP_DISPLAY_FILE"));
    ASSERT_TRUE(displayFile.open(QIODevice::ReadOnly)) << "the xdesktop fixture is not running";
    const QString display = QString::fromUtf8(displayFile.readAll()).trimmed();
    QSettings& settings = settings::SettingsManager::userSettings();
    settings.remove(QStringLiteral("Application"));
    settings::SettingsManager::setAccountPassword(peers::prosody().jid(QStringLiteral("alice")), QVariant());
    settings.sync();
    startClient(first, display);
    ASSERT_TRUE(waitForLog("Constructor finished")) << logText().toStdString();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    auto xdotool = [&](const QStringList& arguments) { return xdotoolOn(environment, arguments); };
    ASSERT_TRUE(xdotool({"search", "--sync", "--onlyvisible", "--name", "^Velmora$", "windowactivate", "--sync"}));
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "alice"}));
    ASSERT_TRUE(xdotool({"key", "Tab"}));
    ASSERT_TRUE(xdotool({"type", "--delay", "20", peers::prosody().passwords.value("alice")}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    EXPECT_TRUE(waitForLog(kListShown)) << logText().toStdString();
    const QString shot = artifactsFolder() + QStringLiteral("/velmora-new-user-x.png");
    QProcess import;
    import.setProcessEnvironment(environment);
    import.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), shot});
    EXPECT_TRUE(import.waitForFinished(test_support::scaled(20000)));
    EXPECT_EQ(endWithSigterm(first), 0);
}

// The process whose command line holds the text, or 0.
pid_t processWith(const QByteArray& text)
{
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = static_cast<pid_t>(entry.toLongLong(&number));
        if (!number || pid == ::getpid())
            continue;
        QFile cmdline(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(text))
            return pid;
    }
    return 0;
}

// Whether the process runs (it is there and no zombie: a process that is not
// our child may wait long for its reaper).
bool running(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype end = text.lastIndexOf(')');
    return end >= 0 && text.size() > end + 2 && text.at(end + 2) != 'Z';
}

// "Restart Velmora" in the crash reporter goes on as a normal start with the
// options the crashed run had (here the server and the domain): it signs
// alice in at the same server again. On the X screen, as the user does it:
// the report is not sent (the box unticked), then Restart.
TEST_F(VelmoraLive, RestartFromTheCrashReporterSignsInAtTheSameServerAgain)
{
    QFile displayFile(test_support::serverPath("VELMORA_XDESKTOP_DISPLAY_FILE"));
    ASSERT_TRUE(displayFile.open(QIODevice::ReadOnly)) << "the xdesktop fixture is not running";
    const QString display = QString::fromUtf8(displayFile.readAll()).trimmed();
    const QString crashes = settings::SettingsManager::getVelmoraDirectory() + QStringLiteral("/crashes");
    QDir(crashes).removeRecursively();
    // Should a report go all the same, it stays on this machine.
    settings::SettingsManager::userSettings().setValue(QStringLiteral("Behavior/CrashReportHost"),
                                                       QStringLiteral("127.0.0.1"));
    settings::SettingsManager::userSettings().sync();

    startClient(first, display, {QStringLiteral("--generateonecrash")});
    ASSERT_TRUE(first.waitForFinished(test_support::scaled(START_WAIT_MS)));
    EXPECT_EQ(first.exitStatus(), QProcess::CrashExit) << first.readAll().toStdString();
    // The reporter copy, started by the crash handler, names the dump.
    pid_t reporter = 0;
    ASSERT_TRUE(test_support::waitUntil([&] { return (reporter = processWith(QFile::encodeName(crashes))) != 0; },
                                        START_WAIT_MS));
    struct EndReporter {
        pid_t pid;
        ~EndReporter()
        {
            if (running(pid))
                ::kill(pid, SIGKILL);
        }
    } endReporter{reporter};

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    auto xdotool = [&](const QStringList& arguments) { return xdotoolOn(environment, arguments); };
    ASSERT_TRUE(xdotool({"search", "--sync", "--onlyvisible", "--name", "^Velmora Crash Reporter$", "windowactivate",
                         "--sync"}));
    QProcess import;
    import.setProcessEnvironment(environment);
    import.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                            artifactsFolder() + QStringLiteral("/velmora-crash-reporter-x.png")});
    EXPECT_TRUE(import.waitForFinished(test_support::scaled(20000)));
    // The comment box has the keys: back to "Send Velmora my crash report",
    // untick it, on to "Restart Velmora" (past "Close") and press it.
    ASSERT_TRUE(xdotool({"key", "--delay", "100", "shift+Tab", "shift+Tab", "space", "Tab", "Tab", "space"}));
    ASSERT_TRUE(waitForLog("Crash reporter: restarting Velmora", START_WAIT_MS)) << logText().toStdString();
    EXPECT_TRUE(waitForLog(kListShown, START_WAIT_MS)) << logText().toStdString();
    EXPECT_TRUE(logText().contains("--customXmppServer " + peers::prosody().hostAndPort().toUtf8()))
        << logText().toStdString();
    EXPECT_FALSE(logText().contains("Sending the crash report")) << logText().toStdString();
    // It ends as the running client does.
    ::kill(reporter, SIGTERM);
    EXPECT_TRUE(test_support::waitUntil([&] { return !running(reporter); }, START_WAIT_MS));
}

// `make run SERVER=host:port DOMAIN=<domain>` as the README gives it, on the
// X screen: the sign-in screen of that server, where a wrong password gets
// that server's refusal (a server that is not there, or of another domain,
// would end the sign-in with a network or certificate error instead). The
// tree is built already, so make is told to take its install and build
// steps as done (-o) and only to run.
TEST_F(VelmoraLive, MakeRunWithServerAndDomainOpensTheSignInScreenOfThatServer)
{
    QFile displayFile(test_support::serverPath("VELMORA_XDESKTOP_DISPLAY_FILE"));
    ASSERT_TRUE(displayFile.open(QIODevice::ReadOnly)) << "the xdesktop fixture is not running";
    const QString display = QString::fromUtf8(displayFile.readAll()).trimmed();
    const peers::ProsodyEnvironment& env = peers::prosody();
    QSettings& settings = settings::SettingsManager::userSettings();
    settings.remove(QStringLiteral("Application"));
    settings::SettingsManager::setAccountPassword(peers::prosody().jid(QStringLiteral("alice")), QVariant());
    settings.sync();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess make;
    make.setProcessEnvironment(environment);
    make.setProcessChannelMode(QProcess::MergedChannels);
    // A process group of its own: the client runs below make and its script.
    make.setChildProcessModifier([] { ::setpgid(0, 0); });
    make.start(QStringLiteral("make"),
               {QStringLiteral("-C"), test_support::sourceDir(), QStringLiteral("-o"), QStringLiteral("deps"),
                QStringLiteral("-o"), QStringLiteral("build"), QStringLiteral("run"),
                QStringLiteral("BUILD=") + test_support::binaryDir(), QStringLiteral("SERVER=") + env.hostAndPort(),
                QStringLiteral("DOMAIN=") + env.domain});
    ASSERT_TRUE(make.waitForStarted(test_support::scaled(10000)));
    struct EndGroup {
        qint64 group;
        ~EndGroup() { ::kill(-static_cast<pid_t>(group), SIGKILL); }
    } endGroup{make.processId()};
    ASSERT_TRUE(waitForLog("Constructor finished")) << logText().toStdString() << make.readAll().toStdString();

    auto xdotool = [&](const QStringList& arguments) { return xdotoolOn(environment, arguments); };
    ASSERT_TRUE(xdotool({"search", "--sync", "--onlyvisible", "--name", "^Velmora$", "windowactivate", "--sync"}));
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "alice"}));
    ASSERT_TRUE(xdotool({"key", "Tab"}));
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "not-" + env.passwords.value("alice")}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    EXPECT_TRUE(waitForLog("Unknown username/password combination. Please note that your password is case-sensitive"))
        << logText().toStdString() << make.readAll().toStdString();
    EXPECT_FALSE(logText().contains(kListShown));
    const QString shot = artifactsFolder() + QStringLiteral("/velmora-make-run-wrong-password-x.png");
    QProcess import;
    import.setProcessEnvironment(environment);
    import.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), shot});
    EXPECT_TRUE(import.waitForFinished(test_support::scaled(20000)));

    // The client ends on SIGTERM, and make with its status.
    QProcess pgrep;
    pgrep.start(QStringLiteral("pgrep"), {QStringLiteral("-g"), QString::number(make.processId()), QStringLiteral("-x"),
                                          QStringLiteral("velmora")});
    ASSERT_TRUE(pgrep.waitForFinished(test_support::scaled(10000)));
    const pid_t client = static_cast<pid_t>(pgrep.readAllStandardOutput().trimmed().toLongLong());
    ASSERT_GT(client, 0) << "no client below make";
    ::kill(client, SIGTERM);
    ASSERT_TRUE(make.waitForFinished(test_support::scaled(15000)));
    EXPECT_EQ(make.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(make.exitCode(), 0) << make.readAll().toStdString();
}

} // namespace
