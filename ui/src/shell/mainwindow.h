// The one main window: the sign-in screen and the main container (built
// with the first sign-in) on two pages of a stack, the contact header in the
// tool bar while signed in, the window's own menu bar with every menu and
// menu entry (the controller fills the menu bar as the session comes and
// goes), and sleep and wake of the machine.
#pragma once

#include "ui/shell/maincontactheader.h"

#include <QMainWindow>
#include <QPointer>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QStackedWidget;
class QToolBar;

namespace desktop_ui {

class MainContainer;
class SignInStack;
class SleepWatcher;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    QStackedWidget* stackedWidget = nullptr;
    SignInStack* signinstack = nullptr;
    // Null until ensureMainContainer() builds it.
    MainContainer* maincontainer = nullptr;
    MainContactHeader* mainContactHeader = nullptr;
    QToolBar* toolBar = nullptr;
    QMenuBar* mainMenuBar = nullptr;

    // The menu entries, each named as its object.
    QAction* actionWebsite = nullptr;
    QAction* actionAddContact = nullptr;
    QAction* actionOnline = nullptr;
    QAction* actionOffline = nullptr;
    QAction* actionBusy = nullptr;
    QAction* actionAway = nullptr;
    QAction* actionSignOff = nullptr;
    QAction* actionExit = nullptr;
    QAction* actionSortByCommunity = nullptr;
    QAction* actionSortByName = nullptr;
    QAction* actionMessagesFiles = nullptr;
    QAction* actionInviteFriend = nullptr;
    QAction* actionCreateGroup = nullptr;
    QAction* actionStartConferenceCall = nullptr;
    QAction* actionManageCommunities = nullptr;
    QAction* actionApplicationSettings = nullptr;
    QAction* actionForum = nullptr;
    QAction* actionDownloadMobile = nullptr;
    QAction* actionCheckUpdates = nullptr;
    QAction* actionAbout = nullptr;
    QAction* actionStartGroupChat = nullptr;
    QAction* actionDebug = nullptr;
    QAction* actionLoadStylesheet = nullptr;
    QAction* actionCompact = nullptr;
    QAction* actionNormal = nullptr;
    QAction* actionShowOfflineContacts = nullptr;
    QAction* actionVelmoraOutTest = nullptr;
    QAction* actionBuyVelmoraOutCredit = nullptr;
    QAction* actionViewVelmoraOutAccount = nullptr;
    QAction* actionContactList = nullptr;
    QAction* actionKeypad = nullptr;
    QAction* actionMessageList = nullptr;
    QAction* actionAddPhoneNumber = nullptr;
    QAction* actionHideOfflineContacts = nullptr;
    QAction* actionChangePassword = nullptr;
    QAction* actionViewProfile = nullptr;
    QAction* actionAdd_Account = nullptr;
    QAction* actionSortByStatus = nullptr;
    QAction* actionWelkin = nullptr;
    QAction* actionHelp = nullptr;

    // The menus; only the two submenus keep these contents, the controller
    // fills the others.
    QMenu* menuFile = nullptr;
    QMenu* menuView = nullptr;
    QMenu* menuSortContacts = nullptr;
    QMenu* menuContacts = nullptr;
    QMenu* menuHelp = nullptr;
    QMenu* menuWindow = nullptr;
    QMenu* menuAccount = nullptr;
    QMenu* menuChange_status = nullptr;

    // The main container, built and added to the stack on the first call:
    // the first window holds the sign-in screen alone.
    MainContainer* ensureMainContainer();

    // Every text of the menus, in the context "MainWindowClass".
    void retranslateUi();

    SleepWatcher* sleepWatcher() const { return m_sleep; }

    // Whether closing hides the window (a tray brings it back) rather than
    // minimising it.
    static bool closingHides();

Q_SIGNALS:
    void notifyApplicationSuspended();
    void notifyApplicationResumed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setUpMenus();

    SleepWatcher* m_sleep = nullptr;
};

} // namespace desktop_ui
