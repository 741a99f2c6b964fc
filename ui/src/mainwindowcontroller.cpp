/*
 * Switches the main window between the sign-in page and the main container as the session manager
 * reports login, session end and sign-in errors. The base class wires these signals in initialize,
 * which also creates the two page controllers and the contact tree, then hands window setup to the
 * subclass through initializeWindow. Idle ticks drive the automatic away state through
 * onSecondsIdle. Suspend handling releases the sleep watcher's delay lock once the sign-in
 * controller is suspended and the session has ended, or after a time limit. MainWindowController
 * is the singleton: it rebuilds the menu bar for each signed-in or signed-out state and saves the
 * window geometry when destroyed.
 */
#include "ui/mainwindowcontroller.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "logging/logmanager.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "session_manager/sessionmanager.h"
#include "settings/settingsmanager.h"
#include "shared_holders/jabberuser.h"
#include "ui/contactlistcontroller.h"
#include "ui/contactlisttreeview.h"
#include "ui/linux/dock.h"
#include "ui/linux/maincontainercontroller.h"
#include "ui/linux/platform.h"
#include "ui/linux/signinstackcontroller.h"
#include "ui/linux/sleepwatcher.h"
#include "ui/maincontainer.h"
#include "ui/mainwindow.h"
#include "ui/openwindowscontroller.h"
#include "ui/popoutcontroller.h"
#include "ui/settingwindowstandins.h"
#include "ui/signinstack.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>

namespace desktop_ui {

namespace {

// Set only by the initSingleton overloads and cleared by destroyInstance.
MainWindowController* g_instance = nullptr;

// A free tr for this namespace, because the lambdas and helpers here have no QObject context of
// their own. Every menu text goes through it.
QString tr(const char* text)
{
    return QCoreApplication::translate("MainWindowClass", text);
}

// Callers treat a null result as no signed-in user.
std::shared_ptr<account_manager::CurrentUser> currentUser()
{
    return account_manager::AccountManager::getInstance()->getCurrentUser();
}

// The longest a sleep waits for the sign-out before it is let go anyway.
constexpr int kSleepSignOutLimitMs = 4000;

} // namespace

MainWindowControllerBase::MainWindowControllerBase(const QString& domain)
    : m_domain(domain)
{
    LOG_ENTRY(MEMORY) << "MainWindowControllerBase()";
}

MainWindowControllerBase::~MainWindowControllerBase()
{
    LOG_ENTRY(MEMORY) << "~MainWindowControllerBase()";
    // The idle signal is cut before the owned controllers are deleted, so no idle tick runs
    // onSecondsIdle during teardown.
    disconnect(&m_idle, &Idle::secondsIdle, this, &MainWindowControllerBase::onSecondsIdle);
    // The base owns both page controllers and the popout window. Any of them that were never
    // created are null, and deleting null does nothing.
    delete m_signIn;
    delete m_mainContainer;
    delete m_popoutWindow;
    m_popoutWindow = nullptr;
}

// Placement beside the main window comes with the popout window; until then
// a shown controller's widget stays hidden.
void MainWindowControllerBase::showPopout(PopoutController* controller, int)
{
    // Only the controller is remembered. hidePopout later hides its widget and forgets it.
    m_popoutController = controller;
    if (controller && controller->getWidget())
        controller->getWidget()->hide();
}

void MainWindowControllerBase::hidePopout()
{
    if (m_popoutController && m_popoutController->getWidget())
        m_popoutController->getWidget()->hide();
    m_popoutController = nullptr;
}

// The answer is true for any width.
bool MainWindowControllerBase::popoutFitsOnLeftSide(int) const
{
    return true;
}

void MainWindowControllerBase::initialize(MainWindow* window, const QString& domain, bool debug)
{
    m_window = window;
    m_domain = domain;
    // The session signals are wired even without a window, so a controller made by the domain-only
    // initSingleton still follows the session.
    auto* session = session_manager::SessionManager::getInstance();
    // The main container shows once the whole login sequence has ended.
    connect(session, &session_manager::SessionManager::notifyLoginSequenceEnded, this,
            &MainWindowControllerBase::onEstablished);
    connect(session, &session_manager::SessionManager::notifySessionEnded, this,
            &MainWindowControllerBase::onSessionEnded);
    connect(session, &session_manager::SessionManager::notifySignInError, this,
            &MainWindowControllerBase::onSignInError);
    // Without a window, the rest is skipped: no page controllers, tree, window setup or idle
    // hookup. That is why m_signIn and m_mainContainer may stay null in the handlers.
    if (!m_window)
        return;
    connect(m_window, &MainWindow::notifyApplicationSuspended, this, &MainWindowControllerBase::onApplicationSuspended);
    connect(m_window, &MainWindow::notifyApplicationResumed, this, &MainWindowControllerBase::onApplicationResumed);

    m_signIn = new SignInStackController(m_window->signinstack, domain);
    m_mainContainer = new MainContainerController(m_window->maincontainer);

    // The contact tree fills the contact page of the container.
    QWidget* contactPane = m_window->maincontainer->contactListContainer;
    auto* tree = new ContactListTreeView(contactPane);
    tree->setObjectName(QStringLiteral("contactListTreeView"));
    // Every item the form placed in the contact pane's layout is taken out, and its widget is
    // hidden (it keeps its parent) rather than deleted. The tree then becomes the only item, with
    // no margins. A pane without a layout leaves the tree unplaced.
    if (QLayout* layout = contactPane->layout()) {
        while (QLayoutItem* item = layout->takeAt(0)) {
            if (QWidget* widget = item->widget())
                widget->hide();
            delete item;
        }
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(tree);
    }
    // The contact list controller gets the tree before initializeWindow, which shows the window.
    ContactListController::getInstance()->initialize(tree);

    // This method is pure virtual here. The call reaches the subclass because initialize runs from
    // initSingleton, after construction has finished.
    initializeWindow(debug);
    Platform::getInstance()->initMainWindowReference(m_window);
    // onSecondsIdle only takes effect once onEstablished starts the idle source.
    connect(&m_idle, &Idle::secondsIdle, this, &MainWindowControllerBase::onSecondsIdle);
}

void MainWindowControllerBase::showSignInPage()
{
    if (!m_window)
        return;
    m_window->stackedWidget->setCurrentWidget(m_window->signinstack);
    m_window->setWindowTitle(QStringLiteral("Velmora"));
    m_window->update();
}

void MainWindowControllerBase::onEstablished()
{
    // Idle tracking restarts only with a signed-in user. The last count and the away flag are
    // cleared, so a count left from a previous session cannot trigger away at once.
    if (auto user = currentUser()) {
        m_idle.start();
        m_lastIdleSeconds = 0;
        m_autoAwayActive = false;
    }
    if (m_window) {
        // The page is switched before focus is given, so the focus lands in the now-visible
        // container.
        m_window->stackedWidget->setCurrentWidget(m_window->maincontainer);
        m_window->update();
        m_window->stackedWidget->setFocus(Qt::OtherFocusReason);
        LOG_ENTRY(INFO) << "MainWindowController: the contact list is shown";
    }
}

void MainWindowControllerBase::onSessionEnded(error_codes::SessionEndedCause)
{
    // The idle state is reset so that the next session starts from zero. The sleep lock may then
    // go, now that the session has ended.
    m_idle.stop();
    m_lastIdleSeconds = 0;
    m_autoAwayActive = false;
    showSignInPage();
    releaseSleepLockWhenSignedOut();
}

// A failed sign-in also counts as signed out for a pending sleep.
void MainWindowControllerBase::onSignInError(error_codes::SignInError)
{
    showSignInPage();
    releaseSleepLockWhenSignedOut();
}

void MainWindowControllerBase::onSecondsIdle(int seconds)
{
    // The timeout is in minutes and the ticks are in seconds. With a timeout of 5, away starts at
    // 300 idle seconds, since 300 / 60 = 5. A timeout of zero or less turns automatic away off.
    const int timeout = settings::SettingsManager::getBehaviorSettingOrBuiltIn(settings::AwayTimeout).toInt();
    auto user = currentUser();
    if (timeout > 0 && user) {
        // The flag keeps what onAwayTimerTriggered reported, so a refused switch is tried again on
        // the next tick.
        if (seconds / 60 >= timeout && !m_autoAwayActive)
            m_autoAwayActive = user->onAwayTimerTriggered(true);
        // A count lower than the last one means input came back. For example, a tick of 2 after
        // 320 takes away back when it was set.
        if (seconds < m_lastIdleSeconds && m_autoAwayActive)
            m_autoAwayActive = user->onAwayTimerTriggered(false);
    }
    // The count is stored on every tick, even with the timeout off, so the comparison always has
    // the previous value.
    m_lastIdleSeconds = seconds;
}

void MainWindowControllerBase::onApplicationSuspended()
{
    // The sign-in controller is prepared first. If the session has already ended, the next call
    // lets the sleep go at once.
    if (m_signIn)
        m_signIn->prepareToSuspend();
    releaseSleepLockWhenSignedOut();
    // A sign-out that hangs must not hold the machine awake.
    if (m_window && m_window->sleepWatcher()->holdsDelayLock()) {
        QPointer<MainWindow> window = m_window;
        QTimer::singleShot(kSleepSignOutLimitMs, this, [window] {
            if (window)
                window->sleepWatcher()->releaseDelayLock();
        });
    }
}

void MainWindowControllerBase::onApplicationResumed()
{
    // Reconnecting after sleep is left to the sign-in controller.
    if (m_signIn)
        m_signIn->startResuming();
}

void MainWindowControllerBase::releaseSleepLockWhenSignedOut()
{
    // The lock goes only when the sign-in controller is suspended and the session has ended. This
    // runs on suspend, on session end and on sign-in error, so whichever comes last lets the sleep
    // proceed.
    if (!m_window || !m_signIn || m_signIn->getState() != SIGNIN_SUSPENDED)
        return;
    if (session_manager::SessionManager::getInstance()->getState() == session_manager::SessionManager::ENDED)
        m_window->sleepWatcher()->releaseDelayLock();
}

// The message is not read. A minimized window is restored first, then shown, raised and activated.
void MainWindowControllerBase::raise(QString)
{
    if (!m_window)
        return;
    LOG_ENTRY(INFO) << "MainWindowController: the main window is brought forward";
    if (m_window->isMinimized())
        m_window->showNormal();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

// This acts on whichever top-level window has focus, not only the main window. Nothing happens
// when no window is active.
void MainWindowControllerBase::minimizeCurrentWindow()
{
    if (QWidget* active = QApplication::activeWindow())
        active->showMinimized();
}

void MainWindowControllerBase::maximizeCurrentWindow()
{
    // This toggles between maximized and normal.
    if (QWidget* active = QApplication::activeWindow())
        active->isMaximized() ? active->showNormal() : active->showMaximized();
}

// It expects an action from the Window menu whose data holds the target window. Any other sender,
// or empty data, makes it return.
void MainWindowControllerBase::showWindowFromAction()
{
    auto* action = qobject_cast<QAction*>(sender());
    QWidget* widget = action ? action->data().value<QWidget*>() : nullptr;
    if (!widget)
        return;
    if (widget->isMinimized())
        widget->showNormal();
    widget->show();
    widget->raise();
    widget->activateWindow();
}

// Example: area 0,0 1920x1080 and saved 1800,100 400x300. The size fits, but right() is 2199 >
// 1919, so moveRight(1919) gives left 1520 and the result is 1520,100 400x300. A saved size larger
// than the area first takes currentSize. If even that does not fit, the final check returns a null
// QRect.
QRect MainWindowControllerBase::fitGeometry(const QRect& saved, const QRect& area, const QSize& currentSize)
{
    QRect result = saved;
    if (!area.contains(result)) {
        if (area.height() < result.height() || area.width() < result.width())
            result.setSize(currentSize);
        if (result.left() < area.left())
            result.moveLeft(area.left());
        if (result.top() < area.top())
            result.moveTop(area.top());
        if (result.bottom() > area.bottom())
            result.moveBottom(area.bottom());
        if (result.right() > area.right())
            result.moveRight(area.right());
    }
    if (result.isValid() && area.contains(result))
        return result;
    return QRect();
}

void MainWindowControllerBase::calculatePosition()
{
    if (!m_window)
        return;
    // With no stored geometry, the window keeps the size that initializeWindow set.
    const QVariant stored = settings::SettingsManager::getApplicationSetting(settings::WindowGeometry);
    const QRect saved = stored.toRect();
    if (!stored.isValid() || saved.isNull()) {
        LOG_ENTRY(DEBUG) << "No Geometry in settings";
        return;
    }
    bool isNumber = false;
    // An unset, non-numeric or out-of-range screen number, including the -1 the destructor stores
    // for an unlisted screen, falls back to the primary screen.
    int screenNumber =
        settings::SettingsManager::getApplicationSetting(settings::ScreenNumber).toInt(&isNumber);
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* screen = isNumber && screenNumber >= 0 && screenNumber < screens.size() ? screens.at(screenNumber)
                                                                                    : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect result = fitGeometry(saved, screen->availableGeometry(), m_window->size());
    // The stored rectangle is the window's own geometry (without the
    // frame), so it goes back through setGeometry: no shift per start.
    if (result.isValid()) {
        // When the window's geometry does not come out as asked, size and position are set
        // separately. The frame offset (geometry's top-left minus pos) is taken off the move, so
        // the client area lands on the stored point.
        m_window->setGeometry(result);
        if (m_window->geometry() != result) {
            m_window->resize(result.size());
            m_window->move(result.topLeft() - (m_window->geometry().topLeft() - m_window->pos()));
        }
    }
}

// The platform controller.

MainWindowController::MainWindowController(const QString& domain)
    : MainWindowControllerBase(domain)
{
    LOG_ENTRY(MEMORY) << "MainWindowController()";
}

MainWindowController::~MainWindowController()
{
    LOG_ENTRY(MEMORY) << "~MainWindowController()";
    // The geometry is saved only when there is a window, without the frame, matching what
    // calculatePosition feeds back to setGeometry. sync writes it out at once.
    if (m_window) {
        const QRect geometry = m_window->geometry();
        settings::SettingsManager::setApplicationSetting(settings::WindowGeometry, geometry);
        QScreen* screen = m_window->screen();
        settings::SettingsManager::setApplicationSetting(settings::ScreenNumber,
                                                         static_cast<int>(QGuiApplication::screens().indexOf(screen)));
        settings::SettingsManager::userSettings().sync();
        clearMenus();
    }
    // The tray menu handler is owned and is deleted whether or not there is a window.
    delete m_dockMenu;
    m_dockMenu = nullptr;
}

MainWindowController* MainWindowController::getInstance()
{
    return g_instance;
}

void MainWindowController::initSingleton(const QString& domain)
{
    // A later call does nothing, so the first controller and its domain stay.
    if (!g_instance)
        g_instance = new MainWindowController(domain);
}

void MainWindowController::initSingleton(MainWindow* window, const QString& domain, bool debug)
{
    if (g_instance)
        return;
    g_instance = new MainWindowController(domain);
    g_instance->initialize(window, domain, debug);
    // Key press signals can only be connected after initialize, because the container controller
    // exists only from then on, and never without a window.
    if (g_instance->m_mainContainer)
        g_instance->m_mainContainer->connectKeyPressSignals();
}

void MainWindowController::destroyInstance()
{
    // Deleting runs the destructor, which saves the geometry. getInstance returns null afterwards.
    delete g_instance;
    g_instance = nullptr;
}

void MainWindowController::enableTryIconStatusMenu(bool enable)
{
    if (m_dockMenu)
        m_dockMenu->setEnabled(enable);
}

void MainWindowController::setDockMenuActionHandler(DockMenuActionHandler* handler)
{
    // Passing the current handler again keeps it. A different one replaces and deletes the old
    // one, and null deletes the current one.
    if (m_dockMenu != handler)
        delete m_dockMenu;
    m_dockMenu = handler;
}

void MainWindowController::initializeWindow(bool debug)
{
    m_debug = debug;
    m_window->setMinimumSize(305, 511);
    m_window->setWindowTitle(QStringLiteral("Velmora"));
    m_window->stackedWidget->setCurrentWidget(m_window->signinstack);
    // The signed-out menus come first; onEstablished swaps them for the signed-in set.
    buildSignedOutMenus();
    m_header = new MainContactHeaderController(m_window->mainContactHeader, m_window);
    // Parented to the controller, so Qt deletes it along with the controller.
    m_header->setParent(this);
    setDockMenuActionHandler(new DockMenuActionHandler(this));
    // The tray click brings the window back; SIGTERM and the session's end
    // quit as the File menu does.
    auto* dock = new DockIconClickHandler();
    dock->setParent(this);
    connect(dock, &DockIconClickHandler::dockIconClicked, this, [this] { raise(QString()); });
    connect(dock, &DockIconClickHandler::notifyMacOsQuit, this, &MainWindowController::onQuitRequested);
    // The toolbar and header stay hidden until sign-in.
    showToolbar(false);
    // The default size is set before calculatePosition, which falls back to it when the saved
    // rectangle is too large for the screen.
    m_window->resize(320, 560);
    calculatePosition();
    m_window->show();
}

// Returns null without a window or when no top-level menu has that object name.
QMenu* MainWindowController::menuNamed(const QString& objectName) const
{
    if (!m_window)
        return nullptr;
    for (QAction* action : m_window->mainMenuBar->actions()) {
        if (action->menu() && action->menu()->objectName() == objectName)
            return action->menu();
    }
    return nullptr;
}

QMenu* MainWindowController::addMenu(const QString& objectName, const QString& title)
{
    QMenu* menu = m_window->mainMenuBar->addMenu(title);
    menu->setObjectName(objectName);
    return menu;
}

QAction* MainWindowController::addAction(QMenu* menu, const QString& objectName, const QString& text)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(objectName);
    return action;
}

// The actions are listed before clear(), which drops them from the bar. Each menu goes through
// deleteLater, so a rebuild started from one of those menus' own actions does not delete it while
// its signal is still running.
void MainWindowController::clearMenus()
{
    if (!m_window)
        return;
    const QList<QAction*> entries = m_window->mainMenuBar->actions();
    m_window->mainMenuBar->clear();
    for (QAction* entry : entries) {
        if (QMenu* menu = entry->menu())
            menu->deleteLater();
    }
}

void MainWindowController::buildSignedOutMenus()
{
    // Every build starts from clearMenus, so switching states never stacks menus.
    clearMenus();
    // While signed out the File menu stays, so the program can always be
    // ended from the window.
    QMenu* file = addMenu(QStringLiteral("menuFile"), tr("File"));
    connect(addAction(file, QStringLiteral("actionAbout"), tr("About Velmora")), &QAction::triggered, this,
            [] { OpenWindowsController::getInstance()->OpenAboutDialog(); });
    connect(addAction(file, QStringLiteral("actionCheckUpdates"), tr("Check for Updates...")), &QAction::triggered,
            this, [this] { Platform::getInstance()->checkForNewVersions(true, m_domain, QString()); });
    connect(addAction(file, QStringLiteral("actionApplicationSettings"), tr("Application settings...")),
            &QAction::triggered, this,
            [] { OpenWindowsController::getInstance()->OpenSettingsWindow(SETTINGS_GENERAL); });
    file->addSeparator();
    QAction* exit = addAction(file, QStringLiteral("actionExit"), tr("Exit"));
    // The platform's quit shortcut ends the program through onQuitRequested, which signs out first
    // when needed.
    exit->setShortcut(QKeySequence::Quit);
    connect(exit, &QAction::triggered, this, &MainWindowController::onQuitRequested);
}

void MainWindowController::buildSignedInMenus()
{
    clearMenus();
    // The first menu repeats the signed-out File entries under a different object name.
    QMenu* app = addMenu(QStringLiteral("menuVelmora"), tr("Velmora"));
    connect(addAction(app, QStringLiteral("actionAbout"), tr("About Velmora")), &QAction::triggered, this,
            [] { OpenWindowsController::getInstance()->OpenAboutDialog(); });
    connect(addAction(app, QStringLiteral("actionCheckUpdates"), tr("Check for Updates...")), &QAction::triggered,
            this, [this] { Platform::getInstance()->checkForNewVersions(true, m_domain, QString()); });
    connect(addAction(app, QStringLiteral("actionApplicationSettings"), tr("Application settings...")),
            &QAction::triggered, this,
            [] { OpenWindowsController::getInstance()->OpenSettingsWindow(SETTINGS_GENERAL); });
    app->addSeparator();
    QAction* exit = addAction(app, QStringLiteral("actionExit"), tr("Exit"));
    exit->setShortcut(QKeySequence::Quit);
    connect(exit, &QAction::triggered, this, &MainWindowController::onQuitRequested);

    QMenu* account = addMenu(QStringLiteral("menuAccount"), tr("Account"));
    connect(addAction(account, QStringLiteral("actionProfile"), tr("My Profile...")), &QAction::triggered, this,
            [] { OpenWindowsController::getInstance()->OpenCurrentUserProfileWindow(); });
    connect(addAction(account, QStringLiteral("actionChangePassword"), tr("Change Password...")),
            &QAction::triggered, this, [] { OpenWindowsController::getInstance()->OpenChangePassword(); });
    account->addSeparator();
    connect(addAction(account, QStringLiteral("actionSignOff"), tr("Sign Out")), &QAction::triggered, this,
            [] { session_manager::SessionManager::getInstance()->signOut(); });

    QMenu* view = addMenu(QStringLiteral("menuView"), tr("View"));
    // The action group makes the two layout entries exclusive, and the saved mode picks which one
    // starts checked.
    auto* layoutGroup = new QActionGroup(view);
    QAction* normal = addAction(view, QStringLiteral("actionNormal"), tr("Normal"));
    QAction* compact = addAction(view, QStringLiteral("actionCompact"), tr("Compact"));
    for (QAction* action : {normal, compact}) {
        action->setCheckable(true);
        layoutGroup->addAction(action);
    }
    // Any stored value other than COMPACT counts as the normal view.
    const bool isCompact =
        settings::SettingsManager::getBehaviorSettingOrBuiltIn(settings::ContactListViewMode).toInt() == COMPACT;
    (isCompact ? compact : normal)->setChecked(true);
    connect(normal, &QAction::triggered, this, [] {
        ContactListController::getInstance()->setCompacView(false);
        settings::SettingsManager::setBehaviorSetting(settings::ContactListViewMode, int(NORMAL));
    });
    connect(compact, &QAction::triggered, this, [] {
        ContactListController::getInstance()->setCompacView(true);
        settings::SettingsManager::setBehaviorSetting(settings::ContactListViewMode, int(COMPACT));
    });
    view->addSeparator();
    auto* sortGroup = new QActionGroup(view);
    const int order = settings::SettingsManager::getBehaviorSettingOrBuiltIn(settings::ContactListOrdering).toInt();
    const struct {
        const char* name;
        const char* text;
        roster::RosterSortOptions option;
    } sorts[] = {{"actionSortByName", "Sort by Name", roster::SORT_BY_NAME},
                 {"actionSortByStatus", "Sort by Status", roster::SORT_BY_STATUS},
                 {"actionSortByCommunity", "Sort by Community", roster::SORT_BY_COMMUNITY}};
    for (const auto& sort : sorts) {
        QAction* action = addAction(view, QString::fromLatin1(sort.name), tr(sort.text));
        action->setCheckable(true);
        // A stored order outside 0..2 checks the entry whose option value is 0. For example, a
        // stored 7 checks that entry and no other.
        action->setChecked(int(sort.option) == order || (order < 0 || order > 2 ? sort.option == 0 : false));
        sortGroup->addAction(action);
        // The option is copied into the lambda, so each action keeps its own value after the loop
        // moves on.
        const roster::RosterSortOptions option = sort.option;
        connect(action, &QAction::triggered, this, [option] {
            // Unlike the layout entries, nothing is written to the settings here.
            ContactListController::getInstance()->setSortOption(option);
        });
    }
    view->addSeparator();
    QAction* showOffline = addAction(view, QStringLiteral("actionShowOfflineContacts"), tr("Show Offline Contacts"));
    showOffline->setCheckable(true);
    // Checked means offline contacts are shown, the inverse of the controller's hidden flag.
    // triggered passes the new checked state.
    showOffline->setChecked(!ContactListController::getInstance()->getOfflineContactsHidden());
    connect(showOffline, &QAction::triggered, this, [](bool shown) {
        ContactListController::getInstance()->setOfflineContactsHidden(!shown, true);
    });
    // The debug entry exists only when the controller was initialized with debug set.
    if (m_debug) {
        view->addSeparator();
        connect(addAction(view, QStringLiteral("actionDebug"), tr("Debug")), &QAction::triggered, this,
                [] { OpenWindowsController::getInstance()->OpenDebugWindow(); });
    }

    QMenu* contacts = addMenu(QStringLiteral("menuContacts"), tr("Contacts"));
    connect(addAction(contacts, QStringLiteral("actionAddContact"), tr("Add a Contact...")), &QAction::triggered,
            this, [] { OpenWindowsController::getInstance()->OpenAddContactWindow(); });
    connect(addAction(contacts, QStringLiteral("actionCreateGroup"), tr("Create a Group...")), &QAction::triggered,
            this, [] { OpenWindowsController::getInstance()->OpenCreateGroupWindow(); });
    connect(addAction(contacts, QStringLiteral("actionStartGroupChat"), tr("Start Group Chat...")),
            &QAction::triggered, this, [] { OpenWindowsController::getInstance()->OpenStartGroupChatWindow({}); });
    auto user = currentUser();
    // The group call entry needs that capability bit on the signed-in user. Because the menus are
    // built once per sign-in, a later capability change shows only after the next build.
    if (user && (user->getCapabilities() & shared::JabberUser::JabberUserCapabilities(16))) {
        connect(addAction(contacts, QStringLiteral("actionStartGroupCall"), tr("Start Group Call...")),
                &QAction::triggered, this,
                [] { OpenWindowsController::getInstance()->OpenStartConferenceCallWindow({}); });
    }

    QMenu* window = addMenu(QStringLiteral("menuWindow"), tr("Window"));
    // The Window menu is refilled each time it opens, and once now so that it is not empty before
    // then.
    connect(window, &QMenu::aboutToShow, this, &MainWindowController::onAboutToShowWindowMenu);
    onAboutToShowWindowMenu();

    QMenu* help = addMenu(QStringLiteral("menuHelp"), tr("Help"));
    connect(addAction(help, QStringLiteral("actionHelp"), tr("Velmora Help")), &QAction::triggered, this,
            [] { OpenWindowsController::getInstance()->OpenURL(QStringLiteral("help")); });
}

void MainWindowController::onAboutToShowWindowMenu()
{
    QMenu* menu = menuNamed(QStringLiteral("menuWindow"));
    if (!menu)
        return;
    // Everything is rebuilt from scratch. Minimize and zoom act on the active window and are
    // disabled when none of the program's windows has focus. Then come the main window and every
    // other window, each checked when active, with its data holding the window for
    // showWindowFromAction.
    menu->clear();
    const bool anyActive = QApplication::activeWindow() != nullptr;
    QAction* minimize = menu->addAction(tr("Minimize"), this, &MainWindowController::minimizeCurrentWindow);
    minimize->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    QAction* zoom = menu->addAction(tr("Zoom"), this, &MainWindowController::maximizeCurrentWindow);
    minimize->setEnabled(anyActive);
    zoom->setEnabled(anyActive);
    menu->addSeparator();
    QAction* main = menu->addAction(tr("Velmora"), this, &MainWindowController::showWindowFromAction);
    main->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    main->setData(QVariant::fromValue<QWidget*>(m_window.data()));
    main->setCheckable(true);
    main->setChecked(QApplication::activeWindow() == m_window);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Hidden windows, untitled ones and menus (which are also top-level widgets) are left out.
        if (widget == m_window || !widget->isWindow() || widget->isHidden() || widget->windowTitle().isEmpty()
            || widget->inherits("QMenu"))
            continue;
        QAction* entry = menu->addAction(widget->windowTitle(), this, &MainWindowController::showWindowFromAction);
        entry->setData(QVariant::fromValue<QWidget*>(widget));
        entry->setCheckable(true);
        entry->setChecked(QApplication::activeWindow() == widget);
    }
}

void MainWindowController::showToolbar(bool show)
{
    if (!m_window)
        return;
    m_window->toolBar->setVisible(show);
    // The header's text is refitted before the header appears.
    if (show && m_header)
        m_header->updateTextSize();
    m_window->mainContactHeader->setVisible(show);
}

// The contact argument is not read. Any name or presence change of the user only refits the
// header's text.
void MainWindowController::onContactUpdated(const shared::ContactBase&)
{
    auto user = currentUser();
    if (!user || !m_window)
        return;
    // The header's own widget follows the user; its room may have changed.
    if (m_header)
        m_header->updateTextSize();
}

void MainWindowController::onEstablished()
{
    if (auto user = currentUser()) {
        // UniqueConnection keeps a repeated end of the login sequence from connecting the same
        // user twice.
        connect(user.get(), &shared::ContactBase::notifyNameUpdated, this, &MainWindowController::onContactUpdated,
                Qt::UniqueConnection);
        connect(user.get(), &shared::ContactBase::notifyPresenceUpdated, this,
                &MainWindowController::onContactUpdated, Qt::UniqueConnection);
        // Called once now, so the header fits the current name without waiting for a change.
        onContactUpdated(*user);
    }
    if (m_window) {
        showToolbar(true);
        buildSignedInMenus();
    }
    // The base call comes last, after the menus and toolbar are in place, and switches the page.
    MainWindowControllerBase::onEstablished();
}

void MainWindowController::onSessionEnded(error_codes::SessionEndedCause cause)
{
    // This disconnects whichever user currentUser returns now; with no user, nothing is
    // disconnected.
    if (auto user = currentUser()) {
        disconnect(user.get(), &shared::ContactBase::notifyNameUpdated, this,
                   &MainWindowController::onContactUpdated);
        disconnect(user.get(), &shared::ContactBase::notifyPresenceUpdated, this,
                   &MainWindowController::onContactUpdated);
    }
    if (m_window) {
        buildSignedOutMenus();
        showToolbar(false);
    }
    // The base call shows the sign-in page and may release the sleep lock.
    MainWindowControllerBase::onSessionEnded(cause);
}

void MainWindowController::onSignInError(error_codes::SignInError error)
{
    if (m_window) {
        buildSignedOutMenus();
        showToolbar(false);
    }
    MainWindowControllerBase::onSignInError(error);
}

void MainWindowController::onQuitRequested()
{
    LOG_ENTRY(INFO) << "MainWindowController: quit requested";
    auto* session = session_manager::SessionManager::getInstance();
    // The sign-out is only started here, not awaited, before the event loop is told to exit with
    // code 0.
    if (session->getState() != session_manager::SessionManager::ENDED)
        session->signOut();
    QCoreApplication::exit(0);
}

} // namespace desktop_ui
