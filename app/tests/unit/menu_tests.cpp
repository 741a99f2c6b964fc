// The main window's menus without a server, as a user finds them: every
// menu with its entries in order, the development entries only in debug
// mode, each entry reaching the window or page it names, the sort order and
// the offline contacts kept for the next start, the style sheet reloaded
// from its file, the tray's signed-out picture, and the question that
// offers a group-chat invitation the client does not join by itself.
#include "chatsessions/chatsessionmanager.h"
#include "command_library/chatcommands.h"
#include "command_library/transaction.h"
#include "internationalization/internationalization.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "session_manager/sessionmanager.h"
#include "settings/settingsmanager.h"
#include "testsupport.h"
#include "uitestsupport.h"
#include "ui/cards/contactwindowstandins.h"
#include "ui/contactlist/contactlistcontroller.h"
#include "ui/linux/dock.h"
#include "ui/shell/chatroominvitationprompt.h"
#include "ui/shell/mainwindow.h"
#include "ui/shell/mainwindowactionhandler.h"
#include "ui/shell/mainwindowcontroller.h"
#include "ui/shell/openwindowscontroller.h"
#include "welkin/welkinmanager.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>
#include "../../../ui/tests/profiles/profiletesting.h"

namespace {

using desktop_ui::MainWindowController;

// The shipped style sheet and fonts for as long as it lives.
using ShippedStyle = ui_test::ShippedLook;

// The main window and its controller, signed out, offscreen; debug mode
// on request.
class MainWindowMenus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        internationalization::International::getInstance()->installTranslator(QString());
        open(false);
    }

    // Every top-level widget the entries opened is closed, and events run for 20 more, so no
    // dialog or pending close carries into the next test.
    void TearDown() override
    {
        close();
        for (QWidget* widget : QApplication::topLevelWidgets())
            widget->close();
        test_support::processEventsFor(20);
    }

    void open(bool debug)
    {
        window = new desktop_ui::MainWindow(nullptr);
        MainWindowController::initSingleton(window, QStringLiteral("example.org"), debug);
        controller = MainWindowController::getInstance();
    }

    void close()
    {
        MainWindowController::destroyInstance();
        // If anything already deleted the window, the QPointer reads null and this delete does
        // nothing.
        delete window.data();
        controller = nullptr;
    }

    // The signed-in menus without a server.
    void establish() { controller->onEstablished(); }

    // The entries of a menu by object name: "-" for a separator, a
    // submenu by its own name.
    static QStringList entries(QMenu* menu)
    {
        // For example, the signed-in File menu gives actionAbout, actionCheckUpdates,
        // actionApplicationSettings, "-", actionExit.
        QStringList names;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                names << QStringLiteral("-");
            else if (action->menu())
                names << action->menu()->objectName();
            else
                names << action->objectName();
        }
        return names;
    }

    // Takes each bar entry to open a menu, since it reads the menu's object name without checking
    // for one.
    QStringList menuBar() const
    {
        QStringList names;
        for (QAction* entry : window->mainMenuBar->actions())
            names << entry->menu()->objectName();
        return names;
    }

    // A QPointer, so close() and the tests can tell whether the window still exists.
    QPointer<desktop_ui::MainWindow> window;
    MainWindowController* controller = nullptr;
};

// The menu bar grows from the File menu alone to six menus when the session is established, and
// shrinks back when the session ends with SIGNED_OUT.
TEST_F(MainWindowMenus, SignedOutTheFileMenuAloneSignedInEveryMenuInOrder)
{
    EXPECT_EQ(menuBar(), QStringList({"menuFile"}));
    establish();
    EXPECT_EQ(menuBar(),
              QStringList({"menuFile", "menuAccount", "menuView", "menuContacts", "menuWindow", "menuHelp"}));
    QStringList titles;
    for (QAction* entry : window->mainMenuBar->actions())
        titles << entry->text();
    EXPECT_EQ(titles, QStringList({"Velmora", "Account", "View", "Contacts", "Window", "Help"}));
    controller->onSessionEnded(error_codes::SIGNED_OUT);
    EXPECT_EQ(menuBar(), QStringList({"menuFile"}));
    // The two that need the session wait for the next one.
    EXPECT_FALSE(window->actionApplicationSettings->isEnabled());
    EXPECT_FALSE(window->actionCheckUpdates->isEnabled());
    {
        ShippedStyle style;
        ui_test::saveScreenshot(window->menuFile, QStringLiteral("main-window-menuFile-signed-out.png"));
    }
    establish();
    EXPECT_TRUE(window->actionApplicationSettings->isEnabled());
    EXPECT_TRUE(window->actionCheckUpdates->isEnabled());
}

// At the width the window opens with, the signed-in bar shows every menu
// title in full: none is hidden behind the bar's extension button.
TEST_F(MainWindowMenus, AtTheOpeningWidthTheBarShowsEveryMenu)
{
    // The window as the client builds it at its first start: the shipped
    // look in force before the window exists, and no geometry saved (the
    // fixture's window saved its own as it went).
    close();
    settings::SettingsManager::setApplicationSetting(settings::WindowGeometry, QVariant());
    ShippedStyle style;
    open(false);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    establish();
    QMenuBar* bar = window->mainMenuBar;
    // The bar lays itself out again on its own resize event.
    bar->resize(bar->width() - 1, bar->height());
    bar->resize(window->width(), bar->height());
    QCoreApplication::processEvents();
    ui_test::saveScreenshot(window, QStringLiteral("main-window-menu-bar.png"));
    ASSERT_EQ(bar->actions().size(), 6);
    for (QAction* entry : bar->actions()) {
        // An empty geometry means the entry was moved out of the bar; a rectangle not inside the
        // bar's own means its title is cut off.
        const QRect place = bar->actionGeometry(entry);
        EXPECT_FALSE(place.isEmpty()) << entry->text().toStdString() << " has no place in the bar";
        EXPECT_TRUE(bar->rect().contains(place)) << entry->text().toStdString() << " runs past the bar";
    }
    // Qt names the bar's overflow button this way; the check passes if the button is absent or
    // hidden.
    auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    EXPECT_TRUE(!more || more->isHidden()) << "the bar offers its extension button";
    // Within the widest the window may be.
    EXPECT_LE(window->width(), 525);
    EXPECT_GE(window->width(), 320);
}

// entries holds what entries() returns, with "-" for separators; texts skips separators, and a
// submenu contributes its own title, as menuChange_status appears as "Change Status".
struct MenuCase {
    const char* menu;
    QStringList entries;
    QStringList texts;  // of the entries that are no separators, in order
};

// Lets gtest print a failing case by its menu name.
void PrintTo(const MenuCase& c, std::ostream* os)
{
    *os << c.menu;
}

class Menus : public MainWindowMenus, public ::testing::WithParamInterface<MenuCase>
{
};

TEST_P(Menus, HoldTheirEntriesInOrderWithTheirTexts)
{
    ShippedStyle style;
    establish();
    // findChild searches the whole window, so submenus such as menuSortContacts are checked the
    // same way as the bar's menus.
    auto* menu = window->findChild<QMenu*>(QString::fromLatin1(GetParam().menu));
    ASSERT_TRUE(menu);
    ui_test::saveScreenshot(menu, QStringLiteral("main-window-%1.png").arg(QString::fromLatin1(GetParam().menu)));
    EXPECT_EQ(entries(menu), GetParam().entries);
    QStringList texts;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << action->text();
    EXPECT_EQ(texts, GetParam().texts);
}

// The lambda names each test after its menu, so each name must be unique and valid as a test name;
// note that actionOffline is shown as "Invisible".
INSTANTIATE_TEST_SUITE_P(
    SignedIn, Menus,
    ::testing::Values(
        MenuCase{"menuFile",
                 {"actionAbout", "actionCheckUpdates", "actionApplicationSettings", "-", "actionExit"},
                 {"About Velmora", "Check for Updates", "Application settings", "Exit"}},
        MenuCase{"menuAccount",
                 {"actionSignOff", "menuChange_status", "actionChangePassword", "actionViewProfile",
                  "actionManageCommunities", "-", "actionBuyVelmoraOutCredit", "actionViewVelmoraOutAccount",
                  "actionWelkin"},
                 {"Sign Out", "Change Status", "Change Password...", "My Profile...", "Add Account...",
                  "Buy VelmoraOut Credit...", "View VelmoraOut Account", "Welkin"}},
        MenuCase{"menuChange_status",
                 {"actionOnline", "actionAway", "actionBusy", "actionOffline"},
                 {"Online", "Away", "Busy", "Invisible"}},
        MenuCase{"menuView",
                 {"actionContactList", "actionKeypad", "actionMessageList", "-", "actionNormal", "actionCompact", "-",
                  "menuSortContacts", "-", "actionShowOfflineContacts"},
                 {"Contact List", "Keypad", "Message List", "Normal Layout", "Compact Layout", "Sort Contacts",
                  "Show Offline Contacts"}},
        MenuCase{"menuSortContacts",
                 {"actionSortByName", "actionSortByCommunity", "actionSortByStatus"},
                 {"By Name", "By Community", "By Status"}},
        // Without group calls (capability 16) the entry is left out.
        MenuCase{"menuContacts",
                 {"actionAddContact", "actionAddPhoneNumber", "-", "actionCreateGroup", "actionStartGroupChat",
                  "actionMessagesFiles"},
                 {"Add Contact...", "Add Phone Number...", "Add Group...", "Start Group Chat...",
                  QString::fromUtf8("Send File/Message\u2026")}},
        MenuCase{"menuHelp",
                 {"actionHelp", "actionWebsite", "actionForum", "actionDownloadMobile"},
                 {"Velmora help", "Visit the Velmora website", "Visit the Velmora Forum",
                  "Download Velmora for your mobile phone..."}}),
    [](const ::testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.menu); });

// Without debug mode none of the three entries is in the View menu; reopened with debug mode, the
// first two come last behind a separator, and the third is still absent.
TEST_F(MainWindowMenus, TheDevelopmentEntriesOnlyInDebugModeThePaidCallTestNever)
{
    establish();
    auto* view = controller->menuNamed(QStringLiteral("menuView"));
    ASSERT_TRUE(view);
    for (const char* name : {"actionDebug", "actionLoadStylesheet", "actionVelmoraOutTest"})
        EXPECT_FALSE(entries(view).contains(QString::fromLatin1(name))) << name;
    close();
    open(true);
    establish();
    view = controller->menuNamed(QStringLiteral("menuView"));
    ASSERT_TRUE(view);
    // Slicing from the offline-contacts entry takes the menu's tail, so the separator and both
    // debug entries are pinned to its end.
    EXPECT_EQ(entries(view).mid(entries(view).indexOf("actionShowOfflineContacts")),
              QStringList({"actionShowOfflineContacts", "-", "actionDebug", "actionLoadStylesheet"}));
    EXPECT_EQ(window->actionDebug->text(), ">Debug");
    EXPECT_EQ(window->actionLoadStylesheet->text(), ">AutoLoad Stylesheet");
    EXPECT_TRUE(window->actionLoadStylesheet->isCheckable());
}

// An entry and the window it brings up (the stand-in of a window still to
// come is titled with its kind).
struct WindowCase {
    const char* action;
    const char* title;
    std::function<void(MainWindowMenus&)> check;
};

void PrintTo(const WindowCase& c, std::ostream* os)
{
    *os << c.action;
}

class EntryWindows : public MainWindowMenus, public ::testing::WithParamInterface<WindowCase>
{
};

// findChild also reaches actions that are in no menu, such as the debug entries, which the
// fixture's non-debug window still owns.
TEST_P(EntryWindows, EachEntryBringsUpItsWindow)
{
    establish();
    auto* action = window->findChild<QAction*>(QString::fromLatin1(GetParam().action));
    ASSERT_TRUE(action);
    action->trigger();
    // The main window itself is left out, so only windows the entry brought up count.
    const auto shownTitles = [&] {
        QStringList titles;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget != window)
                titles << widget->windowTitle();
        return titles;
    };
    // Polls until the title appears; the result is checked again below so a failure can list every
    // title that was shown.
    test_support::waitUntil([&] { return shownTitles().contains(QString::fromUtf8(GetParam().title)); });
    const QStringList titles = shownTitles();
    EXPECT_TRUE(titles.contains(QString::fromUtf8(GetParam().title))) << titles.join(", ").toStdString();
    if (GetParam().check)
        GetParam().check(*this);
}

auto* opener()
{
    // The singleton that the checks ask which windows were opened.
    return desktop_ui::OpenWindowsController::getInstance();
}

INSTANTIATE_TEST_SUITE_P(
    Entries, EntryWindows,
    ::testing::Values(
        WindowCase{"actionAbout", "About Velmora", nullptr},
        WindowCase{"actionApplicationSettings", "General",
                   [](MainWindowMenus&) {
                       // Both entries open the same settings window, each on its own page: here
                       // General, below Accounts.
                       EXPECT_EQ(opener()->settingWindowController()->currentIndex(), desktop_ui::SETTINGS_GENERAL);
                   }},
        WindowCase{"actionManageCommunities", "Accounts",
                   [](MainWindowMenus&) {
                       EXPECT_EQ(opener()->settingWindowController()->currentIndex(), desktop_ui::SETTINGS_ACCOUNTS);
                   }},
        WindowCase{"actionViewProfile", "Profile", nullptr},
        WindowCase{"actionAddContact", "Add/Invite Contact", nullptr},
        WindowCase{"actionAddPhoneNumber", "New profile",
                   [](MainWindowMenus&) {
                       EXPECT_EQ(profile_testing::shownProfiles(), QStringList{QStringLiteral("new:")});
                       // The profile controller is a singleton that the fixture's teardown does
                       // not destroy, so its session is ended here, after the check on the shown
                       // profiles.
                       desktop_ui::ProfileWindowController::getInstance()->onSessionEnded(error_codes::SessionEndedCause(0));
                   }},
        WindowCase{"actionCreateGroup", "Add Group", nullptr},
        WindowCase{"actionStartGroupChat", "Start Group Chat", nullptr},
        WindowCase{"actionStartConferenceCall", "Start Group Call", nullptr},
        WindowCase{"actionMessagesFiles", "Send File", nullptr},
        WindowCase{"actionDebug", "Log Debug Window", nullptr},
        WindowCase{"actionVelmoraOutTest", "Velmora Out test", nullptr}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.action); });

// Catches what would leave for the system browser.
class BrowserCatcher : public QObject
{
    Q_OBJECT
public:
    // setUrlHandler sends QDesktopServices::openUrl calls for these schemes to this object's open
    // slot, found by name, which is why open is a slot, the class has Q_OBJECT, and the file ends
    // by including its moc output.
    BrowserCatcher()
    {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~BrowserCatcher() override
    {
        // Removes the handlers so later tests do not send URLs to a destroyed object.
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // Each URL that was to be opened, in order.
    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }
};

struct PageCase {
    const char* action;
    const char* address;
};

void PrintTo(const PageCase& c, std::ostream* os)
{
    *os << c.action;
}

class EntryPages : public MainWindowMenus, public ::testing::WithParamInterface<PageCase>
{
};

// Without a session the service's pages are those of the default domain.
TEST_P(EntryPages, EachEntryOpensItsPage)
{
    establish();
    // Made after establish, so only what the triggered entry opens is counted, and exactly one
    // page is expected.
    BrowserCatcher browser;
    window->findChild<QAction*>(QString::fromLatin1(GetParam().action))->trigger();
    ASSERT_EQ(browser.urls.size(), 1);
    EXPECT_EQ(browser.urls.first().toString(), QString::fromLatin1(GetParam().address));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, EntryPages,
    ::testing::Values(PageCase{"actionHelp", "https://www.velmora.com/en/help"},
                      PageCase{"actionWebsite", "https://www.velmora.com/"},
                      PageCase{"actionForum", "https://services.velmora.com/redir/linux/forum"},
                      PageCase{"actionDownloadMobile", "https://services.velmora.com/redir/linux/downloadmobile"},
                      PageCase{"actionViewVelmoraOutAccount",
                               "https://services.velmora.com/redir/velmoraout/my_account"},
                      // Without the paid-call service: its public site.
                      PageCase{"actionBuyVelmoraOutCredit", "https://www.velmora.com/"}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.action); });

TEST_F(MainWindowMenus, TheHelpPageFollowsTheInterfaceLanguage)
{
    // The language code goes between the site and /help, as "en" does in the entries' cases.
    EXPECT_EQ(desktop_ui::MainWindowActionHandler::helpUrl(QStringLiteral("de")), "https://www.velmora.com/de/help");
}

TEST_F(MainWindowMenus, ThePageEntriesShowTheirPageAndFollowIt)
{
    establish();
    // The rows end on the contact list, so the view change below, made from outside, must both
    // check the keypad and clear the contact list, showing the three entries act as one exclusive
    // set.
    const struct {
        QAction* action;
        desktop_ui::MainContainerControllerBase::MainContainerView page;
    } rows[] = {{window->actionKeypad, desktop_ui::MainContainerControllerBase::DIALPAD_VIEW},
                {window->actionMessageList, desktop_ui::MainContainerControllerBase::MESSAGES_VIEW},
                {window->actionContactList, desktop_ui::MainContainerControllerBase::CONTACTS_VIEW}};
    for (const auto& row : rows) {
        row.action->trigger();
        EXPECT_EQ(controller->getCurrentView(), row.page);
        EXPECT_TRUE(row.action->isChecked());
    }
    // A page chosen elsewhere (the bottom bar) moves the check mark.
    controller->changeCurrentView(desktop_ui::MainContainerControllerBase::DIALPAD_VIEW);
    EXPECT_TRUE(window->actionKeypad->isChecked());
    EXPECT_FALSE(window->actionContactList->isChecked());
}

TEST_F(MainWindowMenus, TheSortOrderAndTheOfflineContactsAreKeptForTheNextStart)
{
    using settings::SettingsManager;
    // Both settings start from known values, so the writes checked below come from the menu
    // entries alone.
    SettingsManager::setBehaviorSetting(settings::ContactListOrdering, 0);
    SettingsManager::setBehaviorSetting(settings::HideOfflineContacts, false);
    auto* list = desktop_ui::ContactListController::getInstance();
    list->setOfflineContactsHidden(false, true);
    establish();
    QSignalSpy clicked(controller->getActionHandler(), &desktop_ui::MainWindowActionHandler::notifySortOrderClicked);
    // Choosing by status sends one notifySortOrderClicked carrying SORT_BY_STATUS and stores 1,
    // which sortOptionFromSetting reads back as SORT_BY_STATUS; choosing by name below stores 0.
    window->actionSortByStatus->trigger();
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).value<roster::RosterSortOptions>(), roster::SORT_BY_STATUS);
    ASSERT_TRUE(window->actionShowOfflineContacts->isChecked());
    window->actionShowOfflineContacts->trigger();
    EXPECT_TRUE(list->getOfflineContactsHidden());
    EXPECT_FALSE(window->actionShowOfflineContacts->isChecked());
    EXPECT_EQ(SettingsManager::getBehaviorSetting(settings::ContactListOrdering).toInt(), 1);
    EXPECT_TRUE(SettingsManager::getBehaviorSetting(settings::HideOfflineContacts).toBool());

    // The next start: nothing in memory, everything from the settings.
    close();
    // The contact list singleton outlives close(), so its flag is cleared by hand and the reopened
    // window can have learnt the hidden state only from the setting.
    list->setOfflineContactsHidden(false, false);
    open(false);
    EXPECT_TRUE(window->actionSortByStatus->isChecked());
    EXPECT_FALSE(window->actionSortByName->isChecked());
    EXPECT_FALSE(window->actionShowOfflineContacts->isChecked());
    EXPECT_EQ(desktop_ui::ContactListController::sortOptionFromSetting(
                  SettingsManager::getBehaviorSetting(settings::ContactListOrdering)),
              roster::SORT_BY_STATUS);

    // Both entries are switched back, which also leaves the two settings as the test found them.
    window->actionSortByName->trigger();
    window->actionShowOfflineContacts->trigger();
    EXPECT_EQ(SettingsManager::getBehaviorSetting(settings::ContactListOrdering).toInt(), 0);
    EXPECT_FALSE(SettingsManager::getBehaviorSetting(settings::HideOfflineContacts).toBool());
}

TEST_F(MainWindowMenus, TheStyleSheetFollowsItsFileWhileTheReloadIsOn)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("velmora.qss"));
    auto write = [&](const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    write("QLabel { color: red; }");
    // The file name is static, set before the window exists, and the old style sheet is kept so
    // both can be restored at the end.
    desktop_ui::MainWindowActionHandler::setStylesheetFile(path);
    const QString before = qApp->styleSheet();
    close();
    // Reopened in debug mode, where the reload entry belongs to the View menu.
    open(true);
    establish();
    // Turning the reload on loads the file at once, so the sheet matches without waiting; later
    // edits arrive only by polling.
    window->actionLoadStylesheet->trigger();
    EXPECT_TRUE(controller->getActionHandler()->isStylesheetReloadOn());
    EXPECT_EQ(qApp->styleSheet(), "QLabel { color: red; }");
    write("QLabel { color: blue; }");
    EXPECT_TRUE(test_support::waitUntil([] { return qApp->styleSheet() == "QLabel { color: blue; }"; }));
    // Saved by replacing the file, as editors do.
    QFile::remove(path);
    write("QLabel { color: green; }");
    EXPECT_TRUE(test_support::waitUntil([] { return qApp->styleSheet() == "QLabel { color: green; }"; }));

    // The second trigger turns the reload off; the wait gives any late reload time to show, and
    // the sheet must keep the last loaded text.
    window->actionLoadStylesheet->trigger();
    EXPECT_FALSE(controller->getActionHandler()->isStylesheetReloadOn());
    write("QLabel { color: black; }");
    test_support::waitPeriod(300);
    EXPECT_EQ(qApp->styleSheet(), "QLabel { color: green; }");
    // The static file name and the application's style sheet are put back so later tests run with
    // the look they had before.
    desktop_ui::MainWindowActionHandler::setStylesheetFile(QString());
    qApp->setStyleSheet(before);
}

// result is sent only when error is false; with error set the error signal is emitted instead.
struct WelkinCase {
    const char* name;
    command_library::Transaction::TransactionResult result;
    bool error;
};

void PrintTo(const WelkinCase& c, std::ostream* os)
{
    *os << c.name;
}

class WelkinEntry : public MainWindowMenus, public ::testing::WithParamInterface<WelkinCase>
{
};

// The answers come as the Welkin manager gives them: a failed one opens
// nothing, and the handler hears no more answers until the next click.
TEST_P(WelkinEntry, AFailedAnswerOpensNothingAndEndsTheListening)
{
    establish();
    auto* welkin = welkin::WelkinManager::getInstance();
    // The click starts a request, and the handler listens for the first answer alone.
    window->actionWelkin->trigger();
    if (GetParam().error)
        Q_EMIT welkin->notifyRequestWelkinHomeUrlError(QStringLiteral("item-not-found"));
    else
        Q_EMIT welkin->notifyRequestWelkinHomeUrlReady(GetParam().result, QString());
    EXPECT_FALSE(opener()->welkinWebBrowser());
    // An answer nobody asked for (a late one) opens nothing either.
    Q_EMIT welkin->notifyRequestWelkinHomeUrlReady(command_library::Transaction::TRANSACTION_SUCCESS,
                                                   QStringLiteral("https://127.0.0.1:9/home"));
    EXPECT_FALSE(opener()->welkinWebBrowser());
}

// Three failures: a timed-out answer, a refused one, and the error signal.
INSTANTIATE_TEST_SUITE_P(Answers, WelkinEntry,
                         ::testing::Values(WelkinCase{"TimeOut", command_library::Transaction::TRANSACTION_TIMEOUT,
                                                      false},
                                           WelkinCase{"Refused", command_library::Transaction::TRANSACTION_ERROR,
                                                      false},
                                           WelkinCase{"Error", command_library::Transaction::TRANSACTION_SUCCESS,
                                                      true}),
                         [](const ::testing::TestParamInfo<WelkinCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(MainWindowMenus, SignedOutTheTrayShowsNoStatus)
{
    // The picture is taken before any presence reader is set, so it is the signed-out one.
    auto* dock = desktop_ui::MacDockHelper::getInstance();
    const QImage signedOut = dock->currentPicture().toImage();
    ASSERT_FALSE(signedOut.isNull());
    int status = object_library::STATUS_CHAT;
    // status is captured by reference, so each pass of the loop changes what the dock reads.
    dock->setPresenceReader([&] { return status; });
    for (int each : {object_library::STATUS_CHAT, object_library::STATUS_AWAY, object_library::STATUS_DND,
                     object_library::STATUS_OFFLINE}) {
        status = each;
        const QImage picture = dock->getDockIcon(false).toImage();
        // Both images are converted to ARGB32 so only pixels are compared, not formats; every
        // status must give a picture other than the signed-out one.
        EXPECT_NE(picture.convertToFormat(QImage::Format_ARGB32), signedOut.convertToFormat(QImage::Format_ARGB32))
            << "status " << each;
    }
    dock->setPresenceReader(nullptr);
    // No colour at all: nobody is signed in.
    for (int y = 0; y < signedOut.height(); ++y)
        for (int x = 0; x < signedOut.width(); ++x) {
            const QColor c = signedOut.pixelColor(x, y);
            // Each pixel is either fully transparent or grey, with equal red, green and blue.
            ASSERT_TRUE(c.alpha() == 0 || (c.red() == c.green() && c.green() == c.blue())) << x << "," << y;
        }
    // The main window shows the application's icon, which is the tray's.
    EXPECT_FALSE(window->testAttribute(Qt::WA_SetWindowIcon) && !window->windowIcon().isNull());
    EXPECT_EQ(QApplication::windowIcon().pixmap(signedOut.size()).toImage().convertToFormat(QImage::Format_ARGB32),
              signedOut.convertToFormat(QImage::Format_ARGB32));
}

// A group-chat invitation the client does not join by itself reaches the
// user as a question over the main window.
class InvitationQuestion : public MainWindowMenus
{
protected:
    static std::shared_ptr<object_library::JabberId> jid(const char* text)
    {
        return std::make_shared<object_library::JabberId>(QString::fromUtf8(text));
    }
    desktop_ui::ChatroomInvitationPrompt* prompt() const { return controller->getInvitationPrompt(); }
    // Finds a button by its visible text; null if there is none or it is no QPushButton.
    static QPushButton* button(QMessageBox* box, const QString& text)
    {
        for (QAbstractButton* each : box->buttons())
            if (each->text() == text)
                return qobject_cast<QPushButton*>(each);
        return nullptr;
    }
};

TEST_F(InvitationQuestion, AsksOnceForEachRoomOneAfterTheOtherAndSaysWhoAsked)
{
    ShippedStyle style;
    // The window is shown so the question opens over a window that is already exposed.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* sessions = chatsessions::ChatSessionManager::getInstance();
    QSignalSpy answered(prompt(), &desktop_ui::ChatroomInvitationPrompt::notifyAnswered);
    Q_EMIT sessions->notifyChatroomInvitation(jid("team@conference.elsewhere.test"), jid("mallory@elsewhere.test/x"));
    QMessageBox* box = prompt()->currentQuestion();
    ASSERT_TRUE(box);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    EXPECT_EQ(box->windowTitle(), "Group chat invitation");
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    // Each address is wrapped in U+2068 and U+2069, the Unicode first-strong and pop isolates, so
    // its text direction cannot spill into the sentence; the text is plain, so markup is never
    // rendered.
    EXPECT_EQ(box->text(), QString::fromUtf8("\u2068mallory@elsewhere.test/x\u2069 invites you to the group chat "
                                             "\u2068team@conference.elsewhere.test\u2069.\nDo you want to join it?"));
    QPushButton* join = button(box, QStringLiteral("Join"));
    QPushButton* decline = button(box, QStringLiteral("Decline"));
    ASSERT_TRUE(join && decline);
    EXPECT_EQ(box->defaultButton(), decline);
    EXPECT_EQ(box->parentWidget(), window.data());
    ui_test::saveScreenshot(box, QStringLiteral("chatroom-invitation.png"));

    // The same room again asks nothing more; another room waits its turn.
    Q_EMIT sessions->notifyChatroomInvitation(jid("Team@conference.elsewhere.test"), jid("eve@elsewhere.test/y"));
    Q_EMIT sessions->notifyChatroomInvitation(jid("lobby@conference.velmora.test"),
                                              jid("lobby@conference.velmora.test/bob"));
    EXPECT_EQ(prompt()->currentQuestion(), box);
    EXPECT_EQ(prompt()->waitingRooms(), QStringList({"lobby@conference.velmora.test"}));

    // Declining answers with the room as first asked and false, then the waiting room's question
    // takes its place.
    QTest::mouseClick(decline, Qt::LeftButton);
    ASSERT_EQ(answered.count(), 1);
    EXPECT_EQ(answered.at(0).at(0).toString(), "team@conference.elsewhere.test");
    EXPECT_FALSE(answered.at(0).at(1).toBool());
    QMessageBox* next = prompt()->currentQuestion();
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->text().startsWith(QString::fromUtf8("\u2068lobby@conference.velmora.test/bob\u2069")));
    QTest::mouseClick(button(next, QStringLiteral("Join")), Qt::LeftButton);
    ASSERT_EQ(answered.count(), 2);
    EXPECT_EQ(answered.at(1).at(0).toString(), "lobby@conference.velmora.test");
    EXPECT_TRUE(answered.at(1).at(1).toBool());
    EXPECT_FALSE(prompt()->currentQuestion());
}

TEST_F(InvitationQuestion, EscapeAndClosingDecline)
{
    auto* sessions = chatsessions::ChatSessionManager::getInstance();
    QSignalSpy answered(prompt(), &desktop_ui::ChatroomInvitationPrompt::notifyAnswered);
    Q_EMIT sessions->notifyChatroomInvitation(jid("a@conference.elsewhere.test"), jid("x@elsewhere.test/x"));
    Q_EMIT sessions->notifyChatroomInvitation(jid("b@conference.elsewhere.test"), jid("x@elsewhere.test/x"));
    ASSERT_TRUE(prompt()->currentQuestion());
    // Escape declines the first question, and the second then becomes current; closing it declines
    // too, giving two false answers.
    QTest::keyClick(prompt()->currentQuestion(), Qt::Key_Escape);
    ASSERT_TRUE(prompt()->currentQuestion());
    prompt()->currentQuestion()->close();
    ASSERT_EQ(answered.count(), 2);
    EXPECT_FALSE(answered.at(0).at(1).toBool());
    EXPECT_FALSE(answered.at(1).at(1).toBool());
}

TEST_F(InvitationQuestion, TheEndOfTheSessionWithdrawsTheQuestionAndTheWaitingOnes)
{
    auto* sessions = chatsessions::ChatSessionManager::getInstance();
    QSignalSpy answered(prompt(), &desktop_ui::ChatroomInvitationPrompt::notifyAnswered);
    Q_EMIT sessions->notifyChatroomInvitation(jid("a@conference.elsewhere.test"), jid("x@elsewhere.test/x"));
    Q_EMIT sessions->notifyChatroomInvitation(jid("b@conference.elsewhere.test"), jid("x@elsewhere.test/x"));
    QPointer<QMessageBox> box = prompt()->currentQuestion();
    ASSERT_TRUE(box);
    // The end of the session removes the current question and empties the queue without answering
    // either.
    Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEnded(error_codes::CONNECTION_LOST);
    EXPECT_FALSE(prompt()->currentQuestion());
    EXPECT_TRUE(prompt()->waitingRooms().isEmpty());
    EXPECT_TRUE(test_support::waitUntil([&] {
        // A bare event pass does not handle deferred deletes, so the wait sends them itself until
        // the box is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return box.isNull();
    }));
    EXPECT_EQ(answered.count(), 0);
}

// The manager's own invitation (another server's room): a decline makes it
// forget the invitation, a join takes it up.
TEST_F(InvitationQuestion, TheAnswerReachesTheSessionManager)
{
    auto* sessions = chatsessions::ChatSessionManager::getInstance();
    const auto room = jid("team@conference.elsewhere.test");
    auto invitation = std::make_shared<command_library::GroupChatInvitation>(
        room, QList<std::shared_ptr<object_library::JabberId>>{jid("bob@elsewhere.test/home")});
    // The manager records the offer under the room's address and asks the user; a decline removes
    // the record.
    sessions->onGroupChatInvite(invitation);
    ASSERT_TRUE(sessions->getOfferedInvitations().contains("team@conference.elsewhere.test"));
    ASSERT_TRUE(prompt()->currentQuestion());
    QTest::mouseClick(button(prompt()->currentQuestion(), QStringLiteral("Decline")), Qt::LeftButton);
    EXPECT_FALSE(sessions->getOfferedInvitations().contains("team@conference.elsewhere.test"));

    QSignalSpy opened(sessions, &chatsessions::ChatSessionManager::notifyNewChatroomChatSession);
    // The same invitation after a decline asks again; a join removes the record and opens exactly
    // one chatroom session.
    sessions->onGroupChatInvite(invitation);
    ASSERT_TRUE(prompt()->currentQuestion());
    QTest::mouseClick(button(prompt()->currentQuestion(), QStringLiteral("Join")), Qt::LeftButton);
    EXPECT_FALSE(sessions->getOfferedInvitations().contains("team@conference.elsewhere.test"));
    EXPECT_EQ(opened.count(), 1);
    // The opened session is removed so it does not carry into later tests.
    sessions->removeGroupChatSession(QStringLiteral("team@conference.elsewhere.test"));
}

// inviter is given to questionText; shown is the exact text expected between the inviter's
// isolates.
struct HostileCase {
    const char* name;
    const char* inviter;
    const char* shown;  // between the isolates
};

void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

class InvitationText : public ::testing::TestWithParam<HostileCase>
{
};

// Markup and %1 placeholders stay as written, a line break turns into a space, and a direction
// override or stray pop isolate is dropped, so the text keeps one newline and two pairs of
// isolates.
TEST_P(InvitationText, AddressesArePlainIsolatedAndOnOneLine)
{
    const QString text = desktop_ui::ChatroomInvitationPrompt::questionText(QStringLiteral("r@conference.example"),
                                                                           QString::fromUtf8(GetParam().inviter));
    EXPECT_TRUE(text.startsWith(QChar(0x2068) + QString::fromUtf8(GetParam().shown) + QChar(0x2069)
                                + QStringLiteral(" invites you to the group chat ")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QChar(0x2068) + QStringLiteral("r@conference.example") + QChar(0x2069)));
    EXPECT_EQ(text.count(QLatin1Char('\n')), 1);
    EXPECT_EQ(text.count(QChar(0x2068)), 2);
    EXPECT_EQ(text.count(QChar(0x2069)), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Table, InvitationText,
    ::testing::Values(HostileCase{"Markup", "r@conference.example/<b>Eve</b>", "r@conference.example/<b>Eve</b>"},
                      HostileCase{"Placeholder", "r@conference.example/%1 %2", "r@conference.example/%1 %2"},
                      HostileCase{"LineBreak", "r@conference.example/a\nb", "r@conference.example/a b"},
                      HostileCase{"Override", "r@conference.example/\u202Eevil", "r@conference.example/evil"},
                      HostileCase{"UnpairedPop", "r@conference.example/x\u2069y", "r@conference.example/xy"}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST(InvitationTextLength, AVeryLongAddressIsShortenedInTheMiddle)
{
    const QString inviter =
        QStringLiteral("r@conference.example/") + QString(300, QLatin1Char('a')) + QStringLiteral("zz");
    const QString text =
        desktop_ui::ChatroomInvitationPrompt::questionText(QStringLiteral("r@conference.example"), inviter);
    // The shown address is the text before the first pop isolate, minus the opening isolate.
    const QString shown = text.section(QChar(0x2069), 0, 0).mid(1);
    EXPECT_LT(shown.size(), 100);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("r@conference.example/aaa")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("aazz")));
    // The cut keeps both ends and leaves one ellipsis, U+2026, in between.
    EXPECT_EQ(shown.count(QChar(0x2026)), 1);
}

} // namespace

#include "menu_tests.moc"
