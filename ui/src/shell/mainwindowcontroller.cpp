#include "ui/shell/mainwindowcontroller.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "contact_manager/contactmanager.h"
#include "gateway_manager/gatewaymanager.h"
#include "logging/logmanager.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "persistence/persistencemanager.h"
#include "persistence/usersettingscontainer.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "session_manager/sessionmanager.h"
#include "settings/settingsmanager.h"
#include "shared_holders/jabberuser.h"
#include "ui/contactlist/contactlistcontroller.h"
#include "ui/contactlist/contactlisttreeview.h"
#include "ui/linux/dock.h"
#include "ui/shell/linux/maincontainercontroller.h"
#include "ui/notices/notificationmanager.h"
#include "ui/linux/platform.h"
#include "ui/shell/linux/signinstackcontroller.h"
#include "ui/linux/sleepwatcher.h"
#include "ui/shell/maincontainer.h"
#include "ui/shell/mainwindow.h"
#include "ui/shell/openwindowscontroller.h"
#include "ui/shell/popoutcontroller.h"
#include "ui/preferences/settingwindowstandins.h"
#include "ui/shell/signinstack.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QKeyEvent>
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

MainWindowController* g_instance = nullptr;

QString tr(const char* text)
{
    return QCoreApplication::translate("MainWindowClass", text);
}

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
    disconnect(&m_idle, &Idle::secondsIdle, this, &MainWindowControllerBase::onSecondsIdle);
    delete m_signIn;
    delete m_mainContainer;
    delete m_popoutWindow;
    m_popoutWindow = nullptr;
}

bool MainWindowControllerBase::popoutFitsOnLeftSide(int width) const
{
    if (!m_window)
        return false;
    const QScreen* screen = m_window->screen();
    if (!screen)
        return false;
    return screen->geometry().left() < m_window->x() - width;
}

int MainWindowControllerBase::getPopoutX()
{
    const int x = m_window ? m_window->x() : 0;
    if (!m_window || !m_popoutWindow || !m_popoutController)
        return x;
    const int width = m_popoutWindow->sizeHint().width();
    const QScreen* screen = m_window->screen();
    const int screenLeft = screen ? screen->geometry().left() : 0;
    // Exactly at the screen's edge the popout would touch it: it goes right.
    if (x - width > screenLeft) {
        m_popoutController->changeSide(true);
        return x - width;
    }
    m_popoutController->changeSide(false);
    return x + m_window->frameGeometry().width();
}

void MainWindowControllerBase::showPopout(PopoutController* controller, int y)
{
    if (!controller || !controller->getWidget() || !m_window)
        return;
    if (!m_popoutWindow) {
        initPopout();
        if (!m_popoutWindow) {
            qDebug() << "ERROR: popout must be created in derivated classes";
            return;
        }
        m_popoutWindow->installEventFilter(this);
    }
    QWidget* widget = controller->getWidget();
    if (m_popoutWindow->centralWidget() != widget) {
        // The widget shown before belongs to its controller: taken back out
        // rather than deleted by the window.
        if (QWidget* previous = m_popoutWindow->takeCentralWidget()) {
            previous->hide();
            previous->setParent(nullptr);
        }
        m_popoutWindow->setCentralWidget(widget);
        widget->show();
        m_popoutController = controller;
    }
    m_popoutWindow->move(getPopoutX(), y);
    m_popoutWindow->show();
    m_popoutWindow->resize(widget->minimumSize());
    m_popoutWindow->updateGeometry();
}

void MainWindowControllerBase::hidePopout()
{
    if (m_popoutWindow)
        m_popoutWindow->hide();
}

bool MainWindowControllerBase::eventFilter(QObject* watched, QEvent* event)
{
    if (m_window && watched == m_window.data()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Hide:
            if (m_popoutWindow && m_popoutWindow->isVisible())
                hidePopout();
            break;
        case QEvent::KeyPress:
            Q_EMIT notifyKeyPressedOnMainWindow(static_cast<QKeyEvent*>(event));
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void MainWindowControllerBase::onTopLevelWidgetChanged(QWidget* from, QWidget*)
{
    if (from || !m_popoutWindow)
        return;
    if (!(m_popoutWindow->isActiveWindow() && m_window && m_window->isActiveWindow()))
        hidePopout();
}

void MainWindowControllerBase::initialize(MainWindow* window, const QString& domain, bool debug)
{
    m_window = window;
    m_domain = domain;
    auto* session = session_manager::SessionManager::getInstance();
    // The main container shows once the whole login sequence has ended.
    connect(session, &session_manager::SessionManager::notifyLoginSequenceEnded, this,
            &MainWindowControllerBase::onEstablished);
    connect(session, &session_manager::SessionManager::notifySessionEnded, this,
            &MainWindowControllerBase::onSessionEnded);
    connect(session, &session_manager::SessionManager::notifySignInError, this,
            &MainWindowControllerBase::onSignInError);
    if (!m_window)
        return;
    connect(m_window, &MainWindow::notifyApplicationSuspended, this, &MainWindowControllerBase::onApplicationSuspended);
    connect(m_window, &MainWindow::notifyApplicationResumed, this, &MainWindowControllerBase::onApplicationResumed);

    m_signIn = new SignInStackController(m_window->signinstack, domain);
    m_mainContainer = new MainContainerController(m_window->maincontainer);

    connect(m_mainContainer, &MainContainerControllerBase::notifyCurrentViewChange, this,
            &MainWindowControllerBase::onCurrentViewChange);

    initializeWindow(debug);
    NotificationManager::getInstance();
    Platform::getInstance()->initMainWindowReference(m_window);
    connect(roster::RosterManager::getInstance(), &roster::RosterManager::notifySubscriptionRequestReceived, this,
            &MainWindowControllerBase::onSubscriptionRequestReceived);
    connect(contact_manager::ContactManager::getInstance(), &contact_manager::ContactManager::notifyContacsReceived,
            this, &MainWindowControllerBase::onContacsReceived);
    connect(roster::RosterManager::getInstance(), &roster::RosterManager::notifySubscriptionAccepted, this,
            &MainWindowControllerBase::onSubscriptionAccepted);
    connect(gateway_manager::GatewayManager::getInstance(), &gateway_manager::GatewayManager::notifyGatewayDeprecated,
            this, &MainWindowControllerBase::onGatewayDeprecated);
    connect(qApp, &QApplication::focusChanged, this, &MainWindowControllerBase::onTopLevelWidgetChanged);
    connect(&m_idle, &Idle::secondsIdle, this, &MainWindowControllerBase::onSecondsIdle);
    auto* contactList = ContactListController::getInstance();
    connect(contactList, &ContactListController::notifySortOrderChanged, this,
            qOverload<roster::RosterSortOptions>(&MainWindowControllerBase::onSortOrderClicked));
    connect(contactList, &ContactListController::notifyHideOfflineContactsChanged, this,
            &MainWindowControllerBase::onHideOfflineContactsChanged);
    m_window->installEventFilter(this);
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
    if (auto user = currentUser()) {
        m_idle.start();
        m_lastIdleSeconds = 0;
        m_autoAwayActive = false;
    }
    if (m_window) {
        m_window->stackedWidget->setCurrentWidget(m_window->maincontainer);
        m_window->update();
        m_window->stackedWidget->setFocus(Qt::OtherFocusReason);
        LOG_ENTRY(INFO) << "MainWindowController: the contact list is shown";
    }
}

void MainWindowControllerBase::onSessionEnded(error_codes::SessionEndedCause)
{
    m_idle.stop();
    m_lastIdleSeconds = 0;
    m_autoAwayActive = false;
    showSignInPage();
    hidePopout();
    releaseSleepLockWhenSignedOut();
}

void MainWindowControllerBase::onSignInError(error_codes::SignInError)
{
    showSignInPage();
    releaseSleepLockWhenSignedOut();
}

void MainWindowControllerBase::onSecondsIdle(int seconds)
{
    const int timeout = settings::SettingsManager::getBehaviorSettingOrBuiltIn(settings::AwayTimeout).toInt();
    auto user = currentUser();
    if (timeout > 0 && user) {
        if (seconds / 60 >= timeout && !m_autoAwayActive)
            m_autoAwayActive = user->onAwayTimerTriggered(true);
        if (seconds < m_lastIdleSeconds && m_autoAwayActive)
            m_autoAwayActive = user->onAwayTimerTriggered(false);
    }
    m_lastIdleSeconds = seconds;
}

void MainWindowControllerBase::onApplicationSuspended()
{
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
    if (m_signIn)
        m_signIn->startResuming();
}

void MainWindowControllerBase::releaseSleepLockWhenSignedOut()
{
    if (!m_window || !m_signIn || m_signIn->getState() != SIGNIN_SUSPENDED)
        return;
    if (session_manager::SessionManager::getInstance()->getState() == session_manager::SessionManager::ENDED)
        m_window->sleepWatcher()->releaseDelayLock();
}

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

void MainWindowControllerBase::minimizeCurrentWindow()
{
    if (QWidget* active = QApplication::activeWindow())
        active->showMinimized();
}

void MainWindowControllerBase::maximizeCurrentWindow()
{
    if (QWidget* active = QApplication::activeWindow())
        active->isMaximized() ? active->showNormal() : active->showMaximized();
}

void MainWindowControllerBase::showWindowFromAction()
{
    auto* action = qobject_cast<QAction*>(sender());
    showWindow(action ? action->data().value<QWidget*>() : nullptr);
}

bool MainWindowControllerBase::showWindow(QWidget* window)
{
    if (!window)
        return false;
    if (window->isHidden())
        window->show();
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
    return true;
}

QAction* MainWindowControllerBase::findMenuAction(const QString& objectName) const
{
    if (!m_window)
        return nullptr;
    // Menus of an earlier build may still wait for their deletion: only
    // those in the menu bar now count.
    QList<QMenu*> pending;
    for (QAction* entry : m_window->mainMenuBar->actions()) {
        if (entry->objectName() == objectName)
            return entry;
        if (entry->menu())
            pending.append(entry->menu());
    }
    while (!pending.isEmpty()) {
        QMenu* menu = pending.takeFirst();
        for (QAction* action : menu->actions()) {
            if (action->objectName() == objectName)
                return action;
            if (action->menu())
                pending.append(action->menu());
        }
    }
    return nullptr;
}

void MainWindowControllerBase::setCurrentStatusMenu(const QString&)
{
}

void MainWindowControllerBase::onContactUpdated(const shared::ContactBase&)
{
    auto user = currentUser();
    if (!user)
        return;
    const QString text = user->getPresenceStatus().getDescription();
    // The warning comes once per change into invisibility, not with every
    // later update while invisible.
    static QString remembered;
    if (text == QLatin1String("offline") && remembered != text) {
        LOG_ENTRY(DEBUG) << "onContactUpdated" << ": set to Appear Offline";
        OpenWindowsController::getInstance()->OpenInvisibleModeWarning();
    }
    remembered = text;
    setCurrentStatusMenu(text);
}

void MainWindowControllerBase::onSubscriptionRequestReceived(std::shared_ptr<object_library::JabberId> jid,
                                                             QString text)
{
    OpenWindowsController::getInstance()->OpenConfirmFriendWindow(std::move(jid), text, m_window);
}

void MainWindowControllerBase::onContacsReceived(std::shared_ptr<roster::Contact> from,
                                                 QMap<QString, QString> contacts, QString message)
{
    OpenWindowsController::getInstance()->OpenReceiveContactsWindow(std::move(from), std::move(contacts),
                                                                    std::move(message));
}

void MainWindowControllerBase::onSubscriptionAccepted(std::shared_ptr<roster::Contact> contact)
{
    if (!contact || !contact->getJabberId()) {
        LOG_ENTRY(ERROR) << "onSubscriptionAccepted" << ": contact and/or contact JID is null! Nothing is shown";
        return;
    }
    NotificationManager::getInstance()->notifySubscriptionAccepted(
        contact->getJabberId()->toString(),
        tr("has accepted your invitation and has been added to your contacts. Click here to start chatting."));
}

void MainWindowControllerBase::onGatewayDeprecated(std::shared_ptr<object_library::JabberId>)
{
    auto* opener = OpenWindowsController::getInstance();
    if (opener->isFacebookWebBrowserOpen())
        return;
    const QVariant stored = persistence::PersistenceManager::getInstance()->getUserSettingsContainer()->getValue(
        persistence::UserSettings(persistence::LAST_FB_DEPRECATED_ALERT));
    if (!stored.isValid() || stored.isNull()) {
        opener->OpenDeprecatedGatewayAlert();
        return;
    }
    // A value that is not a date and time counts as never shown.
    const QDateTime last = QDateTime::fromString(stored.toString(), Qt::ISODate);
    if (!last.isValid() || last.daysTo(QDateTime::currentDateTime()) > 6) {
        opener->OpenDeprecatedGatewayAlert();
        return;
    }
    LOG_ENTRY(INFO) << "onGatewayDeprecated" << " Deprecated message not displayed due to 7 days delay";
}

void MainWindowControllerBase::onSortOrderClicked(roster::RosterSortOptions sortorder)
{
    if (!m_window)
        return;
    const struct {
        const char* name;
        bool checked;
    } marks[] = {{"actionSortByCommunity", sortorder == roster::SORT_BY_COMMUNITY},
                 {"actionSortByStatus", sortorder == roster::SORT_BY_STATUS},
                 {"actionSortByName", sortorder != roster::SORT_BY_COMMUNITY && sortorder != roster::SORT_BY_STATUS}};
    for (const auto& mark : marks) {
        if (QAction* action = findMenuAction(QString::fromLatin1(mark.name)))
            action->setChecked(mark.checked);
    }
}

void MainWindowControllerBase::onHideOfflineContactsChanged(bool hidden)
{
    if (QAction* action = findMenuAction(QStringLiteral("actionHideOfflineContacts")))
        action->setChecked(hidden);
}

void MainWindowControllerBase::toggleShowOfflineContacts()
{
    const QVariant stored = settings::SettingsManager::getBehaviorSetting(settings::HideOfflineContacts);
    if (!stored.isValid() || stored.isNull())
        return;
    const bool hidden = stored.toBool();
    if (QAction* action = findMenuAction(QStringLiteral("actionHideOfflineContacts")))
        action->setChecked(hidden);
    // The window's View menu offers the opposite entry.
    if (QAction* action = findMenuAction(QStringLiteral("actionShowOfflineContacts"))) {
        const QSignalBlocker blocker(action);
        action->setChecked(!hidden);
    }
}

void MainWindowControllerBase::changeViewMode(ContactListViewMode mode)
{
    if (m_window) {
        if (QAction* compact = findMenuAction(QStringLiteral("actionCompact")))
            compact->setChecked(mode == COMPACT_VIEW_MODE);
        if (QAction* normal = findMenuAction(QStringLiteral("actionNormal")))
            normal->setChecked(mode == NORMAL_VIEW_MODE);
        settings::SettingsManager::setBehaviorSetting(settings::ContactListViewMode, int(mode));
    } else {
        LOG_ENTRY(ERROR) << "changeViewMode" << ": window is null!";
    }
    ContactListController::getInstance()->setCompacView(mode == COMPACT_VIEW_MODE);
}

void MainWindowControllerBase::onViewNormalTriggered()
{
    if (getCurrentView() != MainContainerControllerBase::CONTACTS_VIEW)
        changeCurrentView(MainContainerControllerBase::CONTACTS_VIEW);
    changeViewMode(NORMAL_VIEW_MODE);
    showWindow(m_window);
}

void MainWindowControllerBase::onViewCompactTriggered()
{
    if (getCurrentView() != MainContainerControllerBase::CONTACTS_VIEW)
        changeCurrentView(MainContainerControllerBase::CONTACTS_VIEW);
    changeViewMode(COMPACT_VIEW_MODE);
    showWindow(m_window);
}

void MainWindowControllerBase::changeCurrentView(MainContainerControllerBase::MainContainerView view)
{
    if (!m_mainContainer)
        return;
    m_mainContainer->setCurrentView(view);
    onCurrentViewChange();
}

MainContainerControllerBase::MainContainerView MainWindowControllerBase::getCurrentView()
{
    return m_mainContainer ? m_mainContainer->getCurrentView() : MainContainerControllerBase::CONTACTS_VIEW;
}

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
    const QVariant stored = settings::SettingsManager::getApplicationSetting(settings::WindowGeometry);
    const QRect saved = stored.toRect();
    if (!stored.isValid() || saved.isNull()) {
        LOG_ENTRY(DEBUG) << "No Geometry in settings";
        return;
    }
    bool isNumber = false;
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
    if (m_window) {
        const QRect geometry = m_window->geometry();
        settings::SettingsManager::setApplicationSetting(settings::WindowGeometry, geometry);
        QScreen* screen = m_window->screen();
        settings::SettingsManager::setApplicationSetting(settings::ScreenNumber,
                                                         static_cast<int>(QGuiApplication::screens().indexOf(screen)));
        settings::SettingsManager::userSettings().sync();
        clearMenus();
    }
    delete m_dockMenu;
    m_dockMenu = nullptr;
}

MainWindowController* MainWindowController::getInstance()
{
    return g_instance;
}

void MainWindowController::initSingleton(const QString& domain)
{
    if (!g_instance)
        g_instance = new MainWindowController(domain);
}

void MainWindowController::initSingleton(MainWindow* window, const QString& domain, bool debug)
{
    if (g_instance)
        return;
    g_instance = new MainWindowController(domain);
    g_instance->initialize(window, domain, debug);
    if (g_instance->m_mainContainer)
        g_instance->m_mainContainer->connectKeyPressSignals();
}

void MainWindowController::destroyInstance()
{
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
    buildSignedOutMenus();
    m_header = new MainContactHeaderController(m_window->mainContactHeader, m_window);
    m_header->setParent(this);
    setDockMenuActionHandler(new DockMenuActionHandler(this));
    // The tray click brings the window back; SIGTERM and the session's end
    // quit as the File menu does.
    auto* dock = new DockIconClickHandler();
    dock->setParent(this);
    connect(dock, &DockIconClickHandler::dockIconClicked, this, [this] { raise(QString()); });
    connect(dock, &DockIconClickHandler::notifyMacOsQuit, this, &MainWindowController::onQuitRequested);
    connect(ContactListController::getInstance(), &ContactListController::notifyHideOfflineContactsChanged, this,
            &MainWindowController::onShowOfflineContactTriggered);
    showToolbar(false);
    if (settings::SettingsManager::getBehaviorSetting(settings::ContactListViewMode).toInt() != 0)
        onViewCompactTriggered();
    m_window->resize(320, 560);
    calculatePosition();
    m_window->show();
}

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
    exit->setShortcut(QKeySequence::Quit);
    connect(exit, &QAction::triggered, this, &MainWindowController::onQuitRequested);
}

void MainWindowController::buildSignedInMenus()
{
    clearMenus();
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
    auto* layoutGroup = new QActionGroup(view);
    QAction* normal = addAction(view, QStringLiteral("actionNormal"), tr("Normal"));
    QAction* compact = addAction(view, QStringLiteral("actionCompact"), tr("Compact"));
    for (QAction* action : {normal, compact}) {
        action->setCheckable(true);
        layoutGroup->addAction(action);
    }
    const bool isCompact =
        settings::SettingsManager::getBehaviorSettingOrBuiltIn(settings::ContactListViewMode).toInt() == COMPACT;
    (isCompact ? compact : normal)->setChecked(true);
    connect(normal, &QAction::triggered, this, &MainWindowControllerBase::onViewNormalTriggered);
    connect(compact, &QAction::triggered, this, &MainWindowControllerBase::onViewCompactTriggered);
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
        action->setChecked(int(sort.option) == order || (order < 0 || order > 2 ? sort.option == 0 : false));
        sortGroup->addAction(action);
        const roster::RosterSortOptions option = sort.option;
        connect(action, &QAction::triggered, this, [this, option] {
            ContactListController::getInstance()->setSortOption(option);
            onSortOrderClicked(int(option));
        });
    }
    view->addSeparator();
    QAction* showOffline = addAction(view, QStringLiteral("actionShowOfflineContacts"), tr("Show Offline Contacts"));
    showOffline->setCheckable(true);
    showOffline->setChecked(!ContactListController::getInstance()->getOfflineContactsHidden());
    connect(showOffline, &QAction::triggered, this, [](bool shown) {
        ContactListController::getInstance()->setOfflineContactsHidden(!shown, true);
    });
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
    if (user && (user->getCapabilities() & shared::JabberUser::JabberUserCapabilities(16))) {
        connect(addAction(contacts, QStringLiteral("actionStartGroupCall"), tr("Start Group Call...")),
                &QAction::triggered, this,
                [] { OpenWindowsController::getInstance()->OpenStartConferenceCallWindow({}); });
    }

    QMenu* window = addMenu(QStringLiteral("menuWindow"), tr("Window"));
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
        // Plain windows only: no dialogs, tool windows, menus or the popout.
        if (widget == m_window || !widget->isWindow() || widget->windowType() != Qt::Window || widget->isHidden()
            || widget->windowTitle().isEmpty())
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
    if (show && m_header)
        m_header->updateTextSize();
    m_window->mainContactHeader->setVisible(show);
}

void MainWindowController::onContactUpdated(const shared::ContactBase& contact)
{
    MainWindowControllerBase::onContactUpdated(contact);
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
        connect(user.get(), &shared::ContactBase::notifyNameUpdated, this, &MainWindowController::onContactUpdated,
                Qt::UniqueConnection);
        connect(user.get(), &shared::ContactBase::notifyPresenceUpdated, this,
                &MainWindowController::onContactUpdated, Qt::UniqueConnection);
        onContactUpdated(*user);
    }
    if (m_window) {
        showToolbar(true);
        buildSignedInMenus();
    }
    MainWindowControllerBase::onEstablished();
}

void MainWindowController::onSessionEnded(error_codes::SessionEndedCause cause)
{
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
    if (session->getState() != session_manager::SessionManager::ENDED)
        session->signOut();
    QCoreApplication::exit(0);
}

void MainWindowController::initPopout()
{
    if (m_popoutWindow)
        return;
    m_popoutWindow = new QMainWindow(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    m_popoutWindow->setObjectName(QStringLiteral("Popout"));
    m_popoutWindow->setAttribute(Qt::WA_ShowWithoutActivating);
}

void MainWindowController::onCurrentViewChange()
{
    ContactListController::getInstance()->onCleanPopout();
    showWindow(m_window);
}

void MainWindowController::onSortOrderClicked(int sortorder)
{
    MainWindowControllerBase::onSortOrderClicked(roster::RosterSortOptions(sortorder));
    if (getCurrentView() != MainContainerControllerBase::CONTACTS_VIEW)
        changeCurrentView(MainContainerControllerBase::CONTACTS_VIEW);
    showWindow(m_window);
}

void MainWindowController::onShowOfflineContactTriggered(bool hidden)
{
    if (QAction* action = findMenuAction(QStringLiteral("actionShowOfflineContacts"))) {
        const QSignalBlocker blocker(action);
        action->setChecked(!hidden);
    }
}

bool MainWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // The header's texts follow the window's width.
    if (m_window && watched == m_window.data() && event->type() == QEvent::Resize && m_header) {
        m_header->updateTextSize();
        m_window->mainContactHeader->updateGeometry();
    }
    return MainWindowControllerBase::eventFilter(watched, event);
}

} // namespace desktop_ui
