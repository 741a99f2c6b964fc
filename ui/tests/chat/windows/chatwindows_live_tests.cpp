// One-to-one chat windows against the fixture's Prosody: alice is this
// client, signed in through the login sequence (storage, roster, messages,
// chat sessions) with the chat-window registry made before her first
// sign-in, as the shell makes it; bob and carol are slixmpp partners
// (tests/peers/chat-peer.py), made her contacts beforehand
// (components/message_peer.py --befriend). Built twice: offscreen, and on
// the xdesktop fixture's X display, where the windows' screenshots are left
// in the build folder's artifacts/.
#include "chatpeer.h"
#include "messaginglive.h"
#include "transcripttesting.h"
#include "uitestsupport.h"
#ifdef CHATWINDOWS_ON_XDESKTOP
#include "xdesktop.h"
#endif

#include "account_manager/accountmanager.h"
#include "account_manager/requesttimeout.h"
#include "chatsessions/chathistorymanager.h"
#include "chatsessions/chatsessionmanager.h"
#include "persistence/persistencemanager.h"
#include "roster/contact.h"
#include "settings/settingsmanager.h"
#include "ui/chat/buttonchatwidget.h"
#include "ui/chat/chatbrowserwebview.h"
#include "ui/chat/chatdialogmessagewidget.h"
#include "ui/chat/chatdialogmessagewidgetcontroller.h"
#include "ui/chat/chatwallpapercontroller.h"
#include "ui/chat/chattabbarcontroller.h"
#include "ui/chat/chatwindowcontroller.h"
#include "ui/chat/chatwindowpersistencecontroller.h"
#include "ui/chat/contactinformationwidget.h"
#include "ui/chat/linux/simplechatdialog.h"
#include "ui/chat/linux/simplechatdialogcontroller.h"
#include "media_translators/filestoretranslators.h"
#include "ui/chat/prettytab.h"
#include "ui/chat/prettytabwidget.h"
#include "ui/chat/sendfileprogress.h"
#include "ui/chat/transcriptpage.h"
#include "ui/chat/sendmessagetextedit.h"
#include "ui/contactlist/contactlistcontroller.h"
#include "ui/contactlist/contactlistitembase.h"
#include "ui/contactlist/contactlisttreeview.h"
#include "ui/notices/notificationmanager.h"
#include "login1bus.h"
#include "roster/rostermanager.h"
#include "ui/linux/sleepwatcher.h"
#include "ui/shell/linux/signinstackcontroller.h"
#include "ui/shell/signinstack.h"
#include "testsupport.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMap>
#include <QDirIterator>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QMainWindow>
#include <QProcess>
#include <QStatusBar>
#include <QTest>

using chat_live::ChatPeer;
using desktop_ui::ChatWindowController;
using desktop_ui::SimpleChatDialog;
using desktop_ui::SimpleChatDialogController;
using messaging_live::jid;
using namespace transcript_test;

namespace {

#ifdef CHATWINDOWS_ON_XDESKTOP
// Evaluated during static initialization, before main runs, so the fixture's display is chosen
// ahead of anything the cases create; the value itself is never read, which is why the attribute
// silences the warning.
[[maybe_unused]] const bool g_fixtureDisplay = platform_test::useFixtureDisplay();
#endif

// Offscreen builds always answer false; the X-display build asks the fixture on each call, so
// screenshots and the shipped look are only taken there.
bool onXDesktop()
{
#ifdef CHATWINDOWS_ON_XDESKTOP
    return platform_test::onFixtureDisplay();
#else
    return false;
#endif
}

// Shorthand for the chat-window registry singleton, which SetUp calls once before any sign-in so
// the registry already exists when the first session starts.
ChatWindowController* chats()
{
    return ChatWindowController::getInstance();
}

// Every text of the transcript's bubbles and lines, in order.
QStringList transcriptTexts(SimpleChatDialog* window)
{
    // A null window yields an empty list, so polling callers see false instead of dereferencing a
    // window that does not exist yet.
    QStringList texts;
    if (!window)
        return texts;
    // Each text is whitespace-simplified, so a bubble holding "hello\n alice" compares equal to
    // "hello alice"; callers match whole texts with contains() on the list, not substrings.
    for (const QVariant& e : elements(*window->chatDialogMessageWidget->webChatTranscript, QStringLiteral(".text")))
        texts << textOf(e).simplified();
    return texts;
}

// The whole text of each entry of the transcript, in order.
QStringList transcriptEntries(SimpleChatDialog* window)
{
    // Empty for a null window, as transcriptTexts is, so entryShows can poll before the window
    // exists.
    QStringList texts;
    if (!window)
        return texts;
    // Top-level divs are whole entries, including the notices that have no .text element, such as
    // the sent-file line.
    for (const QVariant& e : elements(*window->chatDialogMessageWidget->webChatTranscript, QStringLiteral("body > div")))
        texts << textOf(e).simplified();
    return texts;
}

// Matches a substring of any entry, polling until the default of 15 s runs out; used where the
// wanted text is only part of an entry, as in "You have sent the file ...".
bool entryShows(SimpleChatDialog* window, const QString& text, int timeoutMs = 15000)
{
    return test_support::waitUntil(
        [&] {
            for (const QString& entry : transcriptEntries(window))
                if (entry.contains(text))
                    return true;
            return false;
        },
        timeoutMs);
}

// Needs one bubble's simplified text to equal the given text exactly, so "hi" does not match a
// bubble reading "hi bob".
bool transcriptShows(SimpleChatDialog* window, const QString& text, int timeoutMs = 15000)
{
    return test_support::waitUntil([&] { return transcriptTexts(window).contains(text); }, timeoutMs);
}

// A fixture account made alice's contact both ways.
::testing::AssertionResult befriend(const QString& user)
{
    // The helper runs once with "--befriend alice"; when it fails, its output goes into the
    // assertion message so the case's log shows why.
    messaging_live::UserPeer peer;
    if (!peer.start(user, {QStringLiteral("--befriend"), QStringLiteral("alice")}))
        return ::testing::AssertionFailure() << user.toStdString() << " was not befriended: " << peer.output().toStdString();
    return ::testing::AssertionSuccess();
}

// Fixture for every case here: it registers the login steps, counts chat sounds and undoes the
// process-wide settings the cases change, because the singletons outlive each case.
class ChatWindowsLive : public messaging_live::MessagingLive
{
protected:
    void SetUp() override
    {
#ifdef CHATWINDOWS_ON_XDESKTOP
        // In the X-display build a case without the fixture's display is reported as missing its
        // peer instead of running offscreen.
        VELMORA_REQUIRE_PEER(platform_test::onFixtureDisplay(), "the xdesktop fixture's X display");
#endif
        // The base fixture comes first; the registrations below assume its setup has already run.
        MessagingLive::SetUp();
        // On the X display the windows look as the running client's do: the
        // screenshots show what the user sees.
        if (onXDesktop())
            look = std::make_unique<ui_test::ShippedLook>();
        // The login sequence steps must be registered before signIn() runs; the chat sessions'
        // step is added after the account manager's.
        account_manager::AccountManager::registerLoginSteps();
        // A short request timeout keeps failing requests from stalling a case; TearDown sets it
        // back to 0.
        account_manager::RequestTimeout::set(3000);
        chatsessions::ChatSessionManager::registerLoginStep();
        // Made before the first session, as the shell does.
        chats();
        // Chat sounds are counted instead of played; cases compare the counter before and after a
        // message rather than assuming it starts at zero.
        desktop_ui::NotificationManager::getInstance()->setChatSoundOutput([this] { ++sounds; });
        // Alerts are set to an interval of 0 for every case here, which the notification table
        // below relies on when it expects each message's sound and attention to follow at once.
        desktop_ui::SimpleChatDialogController::setAlertInterval(0);
    }
    void TearDown() override
    {
        // The base teardown runs first; the resets below act on singletons that persist into the
        // next case.
        MessagingLive::TearDown();
        account_manager::RequestTimeout::set(0);
        // Cases turn tabbed chats on, and the preference lives in a singleton, so it is turned off
        // again before the next case.
        chatsessions::ChatSessionManager::getInstance()->setOpenChatInTabbedWindow(false);
        // Closing every visible top-level widget hides chat windows, tab windows and helper
        // windows the case showed.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible())
                w->close();
        }
        // Objects queued with deleteLater are destroyed now, so nothing from this case is still
        // alive or reacting to signals when the next case starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The sound callback captures this fixture, which is destroyed after TearDown; clearing it
        // keeps later sounds from reaching a dead object.
        desktop_ui::NotificationManager::getInstance()->setChatSoundOutput({});
        // Reset last, after every window is gone, so no window still depends on the shipped look
        // when it is dropped.
        look.reset();
    }

    // Set only on the X display, so the screenshots show the look the running client uses.
    std::unique_ptr<ui_test::ShippedLook> look;

    // Signs alice in and waits for her roster to hold the users.
    ::testing::AssertionResult signInWith(const QStringList& users)
    {
        // Any failed sign-in stops the case at once with a readable reason.
        if (!signIn())
            return ::testing::AssertionFailure() << "alice did not sign in";
        // The incoming-message sound is switched on after every sign-in, so the sound counts do
        // not depend on the account's stored setting.
        settings::SettingsManager::setNotificationSetting(settings::IncomingChatMessageSound, true);
        // Each user gets up to 10 s to appear; the first missing one ends the wait and names that
        // user.
        for (const QString& user : users) {
            if (!test_support::waitUntil(
                    [&] { return roster::RosterManager::getInstance()->isJidInRoster(jid(user)); }, 10000))
                return ::testing::AssertionFailure() << user.toStdString() << " is not in alice's roster";
        }
        return ::testing::AssertionSuccess();
    }

    // Null when alice has no chat with the user.
    static SimpleChatDialogController* chatOf(const QString& user)
    {
        return chats()->simpleChatController(jid(user));
    }
    // Null when there is no chat, so callers can poll for a window made by an incoming message.
    static SimpleChatDialog* windowOf(const QString& user)
    {
        SimpleChatDialogController* c = chatOf(user);
        return c ? c->window() : nullptr;
    }
    // Opens the chat as a click would; with activate true the window is meant to take focus.
    // Before a sign-in the call opens nothing, as the first case checks.
    static void open(const QString& user, bool activate = true)
    {
        chats()->ShowSimpleChatDialog(std::make_shared<object_library::JabberId>(jid(user)), activate, false);
    }
    // A null window counts as not ready, which turns a missing chat into a failed assertion rather
    // than a crash.
    static bool pageReady(SimpleChatDialog* window)
    {
        return window && waitReady(*window->chatDialogMessageWidget->webChatTranscript);
    }
    // Alice's full address with the resource she signs in under; partners send to it, and a second
    // sign-in under the same resource takes her stream over.
    static QString alice() { return jid(QStringLiteral("alice")) + QStringLiteral("/desk"); }

    // Bumped by the chat-sound callback set in SetUp.
    int sounds = 0;
};

// The contact tree's row of a contact, searched through the view's model.
QModelIndex rowNamed(QAbstractItemModel* model, const QString& name, const QModelIndex& parent = QModelIndex())
{
    // Depth-first and pre-order over column 0: only contact rows are matched by name, while group
    // rows are searched for children; the first matching contact wins and an invalid index means
    // no such row.
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data(desktop_ui::TYPE_ROLE).toInt() == desktop_ui::CONTACT_ITEM_TYPE
            && index.data(desktop_ui::NAME_ROLE).toString() == name)
            return index;
        const QModelIndex inside = rowNamed(model, name, index);
        if (inside.isValid())
            return inside;
    }
    return QModelIndex();
}

} // namespace

// Double-clicking bob's row opens one chat whose window survives close and a second request, and
// the sign-out clears the registry.
TEST_F(ChatWindowsLive, DoubleClickOnBobOpensHisWindowWhereTheyChatAndClosingKeepsTheTranscript)
{
    ASSERT_TRUE(befriend(QStringLiteral("bob")));
    ChatPeer bob;
    ASSERT_TRUE(bob.start(QStringLiteral("bob"), QStringLiteral("pc"))) << bob.output().toStdString();
    // Before sign-in nothing opens.
    open(QStringLiteral("bob"));
    EXPECT_EQ(chatOf(QStringLiteral("bob")), nullptr);
    // The tree is set up and shown before the sign-in, so the roster fills a view that already
    // exists.
    desktop_ui::ContactListTreeView tree;
    tree.resize(300, 500);
    desktop_ui::ContactListController::getInstance()->initialize(&tree);
    tree.show();
    ASSERT_TRUE(signInWith({QStringLiteral("bob")}));
    QModelIndex row;
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return (row = rowNamed(tree.model(), QStringLiteral("bob"))).isValid(); }, 10000));
    // Scrolling first keeps the row's rectangle inside the viewport, where the clicks land.
    tree.scrollTo(row);
    const QPoint centre = tree.visualRect(row).center();
    // The single click selects the row; the double click at the same point is the gesture that
    // opens the chat.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, centre);

    // Looked up at once after the double click, without waiting: the chat is expected to exist
    // synchronously.
    SimpleChatDialogController* chat = chatOf(QStringLiteral("bob"));
    ASSERT_NE(chat, nullptr) << "the double click opened no chat";
    SimpleChatDialog* window = chat->window();
    ASSERT_TRUE(test_support::waitUntil([&] { return window->isVisible(); }));
    EXPECT_EQ(window->windowTitle(), chat->getChatRoomMember()->getNickName());
    // The first chat of a session is stored at (70, 160); the next case expects the second at (90,
    // 180), one step of 20 pixels down and right.
    EXPECT_EQ(chat->storedPosition(), QPoint(70, 160)) << "the first chat opens at the cascade's start";
    // The transcript page must be loaded before sending, or the sent bubble could not be found in
    // it.
    ASSERT_TRUE(pageReady(window));

    // Alice writes in the window: bob gets it.
    window->chatDialogMessageWidget->txtSendMessage->setFocus();
    window->chatDialogMessageWidget->txtSendMessage->setPlainText(QStringLiteral("hi bob"));
    // Return in the input sends the text; bob's peer then reports it as a received message.
    QTest::keyClick(window->chatDialogMessageWidget->txtSendMessage, Qt::Key_Return);
    // waitFor returns the matching messages; an empty result means bob got nothing with that body
    // before its timeout.
    EXPECT_FALSE(bob.waitFor([](const QJsonObject& m) { return m.value("body").toString() == "hi bob"; }).isEmpty())
        << bob.output().toStdString();
    EXPECT_TRUE(transcriptShows(window, QStringLiteral("hi bob")));

    // Bob types, then answers: the status bar names him, the bubble shows.
    bob.command(QStringLiteral("state %1 composing").arg(alice()));
    // Waits only for the phrase, then checks the full message, so a wrong name fails with both
    // texts shown.
    ASSERT_TRUE(test_support::waitUntil([&] { return window->statusbar->currentMessage().contains("is typing"); }));
    EXPECT_EQ(window->statusbar->currentMessage(),
              chat->getChatRoomMember()->getNickName() + QStringLiteral(" is typing..."));
    // The peer's "send <address> <id> <body>" takes "m1" as the id and the rest, "hello alice", as
    // the body.
    bob.command(QStringLiteral("send %1 m1 hello alice").arg(alice()));
    EXPECT_TRUE(transcriptShows(window, QStringLiteral("hello alice")));
    if (onXDesktop()) {
        // Half a second of events lets the page paint the new bubble before the screenshot.
        test_support::processEventsFor(500);
        ui_test::saveArtifact(window->grab().toImage(), QStringLiteral("chat-window.png"));
    }

    // Closed, it only hides; asked for again (from another resource too)
    // the same window comes back with its transcript.
    window->close();
    EXPECT_FALSE(window->isVisible());
    // A resource-qualified address reaches the same controller as the bare one, so asking from
    // bob's phone reuses the existing chat.
    chats()->ShowSimpleChatDialog(std::make_shared<object_library::JabberId>(jid(QStringLiteral("bob")) + "/phone"),
                                  true, false);
    EXPECT_EQ(chatOf(QStringLiteral("bob")), chat);
    EXPECT_EQ(chat->window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(transcriptTexts(window).contains(QStringLiteral("hello alice")));
    // Still one controller after the second request, not one per resource.
    EXPECT_EQ(chats()->getSimpleChatControllers().size(), 1);

    // The sign-out closes every window and forgets the chats.
    signOut();
    EXPECT_TRUE(chats()->getSimpleChatControllers().isEmpty());
    // The sign-out also drops the tab-bar controller, so later cases get a fresh one.
    EXPECT_EQ(chats()->getChatTabbarController(), nullptr);
}

// A message from bob opens his window without taking keyboard focus from carol's chat, where alice
// has unsent text.
TEST_F(ChatWindowsLive, BobsFirstTextOpensHisWindowBehindCarolsChatWhileAliceTypes)
{
    ASSERT_TRUE(befriend(QStringLiteral("bob")));
    ASSERT_TRUE(befriend(QStringLiteral("carol")));
    ChatPeer bob;
    ASSERT_TRUE(bob.start(QStringLiteral("bob"), QStringLiteral("pc"))) << bob.output().toStdString();
    ASSERT_TRUE(signInWith({QStringLiteral("bob"), QStringLiteral("carol")}));

    open(QStringLiteral("carol"));
    SimpleChatDialog* carol = windowOf(QStringLiteral("carol"));
    ASSERT_NE(carol, nullptr);
    ASSERT_TRUE(pageReady(carol));
    carol->activateWindow();
    // Carol's window must really be active before bob writes, or the focus checks below would
    // prove nothing.
    ASSERT_TRUE(test_support::waitUntil([&] { return carol->isActiveWindow(); }));
    auto* input = carol->chatDialogMessageWidget->txtSendMessage;
    input->setFocus();
    // Typed without Return, so the text stays unsent in the input and must survive the new window.
    QTest::keyClicks(input, QStringLiteral("half a sent"));

    bob.command(QStringLiteral("send %1 b1 are you there").arg(alice()));
    // Bob's window is created by his incoming message, with no open() call.
    ASSERT_TRUE(test_support::waitUntil([&] { return windowOf(QStringLiteral("bob")) != nullptr; }, 10000));
    SimpleChatDialog* window = windowOf(QStringLiteral("bob"));
    ASSERT_TRUE(test_support::waitUntil([&] { return window->isVisible(); }, 10000));
    EXPECT_TRUE(pageReady(window));
    EXPECT_TRUE(transcriptShows(window, QStringLiteral("are you there")));
    // A short pause lets any late activation of the new window happen before focus is checked.
    test_support::waitPeriod(300);
    EXPECT_TRUE(carol->isActiveWindow()) << "the new chat took the keyboard";
    EXPECT_FALSE(window->isActiveWindow());
    EXPECT_EQ(QApplication::focusWidget(), input);
    EXPECT_EQ(input->toPlainText(), QStringLiteral("half a sent"));
    // The second window of the session: (70, 160) plus one cascade step of (20, 20).
    EXPECT_EQ(chatOf(QStringLiteral("bob"))->storedPosition(), QPoint(90, 180)) << "the second window cascades";
}

// With the client in the background, waiting chats queue for attention, and each tray click shows
// the newest still waiting.
TEST_F(ChatWindowsLive, TrayClicksBringTheWaitingChatsForwardNewestFirst)
{
    ASSERT_TRUE(befriend(QStringLiteral("bob")));
    ASSERT_TRUE(befriend(QStringLiteral("carol")));
    ChatPeer bob;
    ChatPeer carol;
    ASSERT_TRUE(bob.start(QStringLiteral("bob"), QStringLiteral("pc"))) << bob.output().toStdString();
    ASSERT_TRUE(carol.start(QStringLiteral("carol"), QStringLiteral("pc"))) << carol.output().toStdString();
    ASSERT_TRUE(signInWith({QStringLiteral("bob"), QStringLiteral("carol")}));
    // No active window stands for alice working in another application.
    ASSERT_EQ(QApplication::activeWindow(), nullptr) << "alice is in another application";
    QSignalSpy popups(desktop_ui::NotificationManager::getInstance(),
                      &desktop_ui::NotificationManager::notificationRequested);

    bob.command(QStringLiteral("send %1 a1 first").arg(alice()));
    // Each waiting chat adds one entry; waiting between the two messages fixes their order, bob
    // first, carol newest.
    ASSERT_TRUE(test_support::waitUntil([&] { return chats()->attentionStackSize() == 1; }, 10000));
    carol.command(QStringLiteral("send %1 b1 second").arg(alice()));
    ASSERT_TRUE(test_support::waitUntil([&] { return chats()->attentionStackSize() == 2; }, 10000));
    // In the background: sound and pop-up for each; the windows wait.
    EXPECT_EQ(sounds, 2);
    EXPECT_EQ(popups.count(), 2);
    // Bob's chat exists but its window stays hidden until it is asked for.
    EXPECT_FALSE(windowOf(QStringLiteral("bob"))->isVisible());

    // The first show takes the newest entry, carol's; bob's window stays hidden until the second
    // call.
    EXPECT_TRUE(chats()->showWindowNeedingAttention());
    EXPECT_TRUE(windowOf(QStringLiteral("carol"))->isVisible());
    EXPECT_FALSE(windowOf(QStringLiteral("bob"))->isVisible());
    EXPECT_TRUE(chats()->showWindowNeedingAttention());
    EXPECT_TRUE(windowOf(QStringLiteral("bob"))->isVisible());
    // With the stack empty the call reports false and shows nothing.
    EXPECT_FALSE(chats()->showWindowNeedingAttention());
    EXPECT_TRUE(transcriptShows(windowOf(QStringLiteral("bob")), QStringLiteral("first")));

    // Quitting closes every chat, each page before the profile they share.
    ASSERT_NE(desktop_ui::TranscriptProfile::current(), nullptr);
    chats()->closeAllChats();
    EXPECT_TRUE(chats()->getSimpleChatControllers().isEmpty());
    EXPECT_EQ(desktop_ui::TranscriptProfile::current(), nullptr) << "a page outlived the quit";
}

// The computer going to sleep saves the open chats once; the sign-out that
// follows saves nothing more, and the next sign-in reopens them.
TEST_F(ChatWindowsLive, SuspensionSavesTheOpenChatsOnceForTheNextSignIn)
{
    // Calls the suspension slot directly with the established-to-suspended transition, without the
    // sign-in stack.
    ASSERT_TRUE(befriend(QStringLiteral("bob")));
    ASSERT_TRUE(signInWith({QStringLiteral("bob")}));
    open(QStringLiteral("bob"));
    // The spy starts after the chat is open, so only saves caused by the suspension are counted.
    QSignalSpy saved(desktop_ui::ChatWindowPersistenceController::getInstance(),
                     &desktop_ui::ChatWindowPersistenceController::persistChatWindowsEnded);
    chats()->onSuspended(desktop_ui::SIGNIN_ESTABLISHED, desktop_ui::SIGNIN_SUSPENDED, QString());
    EXPECT_EQ(saved.count(), 1);
    // A second suspension and the sign-out after it must not save again; the count stays at 1.
    chats()->onSuspended(desktop_ui::SIGNIN_ESTABLISHED, desktop_ui::SIGNIN_SUSPENDED, QString());
    signOut();
    EXPECT_EQ(saved.count(), 1) << "saved again";
    EXPECT_TRUE(chats()->getSimpleChatControllers().isEmpty());

    // The spy exists before the sign-in, so the end of showing the saved chats is recorded.
    QSignalSpy shown(desktop_ui::ChatWindowPersistenceController::getInstance(),
                     &desktop_ui::ChatWindowPersistenceController::showPersistedChatWindowsEnded);
    ASSERT_TRUE(signInWith({QStringLiteral("bob")}));
    ASSERT_TRUE(test_support::waitUntil([&] { return windowOf(QStringLiteral("bob")) && windowOf("bob")->isVisible(); }));
    ASSERT_TRUE(shown.wait(test_support::scaled(3000)));
    // The last emission's first argument is the reason the showing ended; ShowDone means the saved
    // chats were shown.
    EXPECT_EQ(shown.last().first().value<desktop_ui::ChatWindowPersistenceController::EndReasons>(),
              desktop_ui::ChatWindowPersistenceController::ShowDone);
}

// With tabs on, two chats share one tab window; a message for the background tab makes it blink
// without switching tabs.
TEST_F(ChatWindowsLive, TabbedChatsShareOneTabWindowAndAMessageMakesTheOtherTabBlink)
{
    ASSERT_TRUE(befriend(QStringLiteral("bob")));
    ASSERT_TRUE(befriend(QStringLiteral("carol")));
    ChatPeer bob;
    ASSERT_TRUE(bob.start(QStringLiteral("bob"), QStringLiteral("pc"))) << bob.output().toStdString();
    ASSERT_TRUE(signInWith({QStringLiteral("bob"), QStringLiteral("carol")}));
    // Turned on after the sign-in, because the chat sessions clear the preference at each sign-in.
    chatsessions::ChatSessionManager::getInstance()->setOpenChatInTabbedWindow(true);

    open(QStringLiteral("bob"));
    open(QStringLiteral("carol"));
    auto tabs = chats()->getChatTabbarController();
    ASSERT_NE(tabs, nullptr);
    // Both chats went into the same single tab window.
    ASSERT_EQ(tabs->tabWindows().size(), 1);
    desktop_ui::PrettyTabWidget* tabWindow = tabs->tabWindows().first();
    EXPECT_EQ(tabWindow->getTabCount(), 2);
    EXPECT_EQ(tabWindow->size(), desktop_ui::ChatTabbarController::InitialTabWindowSize);
    // Carol's chat, opened second, has tab index 1 and is the current tab.
    EXPECT_EQ(tabWindow->getTabIndex(jid(QStringLiteral("carol"))), 1);
    EXPECT_EQ(tabWindow->getCurrentTabData(), jid(QStringLiteral("carol")));
    ASSERT_TRUE(pageReady(windowOf(QStringLiteral("carol"))));

    // Bob's message while carol's tab is in front: his tab tells, its tool
    // tip carries his words as text.
    bob.command(QStringLiteral("send %1 t1 <b>look</b>").arg(alice()));
    // The exact bubble text "<b>look</b>" shows the tags became text, not bold.
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return transcriptTexts(windowOf(QStringLiteral("bob"))).contains(QStringLiteral("<b>look</b>")); },
        15000));
    EXPECT_EQ(tabWindow->getCurrentTabData(), jid(QStringLiteral("carol"))) << "the message did not switch tabs";
    desktop_ui::PrettyTab* bobsTab = nullptr;
    desktop_ui::PrettyTab* carolsTab = nullptr;
    // Bob's tab is found by its tool tip, which holds his words entity-escaped; carol's is taken
    // as the other visible tab.
    for (auto* tab : tabWindow->findChildren<desktop_ui::PrettyTab*>()) {
        if (tab->toolTip().contains(QStringLiteral("&lt;b&gt;look&lt;/b&gt;")))
            bobsTab = tab;
        else if (tab->isVisible())
            carolsTab = tab;
    }
    ASSERT_NE(bobsTab, nullptr) << "no tab carries bob's words in its tool tip";
    EXPECT_TRUE(bobsTab->isNotificationOn()) << "bob's tab does not blink";
    // Carol's tab is checked only when it was found, since hidden children can leave it unset.
    if (carolsTab)
        EXPECT_FALSE(carolsTab->isNotificationOn());

    // While bob types his tab shows the typing animation; when he pauses
    // it stops.
    bob.command(QStringLiteral("state %1 composing").arg(alice()));
    // A composing state starts the tab's typing animation and a paused state stops it, each
    // awaited up to 10 s.
    EXPECT_TRUE(test_support::waitUntil([&] { return bobsTab->isMoviePlaying(); }, 10000));
    bob.command(QStringLiteral("state %1 paused").arg(alice()));
    EXPECT_TRUE(test_support::waitUntil([&] { return !bobsTab->isMoviePlaying(); }, 10000));
    // Bob's chat is in tab window 0, and carol's is index 1 within it.
    EXPECT_EQ(tabs->getTabWindowIdxForSimpleChat(chatOf(QStringLiteral("bob"))), 0);
    EXPECT_EQ(tabs->getSimpleChatIndexInTabWindow(0, chatOf(QStringLiteral("carol"))), 1);
    if (onXDesktop()) {
        test_support::processEventsFor(500);
        ui_test::saveArtifact(tabWindow->grab().toImage(), QStringLiteral("chat-tabs.png"));
    }
}

// Chats open when the stream ends without a sign-out (a second sign-in
// under alice's resource takes the stream over) come back at the next
// sign-in: in a window of their own, or in their tab window; so do those
// open at a sign-out.
TEST_F(ChatWindowsLive, ChatsOpenAtAStreamConflictReturnAtTheNextSignIn)
{
    // Bob opens in a window of his own, then tabs are turned on and carol opens as a tab, so both
    // kinds are open at the conflict.
    ASSERT_TRUE(befriend(QStringLiteral("bob")));
    ASSERT_TRUE(befriend(QStringLiteral("carol")));
    ASSERT_TRUE(signInWith({QStringLiteral("bob"), QStringLiteral("carol")}));
    open(QStringLiteral("bob"));
    chatsessions::ChatSessionManager::getInstance()->setOpenChatInTabbedWindow(true);
    open(QStringLiteral("carol"));
    ASSERT_TRUE(windowOf(QStringLiteral("bob"))->isVisible());
    // Taken before minimizing, so the restore can be compared with the normal geometry.
    const QRect bobGeometry = windowOf(QStringLiteral("bob"))->geometry();
    // A minimized chat is open too.
    windowOf(QStringLiteral("bob"))->showMinimized();
    ASSERT_TRUE(test_support::waitUntil([&] { return windowOf(QStringLiteral("bob"))->isMinimized(); }));

    // session belongs to the base fixture; the spy catches how alice's stream ends.
    QSignalSpy ended(session, &session_manager::SessionManager::notifySessionEnded);
    ChatPeer intruder;
    // A second client signing in as alice under the same resource makes the server end alice's
    // stream, which is not a sign-out.
    ASSERT_TRUE(intruder.start(QStringLiteral("alice"), QStringLiteral("desk"))) << intruder.output().toStdString();
    ASSERT_TRUE(test_support::waitUntil([&] { return ended.count() == 1; }, 15000));
    EXPECT_NE(ended.first().first().value<error_codes::SessionEndedCause>(), error_codes::SIGNED_OUT);
    EXPECT_TRUE(chats()->getSimpleChatControllers().isEmpty());
    // The intruder is stopped so it cannot take over the next sign-in.
    intruder.stop();

    // The account's database holds both chats.
    QString database;
    // Every file under the account folder is probed; only a database holding the chatWindowState
    // table prints its name, so other files never match and the last match wins.
    QDirIterator files(folder.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QProcess probe;
        probe.start(QStringLiteral("sqlite3"), {path, QStringLiteral("SELECT name FROM sqlite_master WHERE name='chatWindowState';")});
        probe.waitForFinished(test_support::scaled(5000));
        if (probe.readAllStandardOutput().trimmed() == "chatWindowState")
            database = path;
    }
    ASSERT_FALSE(database.isEmpty()) << "no account database with the chat-window table";
    QProcess rows;
    // The table is dumped as text and searched for each contact's address.
    rows.start(QStringLiteral("sqlite3"), {database, QStringLiteral("SELECT * FROM chatWindowState;")});
    rows.waitForFinished(test_support::scaled(5000));
    const QString table = QString::fromUtf8(rows.readAllStandardOutput());
    EXPECT_TRUE(table.contains(jid(QStringLiteral("bob")))) << table.toStdString();
    EXPECT_TRUE(table.contains(jid(QStringLiteral("carol")))) << table.toStdString();

    // Signed in again without tabs: both come back in windows of their
    // own, bob's where it was.
    ASSERT_TRUE(signInWith({QStringLiteral("bob"), QStringLiteral("carol")}));
    ASSERT_TRUE(test_support::waitUntil([&] { return chats()->getSimpleChatControllers().size() == 2; }, 10000));
    ASSERT_TRUE(test_support::waitUntil([&] { return windowOf(QStringLiteral("bob"))->isVisible(); }));
    // Bob's window returns with the geometry it had before it was minimized.
    EXPECT_EQ(windowOf(QStringLiteral("bob"))->geometry(), bobGeometry);
    EXPECT_TRUE(chatOf(QStringLiteral("bob"))->isQuietStart());
    EXPECT_TRUE(windowOf(QStringLiteral("carol"))->isVisible());
    // -1 means carol's chat is in no tab window.
    EXPECT_EQ(chats()->getChatTabbarController()->getTabWindowIdxForSimpleChat(chatOf(QStringLiteral("carol"))), -1);

    // A chat the user closed is not saved; with tabs on once established
    // (the chat sessions clear the preference at every sign-in and the
    // settings put it back), a chat saved in its own window comes back as
    // a tab.
    windowOf(QStringLiteral("carol"))->close();
    ChatPeer second;
    QSignalSpy endedAgain(session, &session_manager::SessionManager::notifySessionEnded);
    ASSERT_TRUE(second.start(QStringLiteral("alice"), QStringLiteral("desk"))) << second.output().toStdString();
    ASSERT_TRUE(test_support::waitUntil([&] { return endedAgain.count() == 1; }, 15000));
    second.stop();
    // Set when the session is established, after the chat sessions have cleared it and before the
    // saved chats are shown, as the settings would.
    const auto tabbed = QObject::connect(session, &session_manager::SessionManager::notifySessionEstablished, [] {
        chatsessions::ChatSessionManager::getInstance()->setOpenChatInTabbedWindow(true);
    });
    ASSERT_TRUE(signInWith({QStringLiteral("bob"), QStringLiteral("carol")}));
    // Disconnected at once, so later sign-ins in this case start without tabs.
    QObject::disconnect(tabbed);
    ASSERT_TRUE(test_support::waitUntil([&] { return chats()->getSimpleChatControllers().size() == 1; }, 10000))
        << "the closed chat is not saved";
    auto tabs = chats()->getChatTabbarController();
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return chatOf(QStringLiteral("bob")) && tabs->getTabWindowIdxForSimpleChat(chatOf(QStringLiteral("bob"))) == 0; }));

    // A sign-out keeps the open chats for the next sign-in too.
    signOut();
    EXPECT_TRUE(chats()->getSimpleChatControllers().isEmpty());
    ASSERT_TRUE(signInWith({QStringLiteral("bob")}));
    ASSERT_TRUE(test_support::waitUntil([&] { return windowOf(QStringLiteral("bob")) && windowOf("bob")->isVisible(); }))
        << "the chat open at the sign-out did not come back";
    EXPECT_EQ(chats()->getSimpleChatControllers().size(), 1);
}

// What a message of bob's does, by what alice is looking at: the sound,
// the pop-up, and the window's attention request.
enum class Looking {
    OtherWindow,      // a window of the client that is no chat
    CarolsChat,       // carol's chat, bob's open behind it
    BobsChat,         // bob's chat itself
    CarolsTab,        // bob's and carol's tabs, carol's in front
    BobsTab,          // the same with bob's tab in front
};

// One row of the notification table: what alice looks at and whether the message should sound, pop
// up and ask for attention.
struct NotifyCase {
    const char* name;
    Looking looking;
    bool sound;
    bool popup;
    bool attention;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const NotifyCase& c, std::ostream* os)
{
    *os << c.name;
}

// Runs the notification case once per table row, with the full fixture of the live chat cases.
class ChatWindowsNotify : public ChatWindowsLive, public ::testing::WithParamInterface<NotifyCase>
{
};

TEST_P(ChatWindowsNotify, AMessageClaimsOnlyTheAttentionTheUserIsNotAlreadyGiving)
{
    const NotifyCase& c = GetParam();
    ASSERT_TRUE(befriend(QStringLiteral("bob")));
    ASSERT_TRUE(befriend(QStringLiteral("carol")));
    ChatPeer bob;
    ASSERT_TRUE(bob.start(QStringLiteral("bob"), QStringLiteral("pc"))) << bob.output().toStdString();
    ASSERT_TRUE(signInWith({QStringLiteral("bob"), QStringLiteral("carol")}));
    // Only the two tab cases open the chats in a tab window; the others use separate windows.
    const bool tabbed = c.looking == Looking::CarolsTab || c.looking == Looking::BobsTab;
    chatsessions::ChatSessionManager::getInstance()->setOpenChatInTabbedWindow(tabbed);
    open(QStringLiteral("bob"));
    open(QStringLiteral("carol"));
    ASSERT_TRUE(pageReady(windowOf(QStringLiteral("bob"))));
    ASSERT_TRUE(pageReady(windowOf(QStringLiteral("carol"))));
    // A plain main window of the client that is no chat, used only by the OtherWindow row.
    QMainWindow other;
    other.setObjectName(QStringLiteral("OtherWindow"));
    QWidget* front = nullptr;
    // front is the window alice is looking at; every enumerator sets it, so it is not null below.
    switch (c.looking) {
    case Looking::OtherWindow:
        other.show();
        front = &other;
        break;
    case Looking::CarolsChat:
        front = windowOf(QStringLiteral("carol"));
        break;
    case Looking::BobsChat:
        front = windowOf(QStringLiteral("bob"));
        break;
    case Looking::CarolsTab:
    case Looking::BobsTab: {
        auto* tabWindow = chats()->getChatTabbarController()->tabWindowOf(jid(QStringLiteral("bob")));
        ASSERT_NE(tabWindow, nullptr);
        // Selects carol's or bob's tab, making it the visible and current one.
        tabWindow->setVisibleAndSelected(jid(c.looking == Looking::BobsTab ? QStringLiteral("bob") : QStringLiteral("carol")));
        front = tabWindow;
        break;
    }
    }
    front->activateWindow();
    front->raise();
    // The front window must really be active before the message, or the row's expectations would
    // not hold.
    ASSERT_TRUE(test_support::waitUntil([&] { return QApplication::activeWindow() == front; }));
    // Opening the chats may already have sounded, so only the message's own sound is counted, as a
    // difference.
    const int soundsBefore = sounds;
    // Created after the setup, so only the pop-up for this message counts.
    QSignalSpy popups(desktop_ui::NotificationManager::getInstance(),
                      &desktop_ui::NotificationManager::notificationRequested);

    bob.command(QStringLiteral("send %1 n1 ping").arg(alice()));
    ASSERT_TRUE(transcriptShows(windowOf(QStringLiteral("bob")), QStringLiteral("ping")));
    // A short pause lets the sound, pop-up and attention request that follow the bubble arrive
    // before counting.
    test_support::waitPeriod(200);
    // For example, the AnotherChat row expects one sound, no pop-up and an attention request,
    // while TheChatItself expects none of them.
    EXPECT_EQ(sounds - soundsBefore, c.sound ? 1 : 0);
    EXPECT_EQ(popups.count(), c.popup ? 1 : 0);
    EXPECT_EQ(chatOf(QStringLiteral("bob"))->checkForAttention(), c.attention);
    EXPECT_EQ(chats()->attentionStackSize(), c.attention ? 1 : 0);
    // No row may take the active window away from what alice was looking at.
    EXPECT_EQ(QApplication::activeWindow(), front) << "the message took the window from the user";
}

// The name generator uses each row's name, so a failing case is reported by what alice was looking
// at.
INSTANTIATE_TEST_SUITE_P(
    Looking, ChatWindowsNotify,
    ::testing::Values(NotifyCase{"OtherWindowOfTheClient", Looking::OtherWindow, true, true, true},
                      NotifyCase{"AnotherChat", Looking::CarolsChat, true, false, true},
                      NotifyCase{"TheChatItself", Looking::BobsChat, false, false, false},
                      NotifyCase{"AnotherTabOfItsTabWindow", Looking::CarolsTab, true, false, true},
                      NotifyCase{"ItsOwnTab", Looking::BobsTab, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A file sent from bob's chat window through the file store's component
// (components/filestore_service.py): the strip completes, the chat shows
// the sent file, and the strip folds away; a refused start offers Retry,
// which succeeds once the store accepts.
TEST_F(ChatWindowsLive, AFileSendStripCompletesIntoTheChatAndARefusedStartIsRetried)
{
    // The file-store translators must be registered before a send can reach the store component.
    translator::registerFilestoreTranslators();
    // A short delay before the finished strip folds away; it is set back to 0 at the end of the
    // case.
    desktop_ui::SendFileProgress::setFinishedDelay(300);
    ASSERT_TRUE(befriend(QStringLiteral("bob")));
    ASSERT_TRUE(signInWith({QStringLiteral("bob")}));
    open(QStringLiteral("bob"));
    SimpleChatDialog* window = windowOf(QStringLiteral("bob"));
    ASSERT_TRUE(pageReady(window));
    QTemporaryDir files;
    // A file name that looks like markup; the transcript must show it as text.
    const QString path = files.path() + QStringLiteral("/report <img src=x onerror=alert(1)>.txt");
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // 40960 bytes, so the upload has content to send.
        out.write(QByteArray(40960, 'r'));
    }

    {
        // This store component refuses each start with service-unavailable, which makes the strip
        // show its failure page.
        peers::Component refusing;
        ASSERT_TRUE(refusing.start(QStringLiteral("filestore_service.py"), QStringLiteral("saf"),
                                   {QStringLiteral("--refuse-start"), QStringLiteral("service-unavailable")}));
        // The chat window is the strip's parent; the QPointer turns null once the strip deletes
        // itself.
        auto* strip = new desktop_ui::SendFileProgress(
            window, std::make_shared<object_library::JabberId>(jid(QStringLiteral("bob"))), path);
        window->wdgSendFile->layout()->addWidget(strip);
        QPointer<desktop_ui::SendFileProgress> alive(strip);
        strip->startUpload();
        // The failure shows as the strip's cancel page with a Retry button, within 20 s.
        ASSERT_TRUE(test_support::waitUntil([&] { return strip->stackedWidget->currentWidget() == strip->pageCancel; },
                                            20000));
        EXPECT_TRUE(strip->btnFailRetry->isVisibleTo(strip));
        // A strip at least 43 pixels tall counts as open.
        EXPECT_TRUE(test_support::waitUntil([&] { return strip->height() >= 43; })) << "the strip did not open";
        if (onXDesktop())
            ui_test::saveArtifact(window->grab().toImage(), QStringLiteral("chat-window-send-error.png"));
        // The refusing store is stopped before one that accepts is started under the same name.
        refusing.stop();

        peers::Component store;
        ASSERT_TRUE(store.start(QStringLiteral("filestore_service.py"), QStringLiteral("saf")));
        strip->btnFailRetry->click();
        // Retry switches to the progress page at once, before any reply from the store.
        EXPECT_EQ(strip->stackedWidget->currentWidget(), strip->pageProgress);
        ASSERT_TRUE(test_support::waitUntil(
            [&] { return alive && alive->lblProgress->text() == QStringLiteral("Completed"); }, 30000));
        EXPECT_TRUE(entryShows(window, QStringLiteral("You have sent the file report <img src=x onerror=alert(1)>.txt")))
            << transcriptEntries(window).join(QLatin1Char('|')).toStdString();
        // Once the finished delay passes the strip deletes itself, which is what folding away
        // means here.
        EXPECT_TRUE(test_support::waitUntil([&] { return alive.isNull(); }, 10000)) << "the strip did not fold away";
    }
    desktop_ui::SendFileProgress::setFinishedDelay(0);
}

// A normal message of a contact opens the contact's chat with subject and
// body as one text, the subject on a line of its own.
TEST_F(ChatWindowsLive, AContactsNormalMessageOpensTheChatWithSubjectAndBody)
{
    ASSERT_TRUE(befriend(QStringLiteral("bob")));
    ChatPeer bob;
    ASSERT_TRUE(bob.start(QStringLiteral("bob"), QStringLiteral("pc"))) << bob.output().toStdString();
    ASSERT_TRUE(signInWith({QStringLiteral("bob")}));
    // A raw stanza of type normal with a subject, sent to alice's resource.
    bob.command(QStringLiteral("raw <message to='%1' type='normal'><subject>Lunch</subject><body>at noon</body></message>")
                    .arg(alice()));
    // The normal message opens the chat by itself, as a chat message would.
    ASSERT_TRUE(test_support::waitUntil([&] { return windowOf(QStringLiteral("bob")) != nullptr; }, 10000));
    SimpleChatDialog* window = windowOf(QStringLiteral("bob"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(pageReady(window));
    // The line break between subject and body shows as a break.
    EXPECT_TRUE(entryShows(window, QStringLiteral("Lunchat noon")))
        << transcriptEntries(window).join(QLatin1Char('|')).toStdString();
    // Exactly one br inside the texts: the break between subject and body.
    EXPECT_EQ(elements(*window->chatDialogMessageWidget->webChatTranscript, QStringLiteral(".text br")).size(), 1);
}

// An offline contact's header asks the server when the contact was last
// seen, a moment after the window opens, and shows it.
TEST_F(ChatWindowsLive, AnOfflineContactsHeaderShowsWhenTheContactWasLastSeen)
{
    // The peer's scope ends right after the stop, so carol is offline when alice signs in.
    ASSERT_TRUE(befriend(QStringLiteral("carol")));
    {
        // Carol signs in and out once, so that the server knows when.
        ChatPeer carol;
        ASSERT_TRUE(carol.start(QStringLiteral("carol"), QStringLiteral("pc"))) << carol.output().toStdString();
        carol.stop();
    }
    ASSERT_TRUE(signInWith({QStringLiteral("carol")}));
    open(QStringLiteral("carol"));
    SimpleChatDialog* window = windowOf(QStringLiteral("carol"));
    ASSERT_NE(window, nullptr);
    QLabel* line = window->header()->labelPersonalMessage;
    // Checked right after opening: the last-seen query is sent only after a delay.
    EXPECT_TRUE(line->text().isEmpty()) << "asked before the delay";
    EXPECT_TRUE(test_support::waitUntil([&] { return line->text().contains(QStringLiteral("Last seen")); }, 10000))
        << line->text().toStdString();
}

// A contact's name that looks like markup stays text in the window's title
// and header, in its tab and in the tab's tool tip.
TEST_F(ChatWindowsLive, AHostileContactNameStaysTextInTheWindowTheHeaderAndTheTab)
{
    // A name made of markup; every place that shows the contact's name must keep it as text.
    const QString hostile = QStringLiteral("<b>x</b><img src=x onerror=alert(1)>");
    ASSERT_TRUE(befriend(QStringLiteral("bob")));
    ChatPeer bob;
    ASSERT_TRUE(bob.start(QStringLiteral("bob"), QStringLiteral("pc"))) << bob.output().toStdString();
    ASSERT_TRUE(signInWith({QStringLiteral("bob")}));
    auto bobJid = std::make_shared<object_library::JabberId>(jid(QStringLiteral("bob")));
    // Bob's name goes back at the end, however the case ends: the roster is
    // the server's, and a run after this one (ctest --repeat) finds bob by it.
    struct NameBack {
        std::shared_ptr<object_library::JabberId> who;
        QString name;
        ~NameBack()
        {
            auto* roster = roster::RosterManager::getInstance();
            // Waits for the old name to show in the roster only when the rename was accepted.
            if (roster->renameContact(who, name))
                test_support::waitUntil([&] { return roster->getContact(who->toString())->getName() == name; });
        }
    } nameBack{bobJid, roster::RosterManager::getInstance()->getContact(jid(QStringLiteral("bob")))->getName()};
    // The rename goes to the server's roster, so the client's copy is awaited below.
    ASSERT_TRUE(roster::RosterManager::getInstance()->renameContact(bobJid, hostile));
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return roster::RosterManager::getInstance()->getContact(jid(QStringLiteral("bob")))->getName() == hostile; },
        10000));
    chatsessions::ChatSessionManager::getInstance()->setOpenChatInTabbedWindow(true);
    open(QStringLiteral("bob"));
    SimpleChatDialog* window = windowOf(QStringLiteral("bob"));
    ASSERT_NE(window, nullptr);
    const QString nickname = chatOf(QStringLiteral("bob"))->getChatRoomMember()->getNickName();
    // The chat's nickname carries the raw name, markup and all.
    ASSERT_EQ(nickname, hostile);
    EXPECT_EQ(window->windowTitle(), hostile);
    // Plain-text format keeps the header label from rendering the name.
    EXPECT_EQ(window->header()->labelDisplayName->textFormat(), Qt::PlainText);
    // Any form of the name in the tool tip must be escaped, without a raw img tag.
    EXPECT_FALSE(window->header()->labelDisplayName->toolTip().contains(QStringLiteral("<img")));
    auto* tabWindow = chats()->getChatTabbarController()->tabWindowOf(jid(QStringLiteral("bob")));
    ASSERT_NE(tabWindow, nullptr);
    EXPECT_EQ(tabWindow->getCurrentTabText(), hostile);
    // Bob's message fills the tab's tool tip with text, which is checked below for raw markup.
    bob.command(QStringLiteral("send %1 h1 hi").arg(alice()));
    ASSERT_TRUE(pageReady(window));
    ASSERT_TRUE(transcriptShows(window, QStringLiteral("hi")));
    for (auto* tab : tabWindow->findChildren<desktop_ui::PrettyTab*>()) {
        EXPECT_FALSE(tab->toolTip().contains(QStringLiteral("<img"))) << tab->toolTip().toStdString();
    }
    // Nothing of the name became an element of the page.
    EXPECT_TRUE(elements(*window->chatDialogMessageWidget->webChatTranscript, QStringLiteral("img[src='x']")).isEmpty());
    EXPECT_TRUE(elements(*window->chatDialogMessageWidget->webChatTranscript, QStringLiteral("b")).isEmpty());
}

// A stored conversation longer than a page comes a page at a time: the
// window opens on the newest page under "Show Earlier Messages", each click
// of the link puts the next older page above, and the last page takes the
// link away.
TEST_F(ChatWindowsLive, EarlierMessagesComeAPageAtATimeThroughTheShowMoreLink)
{
    ASSERT_TRUE(befriend(QStringLiteral("bob")));
    ASSERT_TRUE(signInWith({QStringLiteral("bob")}));
    auto* history = chatsessions::ChatHistoryManager::getInstance();
    // History on, 40 rows per page; the store keeps these settings for the rest of the program.
    history->setEnableChatHistory(true);
    history->setChatHistoryPageSize(40);
    // 120 rows make three loads: 40 on opening, 50 on the first click, the last 30 on the second.
    const int rows = 120;
    const QDateTime start = QDateTime::currentDateTime().addDays(-2);
    // Rows are labelled with three zero-padded digits, such as "row 007", one minute apart from
    // two days back, so row 120 is the newest; the direction flag alternates with the parity of i.
    for (int i = 1; i <= rows; ++i)
        history->saveChatMessage(QStringLiteral("row %1").arg(i, 3, 10, QLatin1Char('0')), start.addSecs(60 * i),
                                 jid(QStringLiteral("bob")), i % 2 == 0, QString(),
                                 object_library::NotificationState(0));
    // The store takes the rows in the background.
    ASSERT_TRUE(test_support::waitUntil(
        [&] {
            // Counts bob's stored rows up to now; the store writes them in the background.
            return history->getMessagesCount(jid(QStringLiteral("bob")), object_library::ChatHistoryData::INVALID_ID,
                                             QDateTime::currentDateTime())
                   >= rows;
        },
        15000));

    open(QStringLiteral("bob"));
    SimpleChatDialog* window = windowOf(QStringLiteral("bob"));
    ASSERT_TRUE(pageReady(window));
    desktop_ui::ChatBrowserWebView& view = transcript_test::webViewOf(*window->chatDialogMessageWidget->webChatTranscript);
    const auto shows = [&](int row) {
        return transcriptTexts(window).contains(QStringLiteral("row %1").arg(row, 3, 10, QLatin1Char('0')));
    };
    // On failure the message adds the first 400 characters of the transcript and the stored count
    // the session reports.
    ASSERT_TRUE(test_support::waitUntil([&] { return shows(rows); }, 15000))
        << transcriptTexts(window).join(QLatin1Char('|')).left(400).toStdString() << " stored "
        << chatOf(QStringLiteral("bob"))->session()->getRemainingChatHistoryCount();
    // The first page holds rows 81 to 120: row 81 (120 - 39) shows, row 80 does not.
    EXPECT_TRUE(shows(rows - 39));
    EXPECT_FALSE(shows(rows - 40)) << "the first page holds the page size";
    EXPECT_EQ(elements(view, QStringLiteral(".showMore a")).size(), 1);

    const auto clickShowMore = [&] {
        // The link is clicked inside the page through JavaScript, since it lives in the web view.
        view.page()->runJavaScript(QStringLiteral("document.querySelector('.showMore a').click();"));
    };
    clickShowMore();
    // The first click brings rows 31 to 80: row 80 and row 31 (120 - 89) show, row 30 does not.
    ASSERT_TRUE(test_support::waitUntil([&] { return shows(rows - 40); }, 15000)) << "no earlier page came";
    EXPECT_TRUE(shows(rows - 89));
    EXPECT_FALSE(shows(rows - 90)) << "a later page holds 50 rows";
    EXPECT_EQ(elements(view, QStringLiteral(".showMore a")).size(), 1);

    clickShowMore();
    // The second click brings rows 1 to 30, and with nothing older the link's container must go.
    ASSERT_TRUE(test_support::waitUntil([&] { return shows(1); }, 15000));
    EXPECT_TRUE(test_support::waitUntil([&] { return elements(view, QStringLiteral(".showMore")).isEmpty(); }, 5000))
        << "the link stays with nothing older left";
    const QStringList texts = transcriptTexts(window);
    // Row 1 above row 120 proves older pages are inserted on top.
    const int first = int(texts.indexOf(QStringLiteral("row 001")));
    const int last = int(texts.indexOf(QStringLiteral("row 120")));
    EXPECT_TRUE(first >= 0 && first < last) << "oldest on top";
    // The rows are deleted so a repeated run does not find 240.
    history->deleteChatHistory(jid(QStringLiteral("bob")));
}

// The wallpaper the history menu sets goes behind every open chat, and
// "Clear Wallpaper" takes it away from all of them.
TEST_F(ChatWindowsLive, TheHistoryMenusWallpaperGoesBehindEveryOpenChatUntilCleared)
{
    ASSERT_TRUE(befriend(QStringLiteral("bob")));
    ASSERT_TRUE(befriend(QStringLiteral("carol")));
    ASSERT_TRUE(signInWith({QStringLiteral("bob"), QStringLiteral("carol")}));
    auto* wallpapers = desktop_ui::ChatWallpaperController::getInstance();
    // Any wallpaper left by an earlier run is removed first, so the case starts with none.
    wallpapers->removeGlobalWallpaper();
    open(QStringLiteral("bob"));
    open(QStringLiteral("carol"));
    ASSERT_TRUE(pageReady(windowOf(QStringLiteral("bob"))));
    ASSERT_TRUE(pageReady(windowOf(QStringLiteral("carol"))));
    auto* bob = chatOf(QStringLiteral("bob"));
    auto* carol = chatOf(QStringLiteral("carol"));
    desktop_ui::ButtonSimpleChatWidgetController* toolbar = bob->toolbar();
    ASSERT_NE(toolbar, nullptr);
    ASSERT_NE(toolbar->clearWallpaperAction(), nullptr);
    // With no wallpaper there is nothing to clear, so the action starts disabled.
    EXPECT_FALSE(toolbar->clearWallpaperAction()->isEnabled());
    EXPECT_TRUE(bob->transcript()->scaledWallpaper().isNull());

    QPixmap picture(320, 240);
    picture.fill(QColor(40, 120, 160));
    // Emitting the toolbar's signal stands for choosing a picture from the history menu.
    Q_EMIT toolbar->notifySetWallpaper(picture);
    EXPECT_FALSE(bob->transcript()->scaledWallpaper().isNull()) << "not behind the chat it was set in";
    // The wallpaper is global: carol's chat gets it too, though it was set in bob's.
    EXPECT_FALSE(carol->transcript()->scaledWallpaper().isNull()) << "not behind the other chat";
    EXPECT_FALSE(bob->transcript()->wallpaperKey().isEmpty());
    EXPECT_TRUE(toolbar->clearWallpaperAction()->isEnabled());
    EXPECT_TRUE(wallpapers->hasGlobalWallpaper());
    if (onXDesktop()) {
        test_support::processEventsFor(500);
        ui_test::saveArtifact(windowOf(QStringLiteral("bob"))->grab().toImage(),
                              QStringLiteral("chat-window-wallpaper.png"));
    }

    // Triggering clear removes it from both chats and disables the action again.
    toolbar->clearWallpaperAction()->trigger();
    EXPECT_TRUE(bob->transcript()->scaledWallpaper().isNull());
    EXPECT_TRUE(carol->transcript()->scaledWallpaper().isNull());
    EXPECT_FALSE(toolbar->clearWallpaperAction()->isEnabled());
    EXPECT_FALSE(wallpapers->hasGlobalWallpaper());
}

// Bob typing shows "bob is typing..." in his window's status bar; with
// three chats in one tab window, a message behind makes its tab blink and
// the typing partner's tab plays the animation.
TEST_F(ChatWindowsLive, TheStatusBarTellsWhoIsTypingAndThreeTabsShowBlinkAndTyping)
{
    // Two parts: bob's window alone shows typing in its status bar; then three chats in one tab
    // window show a blinking tab and a typing tab at once.
    ASSERT_TRUE(befriend(QStringLiteral("bob")));
    ASSERT_TRUE(befriend(QStringLiteral("carol")));
    ChatPeer bob;
    ASSERT_TRUE(bob.start(QStringLiteral("bob"), QStringLiteral("pc"))) << bob.output().toStdString();
    ChatPeer carol;
    ASSERT_TRUE(carol.start(QStringLiteral("carol"), QStringLiteral("pc"))) << carol.output().toStdString();
    ASSERT_TRUE(signInWith({QStringLiteral("bob"), QStringLiteral("carol")}));

    open(QStringLiteral("bob"));
    SimpleChatDialog* window = windowOf(QStringLiteral("bob"));
    ASSERT_TRUE(pageReady(window));
    bob.command(QStringLiteral("send %1 t1 are you there?").arg(alice()));
    ASSERT_TRUE(transcriptShows(window, QStringLiteral("are you there?")));
    bob.command(QStringLiteral("state %1 composing").arg(alice()));
    // Found as a child of the window instead of through a member.
    auto* status = window->findChild<QStatusBar*>();
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return status->currentMessage().endsWith(QStringLiteral("is typing...")); }, 10000));
    EXPECT_TRUE(status->currentMessage().startsWith(chatOf(QStringLiteral("bob"))->getChatRoomMember()->getNickName()));
    if (onXDesktop()) {
        test_support::processEventsFor(300);
        ui_test::saveArtifact(window->grab().toImage(), QStringLiteral("chat-window-typing.png"));
    }
    bob.command(QStringLiteral("state %1 paused").arg(alice()));
    // A paused state clears the status bar's message.
    EXPECT_TRUE(test_support::waitUntil([&] { return status->currentMessage().isEmpty(); }, 10000));
    // Closing only hides bob's window; his chat stays and is reused below.
    window->close();

    // With tabs on, bob's existing chat, carol's and a third one share one tab window.
    chatsessions::ChatSessionManager::getInstance()->setOpenChatInTabbedWindow(true);
    open(QStringLiteral("bob"));
    open(QStringLiteral("carol"));
    // A dave address at bob's domain, taken from the part after '@'; dave only has to be a third
    // chat, so no account behind it is needed.
    chats()->ShowSimpleChatDialog(std::make_shared<object_library::JabberId>(QStringLiteral("dave@") + jid(QStringLiteral("bob")).section(QLatin1Char('@'), 1)),
                                  true, false);
    auto tabs = chats()->getChatTabbarController();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->tabWindows().size(), 1);
    desktop_ui::PrettyTabWidget* tabWindow = tabs->tabWindows().first();
    ASSERT_EQ(tabWindow->getTabCount(), 3);
    // Carol's message arrives while her tab is not the current one, so her tab should blink.
    carol.command(QStringLiteral("send %1 t2 lunch at noon?").arg(alice()));
    ASSERT_TRUE(transcriptShows(windowOf(QStringLiteral("carol")), QStringLiteral("lunch at noon?")));
    bob.command(QStringLiteral("state %1 composing").arg(alice()));
    desktop_ui::PrettyTab* carolsTab = nullptr;
    desktop_ui::PrettyTab* bobsTab = nullptr;
    // Scanned until both are seen; the last blinking tab and the last animating tab are kept.
    ASSERT_TRUE(test_support::waitUntil(
        [&] {
            for (auto* tab : tabWindow->findChildren<desktop_ui::PrettyTab*>()) {
                if (tab->isNotificationOn())
                    carolsTab = tab;
                if (tab->isMoviePlaying())
                    bobsTab = tab;
            }
            return carolsTab && bobsTab;
        },
        10000))
        << "no blinking tab or no typing animation";
    // The blinking tab and the typing tab must be two different tabs.
    EXPECT_NE(carolsTab, bobsTab);
    if (onXDesktop()) {
        test_support::processEventsFor(500);
        ui_test::saveArtifact(tabWindow->grab().toImage(), QStringLiteral("chat-tabs-three.png"));
    }
}

// ------------------------------------------ a cut connection and a sleep

namespace {

// tests/peers/cut-proxy.py: an HTTP CONNECT proxy on loopback whose tunnels
// the test cuts at once, as a pulled cable or a dropping gateway would.
class CutProxy
{
public:
    // Starts the proxy and polls its output until a READY line gives the port or the process
    // stops; true only when a port was read.
    bool start()
    {
        m_peer.start(QStringLiteral("/usr/bin/python3"), {peers::scriptsDir() + QStringLiteral("/cut-proxy.py")});
        return test_support::waitUntil(
                   [&] {
                       read();
                       return m_port > 0 || m_peer.process().state() == QProcess::NotRunning;
                   },
                   20000)
               && m_port > 0;
    }
    int port() const { return m_port; }
    // Counts every "CONNECT " in the whole log, so the number only grows during a case.
    int tunnels()
    {
        read();
        return int(m_log.count("CONNECT "));
    }
    // Writes "cut" to the proxy's input and waits up to 10 s for its "CUT " confirmation.
    bool cut()
    {
        m_peer.process().write("cut\n");
        return test_support::waitUntil([&] { read(); return m_log.contains("CUT "); }, 10000);
    }
    QByteArray log() { read(); return m_log; }

private:
    // Appends new output to the log and parses the port once, when the READY line is complete; 6
    // is the length of "READY ", so "READY 40123\n" gives 40123.
    void read()
    {
        m_log += m_peer.output();
        const int at = int(m_log.indexOf("READY "));
        if (m_port == 0 && at >= 0 && m_log.indexOf('\n', at) > at)
            m_port = m_log.mid(at + 6, m_log.indexOf('\n', at) - at - 6).trimmed().toInt();
    }
    peers::ScriptedPeer m_peer;
    QByteArray m_log;
    int m_port = 0;
};

// The environment's proxy for the case's length, with the client's setting
// to use the system's proxy on.
class ProxyEnvironment
{
public:
    // Saves the use-proxy setting and the three variables' old values, then points each at the
    // local proxy; the destructor puts all back.
    explicit ProxyEnvironment(int port)
        : m_useProxy(settings::SettingsManager::getBehaviorSetting(settings::UseProxy))
    {
        settings::SettingsManager::setBehaviorSetting(settings::UseProxy, true);
        for (const char* name : kNames) {
            m_saved.append(qgetenv(name));
            qputenv(name, QStringLiteral("http://127.0.0.1:%1").arg(port).toUtf8());
        }
    }
    ~ProxyEnvironment()
    {
        // A setting that was never stored reads as invalid and is restored as false.
        settings::SettingsManager::setBehaviorSetting(settings::UseProxy, m_useProxy.isValid() ? m_useProxy.toBool() : false);
        for (int i = 0; i < int(std::size(kNames)); ++i) {
            // qgetenv gives an empty value both for an unset variable and for an empty one, so
            // both are left unset on restore.
            if (m_saved.at(i).isEmpty())
                qunsetenv(kNames[i]);
            else
                qputenv(kNames[i], m_saved.at(i));
        }
    }

private:
    static constexpr const char* kNames[] = {"http_proxy", "https_proxy", "all_proxy"};
    QVariant m_useProxy;
    QList<QByteArray> m_saved;
};

// Alice's roster edited from a second resource of hers (chat-peer.py's raw
// stanzas); a message to herself comes back once the server has taken the
// edits before it.
class RosterEditor
{
public:
    // A second resource of alice's, separate from the client's own.
    bool start() { return m_alice.start(QStringLiteral("alice"), QStringLiteral("roster")); }
    void add(const QString& user)
    {
        // %1 is the user, used in the id and as the roster name, and %2 is the address.
        m_alice.command(QStringLiteral("raw <iq type='set' id='add-%1'><query xmlns='jabber:iq:roster'>"
                                       "<item jid='%2' name='%1'/></query></iq>")
                            .arg(user, jid(user)));
    }
    void remove(const QString& user)
    {
        // subscription='remove' deletes the item from alice's roster.
        m_alice.command(QStringLiteral("raw <iq type='set' id='remove-%1'><query xmlns='jabber:iq:roster'>"
                                       "<item jid='%2' subscription='remove'/></query></iq>")
                            .arg(user, jid(user)));
    }
    // Sends a numbered mark to its own resource and waits up to 15 s for it to return; the server
    // handles the stream's stanzas in order, so the return means the earlier edits were taken.
    bool done()
    {
        const QString mark = QStringLiteral("edited-%1").arg(++m_marks);
        // The mark serves as both id and body, such as "edited-1", then "edited-2".
        m_alice.command(QStringLiteral("send %1/roster %2 %2").arg(jid(QStringLiteral("alice")), mark));
        return !m_alice.waitFor([&](const QJsonObject& m) { return m.value(QStringLiteral("body")).toString() == mark; },
                                15000)
                    .isEmpty();
    }
    void stop() { m_alice.stop(); }

private:
    ChatPeer m_alice;
    int m_marks = 0;
};

} // namespace

// logind (tests/peers/login1-stub.py) on a private bus standing for the
// system bus for the whole program: the system bus is bound once, at its
// first use, and the network watch of a sign-in uses it before any case
// could start one of its own.
class Login1Environment : public ::testing::Environment
{
public:
    // started records whether the bus came up; the logind case asserts it instead of failing here.
    void SetUp() override { started = bus.start(); }
    void TearDown() override { bus.stop(); }
    peers::Login1Bus bus;
    bool started = false;
};

// Registered during static initialization; gtest takes ownership and runs its SetUp before any
// case.
Login1Environment* const g_logind =
    static_cast<Login1Environment*>(::testing::AddGlobalTestEnvironment(new Login1Environment));

// Cases that read back the saved chat-window rows and add roster entries, which TearDown removes.
class ChatWindowsSaving : public ChatWindowsLive
{
protected:
    void TearDown() override
    {
        // The roster entries the case added go again, whatever happened.
        if (!added.isEmpty()) {
            RosterEditor editor;
            if (editor.start()) {
                for (const QString& user : added)
                    editor.remove(user);
                editor.done();
                editor.stop();
            }
        }
        // The base teardown runs last, after the roster edits.
        ChatWindowsLive::TearDown();
    }

    // The rows of the account's chat-window table: contact, tab-window
    // index and index in the tab window, by contact.
    QMap<QString, QPair<int, int>> savedChats()
    {
        QMap<QString, QPair<int, int>> rows;
        QDirIterator files(folder.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QProcess probe;
            // -readonly keeps the probe from changing the database; files that are no database
            // exit non-zero and are skipped.
            probe.start(QStringLiteral("sqlite3"),
                        {QStringLiteral("-readonly"), path,
                         QStringLiteral("SELECT contact, tabWidgetId, indexInTabWidget FROM chatWindowState;")});
            if (!probe.waitForFinished(test_support::scaled(5000)) || probe.exitCode() != 0)
                continue;
            // sqlite3 prints one row per line with fields split by '|'; lines without exactly
            // three fields are ignored.
            for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
                const QList<QByteArray> fields = line.trimmed().split('|');
                if (fields.size() == 3)
                    rows.insert(QString::fromUtf8(fields.at(0)), {fields.at(1).toInt(), fields.at(2).toInt()});
            }
        }
        return rows;
    }

    QStringList added;
};

// Four chats open (one in its own window, one minimized, two as tabs of one
// tab window) when the connection through the proxy is cut: four rows, the
// tabs with their indexes; at the next sign-in they come back, the tabs in
// their tab window (the tabbed setting put back after establishment), but a
// contact removed in the meantime stays away.
TEST_F(ChatWindowsSaving, FourChatsOpenWhenTheConnectionIsCutComeBackAtTheNextSignIn)
{
    ASSERT_TRUE(befriend(QStringLiteral("bob")));
    ASSERT_TRUE(befriend(QStringLiteral("carol")));
    CutProxy proxy;
    ASSERT_TRUE(proxy.start()) << proxy.log().toStdString();
    // Set before the sign-in, so the client's stream goes through the proxy that the case later
    // cuts.
    ProxyEnvironment environment(proxy.port());
    ASSERT_TRUE(signInWith({QStringLiteral("bob"), QStringLiteral("carol")}));
    // At least one tunnel proves the stream really went through the proxy.
    ASSERT_TRUE(test_support::waitUntil([&] { return proxy.tunnels() >= 1; }, 10000))
        << "the stream did not go through the proxy: " << proxy.log().toStdString();

    // Two more contacts of alice's, without accounts behind them.
    {
        RosterEditor editor;
        ASSERT_TRUE(editor.start());
        // Assigned before the edits, so TearDown removes them even if a step fails.
        added = {QStringLiteral("dave"), QStringLiteral("erin")};
        for (const QString& user : added)
            editor.add(user);
        ASSERT_TRUE(editor.done());
        editor.stop();
    }
    auto* roster = roster::RosterManager::getInstance();
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return roster->isJidInRoster(jid(QStringLiteral("dave"))) && roster->isJidInRoster(jid(QStringLiteral("erin"))); },
        15000));

    open(QStringLiteral("bob"));
    open(QStringLiteral("carol"));
    windowOf(QStringLiteral("carol"))->showMinimized();
    ASSERT_TRUE(test_support::waitUntil([&] { return windowOf(QStringLiteral("carol"))->isMinimized(); }));
    // Tabs on only while dave's and erin's chats open, so they become tabs of one tab window.
    chatsessions::ChatSessionManager::getInstance()->setOpenChatInTabbedWindow(true);
    open(QStringLiteral("dave"));
    open(QStringLiteral("erin"));
    auto tabs = chats()->getChatTabbarController();
    ASSERT_EQ(tabs->getTabWindowIdxForSimpleChat(chatOf(QStringLiteral("dave"))), 0);
    ASSERT_EQ(tabs->getTabWindowIdxForSimpleChat(chatOf(QStringLiteral("erin"))), 0);
    const int daveTab = tabs->getSimpleChatIndexInTabWindow(0, chatOf(QStringLiteral("dave")));
    const int erinTab = tabs->getSimpleChatIndexInTabWindow(0, chatOf(QStringLiteral("erin")));
    // Turned off before the cut; the saved rows must still record the tabs.
    chatsessions::ChatSessionManager::getInstance()->setOpenChatInTabbedWindow(false);

    QSignalSpy ended(session, &session_manager::SessionManager::notifySessionEnded);
    ASSERT_TRUE(proxy.cut());
    // Up to 60 s, since the client has to notice the dead tunnel itself.
    ASSERT_TRUE(test_support::waitUntil([&] { return ended.count() >= 1; }, 60000)) << "the cut went unnoticed";
    EXPECT_NE(ended.first().first().value<error_codes::SessionEndedCause>(), error_codes::SIGNED_OUT);
    ASSERT_TRUE(test_support::waitUntil([&] { return chats()->getSimpleChatControllers().isEmpty(); }, 10000));

    const auto rows = savedChats();
    EXPECT_EQ(rows.size(), 4) << QStringList(rows.keys()).join(QLatin1Char(' ')).toStdString();
    // {9, 9} as the default tells a missing row apart from (-1, -1), which marks a chat in its own
    // window.
    EXPECT_EQ(rows.value(jid(QStringLiteral("bob")), {9, 9}), qMakePair(-1, -1));
    EXPECT_EQ(rows.value(jid(QStringLiteral("carol")), {9, 9}), qMakePair(-1, -1)) << "the minimized chat";
    EXPECT_EQ(rows.value(jid(QStringLiteral("dave")), {9, 9}), qMakePair(0, daveTab));
    EXPECT_EQ(rows.value(jid(QStringLiteral("erin")), {9, 9}), qMakePair(0, erinTab));

    // Erin leaves alice's roster before she is back.
    {
        RosterEditor editor;
        ASSERT_TRUE(editor.start());
        editor.remove(QStringLiteral("erin"));
        ASSERT_TRUE(editor.done());
        editor.stop();
    }
    // Erin is already gone from the roster, so TearDown must not remove her again.
    added.removeAll(QStringLiteral("erin"));

    QSignalSpy shown(desktop_ui::ChatWindowPersistenceController::getInstance(),
                     &desktop_ui::ChatWindowPersistenceController::showPersistedChatWindowsEnded);
    // Set when the session is established, after the chat sessions clear it, so the saved chats
    // return as tabs.
    const auto tabbed = QObject::connect(session, &session_manager::SessionManager::notifySessionEstablished, [] {
        chatsessions::ChatSessionManager::getInstance()->setOpenChatInTabbedWindow(true);
    });
    ASSERT_TRUE(signInWith({QStringLiteral("bob"), QStringLiteral("carol")}));
    QObject::disconnect(tabbed);
    // Passes when the signal comes during the wait or has already come during the sign-in.
    ASSERT_TRUE(shown.wait(test_support::scaled(20000)) || shown.count() > 0);
    EXPECT_EQ(shown.last().first().value<desktop_ui::ChatWindowPersistenceController::EndReasons>(),
              desktop_ui::ChatWindowPersistenceController::ShowDone);
    // Three of the four saved chats return; erin's is dropped because she left the roster.
    EXPECT_EQ(chats()->getSimpleChatControllers().size(), 3);
    EXPECT_EQ(chatOf(QStringLiteral("erin")), nullptr) << "a removed contact's chat came back";
    // Tabs on: every chat comes back in the one tab window, dave's tab at
    // its saved place.
    tabs = chats()->getChatTabbarController();
    // Even bob and carol, saved in windows of their own, come back in tab window 0.
    for (const char* user : {"bob", "carol", "dave"}) {
        ASSERT_NE(chatOf(QString::fromLatin1(user)), nullptr) << user;
        EXPECT_EQ(tabs->getTabWindowIdxForSimpleChat(chatOf(QString::fromLatin1(user))), 0) << user;
    }
    EXPECT_EQ(tabs->getSimpleChatIndexInTabWindow(0, chatOf(QStringLiteral("dave"))), daveTab);
    if (onXDesktop())
        ui_test::saveArtifact(windowOf(QStringLiteral("dave"))->window()->grab().toImage(),
                              QStringLiteral("chat-tabs-reopened.png"));
    // The second sign-in opened another tunnel, so it too went through the proxy.
    EXPECT_GE(proxy.tunnels(), 2) << "the second sign-in went around the proxy";
    chatsessions::ChatSessionManager::getInstance()->setOpenChatInTabbedWindow(false);
}

// The sleep logind announces (tests/peers/login1-stub.py on a private system
// bus) reaches the sign-in stack as the shell wires it: the open chats are
// saved once, the sign-out that follows saves nothing more, and they come
// back at the next sign-in.
TEST_F(ChatWindowsSaving, ASleepAnnouncedByLogindSavesTheOpenChatsOnce)
{
    ASSERT_TRUE(g_logind->started) << "no private bus with logind";
    peers::Login1Bus& logind = g_logind->bus;
    // The watcher must see the private logind, or the sleep could not reach it.
    desktop_ui::SleepWatcher watcher;
    ASSERT_TRUE(watcher.isWatching());
    desktop_ui::SignInStack stackView(nullptr);
    // Owned here and deleted below; wired as the shell wires it: a sleep makes the stack prepare
    // to suspend, and its state changes reach the chat registry.
    auto* stack = new desktop_ui::SignInStackController(&stackView, peers::prosody().domain);
    QObject::connect(&watcher, &desktop_ui::SleepWatcher::aboutToSleep, stack,
                     &desktop_ui::SignInStackControllerBase::prepareToSuspend);
    QObject::connect(stack, &desktop_ui::SignInStackControllerBase::notifyStateChanged, chats(),
                     &ChatWindowController::onSuspended);

    ASSERT_TRUE(befriend(QStringLiteral("bob")));
    ASSERT_TRUE(signInWith({QStringLiteral("bob")}));
    open(QStringLiteral("bob"));
    QSignalSpy saved(desktop_ui::ChatWindowPersistenceController::getInstance(),
                     &desktop_ui::ChatWindowPersistenceController::persistChatWindowsEnded);
    QSignalSpy ended(session, &session_manager::SessionManager::notifySessionEnded);

    // A named connection to the stub's bus, used only to make the stub announce a sleep.
    QDBusConnection control = QDBusConnection::connectToBus(QString::fromUtf8(logind.address()), QStringLiteral("sleep"));
    QDBusMessage sleep = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                                        QStringLiteral("/org/freedesktop/login1"),
                                                        QStringLiteral("org.velmora.test.Login1"), QStringLiteral("Sleep"));
    // true asks the stub to announce that the system is about to sleep.
    sleep << true;
    control.call(sleep, QDBus::Block, 5000);
    // The sleep ends alice's session through the sign-in stack, awaited up to 30 s.
    ASSERT_TRUE(test_support::waitUntil([&] { return ended.count() >= 1; }, 30000)) << "the sleep did not sign alice out";
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(stack->getState(), desktop_ui::SIGNIN_SUSPENDED);
    // A short pause before counting again, so a late second save would show.
    test_support::waitPeriod(200);
    EXPECT_EQ(saved.count(), 1) << "saved again";
    EXPECT_TRUE(chats()->getSimpleChatControllers().isEmpty());
    // Only bob's chat was open, so his is the only saved row.
    EXPECT_EQ(savedChats().keys(), QStringList{jid(QStringLiteral("bob"))});
    // The stack is deleted before the next sign-in, so it no longer reacts; the named connection
    // is dropped as well.
    delete stack;
    QDBusConnection::disconnectFromBus(QStringLiteral("sleep"));

    QSignalSpy shown(desktop_ui::ChatWindowPersistenceController::getInstance(),
                     &desktop_ui::ChatWindowPersistenceController::showPersistedChatWindowsEnded);
    // The chat saved at the sleep returns at this sign-in, within 20 s.
    ASSERT_TRUE(signInWith({QStringLiteral("bob")}));
    ASSERT_TRUE(test_support::waitUntil([&] { return windowOf(QStringLiteral("bob")) && windowOf("bob")->isVisible(); }, 20000));
}
