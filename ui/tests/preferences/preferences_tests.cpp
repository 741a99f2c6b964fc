// The preferences window offscreen: which page a request shows, the heights,
// the animation, closing and the session end, and the General, Contact List
// and Chats pages against the settings store of the throw-away home and an
// account database in a temporary folder.
#include "uitestsupport.h"
#include "testsupport.h"

#include "chatsessions/chathistorymanager.h"
#include "chatsessions/chatsessionmanager.h"
#include "persistence/chathistorycontainer.h"
#include "persistence/persistencemanagerimplementation.h"
#include "settings/settingsmanager.h"
#include "settings/linux/runonstartuphandler.h"
#include "ui/accounts/communitieswidget.h"
#include "ui/contactlist/contactlistcontroller.h"
#include "ui/preferences/linux/settinggeneralwidgetcontroller.h"
#include "ui/preferences/linux/settingwindowcontroller.h"
#include "ui/preferences/settingcallwidget.h"
#include "ui/preferences/settingchathistorywidget.h"
#include "ui/preferences/settingcontactlistwidget.h"
#include "ui/preferences/settingcontactlistwidgetcontroller.h"
#include "ui/preferences/settinggeneralwidget.h"
#include "ui/preferences/settingtwitterwidget.h"
#include "ui/preferences/settingvoicewidget.h"
#include "ui/preferences/settingwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace desktop_ui;

// The account the store is started for (handed over through setAccountJidProvider), and the
// contact whose history rows the Chats tests add and count.
const QString kAccount = QStringLiteral("alice@velmora.test");
const QString kBob = QStringLiteral("bob@velmora.test");

// dynamic_cast gives null when the singleton is not this implementation; SetUp asserts on that
// before calling any of the providers.
persistence::PersistenceManagerImplementation* storage()
{
    return dynamic_cast<persistence::PersistenceManagerImplementation*>(
        persistence::PersistenceManager::getInstance());
}

// Answers the next modal box or dialog with the button of that text, or
// rejects it when the text is empty; gives what it saw.
// Lives on the test's stack: the wait for a modal ends with it.
struct ModalAnswer : QObject {
    // The window title of the modal that was handled, copied before it is answered; tests compare
    // it with titles such as "Delete history" or "Save path".
    QString title;
    // Set once a modal has been found, whether it was then clicked, rejected or left to the
    // instead callback.
    bool seen = false;
};

// Waits for a modal by polling from zero-length timers. Each firing looks for the active modal
// and, if there is none yet, schedules itself again. The timer hangs on answer, so destroying
// answer drops any pending poll. When instead is given it runs in place of any click or rejection,
// and button is ignored.
void answerNextModal(ModalAnswer* answer, const QString& button, std::function<void()> instead = {})
{
    // Queued rather than run now, so the caller can go on to open the modal; the timer then fires
    // inside the modal's own event loop while it is up.
    QTimer::singleShot(0, answer, [answer, button, instead]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            // Each retry is a fresh timer, not a nested call on the stack, so polling can go on
            // for as long as no modal appears.
            answerNextModal(answer, button, instead);
            return;
        }
        // Recorded before the instead branch, so the session-end cases still report what they saw.
        answer->seen = true;
        answer->title = modal->windowTitle();
        // The callback decides how the modal ends; if it closes nothing, the modal stays up.
        if (instead) {
            instead();
            return;
        }
        // A message box is answered by exact text match, e.g. "Clear" clicks the button labelled
        // Clear.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            for (QAbstractButton* candidate : box->buttons())
                if (candidate->text() == button) {
                    candidate->click();
                    return;
                }
        }
        // Reached when no labelled button matched, which is how an empty button text turns into a
        // rejection; a modal that is not a QDialog is left open.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    });
}

// Whether the window was released (deleted from the event loop).
bool released(const QPointer<SettingWindow>& window)
{
    // Deferred deletes are flushed on every check, so a window that called deleteLater turns the
    // QPointer null without waiting for the event loop to get to it.
    return test_support::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    });
}

// Each test gets a fresh temporary folder as the account's data folder, a started store and
// history manager, and a short extra animation time. TearDown deletes any window still alive, then
// stops the history manager before the store, the reverse of startup.
class Preferences : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.isValid());
        ASSERT_NE(storage(), nullptr);
        storage()->setDataFolderProvider([path = data.path()] { return path; });
        storage()->setAccountJidProvider([] { return kAccount; });
        // The spy exists before startup() so a success signal emitted during the call is counted;
        // one count shows startup finished within it.
        QSignalSpy success(storage(), &persistence::PersistenceManager::notifyStartupSuccess);
        storage()->startup();
        ASSERT_EQ(success.count(), 1);
        chatsessions::ChatHistoryManager::getInstance()->startup();
        // 50 is the duration AClickOnTheShownPageAnimatesWithoutTheEmptyPage reads back from
        // maximumHeightAnimation; one test raises it to 400 before opening.
        SettingWindow::setAnimationExtraMs(50);
    }

    void TearDown() override
    {
        // After a test has already released the window the pointer is null and this delete does
        // nothing; the controller, created with the window as its argument, goes with it.
        delete view.data();
        chatsessions::ChatHistoryManager::getInstance()->shutdown();
        storage()->shutdown();
    }

    // Every test starts from General; the checks right after setCurrentIndex(…, false) throughout
    // this fixture read the page, title and height at once.
    void open()
    {
        view = new SettingWindow(nullptr);
        controller = new SettingWindowController(view);
        controller->setCurrentIndex(SETTINGS_GENERAL, false);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    }

    // The history of the account started in SetUp, stored in this test's temporary folder.
    static persistence::ChatHistoryContainer* history()
    {
        return persistence::PersistenceManager::getInstance()->getChatHistoryContainer();
    }
    static int bobsRows()
    {
        // The end bound is one day ahead, so rows stamped with the current time in addRows fall
        // before it; int max leaves the count itself unbounded.
        return history()->getCountMessages(kBob, std::numeric_limits<int>::max(),
                                           QDateTime::currentDateTimeUtc().addDays(1));
    }
    static void addRows(int count)
    {
        // Saves count system rows for kBob, stamped now, with message type 0; e.g. addRows(3)
        // gives "row 0", "row 1", "row 2".
        for (int i = 0; i < count; ++i)
            history()->saveSystemMessage(QStringLiteral("row %1").arg(i), QDateTime::currentDateTimeUtc(), kBob,
                                         object_library::ChatHistoryData::MessageType(0));
    }

    // Invalid if the folder could not be made; SetUp stops the test then.
    QTemporaryDir data;
    // Guarded pointers, since closing or a session end deletes the window and its controller while
    // the test still holds them.
    QPointer<SettingWindow> view;
    QPointer<SettingWindowController> controller;
};

// ---- which page a request shows ------------------------------------------

struct TabCase {
    // Suffix of the generated test name.
    const char* name;
    // The index passed to setCurrentIndex, including out-of-range values.
    int tab;
    // objectName expected of the stacked widget's current page.
    const char* page;
    // Expected as both the window title and the text of the single checked action.
    const char* title;
};

class PageRequest : public Preferences, public ::testing::WithParamInterface<TabCase>
{
};

TEST_P(PageRequest, ShowsItsPageChecksItsActionAndNamesTheWindow)
{
    open();
    controller->setCurrentIndex(GetParam().tab, false);
    QWidget* current = view->stackedWidget->currentWidget();
    EXPECT_EQ(current->objectName(), QString::fromLatin1(GetParam().page));
    EXPECT_EQ(view->windowTitle(), QString::fromLatin1(GetParam().title));
    // The window is the page's minimum height plus 57; e.g. Contact List at 329 means a page
    // minimum of 272, Calls at 441 one of 384.
    EXPECT_EQ(view->height(), current->minimumHeight() + 57);
    // All seven page actions, Twitter included even when it is left off the toolbar; exactly one
    // must be checked.
    const QList<QAction*> checked{view->actionGeneral, view->actionAccounts, view->actionChats, view->actionCalls,
                                  view->actionAudio, view->actionContactList, view->actionTwitter};
    int checkedCount = 0;
    for (QAction* action : checked)
        if (action->isChecked()) {
            ++checkedCount;
            EXPECT_EQ(action->text(), QString::fromLatin1(GetParam().title));
        }
    EXPECT_EQ(checkedCount, 1);
}

// Indices 4 to 9 each pick their own page; -1, 0 to 3 and 10 all fall back to General with its
// title.
INSTANTIATE_TEST_SUITE_P(
    Table, PageRequest,
    ::testing::Values(TabCase{"Minus1", -1, "pageGeneral", "General"}, TabCase{"Zero", 0, "pageGeneral", "General"},
                      TabCase{"Wallpaper1", 1, "pageGeneral", "General"},
                      TabCase{"Profile2", 2, "pageGeneral", "General"},
                      TabCase{"Account3", 3, "pageGeneral", "General"},
                      TabCase{"Accounts4", 4, "pageAccounts", "Accounts"},
                      TabCase{"Chats5", 5, "pageChats", "Chats"}, TabCase{"Calls6", 6, "pageCalls", "Calls"},
                      TabCase{"Audio7", 7, "pageVoice", "Audio"},
                      TabCase{"ContactList8", 8, "pageContactList", "Contact List"},
                      TabCase{"Twitter9", 9, "pageTwitter", "Twitter"}, TabCase{"Ten", 10, "pageGeneral", "General"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Preferences, WindowHeightsFollowThePages)
{
    open();
    controller->setCurrentIndex(SETTINGS_CONTACT_LIST, false);
    // Same heights the PageRequest formula gives; the width stays 600 across both pages.
    EXPECT_EQ(view->height(), 329);
    controller->setCurrentIndex(SETTINGS_CALLS, false);
    EXPECT_EQ(view->height(), 441);
    EXPECT_EQ(view->width(), 600);
}

// SetUp sets no Twitter gateway, so its button is missing, yet a direct request still shows the
// Twitter page and title.
TEST_F(Preferences, WithoutAnActiveTwitterGatewayTheToolBarHasNoTwitterButton)
{
    open();
    EXPECT_FALSE(view->settingToolBar->actions().contains(view->actionTwitter));
    EXPECT_TRUE(view->settingToolBar->actions().contains(view->actionGeneral));
    controller->setCurrentIndex(SETTINGS_TWITTER, false);
    EXPECT_EQ(view->stackedWidget->currentWidget(), view->pageTwitter);
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Twitter"));
}

TEST_F(Preferences, ASecondToolBarClickDuringTheAnimationEndsOnTheLastPageAsked)
{
    // Long enough that the animation is still running after the 20 ms wait, so the second click
    // lands in the middle of it.
    SettingWindow::setAnimationExtraMs(400);
    open();
    view->actionCalls->trigger();
    // During a switch to another page the stack shows pageEmty until the animation ends.
    EXPECT_EQ(view->stackedWidget->currentWidget(), view->pageEmty);
    QTest::qWait(20);
    view->actionContactList->trigger();
    // animationGroup() is checked for null first, since the group may not exist yet when polling
    // starts.
    ASSERT_TRUE(test_support::waitUntil([&] { return view->animationGroup() && view->animationGroup()->state() == QAbstractAnimation::Stopped; }));
    EXPECT_EQ(view->stackedWidget->currentWidget(), view->pageContactList);
    EXPECT_EQ(view->height(), 329);
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Contact List"));
}

// Clicking the action of the page already shown keeps General current from the start rather than
// passing through pageEmty.
TEST_F(Preferences, AClickOnTheShownPageAnimatesWithoutTheEmptyPage)
{
    open();
    view->actionGeneral->trigger();
    EXPECT_EQ(view->stackedWidget->currentWidget(), view->pageGeneral);
    ASSERT_TRUE(view->animationGroup());
    // Equal to the extra time set in SetUp.
    EXPECT_EQ(view->maximumHeightAnimation()->duration(), 50);
    ASSERT_TRUE(test_support::waitUntil([&] { return view->animationGroup()->state() == QAbstractAnimation::Stopped; }));
    EXPECT_EQ(view->stackedWidget->currentWidget(), view->pageGeneral);
}

TEST_F(Preferences, TheCallsPageGrowingSwitchesToItWithAnimation)
{
    open();
    // Growth reported by the Calls page's controller is enough to move the window to Calls; the
    // switch is animated, hence the wait.
    emit controller->callController()->notifyWindowSizeChanged();
    ASSERT_TRUE(test_support::waitUntil([&] { return view->stackedWidget->currentWidget() == view->pageCalls; }));
    EXPECT_EQ(controller->currentIndex(), SETTINGS_CALLS);
}

// Closing emits notifySave once and then deletes the window later; the controller goes with it.
TEST_F(Preferences, ClosingSavesAndReleasesTheWindow)
{
    open();
    QSignalSpy save(view.data(), &SettingWindow::notifySave);
    EXPECT_TRUE(view->close());
    EXPECT_EQ(save.count(), 1);
    ASSERT_TRUE(released(view));
    EXPECT_TRUE(controller.isNull());
}

TEST_F(Preferences, TheSessionEndReleasesTheWindowWithoutSaving)
{
    open();
    QSignalSpy save(view.data(), &SettingWindow::notifySave);
    // A session end releases the window without emitting notifySave, unlike an ordinary close.
    controller->onSessionEnded(error_codes::SessionEndedCause(0));
    ASSERT_TRUE(released(view));
    EXPECT_EQ(save.count(), 0);
}

TEST_F(Preferences, TheAccountsPageHoldsTheCommunityList)
{
    open();
    // Index 0 of the stack holds the community list.
    EXPECT_NE(qobject_cast<CommunitiesWidget*>(view->stackedWidget->widget(0)), nullptr);
    ASSERT_NE(controller->communitiesController(), nullptr);
    // Setting a null gateway leaves the window showing the Accounts page, visible.
    controller->setGateway(nullptr);
    EXPECT_EQ(view->stackedWidget->currentWidget(), view->pageAccounts);
    EXPECT_TRUE(view->pageAccounts->isVisible());
}

// ---- Chats page -------------------------------------------------------

TEST_F(Preferences, AStoredPageSizeOutsideTheListShowsTwentyFiveAndStays)
{
    // 30 is not among the six entries, whose values run from 0 ("No messages") to 200 at index 5.
    chatsessions::ChatSessionManager::getInstance()->setChatHistoryPageSize(30);
    open();
    // The combo falls back to the 25 entry while the store keeps 30 until an entry is picked.
    EXPECT_EQ(view->pageChats->cmbMessagesCount->currentData().toInt(), 25);
    EXPECT_EQ(chatsessions::ChatSessionManager::getInstance()->getChatHistoryPageSize(), 30);
    view->pageChats->cmbMessagesCount->setCurrentIndex(0);
    EXPECT_EQ(chatsessions::ChatSessionManager::getInstance()->getChatHistoryPageSize(), 0);
    view->pageChats->cmbMessagesCount->setCurrentIndex(5);
    EXPECT_EQ(chatsessions::ChatSessionManager::getInstance()->getChatHistoryPageSize(), 200);
    EXPECT_EQ(view->pageChats->cmbMessagesCount->count(), 6);
    EXPECT_EQ(view->pageChats->cmbMessagesCount->itemText(0), QStringLiteral("No messages"));
    EXPECT_EQ(view->pageChats->cmbMessagesCount->itemText(3), QStringLiteral("Last 50 messages"));
}

// Unticking stores false at once but leaves the count combo enabled; the setting is put back to
// true at the end so the singleton does not carry it into later tests.
TEST_F(Preferences, UntickingSaveMessagesStoresItAndLeavesTheCount)
{
    chatsessions::ChatSessionManager::getInstance()->setEnableChatHistory(true);
    open();
    ASSERT_TRUE(view->pageChats->chkSaveMessages->isChecked());
    view->pageChats->chkSaveMessages->click();
    EXPECT_FALSE(chatsessions::ChatSessionManager::getInstance()->isEnableChatHistory());
    EXPECT_TRUE(view->pageChats->cmbMessagesCount->isEnabled());
    chatsessions::ChatSessionManager::getInstance()->setEnableChatHistory(true);
}

struct ClearCase {
    const char* name;
    // The empty string is the rejection case in answerNextModal.
    const char* button;   // empty: the box is rejected
    bool sessionEnds;     // the window goes while the box is up
    // Whether Bob's three rows are gone afterwards.
    bool cleared;
};

class ClearHistory : public Preferences, public ::testing::WithParamInterface<ClearCase>
{
};

// click() returns only after the confirmation box has closed, so seen and title can be checked
// straight after it; only the Clear button leaves zero rows.
TEST_P(ClearHistory, OnlyTheClearButtonEmptiesTheHistory)
{
    addRows(3);
    ASSERT_EQ(bobsRows(), 3);
    open();
    controller->setCurrentIndex(SETTINGS_CHATS, false);
    ModalAnswer answer;
    // Captured by value and checked before use, since the controller may already be gone when the
    // timer fires.
    QPointer<SettingWindowController> owner = controller;
    if (GetParam().sessionEnds)
        answerNextModal(&answer, QString(), [owner] {
            if (owner)
                owner->onSessionEnded(error_codes::SessionEndedCause(0));
            // The box of the session is withdrawn with the session.
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                modal->reject();
        });
    else
        answerNextModal(&answer, QString::fromLatin1(GetParam().button));
    view->pageChats->btnDeleteHistory->click();
    EXPECT_TRUE(answer.seen);
    EXPECT_EQ(answer.title, QStringLiteral("Delete history"));
    // The window has to be released before counting, so the rows are read after the session has
    // fully ended.
    if (GetParam().sessionEnds)
        ASSERT_TRUE(released(view));
    EXPECT_EQ(bobsRows(), GetParam().cleared ? 0 : 3);
}

INSTANTIATE_TEST_SUITE_P(Table, ClearHistory,
                         ::testing::Values(ClearCase{"Clear", "Clear", false, true},
                                           ClearCase{"Cancel", "Cancel", false, false},
                                           ClearCase{"Rejected", "", false, false},
                                           ClearCase{"SessionEnds", "", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- General page -----------------------------------------------------

TEST_F(Preferences, TheAwayTimeOutFollowsTheBoxAndTheMinutes)
{
    // -1 is the stored "off": box unticked, minutes at 0 and disabled.
    settings::SettingsManager::setBehaviorSetting(settings::AwayTimeout, -1);
    open();
    auto* page = view->pageGeneral;
    EXPECT_FALSE(page->chkAfter->isChecked());
    EXPECT_EQ(page->cmbMinutes->value(), 0);
    EXPECT_FALSE(page->cmbMinutes->isEnabled());
    page->chkAfter->click();
    EXPECT_TRUE(page->cmbMinutes->isEnabled());
    page->cmbMinutes->setValue(7);
    EXPECT_EQ(settings::SettingsManager::getBehaviorSetting(settings::AwayTimeout).toInt(), 7);
    page->cmbMinutes->setValue(0);
    // Setting the minutes to 0 stores -1, the same as unticking.
    EXPECT_EQ(settings::SettingsManager::getBehaviorSetting(settings::AwayTimeout).toInt(), -1);
    page->cmbMinutes->setValue(12);
    page->chkAfter->click();
    // Unticking stores -1 even though 12 is still shown in the minutes.
    EXPECT_EQ(settings::SettingsManager::getBehaviorSetting(settings::AwayTimeout).toInt(), -1);
    // Ticking again takes the minutes shown.
    page->chkAfter->click();
    EXPECT_EQ(settings::SettingsManager::getBehaviorSetting(settings::AwayTimeout).toInt(), 12);
}

TEST_F(Preferences, AStoredAwayTimeOutOpensTicked)
{
    // A positive stored value opens ticked with that many minutes, enabled.
    settings::SettingsManager::setBehaviorSetting(settings::AwayTimeout, 10);
    open();
    EXPECT_TRUE(view->pageGeneral->chkAfter->isChecked());
    EXPECT_EQ(view->pageGeneral->cmbMinutes->value(), 10);
    EXPECT_TRUE(view->pageGeneral->cmbMinutes->isEnabled());
}

TEST_F(Preferences, TheChatSoundIsStoredAtOnce)
{
    // Stored on the click itself, with no save step.
    settings::SettingsManager::setNotificationSetting(settings::IncomingChatMessageSound, true);
    open();
    ASSERT_TRUE(view->pageGeneral->chkPlaySound->isChecked());
    view->pageGeneral->chkPlaySound->click();
    EXPECT_FALSE(settings::SettingsManager::getNotificationSettings(settings::IncomingChatMessageSound).toBool());
}

TEST_F(Preferences, TheFolderEntryShowsTheStoredFolderAndOtherOpensTheDialog)
{
    // The stored folder does not exist yet; opening the page makes it.
    QTemporaryDir base;
    const QString stored = base.path() + QStringLiteral("/Incoming");
    settings::SettingsManager::setBehaviorSetting(settings::PathToReceivedFiles, stored);
    open();
    auto* combo = view->pageGeneral->cmbFileLocation;
    EXPECT_TRUE(QFileInfo(stored).isDir()) << "a missing folder is made";
    // Entry 0 shows only the last path component and keeps the full path as its data; entry 2 is
    // "Other...".
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Incoming"));
    EXPECT_EQ(combo->itemData(0).toString(), stored);
    EXPECT_EQ(combo->itemText(2), QStringLiteral("Other..."));
    ModalAnswer answer;
    answerNextModal(&answer, QString());
    combo->setCurrentIndex(2);
    // Unlike the Delete history click, choosing "Other..." returns before the dialog opens, so the
    // test waits for it.
    ASSERT_TRUE(test_support::waitUntil([&] { return answer.seen; }));
    EXPECT_EQ(answer.title, QStringLiteral("Save path"));
    // A rejected dialog puts the selection back on entry 0 and leaves the stored path as it was.
    ASSERT_TRUE(test_support::waitUntil([&] { return combo->currentIndex() == 0; }));
    EXPECT_EQ(settings::SettingsManager::getBehaviorSetting(settings::PathToReceivedFiles).toString(), stored);
}

TEST_F(Preferences, TheSessionEndWithTheFolderDialogOpenLeavesNothingBehind)
{
    open();
    ModalAnswer answer;
    QPointer<SettingWindowController> owner = controller;
    // The callback ends the session and leaves the dialog alone, so the window has to go with the
    // dialog still open.
    answerNextModal(&answer, QString(), [owner] {
        if (owner)
            owner->onSessionEnded(error_codes::SessionEndedCause(0));
    });
    const QString before = settings::SettingsManager::getBehaviorSetting(settings::PathToReceivedFiles).toString();
    view->pageGeneral->cmbFileLocation->setCurrentIndex(2);
    ASSERT_TRUE(test_support::waitUntil([&] { return answer.seen; }));
    ASSERT_TRUE(released(view));
    // The path read before the dialog opened is still stored after the session has ended.
    EXPECT_EQ(settings::SettingsManager::getBehaviorSetting(settings::PathToReceivedFiles).toString(), before);
}

TEST_F(Preferences, StartAtLoginAddsAValidAutostartEntryAndRemovesIt)
{
    settings::SettingsManager::setApplicationSetting(settings::RunOnStartup, false);
    open();
    // Path the handler writes the autostart entry to; it must be absent before the tick.
    const QString entry = settings::RunOnStartupHandler::autostartEntryPath();
    ASSERT_FALSE(view->pageGeneral->chkStartVelmora->isChecked());
    ASSERT_FALSE(QFileInfo::exists(entry));
    view->pageGeneral->chkStartVelmora->click();
    ASSERT_TRUE(QFileInfo::exists(entry)) << entry.toStdString();
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {entry});
    // Needs the desktop-file-validate tool to run; if it cannot start, waitForFinished returns
    // false and the test stops here.
    ASSERT_TRUE(validate.waitForFinished(test_support::scaled(10000)));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    view->pageGeneral->chkStartVelmora->click();
    EXPECT_FALSE(QFileInfo::exists(entry));
}

TEST_F(Preferences, UntickingRememberForgetsTheCredentials)
{
    // Login on startup stored true makes Remember open ticked; unticking clears all three flags
    // and empties the stored username.
    settings::SettingsManager::setApplicationSetting(settings::LoginOnStartup, true);
    settings::SettingsManager::setApplicationSetting(settings::Username, QStringLiteral("alice"));
    open();
    ASSERT_TRUE(view->pageGeneral->chkRemember->isChecked());
    view->pageGeneral->chkRemember->click();
    for (auto key : {settings::LoginOnStartup, settings::RememberPassword, settings::RememberUsername})
        EXPECT_FALSE(settings::SettingsManager::getApplicationSetting(key).toBool()) << int(key);
    EXPECT_EQ(settings::SettingsManager::getApplicationSetting(settings::Username).toString(), QString());
}

TEST_F(Preferences, WithoutASecretServiceRememberUnticksAndSaysSoOnce)
{
    // Points the session bus at a socket path that does not exist, so no secret service is
    // reachable; the lowered timeout keeps the failing lookup short.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velmora-test-bus");
    settings::SettingsManager::setSecretServiceTimeout(2000);
    settings::SettingsManager::setApplicationSetting(settings::LoginOnStartup, false);
    open();
    ModalAnswer answer;
    answerNextModal(&answer, QStringLiteral("OK"));
    view->pageGeneral->chkRemember->click();
    EXPECT_TRUE(answer.seen);
    EXPECT_FALSE(view->pageGeneral->chkRemember->isChecked());
    for (auto key : {settings::LoginOnStartup, settings::RememberPassword, settings::RememberUsername})
        EXPECT_FALSE(settings::SettingsManager::getApplicationSetting(key).toBool()) << int(key);
    // A second refusal unticks again without a second box.
    ModalAnswer again;
    answerNextModal(&again, QStringLiteral("OK"));
    view->pageGeneral->chkRemember->click();
    EXPECT_FALSE(view->pageGeneral->chkRemember->isChecked());
    // Gives the pending poll of again one pass of the event loop; no box has appeared by then, and
    // again's destruction at the end of the test cancels the poll.
    QTest::qWait(0);
    EXPECT_FALSE(again.seen);
    // Puts back the timeout value the other tests run with.
    settings::SettingsManager::setSecretServiceTimeout(30000);
}

// ---- Contact List page ------------------------------------------------

struct ContactListCase {
    const char* name;
    // Stored as ContactListViewMode when valid.
    QVariant viewMode;       // invalid: nothing stored
    // Stored as HideOfflineContacts when valid.
    QVariant hideOffline;    // invalid: nothing stored
    // Expected state of the Double layout radio and of the preview's "normal" property on opening.
    bool normalShown;
    bool commonShowsNormal;  // after updateCommonOptions()
    // Expected tick of Show offline.
    bool offlineShown;
};

class ContactListPage : public Preferences, public ::testing::WithParamInterface<ContactListCase>
{
};

TEST_P(ContactListPage, OpensOnTheStoredState)
{
    // Both keys are removed first, so the NothingStored case starts from absent keys whatever
    // earlier tests stored.
    auto& store = settings::SettingsManager::userSettings();
    store.remove(QStringLiteral("Behavior/ContactListViewMode"));
    store.remove(QStringLiteral("Behavior/HideOfflineContacts"));
    if (GetParam().viewMode.isValid())
        settings::SettingsManager::setBehaviorSetting(settings::ContactListViewMode, GetParam().viewMode);
    if (GetParam().hideOffline.isValid())
        settings::SettingsManager::setBehaviorSetting(settings::HideOfflineContacts, GetParam().hideOffline);
    open();
    auto* page = view->pageContactList;
    EXPECT_EQ(page->checkDoubleLayout->isChecked(), GetParam().normalShown);
    EXPECT_EQ(page->checkSingleLayout->isChecked(), !GetParam().normalShown);
    EXPECT_EQ(page->labelDoubleLayout->property("normal").toBool(), GetParam().normalShown);
    EXPECT_EQ(page->chkShowOffline->isChecked(), GetParam().offlineShown);
    // After updateLayoutOptions the layout radio is checked again against commonShowsNormal.
    controller->updateLayoutOptions();
    EXPECT_EQ(page->checkDoubleLayout->isChecked(), GetParam().commonShowsNormal);
}

// Nothing stored opens compact with offline contacts shown; mode 0 opens normal; mode 1 with hide
// true opens compact with offline hidden; mode 2 opens normal but is compact after
// updateLayoutOptions.
INSTANTIATE_TEST_SUITE_P(
    Table, ContactListPage,
    ::testing::Values(ContactListCase{"NothingStored", QVariant(), QVariant(), false, false, true},
                      ContactListCase{"Normal", 0, false, true, true, true},
                      ContactListCase{"Compact", 1, true, false, false, false},
                      ContactListCase{"UnknownModeTwo", 2, QVariant(), true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Preferences, ShowOfflineFlipsTheStoredValueAndTwoClicksRestoreIt)
{
    // With no stored value the box opens ticked; each click stores the opposite of the tick.
    settings::SettingsManager::userSettings().remove(QStringLiteral("Behavior/HideOfflineContacts"));
    open();
    auto* box = view->pageContactList->chkShowOffline;
    ASSERT_TRUE(box->isChecked());
    box->click();
    EXPECT_TRUE(settings::SettingsManager::getBehaviorSetting(settings::HideOfflineContacts).toBool());
    EXPECT_FALSE(box->isChecked());
    box->click();
    EXPECT_FALSE(settings::SettingsManager::getBehaviorSetting(settings::HideOfflineContacts).toBool());
    EXPECT_TRUE(box->isChecked());
}

// Changes announced by the contact list controller move the radios and the box on the page, but
// the stored mode 0 and hide false stay as they were.
TEST_F(Preferences, TheContactListsOwnChangesMoveThePageWithoutStoring)
{
    settings::SettingsManager::setBehaviorSetting(settings::ContactListViewMode, 0);
    settings::SettingsManager::setBehaviorSetting(settings::HideOfflineContacts, false);
    open();
    auto* page = view->pageContactList;
    QSignalSpy toggled(page->checkDoubleLayout, &QRadioButton::toggled);
    emit ContactListController::getInstance()->notifyViewModeChanged(true);
    EXPECT_TRUE(page->checkSingleLayout->isChecked());
    EXPECT_FALSE(page->labelDoubleLayout->property("normal").toBool());
    // The Double layout radio emits no toggled while the page follows the controller, so nothing
    // reacts to it as a change made here.
    EXPECT_EQ(toggled.count(), 0);
    emit ContactListController::getInstance()->notifyHideOfflineContactsChanged(true);
    EXPECT_FALSE(page->chkShowOffline->isChecked());
    EXPECT_FALSE(settings::SettingsManager::getBehaviorSetting(settings::HideOfflineContacts).toBool());
    EXPECT_EQ(settings::SettingsManager::getBehaviorSetting(settings::ContactListViewMode).toInt(), 0);
}

// ---- what a person looks at ---------------------------------------------

TEST_F(Preferences, ScreenshotsOfEachPage)
{
    open();
    const QList<QPair<int, QString>> pages{{SETTINGS_GENERAL, QStringLiteral("general")},
                                           {SETTINGS_CONTACT_LIST, QStringLiteral("contact-list")},
                                           {SETTINGS_ACCOUNTS, QStringLiteral("accounts")},
                                           {SETTINGS_CALLS, QStringLiteral("calls")},
                                           {SETTINGS_CHATS, QStringLiteral("chats")},
                                           {SETTINGS_AUDIO, QStringLiteral("audio")},
                                           {SETTINGS_TWITTER, QStringLiteral("twitter")}};
    // Pages are visited in a different order from their indices, so each screenshot comes after a
    // change from another page.
    for (const auto& [tab, name] : pages) {
        controller->setCurrentIndex(tab, false);
        QCoreApplication::processEvents();
        const QImage shot = ui_test::saveScreenshot(view, QStringLiteral("preferences-%1.png").arg(name));
        // The grab is in device pixels; dividing by the device pixel ratio gives logical pixels
        // comparable to the window height.
        EXPECT_EQ(shot.height() / shot.devicePixelRatio(), view->height()) << name.toStdString();
    }
}

} // namespace
