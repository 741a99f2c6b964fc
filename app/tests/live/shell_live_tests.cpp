// The main window and its controller in this process, with alice signed in
// against the fixture's Prosody: the menus signed out and in, the Window
// menu, automatic away on injected idle reports, the tray's status menu, the
// invisible-mode warning and the deprecated-gateway alert.
#include <algorithm>
#include "livetesting.h"

#include "account_manager/currentuser.h"
#include "internationalization/internationalization.h"
#include "startupregistry.h"
#include "ui/linux/dock.h"
#include "ui/shell/mainwindowactionhandler.h"
#include "ui/toolkit/imagegenerator.h"
#include "welkin/welkinmanager.h"
#include "ui/shell/maincontainer.h"
#include "ui/shell/mainwindow.h"
#include "ui/shell/signinstack.h"
#include "ui/shell/mainwindowcontroller.h"
#include "ui/cards/contactwindowstandins.h"
#include "ui/shell/openwindowscontroller.h"
#include "gateway_manager/gatewaymanager.h"
#include "settings/privatefiles.h"
#include "persistence/persistencemanager.h"
#include "persistence/usersettingscontainer.h"
#include "roster/roster.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "object_library/jabberid.h"
#include "testsupport.h"

#include "uitestsupport.h"
#include "ui/linux/platform.h"

#include <QDateTime>
#include <QMessageBox>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QDialog>
#include <QTimer>
#include <QProcess>
#include <QPointer>
#include <QPushButton>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QDesktopServices>
#include <QStackedWidget>
#include <QToolBar>
#include <QUrl>

namespace {

using desktop_ui::MainWindowController;
using object_library::PresenceStatus;

// Fixture for the shell tests. It builds a fresh MainWindow and MainWindowController singleton for
// each test on top of the signed-in user fixture, so every test starts signed out with its own
// window.
class ShellLive : public own_user_live::OwnUserLive
{
protected:
    // The base fixture is set up first, so the window and controller are built after whatever it
    // prepares, and signIn() and session can be used by the tests.
    void SetUp() override
    {
        OwnUserLive::SetUp();
        // Installed before any window exists, so the menus and boxes built afterwards take their
        // texts from it. Several tests compare those texts exactly.
        internationalization::International::getInstance()->installTranslator(QString());
        // Removed so that a value left by an earlier test or run does not carry into this window's
        // start.
        settings::SettingsManager::userSettings().remove(QStringLiteral("Application/LoginOnStartup"));
        // Registers the UI components before the window is constructed.
        desktop_ui::registerComponents();
        window = new desktop_ui::MainWindow(nullptr);
        // The controller singleton is bound to this window and the fixture server's domain.
        // TearDown destroys it before the window is deleted.
        MainWindowController::initSingleton(window, peers::prosody().domain, false);
        controller = MainWindowController::getInstance();
    }

    // The base teardown runs first. Then the controller singleton is destroyed while the window it
    // was given still exists, and only after that is the window deleted. The away timeout goes
    // back to 5 minutes because AutomaticAway changes it in each case.
    void TearDown() override
    {
        OwnUserLive::TearDown();
        MainWindowController::destroyInstance();
        delete window;
        settings::SettingsManager::setBehaviorSetting(settings::AwayTimeout, 5);
    }

    // Collects the object names of the menu bar's menus in bar order. Object names are used, not
    // titles, so the comparisons do not depend on the installed translation.
    QStringList menuTitles() const
    {
        QStringList titles;
        for (QAction* entry : window->mainMenuBar->actions())
            titles << entry->menu()->objectName();
        return titles;
    }

    // The spy is made before signIn(), so a login-sequence end emitted during signIn() is still
    // counted. Returns false if signIn() fails or no end arrives within 20 seconds.
    bool signInAndWaitForTheList()
    {
        QSignalSpy ended(session, &session_manager::SessionManager::notifyLoginSequenceEnded);
        return signIn() && test_support::waitUntil([&] { return ended.count() > 0; }, 20000);
    }

    // Owned by the fixture and deleted in TearDown after the controller is destroyed.
    desktop_ui::MainWindow* window = nullptr;
    // The singleton instance made in SetUp; it is not owned here and is released through
    // destroyInstance().
    MainWindowController* controller = nullptr;
};

// Checks the menu bar signed out, then signed in, then signed out again, together with the stacked
// widget's current page at each stage.
TEST_F(ShellLive, SignedOutTheFileMenuCanEndTheProgramSignedInTheFullMenuBar)
{
    EXPECT_EQ(menuTitles(), QStringList({"menuFile"}));
    QMenu* file = controller->menuNamed(QStringLiteral("menuFile"));
    ASSERT_TRUE(file);
    QStringList entries;
    for (QAction* action : file->actions())
        if (!action->isSeparator())
            entries << action->objectName();
    // Separators are skipped, so only the named entries and their order are compared.
    EXPECT_EQ(entries, QStringList({"actionAbout", "actionCheckUpdates", "actionApplicationSettings", "actionExit"}));
    // While signed out, the sign-in stack is the page shown.
    EXPECT_EQ(window->stackedWidget->currentWidget(), static_cast<QWidget*>(window->signinstack));

    ASSERT_TRUE(signInAndWaitForTheList());
    EXPECT_EQ(menuTitles(),
              QStringList({"menuFile", "menuAccount", "menuView", "menuContacts", "menuWindow", "menuHelp"}));
    EXPECT_EQ(window->stackedWidget->currentWidget(), static_cast<QWidget*>(window->maincontainer));
    EXPECT_TRUE(window->toolBar->isVisible());
    // Alice has no conference calls (capability 16).
    QMenu* contacts = controller->menuNamed(QStringLiteral("menuContacts"));
    ASSERT_TRUE(contacts);
    EXPECT_FALSE(contacts->actions().contains(window->actionStartConferenceCall));
    EXPECT_TRUE(contacts->actions().contains(window->actionStartGroupChat));

    QMenu* windows = controller->menuNamed(QStringLiteral("menuWindow"));
    ASSERT_TRUE(windows);
    // The menu is never opened here, so the slot that fills the Window menu is called directly
    // before its entries are read.
    controller->onAboutToShowWindowMenu();
    QStringList texts;
    for (QAction* action : windows->actions())
        if (!action->isSeparator())
            texts << action->text();
    // Only the first three entries are fixed; any entries after them are not checked.
    ASSERT_GE(texts.size(), 3);
    EXPECT_EQ(texts.mid(0, 3), QStringList({"Minimize", "Zoom", "Velmora"}));

    // Sign-out is asynchronous, so the menu bar is polled until it is back to the File menu alone.
    session->signOut();
    EXPECT_TRUE(test_support::waitUntil([&] { return menuTitles() == QStringList({"menuFile"}); }));
    EXPECT_EQ(window->stackedWidget->currentWidget(), static_cast<QWidget*>(window->signinstack));
}

// One automatic-away case: the timeout in minutes, the status chosen before going idle, the idle
// seconds reported, and the status expected while idle.
struct AwayCase {
    const char* name;
    int timeoutMinutes;
    PresenceStatus chosen;
    int idleSeconds;
    PresenceStatus whileIdle;
};

// Lets googletest print a case by its name in failure messages, instead of as raw bytes.
void PrintTo(const AwayCase& c, std::ostream* os)
{
    *os << c.name;
}

// Parameterised over AwayCase, with the full ShellLive window and controller for each case.
class AutomaticAway : public ShellLive, public ::testing::WithParamInterface<AwayCase>
{
};

// The timeout is set before sign-in. The idle report is then injected through onSecondsIdle, and a
// later report of 10 seconds stands for renewed activity, which must bring back the chosen status
// and clear the auto-away flag.
TEST_P(AutomaticAway, SetsAwayAtTheTimeoutAndRestoresOnActivity)
{
    const AwayCase& c = GetParam();
    settings::SettingsManager::setBehaviorSetting(settings::AwayTimeout, c.timeoutMinutes);
    ASSERT_TRUE(signInAndWaitForTheList());
    auto current = user();
    ASSERT_TRUE(current);
    // The chosen status is set after the list has shown, so it is the status the idle report
    // starts from.
    current->setPresenceStatus(c.chosen);
    controller->onSecondsIdle(c.idleSeconds);
    EXPECT_EQ(current->getPresenceStatus().getValue(), c.whileIdle);
    // Activity: the idle count starts again.
    controller->onSecondsIdle(10);
    EXPECT_EQ(current->getPresenceStatus().getValue(), c.chosen);
    EXPECT_FALSE(controller->isAutoAwayActive());
}

// A 5-minute timeout is 300 seconds, so 299 idle seconds is one second short and leaves chat,
// while 300 turns chat into away. Busy stays busy at 300. With a timeout of 0, even 100000 seconds
// leaves chat unchanged.
INSTANTIATE_TEST_SUITE_P(
    Idle, AutomaticAway,
    ::testing::Values(AwayCase{"JustBelowTheTimeout", 5, object_library::STATUS_CHAT, 299, object_library::STATUS_CHAT},
                      AwayCase{"AtTheTimeout", 5, object_library::STATUS_CHAT, 300, object_library::STATUS_AWAY},
                      AwayCase{"BusyIsLeftAlone", 5, object_library::STATUS_DND, 300, object_library::STATUS_DND},
                      AwayCase{"TimeoutZeroNeverAway", 0, object_library::STATUS_CHAT, 100000,
                               object_library::STATUS_CHAT}),
    [](const ::testing::TestParamInfo<AwayCase>& info) { return std::string(info.param.name); });

// The server's roster reaches the local copy after the list is shown; a
// quit right after the list showed (the program signs out first) still
// leaves the copy written with its hash, so the next sign-in takes it.
TEST_F(ShellLive, AQuitRightAfterTheListShowsKeepsTheRostersLocalCopy)
{
    // The account's database lives in the data folder, which the program
    // makes at its start.
    ASSERT_TRUE(settings::createPrivateFolder(settings::SettingsManager::getVelmoraDirectory()));
    // The roster manager singleton, used both to change the roster and to read it back after each
    // sign-in.
    auto* roster = roster::RosterManager::getInstance();
    // Bob's bare JID on the fixture server.
    const auto bob = std::make_shared<object_library::JabberId>(peers::prosody().jid(QStringLiteral("bob")));
    ASSERT_TRUE(signInAndWaitForTheList());
    // A roster with somebody in it (an empty one is always asked of the
    // server); adding bob also changes the roster's version on the server.
    if (!roster->isJidInRoster(bob)) {
        // Adding bob puts him in the server's roster. The wait then confirms that the roster push
        // has reached the local roster.
        ASSERT_TRUE(roster->addContact(bob, QStringLiteral("Friends"), shared::NO_GATEWAY));
        ASSERT_TRUE(test_support::waitUntil([&] { return roster->isJidInRoster(bob); }, 10000));
    } else {
        // The timestamp makes the name differ from any earlier run's, so the rename always changes
        // the roster on the server.
        const QString name = QStringLiteral("Bob %1").arg(QDateTime::currentMSecsSinceEpoch());
        ASSERT_TRUE(roster->renameContact(bob, name));
        ASSERT_TRUE(test_support::waitUntil([&] {
            const auto contact = roster->getContact(bob);
            return contact && contact->getName() == name;
        }));
    }
    // Signing out here means the next sign-in must fetch the changed roster from the server.
    peers::signOutAndWait(session);

    // The server's roster arrives; the list shows and the program quits at once.
    bool pendingWhenShown = false;
    // Set by the handler below, so the wait can tell that the list really showed before the
    // session ended.
    bool shown = false;
    // Connected before signIn(). The handler records whether the local copy was still unwritten at
    // the moment the list showed, then signs out.
    const auto quit = QObject::connect(session, &session_manager::SessionManager::notifyLoginSequenceEnded, [&] {
        shown = true;
        pendingWhenShown = roster::Roster::getInstance()->localCopyPending();
        // The sign-out is posted with a zero timeout, so it runs on the next pass of the event
        // loop after the handler returns, not from inside the notification.
        QTimer::singleShot(0, [this] { session->signOut(); });
    });
    // This second sign-in fetches the roster changed above.
    ASSERT_TRUE(signIn());
    // Both conditions are needed: the session being ENDED alone could also happen without the list
    // ever showing.
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return shown && session->getState() == session_manager::SessionManager::ENDED; }, 20000));
    // Disconnected so that the third sign-in below is not signed out again by the handler.
    QObject::disconnect(quit);
    // True means the copy was still pending when the list showed. The next check shows that it was
    // written all the same before the session ended.
    EXPECT_TRUE(pendingWhenShown) << "the copy is written after the list is shown";
    EXPECT_FALSE(roster::Roster::getInstance()->localCopyPending());

    // The third sign-in must take the roster from the local copy written during the quick quit,
    // and bob must still be in it.
    ASSERT_TRUE(signInAndWaitForTheList());
    EXPECT_EQ(roster::Roster::getInstance()->getSource(), roster::Roster::FROM_LOCAL_COPY);
    EXPECT_TRUE(roster->isJidInRoster(bob));
}

// Drives alice's presence through the tray's status menu while a separate watcher signed in as bob
// records the presences he receives.
TEST_F(ShellLive, TheTrayMenuGoesInvisibleAndBackOnlineAndStaysUsableWhileInvisible)
{
    prepare(false);
    // A watcher process; on failure its output is printed in the assertion message.
    own_user_live::Watcher bob;
    ASSERT_TRUE(bob.start()) << bob.output().toStdString();
    ASSERT_TRUE(signInAndWaitForTheList());
    // The tray's menu handler, owned by the controller.
    desktop_ui::DockMenuActionHandler* tray = controller->getDockMenuActionHandler();
    ASSERT_TRUE(tray);
    QMenu* menu = tray->getMenu();
    ASSERT_TRUE(menu->isEnabled());
    // Looks up a tray entry by its data string. It returns a null action when no entry carries
    // that data.
    auto entry = [&](const QString& data) {
        for (QAction* action : menu->actions())
            if (action->data().toString() == data)
                return action;
        return static_cast<QAction*>(nullptr);
    };
    EXPECT_TRUE(entry("chat")->isChecked());
    // The full JID with its resource, because the presences bob sees come from alice's resource.
    const QString alice = peers::prosody().jid(QStringLiteral("alice")) + '/' + session->getJabberId()->getResource();

    // Going offline from the tray must leave the tray menu enabled, so that the user can come back
    // from there.
    entry("offline")->trigger();
    EXPECT_EQ(user()->getPresenceStatus().getValue(), object_library::STATUS_OFFLINE);
    EXPECT_TRUE(entry("offline")->isChecked());
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_TRUE(bob.waitFor([&](const QJsonObject& p) {
        return p.value("from").toString() == alice && p.value("type").toString() == "unavailable";
    })) << bob.output().toStdString();

    // The count of presences already seen is taken before triggering, so only presences that
    // arrive afterwards are searched.
    const int seen = bob.presences().size();
    entry("chat")->trigger();
    EXPECT_EQ(user()->getPresenceStatus().getValue(), object_library::STATUS_CHAT);
    // Judged by position: the presence may repeat an earlier one exactly.
    EXPECT_TRUE(bob.waitFor([&](const QJsonObject&) {
        // Only presences after the recorded count are examined. An identical available presence
        // from earlier cannot satisfy the wait.
        const auto later = bob.presences().mid(seen);
        return std::any_of(later.begin(), later.end(), [&](const QJsonObject& p) {
            return p.value("from").toString() == alice && p.value("type").toString() == "available";
        });
    })) << bob.output().toStdString();
}

// Loads a named picture from the dockicons resource and converts it to ARGB32, so that QImage
// equality compares two images in the same format.
QImage dockPicture(const char* name)
{
    return desktop_ui::ImageGenerator::getInstance()
        ->GetPixmap(QString::fromLatin1(name), QStringLiteral(":/dockicons/"))
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

// The tray's current picture, converted to the same format as dockPicture so that the two compare
// equal pixel for pixel.
QImage trayPicture()
{
    return desktop_ui::MacDockHelper::getInstance()->currentPicture().toImage().convertToFormat(
        QImage::Format_ARGB32);
}

// The Change Status entries set alice's presence as bob sees it; the tray,
// the window's icon and the check marks follow her status, chosen here or
// elsewhere, and show nobody signed in once she signs out.
TEST_F(ShellLive, TheStatusEntriesSetThePresenceAndTheTrayFollowsIt)
{
    // The invisible-mode warning is turned off so that going offline below does not pop up its box
    // in the middle of the test.
    settings::SettingsManager::setApplicationSetting(settings::InvisibleModeWarning, false);
    prepare(false);
    own_user_live::Watcher bob;
    ASSERT_TRUE(bob.start()) << bob.output().toStdString();
    // Captured before sign-in. The signed-out picture must differ from both the online and the
    // offline pictures, and the tray must return to it after sign-off.
    const QImage signedOut = trayPicture();
    ASSERT_FALSE(signedOut.isNull());
    EXPECT_NE(signedOut, dockPicture("online"));
    EXPECT_NE(signedOut, dockPicture("offline"));
    ASSERT_TRUE(signInAndWaitForTheList());
    // Right after sign-in the status is online, so the tray shows the online picture and the
    // Online entry is checked.
    EXPECT_EQ(trayPicture(), dockPicture("online"));
    EXPECT_TRUE(window->actionOnline->isChecked());
    const QString alice = peers::prosody().jid(QStringLiteral("alice")) + '/' + session->getJabberId()->getResource();

    // Busy goes out as the XMPP show value dnd, which bob must see before the tray is checked.
    window->actionBusy->trigger();
    EXPECT_EQ(user()->getPresenceStatus().getValue(), object_library::STATUS_DND);
    EXPECT_TRUE(bob.waitFor([&](const QJsonObject& p) {
        return p.value("from").toString() == alice && p.value("show").toString() == "dnd";
    })) << bob.output().toStdString();
    EXPECT_EQ(trayPicture(), dockPicture("dnd"));
    EXPECT_TRUE(window->actionBusy->isChecked());
    // The window takes the application's icon, the tray's picture.
    EXPECT_EQ(QApplication::windowIcon().pixmap(trayPicture().size()).toImage().convertToFormat(QImage::Format_ARGB32),
              dockPicture("dnd"));

    // Chosen elsewhere (the tray's own menu): the marks follow.
    user()->setPresenceStatus(object_library::STATUS_AWAY);
    // The status was set directly on the user here, not through the menu, and the check mark and
    // tray picture still follow it.
    EXPECT_TRUE(window->actionAway->isChecked());
    EXPECT_EQ(trayPicture(), dockPicture("away"));

    // Offline keeps the session; only sign-off below ends it and takes the tray back to the
    // signed-out picture.
    window->actionOffline->trigger();
    EXPECT_EQ(user()->getPresenceStatus().getValue(), object_library::STATUS_OFFLINE);
    EXPECT_EQ(trayPicture(), dockPicture("offline"));
    EXPECT_TRUE(window->actionOffline->isChecked());

    // Sign-off ends the session asynchronously, so the state is polled before the tray picture and
    // the current page are compared.
    window->actionSignOff->trigger();
    ASSERT_TRUE(test_support::waitUntil([&] { return session->getState() == session_manager::SessionManager::ENDED; }));
    EXPECT_EQ(trayPicture(), signedOut);
    EXPECT_EQ(window->stackedWidget->currentWidget(), static_cast<QWidget*>(window->signinstack));
}

// Catches what would leave for the system browser.
class BrowserCatcher : public QObject
{
    Q_OBJECT
public:
    // Registers itself as the handler for http and https, so QDesktopServices hands those URLs to
    // the open slot, which is named by string and must stay a slot.
    BrowserCatcher()
    {
        for (const char* scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Unregisters both schemes, so URLs opened after the catcher is gone are no longer caught.
    ~BrowserCatcher() override
    {
        for (const char* scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // The caught URLs, in the order they were opened.
    QList<QUrl> urls;

public Q_SLOTS:
    // Only records the URL; nothing is opened.
    void open(const QUrl& url) { urls << url; }
};

// The Account menu's paid-call and Welkin entries against the service's
// scripted components: the refill page and the Welkin home page the
// service names.
TEST_F(ShellLive, TheAccountMenuOpensTheServicesPages)
{
    // A scripted service component that names the refill page passed with --url.
    peers::Component vout;
    ASSERT_TRUE(vout.start(QStringLiteral("voutservice.py"), QStringLiteral("voutservice"),
                           {QStringLiteral("--url"), QStringLiteral("https://shop.velmora.test/refill?user=alice")}));
    // A closed loopback port: the page never leaves the machine.
    const QString home = QStringLiteral("https://127.0.0.1:%1/welkin/home").arg(peers::freePort());
    // The token component names the Welkin home page built above.
    peers::Component token;
    ASSERT_TRUE(token.start(QStringLiteral("token_service.py"), QStringLiteral("token"), {QStringLiteral("--url"), home}));
    ASSERT_TRUE(signInAndWaitForTheList());
    // The opener singleton that tracks the windows the program opens.
    auto* opener = desktop_ui::OpenWindowsController::getInstance();
    {
        // Scoped, so that the http and https handlers are removed again before the Welkin step.
        BrowserCatcher browser;
        window->actionBuyVelmoraOutCredit->trigger();
        // The page may be opened asynchronously, so the test waits up to 10 seconds for it to
        // reach the catcher.
        ASSERT_TRUE(test_support::waitUntil([&] { return !browser.urls.isEmpty(); }, 10000));
        EXPECT_EQ(browser.urls.first().toString(), "https://shop.velmora.test/refill?user=alice");
    }
    // Welkin opens in the program's own web browser window, not through QDesktopServices, so the
    // test waits for that window to exist.
    window->actionWelkin->trigger();
    ASSERT_TRUE(test_support::waitUntil([&] { return opener->welkinWebBrowser() != nullptr; }, 15000));
    // Closed before the components stop, so that no window from this test remains.
    opener->closeWelkinWebBrowser();
    vout.stop();
    token.stop();
}

// Answers the first box of that object name with its first button once
// `action` has run; gives the box's text and informative text (empty when
// no box came in time) and leaves its screenshot as artifacts/<artifact>.
QStringList answerBox(const QString& name, const QString& artifact, const std::function<void()>& action)
{
    // Stays empty until a matching box has been seen. Its emptiness both selects the first box
    // only and tells the wait below when to stop.
    QStringList said;
    QTimer poll;
    // Polls every 30 ms. The timer is started before the action runs, so if the action shows the
    // box inside its own event loop, the timer still fires there and its click lets the action
    // return.
    poll.setInterval(30);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            // Skips other widgets, hidden boxes, boxes with another object name, and any box that
            // comes after one has already been answered.
            if (!box || !box->isVisible() || box->objectName() != name || !said.isEmpty())
                continue;
            poll.stop();
            said << box->text() << box->informativeText();
            ui_test::saveScreenshot(box, artifact);
            // Clicking the first button dismisses the box after its texts and screenshot have been
            // taken.
            box->buttons().first()->click();
            return;
        }
    });
    poll.start();
    action();
    // The wait's result is ignored. A box that never came shows up as an empty list, which the
    // callers check.
    test_support::waitUntil([&] { return !said.isEmpty(); }, 60000);
    return said;
}

// Check for Updates ends with an answer whatever the update feed does: the
// HTTP queue that sends the check runs from the sign-in on, and a feed that
// does not answer in time counts as a failed check.
struct UpdateFeedCase {
    // The case name, used in the test name and in the screenshot's file name.
    const char* name;
    const char* feed;  // "latest": the feed names this version; "silent": it never answers; "closed"
    // The text the version box must show.
    const char* told;
};

// Lets googletest print a case by its name in failure messages.
void PrintTo(const UpdateFeedCase& row, std::ostream* os) { *os << row.name; }

// Owns a temporary directory for the feed and port files, the scripted feed server, and a
// listening socket for the silent case. Each case gets fresh members.
class UpdateChecks : public ShellLive, public ::testing::WithParamInterface<UpdateFeedCase>
{
protected:
    // Clears the host override and the shortened answer timeout before the base teardown, so
    // neither outlasts this case.
    void TearDown() override
    {
        settings::SettingsManager::userSettings().remove(QStringLiteral("Behavior/WebHostOverride"));
        desktop_ui::Platform::setUpdateAnswerTimeout(0);
        ShellLive::TearDown();
    }
    QTemporaryDir dir;
    peers::ScriptedPeer stub;
    QTcpServer silent;
};

TEST_P(UpdateChecks, CheckForUpdatesEndsWithAnAnswer)
{
    const UpdateFeedCase& row = GetParam();
    // Matches the feed's version of 1.7.0, which is why the "latest" case reports the latest
    // version.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.7.0"));
    // The "closed" case keeps this port with nothing in the test listening on it.
    int port = peers::freePort();
    if (QByteArray(row.feed) == "latest") {
        const QString body = dir.filePath(QStringLiteral("feed.xml"));
        QFile out(body);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // One item whose version equals the application version set above.
        out.write("<?xml version=\"1.0\"?><rss><channel><item><enclosure url=\"https://example.org/v.tar\" "
                  "sparkle:version=\"1.7.0\"/></item></channel></rss>");
        out.close();
        const QString certs = peers::prosody().certsDir;
        const QString portFile = dir.filePath(QStringLiteral("port"));
        // Serves the feed over TLS with the fixture server's certificate. The stub writes its port
        // to the port file, and start returns that port, which must be positive.
        port = stub.start(QStringLiteral("/usr/bin/python3"),
                          {peers::scriptsDir() + QStringLiteral("/version/version_stub.py"), QStringLiteral("--cert"),
                           certs + QStringLiteral("/server.crt"), QStringLiteral("--key"),
                           certs + QStringLiteral("/server.key"), QStringLiteral("--port-file"), portFile,
                           QStringLiteral("--body"), body},
                          portFile);
        ASSERT_GT(port, 0);
    } else if (QByteArray(row.feed) == "silent") {
        // Takes the connection and never says a word.
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
        port = silent.serverPort();
        // With no answer ever coming, the check has to end on this 3000 ms limit.
        desktop_ui::Platform::setUpdateAnswerTimeout(3000);
    }
    // Points the update check at the chosen local port.
    settings::SettingsManager::userSettings().setValue(QStringLiteral("Behavior/WebHostOverride"),
                                                       QStringLiteral("127.0.0.1:%1").arg(port));
    ASSERT_TRUE(signInAndWaitForTheList());
    // Check for Updates must be enabled once the user is signed in.
    ASSERT_TRUE(window->actionCheckUpdates->isEnabled());
    // The screenshot name carries the case name, for example check-for-updates-FeedSilent.png.
    const QStringList said = answerBox(QStringLiteral("versionCheckBox"),
                                       QStringLiteral("check-for-updates-%1.png").arg(QString::fromLatin1(row.name)),
                                       [&] { window->actionCheckUpdates->trigger(); });
    ASSERT_FALSE(said.isEmpty()) << "no answer to Check for Updates";
    // The first string is the box's main text. The informative text is not compared.
    EXPECT_EQ(said.first(), QString::fromUtf8(row.told));
}

// A silent feed and a closed port must both end in the same error text.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateChecks,
    ::testing::Values(UpdateFeedCase{"Latest", "latest", "You are running the latest version of Velmora"},
                      UpdateFeedCase{"FeedSilent", "silent",
                                     "An error has occurred while trying to get last version information"},
                      UpdateFeedCase{"FeedClosed", "closed",
                                     "An error has occurred while trying to get last version information"}),
    [](const ::testing::TestParamInfo<UpdateFeedCase>& info) { return std::string(info.param.name); });

// Account > Welkin tells the user when the page's address cannot be had.
struct WelkinCase {
    // The case name, used in the test name and in the screenshot's file name.
    const char* name;
    // Passed unchanged as the token component's command-line options.
    QStringList token;  // the token component's options; empty: no token component
};

void PrintTo(const WelkinCase& row, std::ostream* os) { *os << row.name; }

// Parameterised over WelkinCase, with the full ShellLive window and controller for each case.
class WelkinFailures : public ShellLive, public ::testing::WithParamInterface<WelkinCase>
{
};

// In each case Account > Welkin must show the unavailable box and must not open the Welkin
// browser.
TEST_P(WelkinFailures, AreToldOverTheMainWindow)
{
    const WelkinCase& row = GetParam();
    peers::Component token;
    // With empty options no token component runs at all.
    if (!row.token.isEmpty())
        ASSERT_TRUE(token.start(QStringLiteral("token_service.py"), QStringLiteral("token"), row.token));
    ASSERT_TRUE(signInAndWaitForTheList());
    const QStringList said = answerBox(QStringLiteral("welkinUnavailableBox"),
                                       QStringLiteral("welkin-unavailable-%1.png").arg(QString::fromLatin1(row.name)),
                                       [&] { window->actionWelkin->trigger(); });
    // Two strings mean a box came: its text and its informative text.
    ASSERT_EQ(said.size(), 2) << "Account > Welkin said nothing";
    EXPECT_TRUE(said.first().startsWith(QStringLiteral("Welkin")));
    EXPECT_EQ(said.last(), QStringLiteral("We are sorry, Welkin is not available.\nTry again later."));
    // A failure must not leave a Welkin browser window behind.
    EXPECT_FALSE(desktop_ui::OpenWindowsController::getInstance()->welkinWebBrowser());
}

// "No token service" runs no component; "token refused" runs it with --error 503.
INSTANTIATE_TEST_SUITE_P(Table, WelkinFailures,
                         ::testing::Values(WelkinCase{"NoTokenService", {}},
                                           WelkinCase{"TokenRefused", {QStringLiteral("--error"), QStringLiteral("503")}}),
                         [](const ::testing::TestParamInfo<WelkinCase>& info) { return std::string(info.param.name); });

// Change Password opens its dialog over the signed-in user.
TEST_F(ShellLive, ChangePasswordOpensItsDialog)
{
    // The dialog is only available to a signed-in user.
    ASSERT_TRUE(signInAndWaitForTheList());
    QPointer<QDialog> shown;
    // Closes the dialog from inside its own loop once it is up.
    QTimer closer;
    closer.setInterval(20);
    // The timer is the connection's context, so the connection ends with the timer.
    QObject::connect(&closer, &QTimer::timeout, &closer, [&] {
        auto* opener = desktop_ui::OpenWindowsController::getInstance();
        // The controller does not exist until the action has created it, hence the null check
        // before the dialog is used.
        if (auto* change = opener->changePasswordWindowController(); change && change->dialog()
                                                                     && change->dialog()->isVisible()) {
            shown = change->dialog();
            closer.stop();
            // Rejecting closes the dialog, so the trigger below can return.
            change->dialog()->reject();
        }
    });
    closer.start();
    // The timer is already running, so it can close the dialog even while the trigger is still
    // inside it.
    window->actionChangePassword->trigger();
    // True means the dialog was seen visible at least once.
    EXPECT_TRUE(shown);
}

// Going invisible shows the warning once. Later updates while invisible ask nothing, and only
// after the user has been visible again does invisibility warn anew.
TEST_F(ShellLive, GoingInvisibleWarnsOnceUntilTheUserIsVisibleAgain)
{
    // Turned on here, since another test in this file turns it off.
    settings::SettingsManager::setApplicationSetting(settings::InvisibleModeWarning, true);
    ASSERT_TRUE(signInAndWaitForTheList());
    auto current = user();
    ASSERT_TRUE(current);
    auto* opener = desktop_ui::OpenWindowsController::getInstance();
    // True only while the opener has a warning and that warning is visible.
    auto warningShown = [&] { return opener->invisibleWarning() && opener->invisibleWarning()->isVisible(); };
    EXPECT_FALSE(warningShown());

    current->setPresenceStatus(object_library::STATUS_OFFLINE);
    ASSERT_TRUE(warningShown());
    opener->invisibleWarning()->hide();
    // A later update while still invisible (a name change) asks nothing.
    controller->onContactUpdated(*current);
    EXPECT_FALSE(warningShown());

    // Becoming visible resets the warning, so going offline again below warns once more.
    current->setPresenceStatus(object_library::STATUS_CHAT);
    EXPECT_FALSE(warningShown());
    current->setPresenceStatus(object_library::STATUS_OFFLINE);
    EXPECT_TRUE(warningShown());
    opener->invisibleWarning()->hide();
    // Leaves alice visible at the end of the test.
    current->setPresenceStatus(object_library::STATUS_CHAT);
}

struct DeprecatedCase {
    const char* name;
    // For example, "days:6" becomes the current time minus 6 days in ISO form. Any other text is
    // stored as it is.
    const char* stored;  // null: nothing stored; "days:N": N days ago
    // Whether the gateway's web browser is already open when the deprecation is reported.
    bool browserOpen;
    // Whether an alert is expected.
    bool alert;
};

// Lets googletest print a case by its name in failure messages.
void PrintTo(const DeprecatedCase& c, std::ostream* os)
{
    *os << c.name;
}

// Parameterised over DeprecatedCase. Its teardown closes whatever the case opened.
class DeprecatedGateway : public ShellLive, public ::testing::WithParamInterface<DeprecatedCase>
{
protected:
    // Closes the alert and pumps deferred deletions until the QPointer goes null, then closes the
    // gateway browser. All of this happens before ShellLive::TearDown deletes the window.
    void TearDown() override
    {
        auto* opener = desktop_ui::OpenWindowsController::getInstance();
        QPointer<QObject> alert = opener->deprecatedGatewayController();
        opener->CloseDeprecatedGatewayAlert();
        test_support::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return alert.isNull();
        });
        if (QWidget* browser = opener->facebookWebBrowser())
            browser->close();
        ShellLive::TearDown();
    }
};

TEST_P(DeprecatedGateway, TheAlertComesAtMostOnceAWeek)
{
    const DeprecatedCase& c = GetParam();
    // The account's database lives in the data folder start-up makes.
    settings::createPrivateFolder(settings::SettingsManager::getVelmoraDirectory());
    ASSERT_TRUE(signInAndWaitForTheList());
    auto* store = persistence::PersistenceManager::getInstance()->getUserSettingsContainer();
    // The setting that holds the time the alert was last shown.
    const persistence::UserSettings key(persistence::LAST_FB_DEPRECATED_ALERT);
    // For example, "days:7" gives mid(5) = "7", so the stored value is now minus 7 days.
    if (c.stored) {
        QString text = QString::fromLatin1(c.stored);
        if (text.startsWith(QLatin1String("days:")))
            text = QDateTime::currentDateTime().addDays(-text.mid(5).toInt()).toString(Qt::ISODate);
        store->setValue(key, text);
    } else {
        // The stored value persists between cases, so an empty key means no earlier case in this
        // suite has run.
        ASSERT_FALSE(store->getValue(key).isValid()) << "the never-shown case runs first";
    }
    auto* opener = desktop_ui::OpenWindowsController::getInstance();
    // Only the BrowserOpen case opens the browser before the report.
    if (c.browserOpen) {
        // A closed loopback port: the page never leaves the machine.
        opener->OpenFacebookWebBrowser(QStringLiteral("https://127.0.0.1:9/"));
        ASSERT_TRUE(opener->isFacebookWebBrowserOpen());
    }
    // As the gateway manager reports it.
    Q_EMIT gateway_manager::GatewayManager::getInstance()->notifyGatewayDeprecated(
        std::make_shared<object_library::JabberId>(QStringLiteral("facebook.") + peers::prosody().domain));
    // Compares whether an alert controller now exists with whether an alert was expected.
    EXPECT_EQ(opener->deprecatedGatewayController() != nullptr, c.alert);
}

// Six days ago gives no alert, while seven days ago does. A value that is not a date counts as
// never shown. An open browser suppresses the alert even 30 days on. NeverShown must run first.
INSTANTIATE_TEST_SUITE_P(LastShown, DeprecatedGateway,
                         ::testing::Values(DeprecatedCase{"NeverShown", nullptr, false, true},
                                           DeprecatedCase{"SixDaysAgo", "days:6", false, false},
                                           DeprecatedCase{"SevenDaysAgo", "days:7", false, true},
                                           DeprecatedCase{"NotADate", "next week", false, true},
                                           DeprecatedCase{"BrowserOpen", "days:30", true, false}),
                         [](const ::testing::TestParamInfo<DeprecatedCase>& info) {
                             return std::string(info.param.name);
                         });

// The roster peer of the roster's own live tests: "reset" takes alice, bob
// and carol off each other's rosters, "serve" reads commands.
QString rosterPeerScript()
{
    // The script lives in the source tree, next to the roster's own live tests.
    return test_support::sourceDir() + QStringLiteral("/contacts/roster/tests/live/roster-peer.py");
}

// Runs the script's reset. Returns true only if it finishes within the scaled 60 seconds and
// prints RESET.
bool resetRosters()
{
    QProcess peer;
    peer.start(QStringLiteral("/usr/bin/python3"), {rosterPeerScript(), peers::prosody().envFile, QStringLiteral("reset")});
    return peer.waitForFinished(test_support::scaled(60000)) && peer.readAllStandardOutput().contains("RESET");
}

// Bob's script has carol ask alice for a subscription. The confirmation must open over the main
// window, and answering Yes must close it and leave nothing held.
TEST_F(ShellLive, AContactRequestOpensTheConfirmationOverTheMainWindow)
{
    ASSERT_TRUE(resetRosters());
    peers::ScriptedPeer bob;
    // In serve mode the script reads one command per line from its standard input.
    bob.start(QStringLiteral("/usr/bin/python3"), {rosterPeerScript(), peers::prosody().envFile, QStringLiteral("serve")});
    QByteArray said;
    // Each read is appended to said, so text split across reads still matches, and said carries
    // the output for failure messages.
    auto waitFor = [&](const QByteArray& text) {
        return test_support::waitUntil([&] { said += bob.output(); return said.contains(text); }, 20000);
    };
    ASSERT_TRUE(waitFor("READY")) << said.toStdString();
    ASSERT_TRUE(signInAndWaitForTheList());
    // The command that makes carol request a subscription to alice.
    bob.process().write("carol-subscribe\n");
    ASSERT_TRUE(waitFor("DONE carol-subscribe")) << said.toStdString();
    auto* opener = desktop_ui::OpenWindowsController::getInstance();
    const QString carol = peers::prosody().jid(QStringLiteral("carol"));
    // The dialog may already exist for another JID, so its current JID is also checked against
    // carol's bare JID.
    ASSERT_TRUE(test_support::waitUntil([&] {
        return opener->confirmFriendDialog() && opener->confirmFriendDialog()->currentJid()
            && opener->confirmFriendDialog()->currentJid()->getBareJabberId() == carol;
    }, 15000));
    // The confirmation must be parented to the main window.
    EXPECT_EQ(opener->confirmFriendDialog()->parentWidget(), static_cast<QWidget*>(window));
    // Yes answers carol and closes the dialog, which the opener then lets go.
    QPointer<desktop_ui::ConfirmFriendDialog> dialog(opener->confirmFriendDialog());
    dialog->btnYes->click();
    EXPECT_TRUE(test_support::waitUntil([&] { return !dialog && !opener->confirmFriendDialog(); }, 10000));
    // Ends the serve loop before rosters are reset again.
    bob.process().write("quit\n");
    bob.process().waitForFinished(test_support::scaled(10000));
    // Leaves the three rosters as the reset made them for the tests that follow.
    EXPECT_TRUE(resetRosters());
}

} // namespace

#include "shell_live_tests.moc"
