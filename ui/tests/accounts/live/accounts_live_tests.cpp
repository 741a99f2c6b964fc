// The accounts list against the fixture's Prosody with the scripted IM
// gateway as "icq": an ICQ account goes online from its row, a user id the
// gateway refuses (401) is asked again and goes online once corrected, a
// refusal after the user cancelled asks nothing, and the removal reaches the
// gateway only through the question's Remove button.
#include "gateway_manager/facebookgateway.h"
#include "gateway_manager/gateway.h"
#include "logging/logmanager.h"
#include "gateway_manager/gatewaymanager.h"
#include "account_manager/accountmanager.h"
#include "liveclient.h"
#include "liveroster.h"
#include "peers.h"
#include "roster_presence/translatorgroups.h"
#include "services_manager/servicesmanager.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "testhome.h"
#include "testsupport.h"
#include "ui/accounts/communitieswidget.h"
#include "ui/accounts/communityregistrationwidget.h"
#include "ui/accounts/linux/communitieswidgetcontroller.h"
#include "ui/accounts/linux/communityregistrationcontroller.h"
#include "ui/accounts/linux/communityregistrationdetailwidget.h"
#include "ui/accounts/linux/communityregistrationwrongloginwidget.h"
#include "ui/accounts/linux/facebookregistrationcontroller.h"
#include "ui/shell/openwindowscontroller.h"
#include "ui/toolkit/webbrowserwidget.h"
#include "uitestsupport.h"

#include <QApplication>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QWebEnginePage>
#include <QMessageBox>
#include <QMovie>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>

using session_manager::SessionManager;

namespace {

// The embedded browser finds the connect page's stub on loopback and no
// other name at all: nothing leaves the machine.
struct NoNameResolution {
    // A namespace-scope object, so this constructor sets the variable during static
    // initialisation, before any test starts the embedded browser; the final 1 overwrites any
    // value already in the environment. The rules send the connect page's host name to loopback
    // and every other name to not-found, and background networking and proxies are switched off.
    NoNameResolution()
    {
        setenv("QTWEBENGINE_CHROMIUM_FLAGS",
               "\"--host-resolver-rules=MAP fbconnect.velmora.test 127.0.0.1,MAP * ~NOTFOUND\" "
               "--disable-background-networking --no-proxy-server", 1);
    }
} noNameResolution;

// The connect page (connectstub.py) on loopback, its test CA trusted in the
// throw-away home's NSS database before the browser starts.
class ConnectPage
{
public:
    ~ConnectPage()
    {
        // The stub's stdin is closed first so it can end on its own; if it has not finished within
        // the scaled 3000 ms, it is killed.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(test_support::scaled(3000)))
                m_process.kill();
        }
    }
    bool start()
    {
        // The stub runs with the temporary folder as its argument. Then the test waits up to 20 s
        // for the stub's "ready" line with its port and CA path, and adds that CA to the NSS
        // database under the home directory with trust flags "C,," so the browser accepts the
        // stub's certificate. Any failing step returns false.
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {test_support::sourceDir() + QStringLiteral("/ui/tests/accounts/live/connectstub.py"),
                         m_folder.path()});
        const QJsonObject ready = next(QStringLiteral("ready"), 20000);
        m_port = ready.value(QStringLiteral("port")).toInt();
        const QString ca = ready.value(QStringLiteral("ca")).toString();
        // A timeout leaves an empty object, whose port reads as 0 and fails here.
        if (m_port <= 0 || ca.isEmpty())
            return false;
        const QString nss = QDir::homePath() + QStringLiteral("/.pki/nssdb");
        QDir().mkpath(nss);
        const QString db = QStringLiteral("sql:") + nss;
        // The database is created with an empty password only when cert9.db is missing, so an
        // existing one in the same home is reused.
        if (!QFile::exists(nss + QStringLiteral("/cert9.db"))
            && QProcess::execute(QStringLiteral("certutil"),
                                 {QStringLiteral("-N"), QStringLiteral("-d"), db, QStringLiteral("--empty-password")})
                   != 0)
            return false;
        return QProcess::execute(QStringLiteral("certutil"),
                                 {QStringLiteral("-A"), QStringLiteral("-d"), db, QStringLiteral("-n"),
                                  QStringLiteral("velmora-connect-test-ca"), QStringLiteral("-t"),
                                  QStringLiteral("C,,"), QStringLiteral("-i"), ca})
               == 0;
    }
    int port() const { return m_port; }
    // The next line of that event, waiting for it.
    QJsonObject next(const QString& event, int timeoutMs = 10000)
    {
        // Lines of other events are read and dropped while searching, so an event that arrives
        // before it is asked for is lost if a different one is awaited first. On timeout the
        // result stays empty.
        QJsonObject found;
        test_support::waitUntil(
            [&] {
                while (m_process.canReadLine()) {
                    // A line that is not a JSON object parses to an empty object and never
                    // matches.
                    const QJsonObject line = QJsonDocument::fromJson(m_process.readLine()).object();
                    if (line.value(QStringLiteral("event")).toString() == event) {
                        found = line;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }

private:
    // Declared before m_process, so the folder is destroyed only after the process member.
    QTemporaryDir m_folder;
    QProcess m_process;
    int m_port = 0;
};

// Per-test fixture: a signed-in session with the scripted gateway registered as "icq", and a
// window holding the accounts list whose ICQ row and sheet have been found.
class AccountsLive : public ::testing::Test
{
protected:
    // The gateway component starts before sign-in so the server lists it. The list is built only
    // after the gateway manager knows the ICQ gateway, since the row search needs that row to
    // exist.
    void SetUp() override
    {
        ASSERT_FALSE(settings_test::testHome().isEmpty());
        ASSERT_TRUE(peers::prepareClientForProsody());
        // Roster and gateways, and the account's steps that make the user
        // available (the gateway's presence comes to available resources).
        peers::registerRosterSignIn(folder.path(), QStringLiteral("alice"));
        account_manager::AccountManager::registerLoginSteps();
        session = SessionManager::getInstance();
        ASSERT_TRUE(gateway.start(QStringLiteral("icq_gateway.py"), QStringLiteral("icq")));
        ASSERT_TRUE(peers::signInAndWait(session, QStringLiteral("alice"), QStringLiteral("velmoramac41"), 20000));
        // Allows up to 10 s for the server's gateway list to reach the gateway manager after
        // sign-in.
        ASSERT_TRUE(test_support::waitUntil(
            [] { return gateway_manager::GatewayManager::getInstance()->getGatewayByType(shared::ICQ_GATEWAY) != nullptr; },
            10000))
            << "the server lists no ICQ gateway";
        icq = gateway_manager::GatewayManager::getInstance()->getGatewayByType(shared::ICQ_GATEWAY);

        // A test window holding the list, as the preferences window does.
        window = new QWidget();
        auto* layout = new QVBoxLayout(window);
        view = new desktop_ui::CommunitiesWidget(window);
        layout->addWidget(view);
        list = new desktop_ui::CommunitiesWidgetController(view);
        list->init();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // Picks the ICQ row out of every row the list built; SetUp fails if there is none.
        for (desktop_ui::CommunityRegistrationController* controller : list->controllers())
            if (controller->getGwType().getValue() == shared::ICQ_GATEWAY)
                row = controller;
        ASSERT_TRUE(row);
        // The sheet pointer is kept for the whole test and reused each time the row's sheet is
        // reopened.
        sheet = row->detailWidget();
        ASSERT_TRUE(sheet);
    }

    // The window goes first. Then any registration is undone, with unregisterGateway and up to 30
    // s of waiting for GATEWAY_AVAILABLE, so the next test meets an unregistered gateway.
    // Sign-out, stopping the component and clearing the login step managers registered in SetUp
    // follow.
    void TearDown() override
    {
        // window is a QPointer, so if a test already deleted the window, this deletes null.
        delete window.data();
        if (icq && icq->getState() != gateway_manager::GATEWAY_AVAILABLE) {
            icq->unregisterGateway();
            test_support::waitUntil([this] { return icq->getState() == gateway_manager::GATEWAY_AVAILABLE; }, 30000);
        }
        icq.reset();
        peers::signOutAndWait(session);
        gateway.stop();
        session_manager::LoginSequenceController::clearStepManagers();
    }

    void connectWith(const QString& user, const QString& password)
    {
        // Opens the sheet as a double click would, fills the credentials and clicks Connect. The
        // ASSERTs here end only this helper, not the calling test.
        row->onHeaderWidgetDblClicked();
        ASSERT_TRUE(sheet->isVisible());
        ASSERT_TRUE(sheet->buttonConnect->isVisible());
        sheet->lineUsername->setText(user);
        sheet->linePassword->setText(password);
        sheet->buttonConnect->click();
    }
    bool waitForState(gateway_manager::GatewayState state)
    {
        // Polls the ICQ gateway's state for up to 10 s.
        return test_support::waitUntil([&] { return icq->getState() == state; }, 10000);
    }

    // Folder handed to the roster sign-in registration.
    QTemporaryDir folder;
    SessionManager* session = nullptr;
    peers::Component gateway;
    // Holds the ICQ gateway across the test so TearDown can still unregister it.
    std::shared_ptr<gateway_manager::Gateway> icq;
    QPointer<QWidget> window;
    desktop_ui::CommunitiesWidget* view = nullptr;
    desktop_ui::CommunitiesWidgetController* list = nullptr;
    desktop_ui::CommunityRegistrationController* row = nullptr;
    desktop_ui::CommunityRegistrationDetailWidget* sheet = nullptr;
};

TEST_F(AccountsLive, ConnectGoesOnlineAndRemoveUnregistersAtTheGateway)
{
    connectWith(QStringLiteral("123456789"), QStringLiteral("icq-secret"));
    // At once: the row's spinner and the sheet's "Connecting...".
    EXPECT_EQ(icq->getState(), gateway_manager::GATEWAY_REGISTERING);
    EXPECT_TRUE(row->getWidget()->labelMovie->isVisibleTo(row->getWidget()));
    EXPECT_EQ(row->movie()->state(), QMovie::Running);
    EXPECT_EQ(sheet->labelConnectionTransition->text(), QStringLiteral("Connecting..."));
    // The script's register line names the user id as typed.
    EXPECT_TRUE(gateway.waitForLine("register").contains("123456789"));

    ASSERT_TRUE(waitForState(gateway_manager::GATEWAY_CONNECTED));
    EXPECT_TRUE(row->getWidget()->labelConnectionStatusIcon->isVisibleTo(row->getWidget()));
    EXPECT_EQ(sheet->labelConnectionError->text(), QStringLiteral("Online"));
    // The error label carries an "online" property in this state.
    EXPECT_TRUE(sheet->labelConnectionError->property("online").toBool());
    EXPECT_EQ(view->labelAccountsOnline->text(), QStringLiteral("1 account, 1 online"));

    // Escape and Cancel keep the account; Remove removes it.
    for (const char* answer : {"escape", "cancel", "remove"}) {
        // The question is modal, so this answer is queued to run inside its event loop. It waits
        // up to 30 s for a modal widget and does nothing if that widget is not a message box.
        QTimer::singleShot(0, [answer] {
            test_support::waitUntil([] { return QApplication::activeModalWidget() != nullptr; }, 30000);
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (QLatin1String(answer) == QLatin1String("escape")) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            // Buttons are matched by text without case, so "remove" clicks the button shown as
            // "Remove".
            for (QAbstractButton* button : box->buttons())
                if (button->text().compare(QLatin1String(answer), Qt::CaseInsensitive) == 0)
                    button->click();
        });
        // Blocks until the queued answer closes the question.
        row->onButtonRemoveAccountClicked();
        if (QLatin1String(answer) != QLatin1String("remove")) {
            // Escape and Cancel leave the account connected immediately.
            EXPECT_EQ(icq->getState(), gateway_manager::GATEWAY_CONNECTED) << answer;
        }
    }
    // Only the Remove round sends an unregister, and that line names the signed-in user.
    const QByteArray removal = gateway.waitForLine("unregister");
    EXPECT_TRUE(removal.contains("alice@velmora.test")) << removal.toStdString() << " state " << icq->getState();
    // Once the gateway confirms, the state returns to available and both counts drop to zero.
    ASSERT_TRUE(waitForState(gateway_manager::GATEWAY_AVAILABLE));
    EXPECT_EQ(view->labelAccountsOnline->text(), QStringLiteral("0 accounts, 0 online"));
}

TEST_F(AccountsLive, ARefusedUserIdIsAskedAgainAndGoesOnlineOnceCorrected)
{
    // The script refuses the id "wrong" with 401, which opens the window that asks again.
    connectWith(QStringLiteral("wrong"), QStringLiteral("icq-secret"));
    // On timeout the failure message shows the state and error code.
    ASSERT_TRUE(test_support::waitUntil(
        [this] { return row->wrongLoginWidget() && row->wrongLoginWidget()->isVisible(); }, 10000))
        << "state " << icq->getState() << " code " << icq->getErrorCode();
    desktop_ui::CommunityRegistrationWrongLoginWidget* again = row->wrongLoginWidget();
    // The window is prefilled with exactly what was sent.
    EXPECT_EQ(again->lineUsername->text(), QStringLiteral("wrong"));
    EXPECT_EQ(again->linePassword->text(), QStringLiteral("icq-secret"));
    EXPECT_EQ(icq->getErrorCode(), 401);

    again->lineUsername->setText(QStringLiteral("123456789"));
    again->buttonOk->click();
    // OK hides the window at once and sends the corrected registration.
    EXPECT_FALSE(again->isVisible());
    // Searches for the quoted id, then checks that this line is a registration.
    EXPECT_TRUE(gateway.waitForLine("\"123456789\"").contains("register"));
    ASSERT_TRUE(waitForState(gateway_manager::GATEWAY_CONNECTED));
    EXPECT_EQ(icq->getUsername(), QStringLiteral("123456789"));
    EXPECT_EQ(view->labelAccountsOnline->text(), QStringLiteral("1 account, 1 online"));
}

TEST_F(AccountsLive, ARefusalAfterTheUserCancelledAsksNothing)
{
    connectWith(QStringLiteral("wrong"), QStringLiteral("icq-secret"));
    // Reopening the row during registration shows the cancel-connection button.
    row->onHeaderWidgetDblClicked();
    ASSERT_TRUE(sheet->buttonCancelConnection->isVisible());
    sheet->buttonCancelConnection->click();
    // The register line still went out with the refused id, so a refusal does come back.
    const QByteArray sent = gateway.waitForLine("register");
    EXPECT_TRUE(sent.contains("wrong")) << sent.toStdString() << " state " << icq->getState();
    // Gives that refusal 1.5 s to arrive and be handled before checking that no window opened.
    test_support::waitPeriod(1500);
    EXPECT_FALSE(row->wrongLoginWidget() && row->wrongLoginWidget()->isVisible());
}

TEST_F(AccountsLive, TheFacebookConnectPageOpensFromTheRowWithTheKeyInNoLogAndNoFile)
{
    // Everything is logged from here on, the stream included.
    ui_test::LogCapture log;
    // From here on the log is checked for the connect stream and for the key in the connect URL.
    logging::LogManager::getInstance()->setCurrentLevel(logging::ENABLE_ALL);
    // The SetUp session is signed out and its window removed, so the list below is built for a
    // session that also has the fb component.
    peers::signOutAndWait(session);
    delete window.data();
    // Declared in the test body, so the stub runs until the test ends and its destructor stops it.
    ConnectPage page;
    ASSERT_TRUE(page.start()) << "the connect page stub (python3, openssl, certutil)";
    peers::Component facebook;
    // The same script serves as the "fb" component, given a connect URL on the stub's port with
    // the key in its query and a fragment after it.
    ASSERT_TRUE(facebook.start(
        QStringLiteral("icq_gateway.py"), QStringLiteral("fb"),
        {QStringLiteral("--connect-url"),
         QStringLiteral("https://fbconnect.velmora.test:%1/connect?key=SECRET#frag").arg(page.port())}));
    ASSERT_TRUE(peers::signInAndWait(session, QStringLiteral("alice"), QStringLiteral("velmoramac41"), 20000));
    // Asked once at sign-in.
    EXPECT_FALSE(facebook.waitForLine("\"connect\"").isEmpty());
    auto fb = std::dynamic_pointer_cast<gateway_manager::FacebookGateway>(
        gateway_manager::GatewayManager::getInstance()->getGatewayByType(shared::FB_GATEWAY));
    ASSERT_TRUE(fb) << "the server lists no fb gateway";
    // Waits until the gateway has received its URL.
    ASSERT_TRUE(test_support::waitUntil([&] { return !fb->getUrl().isEmpty(); }, 10000));

    // The window and list are rebuilt as in SetUp and stored in the same fields, so TearDown
    // deletes this window.
    window = new QWidget();
    auto* layout = new QVBoxLayout(window);
    view = new desktop_ui::CommunitiesWidget(window);
    layout->addWidget(view);
    list = new desktop_ui::CommunitiesWidgetController(view);
    list->init();
    window->show();
    desktop_ui::FacebookRegistrationController* facebookRow = nullptr;
    // The Facebook row is the one whose controller is a FacebookRegistrationController.
    for (desktop_ui::CommunityRegistrationController* controller : list->controllers())
        if (auto* candidate = dynamic_cast<desktop_ui::FacebookRegistrationController*>(controller))
            facebookRow = candidate;
    ASSERT_TRUE(facebookRow);
    auto* opener = desktop_ui::OpenWindowsController::getInstance();
    // Two double clicks, so the second one meets a browser that is already open.
    QTest::mouseDClick(facebookRow->getWidget(), Qt::LeftButton);
    QTest::mouseDClick(facebookRow->getWidget(), Qt::LeftButton);
    ASSERT_TRUE(test_support::waitUntil([&] { return opener->isFacebookWebBrowserOpen(); }, 10000));
    QPointer<QWidget> browser = opener->facebookWebBrowser();
    int browsers = 0;
    // Counts the visible top-level widgets that are the opener's browser.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget == browser.data())
            ++browsers;
    EXPECT_EQ(browsers, 1);
    // The page came, set its cookie, and "#done" closes the window.
    EXPECT_EQ(page.next(QStringLiteral("request")).value(QStringLiteral("path")).toString(),
              QStringLiteral("/connect"));
    auto* web = qobject_cast<desktop_ui::WebBrowserWidget*>(browser.data());
    ASSERT_TRUE(web);
    // Allows up to 15 s for the page to load; on failure the current title is printed.
    ASSERT_TRUE(test_support::waitUntil([&] { return web->page()->title() == QLatin1String("Facebook Connect"); },
                                        15000))
        << web->page()->title().toStdString();
    // Clicking the page's done element is what closes the window.
    web->page()->runJavaScript(QStringLiteral("document.getElementById('done').click();"));
    EXPECT_TRUE(test_support::waitUntil(
        [&] {
            // Deferred deletes are run on each poll, so a window scheduled with deleteLater is
            // gone and the opener sees it closed.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !opener->isFacebookWebBrowserOpen();
        },
        10000));
    // Closes and deletes the browser if it is still alive after the wait.
    if (browser) {
        browser->close();
        delete browser.data();
    }
    // Processes events for 200 ms before the component stops.
    test_support::processEventsFor(200);
    facebook.stop();

    const QString text = log.text();
    // The connect stream must appear in the log while the key never does.
    EXPECT_TRUE(text.contains(QStringLiteral("velmora:facebook:connect"))) << "the stream is in the log";
    EXPECT_FALSE(text.contains(QStringLiteral("SECRET")));
    // Walks every file under the test home, hidden and system ones included, through all
    // subdirectories.
    QDirIterator files(test_support::testHome(), QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        // Files over 50 MiB (52,428,800 bytes) or that cannot be opened are skipped.
        if (file.size() > 50 * 1024 * 1024 || !file.open(QIODevice::ReadOnly))
            continue;
        EXPECT_FALSE(file.readAll().contains("SECRET")) << path.toStdString();
        // The connect window's profile is off the record: no cookie stays.
        EXPECT_FALSE(QFileInfo(path).fileName().startsWith(QLatin1String("Cookies"))) << path.toStdString();
    }
}

} // namespace
