/*
 * Builds the main window. The stacked central widget starts with only the sign-in stack. A menu
 * bar holds every action and menu, and a hidden toolbar carries the MainContactHeader strip.
 * ensureMainContainer adds the main container to the stack on demand. setUpMenus creates all
 * actions and menus and then calls retranslateUi, which writes every visible text. Closing the
 * window becomes hiding or minimising, and a SleepWatcher's sleep and wake signals are passed on
 * as the window's suspend and resume notifications.
 */
#include "ui/shell/mainwindow.h"

#include "logging/logmanager.h"
#include "ui/linux/platform.h"
#include "ui/linux/sleepwatcher.h"
#include "ui/shell/maincontainer.h"
#include "ui/shell/signinstack.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QVBoxLayout>

namespace desktop_ui {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    LOG_ENTRY(MEMORY) << "MainWindow(QWidget *parent)";
    setObjectName(QStringLiteral("MainWindowClass"));
    setWindowFlags(Qt::Window);
    setAttribute(Qt::WA_MacOpaqueSizeGrip, false);

    stackedWidget = new QStackedWidget(this);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    signinstack = new SignInStack(stackedWidget);
    signinstack->setObjectName(QStringLiteral("signinstack"));
    // The sign-in stack is the stack's first widget, index 0, so it is what the window shows
    // first.
    stackedWidget->addWidget(signinstack);
    // The main container waits for the first sign-in (ensureMainContainer):
    // nobody sees it before.
    setCentralWidget(stackedWidget);

    mainMenuBar = new QMenuBar(this);
    mainMenuBar->setObjectName(QStringLiteral("mainMenuBar"));
    // The bar is installed before setUpMenus runs, because the top-level menus are created with
    // mainMenuBar as their parent.
    setMenuBar(mainMenuBar);
    setUpMenus();

    Platform::getInstance()->setWindowShortcuts(this);

    mainContactHeader = new MainContactHeader(this);
    // The header and its toolbar have a fixed height and a width that may grow with the window.
    mainContactHeader->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setWindowTitle(QStringLiteral("MainToolBar"));
    toolBar->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    // The toolbar can neither be moved nor torn off, so the header stays at the top edge.
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->addWidget(mainContactHeader);
    addToolBar(Qt::TopToolBarArea, toolBar);
    // The toolbar starts hidden, and nothing in this file shows it.
    toolBar->hide();

    // Sleep and wake come from logind on the system bus.
    m_sleep = new SleepWatcher(this);
    // These connections pass the watcher's aboutToSleep and wokenUp on as the window's
    // notifyApplicationSuspended and notifyApplicationResumed, so listeners need only the window.
    connect(m_sleep, &SleepWatcher::aboutToSleep, this, &MainWindow::notifyApplicationSuspended);
    connect(m_sleep, &SleepWatcher::wokenUp, this, &MainWindow::notifyApplicationResumed);
}

MainContainer* MainWindow::ensureMainContainer()
{
    // The container is created at most once, and later calls return the same one. It is added
    // after the sign-in stack, so it sits at index 1.
    if (!maincontainer) {
        maincontainer = new MainContainer(stackedWidget);
        maincontainer->setObjectName(QStringLiteral("maincontainer"));
        stackedWidget->addWidget(maincontainer);
    }
    return maincontainer;
}

MainWindow::~MainWindow()
{
    LOG_ENTRY(MEMORY) << "~MainWindow()";
    delete m_sleep;
    m_sleep = nullptr;
}

void MainWindow::setUpMenus()
{
    // The lambda takes the member pointer by reference and fills it in. Each action is parented to
    // the window, which owns it.
    auto action = [this](QAction*& member, const char* name) {
        member = new QAction(this);
        member->setObjectName(QString::fromLatin1(name));
    };
    action(actionWebsite, "actionWebsite");
    action(actionAddContact, "actionAddContact");
    action(actionOnline, "actionOnline");
    action(actionOffline, "actionOffline");
    action(actionBusy, "actionBusy");
    action(actionAway, "actionAway");
    action(actionSignOff, "actionSignOff");
    action(actionExit, "actionExit");
    action(actionSortByCommunity, "actionSortByCommunity");
    action(actionSortByName, "actionSortByName");
    action(actionMessagesFiles, "actionMessagesFiles");
    action(actionInviteFriend, "actionInviteFriend");
    action(actionCreateGroup, "actionCreateGroup");
    action(actionStartConferenceCall, "actionStartConferenceCall");
    action(actionManageCommunities, "actionManageCommunities");
    action(actionApplicationSettings, "actionApplicationSettings");
    action(actionForum, "actionForum");
    action(actionDownloadMobile, "actionDownloadMobile");
    action(actionCheckUpdates, "actionCheckUpdates");
    action(actionAbout, "actionAbout");
    action(actionStartGroupChat, "actionStartGroupChat");
    action(actionDebug, "actionDebug");
    action(actionLoadStylesheet, "actionLoadStylesheet");
    action(actionCompact, "actionCompact");
    action(actionNormal, "actionNormal");
    action(actionShowOfflineContacts, "actionShowOfflineContacts");
    action(actionVelmoraOutTest, "actionVelmoraOutTest");
    action(actionBuyVelmoraOutCredit, "actionBuyVelmoraOutCredit");
    action(actionViewVelmoraOutAccount, "actionViewVelmoraOutAccount");
    action(actionContactList, "actionContactList");
    action(actionKeypad, "actionKeypad");
    action(actionMessageList, "actionMessageList");
    action(actionAddPhoneNumber, "actionAddPhoneNumber");
    action(actionHideOfflineContacts, "actionHideOfflineContacts");
    action(actionChangePassword, "actionChangePassword");
    action(actionViewProfile, "actionViewProfile");
    action(actionAdd_Account, "actionAdd_Account");
    action(actionSortByStatus, "actionSortByStatus");
    action(actionWelkin, "actionWelkin");
    action(actionHelp, "actionHelp");

    // The status, sort, layout, style and page entries are made checkable, but nothing here checks
    // any of them.
    for (QAction* checkable : {actionOnline, actionOffline, actionBusy, actionAway, actionSortByCommunity,
                               actionSortByName, actionSortByStatus, actionLoadStylesheet, actionCompact,
                               actionNormal, actionShowOfflineContacts, actionContactList, actionKeypad,
                               actionMessageList})
        checkable->setCheckable(true);
    // The invite entry exists and gets its text, but it is disabled and hidden.
    actionInviteFriend->setEnabled(false);
    actionInviteFriend->setVisible(false);
    // Menu roles let Qt move these entries into the application menu on macOS, while elsewhere
    // they stay where they are added. Exit also gets the platform's standard Quit shortcut.
    actionExit->setMenuRole(QAction::QuitRole);
    actionExit->setShortcut(QKeySequence::Quit);
    actionApplicationSettings->setMenuRole(QAction::PreferencesRole);
    actionCheckUpdates->setMenuRole(QAction::ApplicationSpecificRole);
    actionAbout->setMenuRole(QAction::AboutRole);

    // Submenus are parented to their menu and the rest to the menu bar. No menu is added to the
    // bar or to another menu here, and these parents only set ownership.
    auto menu = [this](QMenu*& member, const char* name, QWidget* parent) {
        member = new QMenu(parent);
        member->setObjectName(QString::fromLatin1(name));
    };
    menu(menuFile, "menuFile", mainMenuBar);
    menu(menuView, "menuView", mainMenuBar);
    menu(menuSortContacts, "menuSortContacts", menuView);
    menu(menuContacts, "menuContacts", mainMenuBar);
    menu(menuHelp, "menuHelp", mainMenuBar);
    menu(menuWindow, "menuWindow", mainMenuBar);
    menu(menuAccount, "menuAccount", mainMenuBar);
    menu(menuChange_status, "menuChange_status", menuAccount);
    // The pointing-hand cursor goes only to these five menus. The account menu and both submenus
    // keep the default cursor.
    for (QMenu* pointing : {menuFile, menuView, menuContacts, menuHelp, menuWindow})
        pointing->setCursor(Qt::PointingHandCursor);

    // The two submenus keep these contents; the controller fills the others.
    menuSortContacts->addAction(actionSortByName);
    // The order of addAction calls is the order of the entries: name, community, status, and then
    // online, away, busy, invisible.
    menuSortContacts->addAction(actionSortByCommunity);
    menuSortContacts->addAction(actionSortByStatus);
    menuChange_status->addAction(actionOnline);
    menuChange_status->addAction(actionAway);
    menuChange_status->addAction(actionBusy);
    menuChange_status->addAction(actionOffline);
    // Runs last, once every action and menu it writes exists. A call before setUpMenus would reach
    // null pointers.
    retranslateUi();
}

void MainWindow::retranslateUi()
{
    // Every translated text here uses the MainWindowClass context.
    auto tr = [](const char* text) { return QCoreApplication::translate("MainWindowClass", text); };
    actionWebsite->setText(tr("Visit the Velmora website"));
    actionAddContact->setText(tr("Add Contact..."));
    actionAddContact->setToolTip(tr("Add Contact..."));
    actionOnline->setText(tr("Online"));
    actionOffline->setText(tr("Invisible"));
    actionBusy->setText(tr("Busy"));
    actionAway->setText(tr("Away"));
    actionSignOff->setText(tr("Sign Out"));
    actionSignOff->setToolTip(tr("Sign Out"));
    actionExit->setText(tr("Exit"));
    actionSortByCommunity->setText(tr("By Community"));
    actionSortByName->setText(tr("By Name"));
    actionMessagesFiles->setText(tr("Send File/Message\u2026"));
    actionInviteFriend->setText(tr("Invite a friend"));
    actionCreateGroup->setText(tr("Add Group..."));
    actionCreateGroup->setIconText(tr("Add Group..."));
    actionCreateGroup->setToolTip(tr("Add Group..."));
    actionStartConferenceCall->setText(tr("Start Group Call..."));
    actionStartConferenceCall->setToolTip(tr("Start Group Call..."));
    actionManageCommunities->setText(tr("Add Account..."));
    actionManageCommunities->setToolTip(tr("Community Settings..."));
    actionApplicationSettings->setText(tr("Application settings"));
    actionForum->setText(tr("Visit the Velmora Forum"));
    actionDownloadMobile->setText(tr("Download Velmora for your mobile phone..."));
    actionCheckUpdates->setText(tr("Check for Updates"));
    actionAbout->setText(tr("About Velmora"));
    actionStartGroupChat->setText(tr("Start Group Chat..."));
    actionStartGroupChat->setToolTip(tr("Start Group Chat..."));
    // The development entries are not translated.
    for (QAction* fixed : {actionDebug, actionLoadStylesheet, actionVelmoraOutTest}) {
        // Each fixed text goes to the text, icon text and tool tip alike, so all three match
        // wherever the action appears.
        const QString text = fixed == actionDebug             ? QStringLiteral(">Debug")
                             : fixed == actionLoadStylesheet ? QStringLiteral(">AutoLoad Stylesheet")
                                                             : QStringLiteral(">VelmoraOut test");
        fixed->setText(text);
        fixed->setIconText(text);
        fixed->setToolTip(text);
    }
    actionCompact->setText(tr("Compact Layout"));
    actionNormal->setText(tr("Normal Layout"));
    actionShowOfflineContacts->setText(tr("Show Offline Contacts"));
    actionBuyVelmoraOutCredit->setText(tr("Buy VelmoraOut Credit..."));
    actionViewVelmoraOutAccount->setText(tr("View VelmoraOut Account"));
    actionContactList->setText(tr("Contact List"));
    actionKeypad->setText(tr("Keypad"));
    actionMessageList->setText(tr("Message List"));
    actionAddPhoneNumber->setText(tr("Add Phone Number..."));
    actionHideOfflineContacts->setText(tr("Hide Offline Contacts"));
    actionChangePassword->setText(tr("Change Password..."));
    actionChangePassword->setToolTip(tr("Change Password"));
    actionViewProfile->setText(tr("My Profile..."));
    actionAdd_Account->setText(tr("Add Account..."));
    actionSortByStatus->setText(tr("By Status"));
    // The Welkin entry's text is fixed and not translated, and its status tip is empty.
    actionWelkin->setText(QStringLiteral("Welkin"));
    actionWelkin->setStatusTip(QString());
    actionHelp->setText(tr("Velmora help"));

    // The menu titles use the same context as the actions, so one translation file covers both.
    menuFile->setTitle(tr("Velmora"));
    menuView->setTitle(tr("View"));
    menuSortContacts->setTitle(tr("Sort Contacts"));
    menuContacts->setTitle(tr("Contacts"));
    menuHelp->setTitle(tr("Help"));
    menuWindow->setTitle(tr("Window"));
    menuAccount->setTitle(tr("Account"));
    menuChange_status->setTitle(tr("Change Status"));
}

bool MainWindow::closingHides()
{
    // Checked again at each close, so a tray that appears or disappears while the program runs
    // changes what closing does.
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The program keeps running: the tray brings a hidden window back.
    // Without a tray nothing could, so the window is only minimised.
    event->ignore();
    // Ignoring the event stops Qt from closing the window, so in both branches the window and its
    // widgets stay alive.
    if (closingHides())
        hide();
    else
        showMinimized();
}

} // namespace desktop_ui
