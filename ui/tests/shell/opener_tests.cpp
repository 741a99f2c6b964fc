// The window opener offscreen: one window per kind, the kinds that open a
// new window every time, the closing at the session end, the service pages
// it lets out and the texts from outside it shows.
#include "calltesting.h"
#include "shelltestsupport.h"
#include "uitestsupport.h"

#include "object_library/jabberid.h"
#include "object_library/phonebookentry.h"
#include "object_library/phonebooknumber.h"
#include "phonebook/phonebookmanager.h"
#include "session_manager/sessionmanager.h"
#include "ui/calls/phonehelper.h"
#include "ui/toolkit/displaytoolkit.h"
#include "ui/shell/openwindowscontroller.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

using desktop_ui::OpenWindowsController;

namespace {

// Each test calls getInstance() instead of keeping a controller, so all tests here drive whatever
// object that call returns. Windows left open by one test would show up in the next test's
// windowsTitled counts, so every fixture closes all visible windows in TearDown.
OpenWindowsController* opener()
{
    return OpenWindowsController::getInstance();
}

// One row per window kind. name becomes the generated test name, title is the exact window title
// that windowsTitled compares against, and open asks the controller for a window of that kind.
struct KindCase {
    const char* name;
    const char* title;
    std::function<void()> open;
};

class OpenerKinds : public ::testing::TestWithParam<KindCase>
{
protected:
    // Closing every visible window after each row keeps this row's window out of the next row's
    // count of one. closeAllWindows also runs events for a short while, so deletions scheduled on
    // close can happen.
    void TearDown() override { shell_test::closeAllWindows(); }
};

TEST_P(OpenerKinds, OneWindowBroughtForwardThenANewOneAfterClosing)
{
    const KindCase& row = GetParam();
    const QString title = QString::fromUtf8(row.title);
    // Two requests in a row. A kind the controller keeps track of must bring its first window
    // forward instead of making a second, so after events settle exactly one visible window has
    // the title.
    row.open();
    row.open();
    // Events are processed for a short while before counting, so windows shown through queued
    // events are already visible.
    test_support::processEventsFor(10);
    QList<QWidget*> windows = shell_test::windowsTitled(title);
    ASSERT_EQ(windows.size(), 1);
    // The QPointer becomes null once the window is deleted, which is what waitForDeletion polls
    // for.
    QPointer<QWidget> first = windows.first();
    first->close();
    // Reopening only proves that a fresh window is made if the old one is really gone.
    // waitForDeletion also delivers pending DeferredDelete events, because a deleteLater posted
    // while no event loop runs would otherwise never be carried out here.
    ASSERT_TRUE(shell_test::waitForDeletion(first)) << "a closed window is deleted";
    // After deletion the controller must not hand back the deleted window. The new request yields
    // exactly one new visible window with the same title.
    row.open();
    test_support::processEventsFor(10);
    EXPECT_EQ(shell_test::windowsTitled(title).size(), 1);
}

// The last lambda turns each row's name into the test name. The two wizard rows pass an empty {}
// as their argument.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenerKinds,
    ::testing::Values(
        KindCase{"AddContact", "Add/Invite Contact", [] { opener()->OpenAddContactWindow(); }},
        KindCase{"Preferences", "Calls", [] { opener()->OpenSettingsWindow(desktop_ui::SETTINGS_CALLS); }},
        KindCase{"OwnProfile", "Profile", [] { opener()->OpenCurrentUserProfileWindow(); }},
        KindCase{"About", "About Velmora", [] { opener()->OpenAboutDialog(); }},
        KindCase{"Log", "Log Debug Window", [] { opener()->OpenDebugWindow(); }},
        KindCase{"PaidCallTest", "Velmora Out test", [] { opener()->OpenVelmoraOutDebugWindow(); }},
        KindCase{"CreateGroup", "Add Group", [] { opener()->OpenCreateGroupWindow(); }},
        KindCase{"GroupChatWizard", "Start Group Chat", [] { opener()->OpenStartGroupChatWindow({}); }},
        KindCase{"GroupCallWizard", "Start Group Call", [] { opener()->OpenStartConferenceCallWindow({}); }},
        KindCase{"Reauthorisation", "Facebook Connect", [] { opener()->OpenDeprecatedGatewayAlert(); }}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

class Opener : public ::testing::Test
{
protected:
    // Installs the English translation, once per program, so window titles can be compared with
    // the English strings below.
    void SetUp() override { shell_test::installTranslation(); }
    void TearDown() override { shell_test::closeAllWindows(); }
};

TEST_F(Opener, AlwaysNewKindsOpenOneWindowPerRequest)
{
    // These kinds are not kept as one per kind: each call makes another window, so two calls of
    // each give two windows per title.
    opener()->OpenNewStartGroupChatWindow({});
    opener()->OpenNewStartGroupChatWindow({});
    // One call passes a path containing a blank and the other an empty path. Both are expected to
    // open a Send File window.
    opener()->OpenSendMessageWindow(QList<std::shared_ptr<shared::ContactBase>>(), QStringLiteral("/tmp/a b.txt"));
    opener()->OpenSendMessageWindow(QList<std::shared_ptr<shared::ContactBase>>(), QString());
    // Both calls pass a null first argument and empty remaining arguments, and each is still
    // expected to open a Received Contacts window.
    opener()->OpenReceiveContactsWindow(nullptr, {}, QString());
    opener()->OpenReceiveContactsWindow(nullptr, {}, QString());
    test_support::processEventsFor(10);
    EXPECT_EQ(shell_test::windowsTitled("Start Group Chat").size(), 2);
    EXPECT_EQ(shell_test::windowsTitled("Send File").size(), 2);
    EXPECT_EQ(shell_test::windowsTitled("Received Contacts").size(), 2);
    // The registered wizard is another one still.
    opener()->OpenStartGroupChatWindow({});
    test_support::processEventsFor(10);
    // Three windows: the kept wizard is made next to the two unkept ones and does not take either
    // of them as its own.
    EXPECT_EQ(shell_test::windowsTitled("Start Group Chat").size(), 3);
}

TEST_F(Opener, TheSessionEndClosesTheSessionsWindows)
{
    // One window of each session-bound kind, plus an unkept group chat wizard. The session end is
    // then emitted directly as a signal, without signing out, so only the reaction to that signal
    // is tested.
    opener()->OpenSettingsWindow(desktop_ui::SETTINGS_GENERAL);
    opener()->OpenAddContactWindow();
    opener()->OpenAboutDialog();
    opener()->OpenDebugWindow();
    opener()->OpenVelmoraOutDebugWindow();
    opener()->OpenCurrentUserProfileWindow();
    opener()->OpenDeprecatedGatewayAlert();
    opener()->OpenConfirmFriendWindow(std::make_shared<object_library::JabberId>(QStringLiteral("eve@velmora.test")),
                                      QStringLiteral("Eve"), nullptr);
    opener()->OpenNewStartGroupChatWindow({});
    test_support::processEventsFor(10);
    // Asserted before the session ends, so that the later EXPECT_FALSE shows the dialog was
    // cleared and was not simply never made.
    ASSERT_TRUE(opener()->confirmFriendDialog());
    // The cause is built from 0. The test checks only that windows close and pointers clear, not
    // how the cause is shown.
    Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEnded(error_codes::SessionEndedCause(0));
    // The titles of the windows opened above. The group chat wizard is left out here and checked
    // on its own further down.
    const char* const titles[] = {"General", "Add/Invite Contact", "About Velmora", "Log Debug Window",
                                  "Velmora Out test", "Profile", "Facebook Connect", "Contact request"};
    const auto allClosed = [&] {
        return std::all_of(std::begin(titles), std::end(titles), [](const char* title) {
            return shell_test::windowsTitled(QString::fromUtf8(title)).isEmpty();
        });
    };
    // Closing can take several passes of the event loop, so the test first waits until every title
    // is gone. It then asserts each title on its own, so a failure names the window that stayed
    // open.
    test_support::waitUntil(allClosed);
    for (const char* title : titles)
        EXPECT_TRUE(shell_test::windowsTitled(QString::fromUtf8(title)).isEmpty()) << title;
    // The controller's own pointers must drop too. A later request then builds a new window
    // instead of handing back a closed one.
    EXPECT_FALSE(opener()->settingWindowController());
    EXPECT_FALSE(opener()->aboutDialog());
    EXPECT_FALSE(opener()->deprecatedGatewayController());
    EXPECT_FALSE(opener()->confirmFriendDialog());
    // The wizards follow the session themselves, and close with it.
    EXPECT_TRUE(shell_test::windowsTitled("Start Group Chat").isEmpty());
    // A static flag read from the settings widget controller is also expected to be off once the
    // session has ended.
    EXPECT_FALSE(desktop_ui::SettingTwitterWidgetController::isTwitterEnabled());
}

TEST_F(Opener, ContactRequestsJoinOneDialogAndShowNamesLiterally)
{
    // A display name with markup and an ampersand. The label is plain text, so reading back the
    // exact raw string shows the markup was neither rendered nor escaped.
    const QString name = QStringLiteral("<b>Eve</b> & co");
    opener()->OpenConfirmFriendWindow(std::make_shared<object_library::JabberId>(QStringLiteral("eve@velmora.test")),
                                      name, nullptr);
    // A second request for another address joins the open dialog instead of opening a second one,
    // and it waits in line behind the first.
    opener()->OpenConfirmFriendWindow(std::make_shared<object_library::JabberId>(QStringLiteral("bob@velmora.test")),
                                      QStringLiteral("Bob"), nullptr);
    desktop_ui::ConfirmFriendDialog* dialog = opener()->confirmFriendDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(shell_test::windowsTitled("Contact request").size(), 1);
    EXPECT_EQ(dialog->lblJabber->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog->lblJabber->text(), name);
    // The tooltip, unlike the label, wraps only the address in <qt> tags and so is shown as rich
    // text.
    EXPECT_EQ(dialog->lblJabber->toolTip(), QStringLiteral("<qt>eve@velmora.test</qt>"));
    EXPECT_EQ(dialog->waiting(), 1);
    // Escape drops eve's request unanswered and shows bob's; again closes.
    QPointer<desktop_ui::ConfirmFriendDialog> guard(dialog);
    // Rejecting drops the front request unanswered and loads the next one into the same dialog,
    // which stays visible.
    dialog->reject();
    EXPECT_EQ(dialog->lblJabber->text(), QStringLiteral("Bob"));
    EXPECT_TRUE(dialog->isVisible());
    // With nothing waiting, a second reject closes the dialog, and the dialog is deleted. The
    // guard is polled instead of the raw pointer, because the raw pointer dangles after deletion.
    dialog->reject();
    EXPECT_TRUE(shell_test::waitForDeletion(guard));
    EXPECT_FALSE(opener()->confirmFriendDialog());
}

// Records the addresses that reach the system browser.
class BrowserCatcher : public QObject
{
    Q_OBJECT
public:
    // Every URL the open slot received, in the order received.
    QList<QUrl> urls;
public Q_SLOTS:
    // The name of this slot must match the "open" string given to setUrlHandler, which calls the
    // handler by name through Qt's meta-object system.
    void open(const QUrl& url) { urls.append(url); }
};

struct UrlCase {
    const char* name;
    // A URL with %1 where the domain belongs. OpenURL is given this pattern, and the expected
    // result is built from it by arg.
    const char* pattern;
    const char* opened;  // empty when nothing may open
};

class OpenerUrls : public ::testing::TestWithParam<UrlCase>
{
};

TEST_P(OpenerUrls, OnlyHttpsServicePagesOpen)
{
    BrowserCatcher catcher;
    // Routes each scheme tried to the catcher instead of a real browser. The handlers are removed
    // right after the single call, before any assertion can return early and leave them installed
    // for later tests.
    for (const char* scheme : {"http", "https", "file", "javascript", "velmora"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    opener()->OpenURL(QString::fromUtf8(GetParam().pattern));
    for (const char* scheme : {"http", "https", "file", "javascript", "velmora"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    // An empty expected URL means the controller must drop the address, so no handler may have
    // been called at all.
    if (QByteArray(GetParam().opened).isEmpty()) {
        EXPECT_TRUE(catcher.urls.isEmpty());
        return;
    }
    ASSERT_EQ(catcher.urls.size(), 1);
    // The session's domain once there was one (an earlier case may have
    // signed in), the default one before.
    const QString domain = session_manager::SessionManager::getInstance()->getServerDomain();
    const QString expected = domain.isEmpty() ? QString::fromUtf8(GetParam().opened)
                                              : QString::fromUtf8(GetParam().pattern).arg(domain);
    EXPECT_EQ(catcher.urls.first().toString(), expected);
}

// Only the https row expects an open. Plain http, file, javascript and a custom scheme are each
// expected to be dropped.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenerUrls,
    ::testing::Values(
        UrlCase{"DefaultDomainWithoutASession", "https://services.%1/redir/linux/resetpassword",
                "https://services.velmora.com/redir/linux/resetpassword"},
        UrlCase{"PlainHttpDropped", "http://services.%1/redir/velmoraout/rates", ""},
        UrlCase{"FileDropped", "file:///etc/%1", ""}, UrlCase{"ScriptDropped", "javascript:alert('%1')", ""},
        UrlCase{"OtherSchemeDropped", "velmora://%1/x", ""}),
    [](const ::testing::TestParamInfo<UrlCase>& info) { return std::string(info.param.name); });

TEST_F(Opener, PhoneBookCallsNameTheNumberTypeOnlyWithSeveralNumbers)
{
    // The spy listens on the recording call manager from calls_testing, so each started call's
    // number and display name can be read without placing a real call.
    QSignalSpy calls(&calls_testing::callWorld().manager, &calls_testing::RecordingCallManager::notifyCallStarted);
    auto entry = std::make_shared<object_library::PhonebookEntry>(QStringLiteral("Eve"), QStringLiteral("Moss"));
    auto mobile = std::make_shared<object_library::PhonebookNumber>(2, QStringLiteral("+34 600-111-222"));
    entry->addPhonebookNumber(mobile);
    // The entry holds just one number, so the call uses that number and the name carries no type
    // suffix.
    opener()->startSipCall(entry);
    auto work = std::make_shared<object_library::PhonebookNumber>(1, QStringLiteral("+34 911 222 333"));
    entry->addPhonebookNumber(work);
    // Once the entry holds two numbers, the chosen number is named: PhoneHelper's description of
    // its type is appended in parentheses.
    opener()->startSipCall(entry, work);
    // A null number and a null entry are each expected to start no call, which is why the spy
    // counts exactly two.
    opener()->startSipCall(entry, nullptr);
    opener()->startSipCall(nullptr);
    ASSERT_EQ(calls.count(), 2);
    // The number sent keeps its leading + and loses its blanks and dashes, so +34 600-111-222
    // becomes +34600111222.
    EXPECT_EQ(calls.at(0).at(0).toString(), "+34600111222");
    // The name is compared after DisplayToolKit::isolated, because the call carries the name in
    // that wrapped form.
    EXPECT_EQ(calls.at(0).at(1).toString(), desktop_ui::DisplayToolKit::isolated(entry->getName()));
    EXPECT_EQ(calls.at(1).at(0).toString(), "+34911222333");
    EXPECT_EQ(calls.at(1).at(1).toString(),
              desktop_ui::DisplayToolKit::isolated(entry->getName()) + " (" + desktop_ui::PhoneHelper::getInstance()->getDescription(1) + ")");
}

TEST_F(Opener, AGroupThatIsNullOpensNothing)
{
    // Collects the log output while it is in scope, so the refusal message can be searched for
    // afterwards.
    ui_test::LogCapture log;
    // Each call gets a null argument and must open nothing. Only the edit window's refusal message
    // is looked for in the log.
    opener()->OpenEditGroupWindow(nullptr);
    opener()->OpenDeleteGroup(nullptr);
    opener()->OpenDeleteContact(nullptr);
    opener()->OpenDeletePhone(nullptr);
    test_support::processEventsFor(10);
    EXPECT_TRUE(shell_test::windowsTitled("Edit group").isEmpty());
    EXPECT_TRUE(log.text().contains("OpenEditGroupWindow: group is null")) << log.text().toStdString();
}

// Only "Delete" hands the entry to the phone book; signed out, the phone
// book refuses it at once, which shows that it was asked.
struct DeletePhoneCase {
    const char* name;
    // true clicks the box's first button; false presses Escape on the box.
    bool clickDelete;
    // Whether the phone book's removal-failed signal is expected, which happens only when the
    // removal was asked for.
    bool removalAsked;
};

class DeletePhone : public Opener, public ::testing::WithParamInterface<DeletePhoneCase> {};

TEST_P(DeletePhone, OnlyDeleteAsksThePhoneBook)
{
    const DeletePhoneCase& row = GetParam();
    // An entry whose name holds markup. The confirmation text checked below is fixed and does not
    // include the name.
    auto entry = std::make_shared<object_library::PhonebookEntry>(QStringLiteral("<b>Ann</b>"), QString());
    // The spy is connected before OpenDeletePhone, so a refusal emitted during that call is
    // already counted.
    QSignalSpy refused(phonebook::PhonebookManager::getInstance(),
                       &phonebook::PhonebookManager::notifyPhonebookEntryRemoveFailed);
    QString title;
    QString text;
    QStringList buttons;
    // The confirmation box is modal, so its answer must be arranged before OpenDeletePhone. It
    // runs from a timer inside the box's own event loop, records the title, text and buttons, and
    // then answers.
    shell_test::whenMessageBoxShows([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        for (QAbstractButton* button : box->buttons())
            buttons << button->text();
        // The first button is Delete, as the button-list expectation further down asserts.
        if (row.clickDelete)
            box->buttons().at(0)->click();
        else
            QTest::keyClick(box, Qt::Key_Escape);
    });
    opener()->OpenDeletePhone(entry);
    test_support::processEventsFor(10);
    EXPECT_EQ(title, "Delete phone contact");
    EXPECT_EQ(text, "Are you sure you want to delete this contact?");
    EXPECT_EQ(buttons, QStringList({"Delete", "No"}));
    // ASSERT, not EXPECT, so that refused.at(0) below is read only when a refusal exists.
    ASSERT_EQ(refused.count(), row.removalAsked ? 1 : 0);
    if (row.removalAsked)
        EXPECT_EQ(refused.at(0).at(0).value<std::shared_ptr<object_library::PhonebookEntry>>(), entry);
}

INSTANTIATE_TEST_SUITE_P(Table, DeletePhone,
                         ::testing::Values(DeletePhoneCase{"Delete", true, true},
                                           DeletePhoneCase{"Escape", false, false}),
                         [](const ::testing::TestParamInfo<DeletePhoneCase>& info) {
                             return std::string(info.param.name);
                         });

// The Facebook Connect window: only an https address opens it (logged and
// dropped otherwise); a second request brings the open one forward.
struct FacebookCase {
    const char* name;
    const char* address;  // "%1": a closed loopback port
    // Whether the controller is expected to create the browser window for this address.
    bool opens;
};

class OpenerFacebook : public ::testing::TestWithParam<FacebookCase>
{
protected:
    void TearDown() override { shell_test::closeAllWindows(); }
};

TEST_P(OpenerFacebook, OnlyHttpsAddressesOpenTheWindow)
{
    // A free loopback port, so whatever the browser window tries to load finds nothing listening.
    const QString port = QString::number(peers::freePort());
    // The log is captured before the request, so the refusal message can be found in it.
    ui_test::LogCapture log;
    opener()->OpenFacebookWebBrowser(QString::fromUtf8(GetParam().address).arg(port));
    QPointer<QWidget> browser = opener()->facebookWebBrowser();
    // Refused addresses leave no window and no open flag, and they log this exact message.
    if (!GetParam().opens) {
        EXPECT_FALSE(browser);
        EXPECT_FALSE(opener()->isFacebookWebBrowserOpen());
        EXPECT_TRUE(log.text().contains(QStringLiteral("OpenFacebookWebBrowser: not an https address, not opened")))
            << log.text().toStdString();
        return;
    }
    ASSERT_TRUE(browser);
    EXPECT_TRUE(opener()->isFacebookWebBrowserOpen());
    // Brought forward, not a second window, also for an address it would
    // not open by itself.
    opener()->OpenFacebookWebBrowser(QStringLiteral("http://127.0.0.1:%1/other").arg(port));
    // The same pointer as before: the second request, even for plain http, reused the open window.
    EXPECT_EQ(opener()->facebookWebBrowser(), browser.data());
    // Closing deletes the window. The controller's pointer and its open flag must then both clear,
    // so a later https request can build a new window.
    browser->close();
    ASSERT_TRUE(shell_test::waitForDeletion(browser));
    EXPECT_FALSE(opener()->facebookWebBrowser());
    EXPECT_FALSE(opener()->isFacebookWebBrowserOpen());
}

// NoHost has the https scheme but an empty host, and it must be refused too.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenerFacebook,
    ::testing::Values(FacebookCase{"Https", "https://127.0.0.1:%1/connect?user=alice", true},
                      FacebookCase{"PlainHttp", "http://127.0.0.1:%1/connect", false},
                      FacebookCase{"Script", "javascript:alert(%1)", false},
                      FacebookCase{"LocalFile", "file:///tmp/%1.html", false},
                      FacebookCase{"NoHost", "https:///%1", false}),
    [](const ::testing::TestParamInfo<FacebookCase>& info) { return std::string(info.param.name); });

} // namespace

#include "opener_tests.moc"
