// Notifications, the log window and the paid-call test window against the
// fixture's Prosody, with alice signed in through the login sequence, bob's
// slixmpp client (components/message_peer.py), the scripted paid-call
// component (components/voutservice.py) and scripted gateways
// (components/announcements_service.py); the desktop's notification service
// is played by tests/peers/desktop-dbus-stub.py on a private session bus.
#include "desktopbus.h"
#include "messaginglive.h"

#include "filestore_manager/filestoremanager.h"
#include "gateway_manager/gatewaymanager.h"
#include "media_translators/filestoretranslators.h"
#include "ui/shell/mainwindow.h"
#include "ui/shell/mainwindowcontroller.h"
#include "logging/logmanager.h"
#include "settings/settingsmanager.h"
#include "uitestsupport.h"
#include "ui/chat/chatwindowcontroller.h"
#include "ui/notices/freedesktopnotifier.h"
#include "ui/notices/logdebugwindow.h"
#include "ui/notices/notificationmanager.h"
#include "ui/notices/velmoraoutdebugwindow.h"
#include "ui/shell/openwindowscontroller.h"
#include "velmora_out/velmoraoutmanager.h"
#include "testsupport.h"

#include <QDesktopServices>
#include <QPointer>
#include <QTest>
#include <QUrl>

using namespace messaging_live;
using desktop_ui::NotificationManager;
using desktop_ui::Notifier;
using platform_test::DesktopBus;

namespace {

class DesktopBusEnvironment : public ::testing::Environment
{
public:
    // The stub and its private bus start once for the whole binary, and every case shares them;
    // records are cleared per case in NoticesLive::SetUp.
    void SetUp() override { DesktopBus::start(0); }
    void TearDown() override { DesktopBus::stop(); }
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new DesktopBusEnvironment);

QList<QJsonObject> notifies()
{
    // Every Notify call that the stub recorded since the last clearRecords, each one a JSON object
    // with fields such as summary, body, app and id.
    return DesktopBus::records(QStringLiteral("Notify"));
}

// The Notify records whose summary is the title.
QList<QJsonObject> notifiesTitled(const QString& title)
{
    QList<QJsonObject> found;
    // An exact match on summary, reread from the stub on each call, so every poll of a waitUntil
    // sees records that have just arrived.
    for (const QJsonObject& n : notifies()) {
        if (n.value(QStringLiteral("summary")).toString() == title)
            found.append(n);
    }
    return found;
}

// Catches what would go to the system browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // QDesktopServices::openUrl for https now calls the slot named "open", so it must stay a slot.
    // Only https is caught; the destructor restores normal handling for later cases.
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

class NoticesLive : public MessagingLive
{
protected:
    void SetUp() override
    {
        // Checked before the base SetUp, so a missing bus stops the case before any session
        // starts.
        ASSERT_TRUE(DesktopBus::running()) << "the private session bus and its desktop stub";
        MessagingLive::SetUp();
        velmora_out::VelmoraOutManager::registerLoginStep();
        // Paid-call requests time out after 1500 ms during the case; TearDown puts back 0.
        velmora_out::VelmoraOutRequestBase::setRequestTimeout(1500);
        // Made before the first session, as the shell does.
        manager = NotificationManager::getInstance();
        // The lambda captures this, and the manager is a singleton that outlives the fixture, so
        // TearDown must clear it.
        manager->setChatSoundOutput([this] { ++plays; });
        // Drops Notify and ActionInvoked records left by earlier cases on the shared stub.
        DesktopBus::clearRecords();
    }
    void TearDown() override
    {
        // Closes every window a case left open. Posting DeferredDelete then destroys the windows
        // closed with deleteLater before the base TearDown ends the session.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible())
                w->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MessagingLive::TearDown();
        velmora_out::VelmoraOutRequestBase::setRequestTimeout(0);
        manager->setChatSoundOutput({});
    }
    // The full address with the /desk resource, the one bob's stanzas are sent to.
    static QString alice() { return jid(QStringLiteral("alice")) + QStringLiteral("/desk"); }

    NotificationManager* manager = nullptr;
    int plays = 0;
};

} // namespace

TEST_F(NoticesLive, BobsMessageAndHeadlineRaiseOneNotificationEachAndAClickOpensHisChat)
{
    UserPeer bob;
    ASSERT_TRUE(bob.start(QStringLiteral("bob"), {QStringLiteral("--befriend"), QStringLiteral("alice")}))
        << bob.output().toStdString();
    ASSERT_TRUE(signIn());
    ASSERT_TRUE(test_support::waitUntil(
        [] { return roster::RosterManager::getInstance()->isJidInRoster(jid(QStringLiteral("bob"))); }, 10000));
    ASSERT_TRUE(manager->getAllowedToasters());

    // The body has 65 characters: 15 for "Lunch at noon? " and 50 x. It is longer than 47, so the
    // expected body keeps the first 47 characters (the prefix plus 32 x) and adds "...".
    const QString longBody = QStringLiteral("Lunch at noon? ") + QString(50, QLatin1Char('x'));
    // Without a type attribute, this is the message that must show as "New Message"; the headline
    // below must show as "Information".
    ASSERT_TRUE(bob.command(QStringLiteral("send <message to='%1'><subject>Hi</subject><body>%2</body></message>")
                                .arg(alice(), longBody)));
    ASSERT_TRUE(bob.command(QStringLiteral("send <message to='%1' type='headline'><body>%2</body></message>")
                                .arg(alice(), QStringLiteral("&lt;b&gt;x&lt;/b&gt; &amp; &lt;img src=x&gt;"))));
    // Waits for both, then gives 300 ms more before the exact counts, so that a late duplicate
    // still fails the case.
    ASSERT_TRUE(test_support::waitUntil(
        [] { return notifiesTitled("New Message").size() + notifiesTitled("Information").size() >= 2; }, 10000));
    test_support::waitPeriod(300);
    ASSERT_EQ(notifiesTitled("New Message").size(), 1);
    ASSERT_EQ(notifiesTitled("Information").size(), 1);
    const QJsonObject message = notifiesTitled("New Message").first();
    EXPECT_EQ(message.value("app").toString(), QStringLiteral("Velmora Desktop"));
    EXPECT_EQ(message.value("body").toString(), QStringLiteral("bob: \n") + longBody.left(47) + QStringLiteral("..."));
    // The service reads no markup: the headline's text goes as it stands.
    EXPECT_EQ(notifiesTitled("Information").first().value("body").toString(),
              QStringLiteral("bob: \n<b>x</b> & <img src=x>"));
    EXPECT_EQ(plays, 0) << "messages and headlines play no sound";

    // The user clicks the message's pop-up: bob's chat opens.
    auto* chats = desktop_ui::ChatWindowController::getInstance();
    QSignalSpy chat(chats, &desktop_ui::ChatWindowController::notifyChatRequested);
    // Plays the desktop: the stub sends ActionInvoked with the id the stub itself gave and the
    // "default" key.
    DesktopBus::invokeNotificationAction(static_cast<uint>(message.value("id").toInt()), QStringLiteral("default"));
    ASSERT_TRUE(chat.wait(test_support::scaled(30000)));
    EXPECT_EQ(chat.first().at(0).toString(), jid(QStringLiteral("bob")));
    // A click on the headline changes nothing; nor does the same click again.
    DesktopBus::invokeNotificationAction(
        static_cast<uint>(notifiesTitled("Information").first().value("id").toInt()), QStringLiteral("default"));
    DesktopBus::invokeNotificationAction(static_cast<uint>(message.value("id").toInt()), QStringLiteral("default"));
    // Three ActionInvoked records show that the stub delivered all three clicks. The extra 200 ms
    // lets any late chat request arrive before the count.
    ASSERT_TRUE(test_support::waitUntil(
        [] { return DesktopBus::records(QStringLiteral("ActionInvoked")).size() == 3; }, 5000));
    test_support::waitPeriod(200);
    EXPECT_EQ(chat.count(), 1);
}

// One table row: the pop-up type handed to the manager, and whether a click on it should request
// bob's chat.
struct ClickCase {
    const char* name;
    Notifier::Type type;
    bool opensChat;
};

// Lets googletest print a failing parameter by its name instead of its raw bytes.
void PrintTo(const ClickCase& c, std::ostream* os)
{
    *os << c.name;
}

class NoticesClicks : public NoticesLive, public ::testing::WithParamInterface<ClickCase>
{
};

TEST_P(NoticesClicks, DispatchByType)
{
    UserPeer bob;
    ASSERT_TRUE(bob.start(QStringLiteral("bob"), {QStringLiteral("--befriend"), QStringLiteral("alice")}));
    ASSERT_TRUE(signIn());
    ASSERT_TRUE(test_support::waitUntil(
        [] { return roster::RosterManager::getInstance()->isJidInRoster(jid(QStringLiteral("bob"))); }, 10000));
    QSignalSpy chat(desktop_ui::ChatWindowController::getInstance(),
                    &desktop_ui::ChatWindowController::notifyChatRequested);
    UrlCatcher browser;
    // Called directly, with no bus in between, and the count is read at once, so these types must
    // request the chat synchronously. The sender carries a /peer resource, while the chat is
    // expected for the bare jid.
    manager->onNotificationClickedOut(jid(QStringLiteral("bob")) + QStringLiteral("/peer"), GetParam().type);
    EXPECT_EQ(chat.count(), GetParam().opensChat ? 1 : 0);
    if (GetParam().opensChat)
        EXPECT_EQ(chat.first().at(0).toString(), jid(QStringLiteral("bob")));
    // Only the home-page type reaches the https handler; every other row must open no URL.
    EXPECT_EQ(browser.opened.size(), GetParam().type == Notifier::NOTIFIER_HOME_PAGE ? 1 : 0);
    // A stranger's pop-up opens nothing.
    manager->onNotificationClickedOut(jid(QStringLiteral("stranger")), GetParam().type);
    // The chat count must stay as it was. Only chats are checked again after the stranger's click;
    // the browser count is not.
    EXPECT_EQ(chat.count(), GetParam().opensChat ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NoticesClicks,
    ::testing::Values(ClickCase{"NormalMessage", Notifier::NEW_NORMAL_MESSAGE, true},
                      ClickCase{"ChatMessage", Notifier::NEW_CHAT_MESSAGE, true},
                      ClickCase{"InvitationAccepted", Notifier::SUBSCRIPTION_ACCEPTED, true},
                      ClickCase{"Headline", Notifier::HEADLINE, false},
                      ClickCase{"GatewayError", Notifier::GATEWAY_ERROR, false},
                      ClickCase{"ContactRequest", Notifier::SUBSCRIPTION_REQUEST, false},
                      ClickCase{"HomePage", Notifier::NOTIFIER_HOME_PAGE, false},
                      ClickCase{"Unused", Notifier::Type(3), false}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

TEST_F(NoticesLive, GatewayErrorsFromAGatewayWithUserIdsOnly)
{
    peers::Component icq;
    peers::Component sip;
    ASSERT_TRUE(icq.start(QStringLiteral("announcements_service.py"), QStringLiteral("icq")));
    ASSERT_TRUE(sip.start(QStringLiteral("announcements_service.py"), QStringLiteral("sip")));
    ASSERT_TRUE(signIn());
    auto* gateways = gateway_manager::GatewayManager::getInstance();
    // Without an icq gateway in the server's list, the ICQ prefix expected below could not be
    // produced.
    ASSERT_TRUE(gateways->getGatewayByType(shared::ICQ_GATEWAY)) << "the server's list holds no icq gateway";
    // Writes a raw presence error from the component's domain to alice, with the legacy code
    // attribute carrying the number under test.
    auto sendError = [&](peers::Component& from, const QString& label, int code) {
        from.peer().process().write(
            QStringLiteral("raw <presence xmlns='jabber:component:accept' from='%1' to='%2' type='error'>"
                           "<error type='cancel' code='%3'><service-unavailable "
                           "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></presence>\n")
                .arg(peers::prosody().componentDomain(label), alice())
                .arg(code)
                .toUtf8());
        // The component takes one line at a time.
        ASSERT_FALSE(from.waitForLine("\"sent\"").isEmpty());
    };
    // SIP and 401 first, each followed by a case that raises one, so they
    // had their chance.
    sendError(sip, QStringLiteral("sip"), 409);
    sendError(icq, QStringLiteral("icq"), 401);
    sendError(icq, QStringLiteral("icq"), 409);
    // If the SIP error or the 401 had raised a pop-up, this first wait would already pass on it,
    // and the final count would come to 3 or include a body without the ICQ prefix.
    ASSERT_TRUE(test_support::waitUntil([] { return notifiesTitled("Error").size() >= 1; }, 10000));
    sendError(icq, QStringLiteral("icq"), 503);
    ASSERT_TRUE(test_support::waitUntil([] { return notifiesTitled("Error").size() >= 2; }, 10000));
    // 300 ms more so that a late extra pop-up is counted before the exact check.
    test_support::waitPeriod(300);
    const QList<QJsonObject> shown = notifiesTitled("Error");
    ASSERT_EQ(shown.size(), 2);
    for (const QJsonObject& n : shown)
        EXPECT_TRUE(n.value("body").toString().startsWith(QStringLiteral("ICQ: \n"))) << n.value("body").toString().toStdString();
}

TEST_F(NoticesLive, TheLogWindowShowsTheSignInWithoutItsSecrets)
{
    desktop_ui::OpenWindowsController::getInstance()->OpenDebugWindow();
    // A QPointer, so that the deletion after Close can be seen as isNull.
    QPointer<desktop_ui::LogDebugWindow> window = desktop_ui::OpenWindowsController::getInstance()->debugWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(signIn());
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return window->txtDebugMessage->toPlainText().contains(QStringLiteral("jabber:iq:roster")); }, 10000));
    const QString text = window->txtDebugMessage->toPlainText();
    const QString password = peers::prosody().passwords.value(QStringLiteral("alice"));
    ASSERT_FALSE(password.isEmpty());
    EXPECT_FALSE(text.contains(password));
    // SASL PLAIN sends the base64 of the authorisation id, the user and the password, separated by
    // NUL bytes. The three forms cover an empty authorisation id, the full jid as authorisation
    // id, and no leading NUL.
    for (const QByteArray& plain : {QByteArray('\0' + QByteArray("alice") + '\0' + password.toUtf8()),
                                    QByteArray("alice@velmora.test") + '\0' + "alice" + '\0' + password.toUtf8(),
                                    QByteArray("alice") + '\0' + password.toUtf8()})
        EXPECT_FALSE(text.contains(QString::fromLatin1(plain.toBase64()))) << "PLAIN credentials in the log";
    ui_test::saveScreenshot(window, QStringLiteral("log-window.png"));
    window->btnClose->click();
    // The window is deleted with deleteLater, so each poll posts DeferredDelete first, or the
    // pointer would never become null.
    ASSERT_TRUE(test_support::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    }));
    // Closing the log window must also detach the XMPP logger it installed.
    EXPECT_FALSE(logging::LogManager::getInstance()->getXMPPLogger());
}

TEST_F(NoticesLive, ThePaidCallWindowFillsEveryTabFromTheService)
{
    peers::Component vout;
    // The component answers every paid-call request with this currency, amount and refill URL; the
    // expected texts in the steps below are these same values.
    ASSERT_TRUE(vout.start(QStringLiteral("voutservice.py"), QStringLiteral("voutservice"),
                           {QStringLiteral("--currency"), QStringLiteral("EUR"), QStringLiteral("--amount"),
                            QStringLiteral("1250"), QStringLiteral("--url"),
                            QStringLiteral("https://shop.velmora.test/refill?user=alice")}));
    ASSERT_TRUE(signIn());
    desktop_ui::VelmoraOutDebugWindow window(nullptr);
    window.show();
    // The number and message fields are filled once before the loop, because each tab's request
    // reads its own fields.
    window.lineTo1->setText(QStringLiteral("+4930123456"));
    window.lineMessage1->setText(QStringLiteral("hello"));
    window.lineTo2->setText(QStringLiteral("+4930123456"));
    window.lineTo3->setText(QStringLiteral("+4930123456"));
    struct Step {
        int tab;
        QLineEdit* first;
        QLineEdit* second;
        QString one;
        QString two;
    };
    // The steps run in list order; each step picks its tab by index, executes and compares the
    // fields it names.
    const QList<Step> steps{
        {0, window.lineResult1, nullptr, QStringLiteral("OK"), QString()},
        {1, window.lineCurrency2, window.lineAmount2, QStringLiteral("EUR"), QStringLiteral("1250")},
        {2, window.lineCurrency3, window.lineAmount3, QStringLiteral("EUR"), QStringLiteral("1250")},
        {4, window.lineURL5, nullptr, QStringLiteral("https://shop.velmora.test/refill?user=alice"), QString()},
        {3, window.lineCurrency4, window.lineAmount4, QStringLiteral("EUR"), QStringLiteral("1250")},
    };
    for (const Step& step : steps) {
        window.tabWidget->setCurrentIndex(step.tab);
        window.btnExecute->click();
        // Right after the click the button is disabled while the request is outstanding; it is
        // enabled again once an answer has filled the fields, when no request is outstanding.
        EXPECT_FALSE(window.btnExecute->isEnabled());
        ASSERT_TRUE(test_support::waitUntil([&] { return window.btnExecute->isEnabled(); }, 10000)) << step.tab;
        EXPECT_EQ(step.first->text(), step.one) << step.tab;
        EXPECT_TRUE(step.first->isEnabled());
        if (step.second)
            EXPECT_EQ(step.second->text(), step.two) << step.tab;
        EXPECT_EQ(window.outstandingCount(), 0);
    }
    ui_test::saveScreenshot(&window, QStringLiteral("paid-call-window.png"));
}

TEST_F(NoticesLive, APaidCallFailureShowsItsCodeNotAnAmount)
{
    peers::Component vout;
    // The component fails every request with this error, which the window must show as its
    // condition name.
    ASSERT_TRUE(vout.start(QStringLiteral("voutservice.py"), QStringLiteral("voutservice"),
                           {QStringLiteral("--error"), QStringLiteral("404")}));
    ASSERT_TRUE(signIn());
    desktop_ui::VelmoraOutDebugWindow window(nullptr);
    // The window is never shown; the request and its answer work on a hidden window.
    window.tabWidget->setCurrentIndex(1);
    window.lineTo2->setText(QStringLiteral("+4930123456"));
    window.btnExecute->click();
    ASSERT_TRUE(test_support::waitUntil([&] { return window.btnExecute->isEnabled(); }, 10000));
    EXPECT_EQ(window.lineCurrency2->text(), QStringLiteral("ITEM_NOT_FOUND"));
    EXPECT_TRUE(window.lineAmount2->text().isEmpty()) << "no amount of 0 for a failure";
    ui_test::saveScreenshot(&window, QStringLiteral("paid-call-window-error.png"));
}

// ------------------------------------------------------------ the file store

class NoticesFiles : public NoticesLive
{
protected:
    void SetUp() override
    {
        NoticesLive::SetUp();
        translator::registerFilestoreTranslators();
        // The availability check is forced to true so that startup does not wait on discovery. The
        // chat-sound setting is on, so plays counts file sounds.
        filestore_manager::FilestoreManager::getInstance()->setServiceAvailableCheck([] { return true; });
        settings::SettingsManager::setNotificationSetting(settings::IncomingChatMessageSound, true);
    }
    void TearDown() override
    {
        // The manager is shut down before the store component stops, so no listing is in flight
        // when the store goes away; the base TearDown comes last.
        filestore_manager::FilestoreManager::getInstance()->shutdown();
        store.stop();
        filestore_manager::FilestoreManager::getInstance()->setServiceAvailableCheck(nullptr);
        NoticesLive::TearDown();
    }

    static QJsonObject stored(const QString& name, const QString& tags = QString())
    {
        // Every stored file is 5 bytes and comes from bob; the tags field is added only when it is
        // given.
        QJsonObject file{{QStringLiteral("name"), name},
                         {QStringLiteral("size"), 5},
                         {QStringLiteral("date"), QStringLiteral("2026-12-01T10:15:00.000Z")},
                         {QStringLiteral("sender"), jid(QStringLiteral("bob"))}};
        if (!tags.isEmpty())
            file.insert(QStringLiteral("tags"), tags);
        return file;
    }

    // Signs alice in with the store holding these files and waits for the
    // first list.
    void writeStored(const QJsonArray& files)
    {
        // Truncate replaces the whole list. The component is given this path, so a later rewrite
        // changes what the next listing returns.
        QFile out(folder.filePath(QStringLiteral("stored.json")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QJsonDocument(files).toJson());
    }

    void startStore(const QJsonArray& files)
    {
        writeStored(files);
        const QString path = folder.filePath(QStringLiteral("stored.json"));
        ASSERT_TRUE(store.start(QStringLiteral("filestore_store.py"), QStringLiteral("saf"),
                                {QStringLiteral("--files"), path}));
        ASSERT_TRUE(signIn());
        auto* files_ = filestore_manager::FilestoreManager::getInstance();
        // The spy exists before startup, so a list emitted quickly is still caught.
        QSignalSpy changed(files_, &filestore_manager::FilestoreManager::notifyListChanged);
        files_->startup();
        ASSERT_TRUE(changed.wait(test_support::scaled(10000)));
    }

    // Lists the store's files again, as the next start of the file store
    // does.
    void refresh()
    {
        auto* files_ = filestore_manager::FilestoreManager::getInstance();
        QSignalSpy changed(files_, &filestore_manager::FilestoreManager::notifyListChanged);
        // shutdown then startup repeats the first listing, which lets the manager compare it with
        // the list it already holds.
        files_->shutdown();
        files_->startup();
        ASSERT_TRUE(changed.wait(test_support::scaled(10000)));
    }

    bool sendNotice(const QJsonObject& file, const QString& id)
    {
        const QJsonObject order{{QStringLiteral("to"), alice()},
                                {QStringLiteral("id"), id},
                                {QStringLiteral("receipt"), false},
                                {QStringLiteral("file"), file}};
        // Compact JSON keeps the order on one line, and the component reads one line per order;
        // the "notice" line confirms it sent the stanza.
        store.peer().process().write(QJsonDocument(order).toJson(QJsonDocument::Compact) + '\n');
        return !store.waitForLine("\"notice\"").isEmpty();
    }

    peers::Component store;
};

TEST_F(NoticesFiles, TwoNewFilesGiveTwoPopUpsAndTwoSounds)
{
    startStore({});
    // Cleared after sign-in and the first list, so only the two file notices are counted.
    DesktopBus::clearRecords();
    ASSERT_TRUE(sendNotice(stored(QStringLiteral("plan.pdf")), QStringLiteral("n-1")));
    ASSERT_TRUE(sendNotice(stored(QStringLiteral("note.txt"), QStringLiteral("message")), QStringLiteral("n-2")));
    ASSERT_TRUE(test_support::waitUntil([] { return notifiesTitled("New Message").size() >= 2; }, 10000));
    test_support::waitPeriod(300);
    const QList<QJsonObject> shown = notifiesTitled("New Message");
    ASSERT_EQ(shown.size(), 2);
    // plan.pdf has no tags and is announced as a file; note.txt, tagged "message", as a message.
    // The arrival order is not fixed, so both bodies are sorted before the check.
    QStringList bodies{shown.at(0).value("body").toString(), shown.at(1).value("body").toString()};
    bodies.sort();
    EXPECT_EQ(bodies, (QStringList{QStringLiteral("bob sent you a message"),
                                   QStringLiteral("bob sent you the file plan.pdf")}));
    EXPECT_EQ(plays, 2);
}

TEST_F(NoticesFiles, ThreeUnreadAfterARefreshGiveOneSilentSummaryThatShowsTheMessages)
{
    // The main window and its controller are made before the store starts, so the summary's click
    // has a view to switch and a window to show.
    QPointer<desktop_ui::MainWindow> window = new desktop_ui::MainWindow(nullptr);
    desktop_ui::MainWindowController::initSingleton(window, peers::prosody().domain, false);
    auto* main = desktop_ui::MainWindowController::getInstance();
    // The first list of an account is taken as read; the next one brings
    // three new files.
    startStore({stored(QStringLiteral("old.txt"))});
    // old.txt was in the first list, which is taken as read, so only a.txt, b.txt and c.txt count:
    // 3 new, given as one summary and no sound.
    writeStored({stored(QStringLiteral("old.txt")), stored(QStringLiteral("a.txt")), stored(QStringLiteral("b.txt")),
                 stored(QStringLiteral("c.txt"))});
    refresh();
    ASSERT_TRUE(test_support::waitUntil([] { return notifiesTitled("New Message").size() >= 1; }, 10000));
    test_support::waitPeriod(300);
    const QList<QJsonObject> shown = notifiesTitled("New Message");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().value("body").toString(), QStringLiteral("You received 3 new message(s)"));
    EXPECT_EQ(plays, 0);

    // With the contacts view set and the window hidden, the click has to both switch to the
    // messages view and show the window.
    main->changeCurrentView(desktop_ui::MainContainerControllerBase::CONTACTS_VIEW);
    window->hide();
    DesktopBus::invokeNotificationAction(static_cast<uint>(shown.first().value("id").toInt()),
                                         QStringLiteral("default"));
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return main->getCurrentView() == desktop_ui::MainContainerControllerBase::MESSAGES_VIEW; }, 5000));
    EXPECT_TRUE(window->isVisible());
}

#include "notices_live_tests.moc"
