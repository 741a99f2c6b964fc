/*
 * Drives the main window through the session. The base controller ties session, roster, contact,
 * gateway and chat-room signals to the window and switches the stack between the sign-in page and
 * the main container. It also runs the idle count that sets and clears automatic away, places the
 * popout beside the window, and lets the sleep delay lock go once a suspend's sign-out is done.
 * The platform controller is a process-wide instance made by initSingleton and deleted by
 * destroyInstance. It builds the menus from the window's entries, shows only File until a login
 * sequence ends, keeps the status and page groups in step under signal blockers, and saves the
 * window's geometry and screen on destruction for calculatePosition to restore.
 */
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
#include "ui/calls/callwindowmanager.h"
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
#include "ui/shell/mainwindowactionhandler.h"
#include "ui/shell/chatroominvitationprompt.h"
#include "chatsessions/chatsessionmanager.h"
#include "ui/shell/popoutcontroller.h"
#include "ui/shell/signinstack.h"
#include "ui/chat/chatwindowcontroller.h"
#include "ui/calls/callwindowmanager.h"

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
#include <QStyle>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>

namespace desktop_ui {

namespace {

// The one controller: set by initSingleton, cleared by destroyInstance, and null outside that
// span.
MainWindowController* g_instance = nullptr;

// The window's texts are translated in the context of its form (a plain
// tr() inside the classes would take the class's own context).
QString windowText(const char* text)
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
    // The idle signal is cut before the objects it could reach are deleted.
    disconnect(&m_idle, &Idle::secondsIdle, this, &MainWindowControllerBase::onSecondsIdle);
    // The sign-in and main-container controllers and the popout window are owned here and deleted
    // with the controller.
    delete m_signIn;
    delete m_mainContainer;
    delete m_popoutWindow;
    m_popoutWindow = nullptr;
}

bool MainWindowControllerBase::popoutFitsOnLeftSide(int width) const
{
    // With no window or no screen the answer is false. Otherwise the popout fits when the screen's
    // left edge lies strictly left of its start; e.g. screen left 0, window x 400, width 300 gives
    // 0 < 100, so it fits.
    if (!m_window)
        return false;
    const QScreen* screen = m_window->screen();
    if (!screen)
        return false;
    return screen->geometry().left() < m_window->x() - width;
}

int MainWindowControllerBase::getPopoutX()
{
    // Without a window, popout or popout controller, the result is the window's x (0 when there is
    // no window), and the side is left unchanged.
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
    // A missing controller, widget or window shows nothing.
    if (!controller || !controller->getWidget() || !m_window)
        return;
    if (!m_popoutWindow) {
        // The popout window is made lazily by the platform's initPopout. The filter is installed
        // only once, right after the window is created.
        initPopout();
        if (!m_popoutWindow) {
            qDebug() << "ERROR: popout must be created in derivated classes";
            return;
        }
        m_popoutWindow->installEventFilter(this);
    }
    QWidget* widget = controller->getWidget();
    // The widget is swapped only when a different one comes. Showing the same one again just moves
    // and resizes the popout.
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
    // The position is set before show and the size after, so each showing starts at the widget's
    // minimum size.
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
        // Moving or hiding the main window hides the popout, which is placed relative to it. Key
        // presses are passed on as a signal. The event is never consumed here.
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
    // Fed by QApplication::focusChanged. Only a change whose old focus widget is null is looked
    // at; the popout then hides unless both it and the main window are active.
    if (from || !m_popoutWindow)
        return;
    if (!(m_popoutWindow->isActiveWindow() && m_window && m_window->isActiveWindow()))
        hidePopout();
}

void MainWindowControllerBase::initialize(MainWindow* window, const QString& domain, bool debug)
{
    m_window = window;
    m_domain = domain;
    // The session signals are connected before the window check, so a controller without a window
    // still follows the session; everything after the check needs the window.
    auto* session = session_manager::SessionManager::getInstance();
    // The main container shows once the whole login sequence has ended.
    connect(session, &session_manager::SessionManager::notifyLoginSequenceEnded, this,
            &MainWindowControllerBase::onEstablished);
    connect(session, &session_manager::SessionManager::notifySessionEnded, this,
            &MainWindowControllerBase::onSessionEnded);
    connect(session, &session_manager::SessionManager::notifySignInError, this,
            &MainWindowControllerBase::onSignInError);
    // The chat-window registry exists before the first sign-in.
    ChatWindowController::getInstance();
    if (!m_window)
        return;
    connect(m_window, &MainWindow::notifyApplicationSuspended, this, &MainWindowControllerBase::onApplicationSuspended);
    connect(m_window, &MainWindow::notifyApplicationResumed, this, &MainWindowControllerBase::onApplicationResumed);

    m_signIn = new SignInStackController(m_window->signinstack, domain);
    m_mainContainer = new MainContainerController(m_window->maincontainer);

    // A page change made inside the container updates the View menu's page entries through
    // onCurrentViewChange.
    connect(m_mainContainer, &MainContainerControllerBase::notifyCurrentViewChange, this,
            &MainWindowControllerBase::onCurrentViewChange);

    // The window is set up, with its menus and action handler, before the chat, invitation and
    // roster connections below.
    initializeWindow(debug);
    // The chat windows follow every session from the first sign-in on; the
    // sign-in screen's suspended state saves the open chats before sleep.
    auto* chats = ChatWindowController::getInstance();
    connect(m_signIn, &SignInStackControllerBase::notifyStateChanged, chats, &ChatWindowController::onSuspended);
    // At quit every chat closes, its page before the shared profile.
    connect(qApp, &QCoreApplication::aboutToQuit, chats, &ChatWindowController::closeAllChats,
            Qt::UniqueConnection);
    // Invitations from strangers, from rooms that hide who sent them and
    // from other servers' rooms wait for the user's answer.
    m_invitations = new ChatroomInvitationPrompt(m_window, this);
    auto* sessions = chatsessions::ChatSessionManager::getInstance();
    connect(sessions, &chatsessions::ChatSessionManager::notifyChatroomInvitation, this,
            &MainWindowControllerBase::onChatroomInvitation);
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
    // Focus changes drive popout hiding through onTopLevelWidgetChanged.
    connect(qApp, &QApplication::focusChanged, this, &MainWindowControllerBase::onTopLevelWidgetChanged);
    // Connected once here; onEstablished and onSessionEnded only start and stop the count.
    connect(&m_idle, &Idle::secondsIdle, this, &MainWindowControllerBase::onSecondsIdle);
    auto* contactList = ContactListController::getInstance();
    // qOverload picks the base's enum overload, which only ticks the sort entries. The int
    // overload, which also switches page and raises the window, is kept for the handler's own
    // signal.
    connect(contactList, &ContactListController::notifySortOrderChanged, this,
            qOverload<roster::RosterSortOptions>(&MainWindowControllerBase::onSortOrderClicked));
    connect(contactList, &ContactListController::notifyHideOfflineContactsChanged, this,
            &MainWindowControllerBase::onHideOfflineContactsChanged);
    // The filter goes on the main window last, once everything it can emit to is connected.
    m_window->installEventFilter(this);
}

void MainWindowControllerBase::initializeWindow(bool debug)
{
    if (!m_window)
        return;
    // Parented to this controller, so it is deleted with it.
    m_actionHandler = new MainWindowActionHandler(this);
    connectMainWindowActionHandler();
    m_window->setMinimumSize(305, 511);
    m_window->setWindowTitle(QStringLiteral("Velmora"));
    setWindowsIcon(QStringLiteral("signoff"));
    // A new window always starts on the sign-in page with the signed-out title and icon.
    m_window->stackedWidget->setCurrentWidget(m_window->signinstack);
    // Both menu states are taken from stored settings before any sign-in.
    markStoredSortOrder();
    toggleShowOfflineContacts();
    // The development entries of the View menu follow the debug flag when
    // the platform controller fills the menus.
    Q_UNUSED(debug);
}

void MainWindowControllerBase::markStoredSortOrder()
{
    if (!m_window)
        return;
    // The stored number goes through sortOptionFromSetting before it is used.
    const roster::RosterSortOptions order = ContactListController::sortOptionFromSetting(
        settings::SettingsManager::getBehaviorSetting(settings::ContactListOrdering));
    // The qualified call bypasses any override, so restoring the stored order only ticks entries
    // and never switches page or raises the window.
    MainWindowControllerBase::onSortOrderClicked(order);
}

void MainWindowControllerBase::onChatroomInvitation(std::shared_ptr<object_library::JabberId> room,
                                                    std::shared_ptr<object_library::JabberId> inviter)
{
    // Without the prompt (no window at initialize), invitations are dropped.
    if (m_invitations)
        m_invitations->onChatroomInvitation(std::move(room), std::move(inviter));
}

void MainWindowControllerBase::showSignInPage()
{
    if (!m_window)
        return;
    m_window->stackedWidget->setCurrentWidget(m_window->signinstack);
    m_window->setWindowTitle(QStringLiteral("Velmora"));
    // The "signoff" name gives the signed-out icon.
    setWindowsIcon(QStringLiteral("signoff"));
    m_window->update();
}

void MainWindowControllerBase::onEstablished()
{
    // Idle tracking starts only when there is a current user. The counters are reset so the last
    // session's idle state does not carry over.
    if (auto user = currentUser()) {
        setWindowsIcon(user->getPresenceStatus().getDescription());
        m_idle.start();
        m_lastIdleSeconds = 0;
        m_autoAwayActive = false;
    }
    if (m_window) {
        m_window->stackedWidget->setCurrentWidget(m_window->maincontainer);
        m_window->update();
        // Focus goes to the stack so the container's keyboard handling works without a click.
        m_window->stackedWidget->setFocus(Qt::OtherFocusReason);
        LOG_ENTRY(INFO) << "MainWindowController: the contact list is shown";
    }
}

void MainWindowControllerBase::onSessionEnded(error_codes::SessionEndedCause)
{
    // Stopping the idle count and clearing the away flag mean the next session starts fresh.
    m_idle.stop();
    m_lastIdleSeconds = 0;
    m_autoAwayActive = false;
    showSignInPage();
    hidePopout();
    // If this end completes a suspend's sign-out, the machine is now let go to sleep.
    releaseSleepLockWhenSignedOut();
}

void MainWindowControllerBase::onSignInError(error_codes::SignInError)
{
    showSignInPage();
    releaseSleepLockWhenSignedOut();
}

void MainWindowControllerBase::onSecondsIdle(int seconds)
{
    // The timeout is in minutes and falls back to the built-in value. A value of 0 or less turns
    // automatic away off.
    const int timeout = settings::SettingsManager::getBehaviorSettingOrBuiltIn(settings::AwayTimeout).toInt();
    auto user = currentUser();
    if (timeout > 0 && user) {
        // Example: timeout 10 and 600 idle seconds give 600/60 = 10 ≥ 10, so away is asked for
        // once. The flag becomes the call's result and blocks repeats on later ticks.
        if (seconds / 60 >= timeout && !m_autoAwayActive)
            m_autoAwayActive = user->onAwayTimerTriggered(true);
        // An idle count lower than the last one means input came in; the away is undone, and the
        // call's result again becomes the flag.
        if (seconds < m_lastIdleSeconds && m_autoAwayActive)
            m_autoAwayActive = user->onAwayTimerTriggered(false);
    }
    m_lastIdleSeconds = seconds;
}

void MainWindowControllerBase::onApplicationSuspended()
{
    // The sign-in controller gets ready for sleep first. If the session has already ended, the
    // lock is let go at once.
    if (m_signIn)
        m_signIn->prepareToSuspend();
    releaseSleepLockWhenSignedOut();
    // A sign-out that hangs must not hold the machine awake.
    if (m_window && m_window->sleepWatcher()->holdsDelayLock()) {
        QPointer<MainWindow> window = m_window;
        // After kSleepSignOutLimitMs (4000 ms) the lock is released whatever the sign-out's state.
        // The QPointer keeps the lambda from touching a window deleted in the meantime.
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
    // Acts only during a suspend (state SIGNIN_SUSPENDED) and only once the session is ENDED. It
    // is called from the suspend itself and from both session-end paths, so whichever comes last
    // releases the lock.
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
    // A minimised window is restored first so the raise and activation act on a visible window.
    if (m_window->isMinimized())
        m_window->showNormal();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void MainWindowControllerBase::minimizeCurrentWindow()
{
    // Acts on whichever application window is active, not only the main one; with none active,
    // nothing happens.
    if (QWidget* active = QApplication::activeWindow())
        active->showMinimized();
}

void MainWindowControllerBase::maximizeCurrentWindow()
{
    // Toggles: a maximised window goes back to normal, any other is maximised.
    if (QWidget* active = QApplication::activeWindow())
        active->isMaximized() ? active->showNormal() : active->showMaximized();
}

void MainWindowControllerBase::showWindowFromAction()
{
    // The window to show travels in the triggering entry's data, set by onAboutToShowWindowMenu. A
    // call that is not from an entry passes null and does nothing.
    auto* action = qobject_cast<QAction*>(sender());
    showWindow(action ? action->data().value<QWidget*>() : nullptr);
}

// Returns false only for null. Otherwise the window is shown, un-minimised, raised and activated,
// in that order.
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

// Empty in the base; the platform controller ticks its status entries.
void MainWindowControllerBase::setCurrentStatusMenu(const QString&)
{
}

void MainWindowControllerBase::onContactUpdated(const shared::ContactBase&)
{
    auto user = currentUser();
    if (!user)
        return;
    const QString text = user->getPresenceStatus().getDescription();
    // The window icon follows the user's presence description on every name or presence update.
    setWindowsIcon(text);
    // The warning comes once per change into invisibility, not with every
    // later update while invisible.
    static QString remembered;
    // remembered is a function-local static that starts empty, so the first update reporting
    // "offline" warns. For example, online → offline warns, offline → offline does not, and
    // offline → away → offline warns again.
    if (text == QLatin1String("offline") && remembered != text) {
        LOG_ENTRY(DEBUG) << "onContactUpdated" << ": set to Appear Offline";
        OpenWindowsController::getInstance()->OpenInvisibleModeWarning();
    }
    remembered = text;
    // Ticks the status entry matching the new presence.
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
    // A contact or JID that is null is logged and nothing is shown.
    if (!contact || !contact->getJabberId()) {
        LOG_ENTRY(ERROR) << "onSubscriptionAccepted" << ": contact and/or contact JID is null! Nothing is shown";
        return;
    }
    NotificationManager::getInstance()->notifySubscriptionAccepted(
        contact->getJabberId()->toString(),
        windowText("has accepted your invitation and has been added to your contacts. Click here to start chatting."));
}

void MainWindowControllerBase::onGatewayDeprecated(std::shared_ptr<object_library::JabberId>)
{
    auto* opener = OpenWindowsController::getInstance();
    // No alert while that gateway's web page is already open.
    if (opener->isFacebookWebBrowserOpen())
        return;
    const QVariant stored = persistence::PersistenceManager::getInstance()->getUserSettingsContainer()->getValue(
        persistence::UserSettings(persistence::LAST_FB_DEPRECATED_ALERT));
    // No stored time means the alert was never shown, so it shows now.
    if (!stored.isValid() || stored.isNull()) {
        opener->OpenDeprecatedGatewayAlert();
        return;
    }
    // A value that is not a date and time counts as never shown.
    const QDateTime last = QDateTime::fromString(stored.toString(), Qt::ISODate);
    // More than 6 days means 7 or more: a time stored 7 days ago shows the alert again, one stored
    // 6 days ago stays quiet.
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
    // Any order other than community or status ticks the name entry, so an unknown stored value
    // shows as name.
    m_window->actionSortByCommunity->setChecked(sortorder == roster::SORT_BY_COMMUNITY);
    m_window->actionSortByStatus->setChecked(sortorder == roster::SORT_BY_STATUS);
    m_window->actionSortByName->setChecked(sortorder != roster::SORT_BY_COMMUNITY
                                           && sortorder != roster::SORT_BY_STATUS);
}

void MainWindowControllerBase::onHideOfflineContactsChanged(bool hidden)
{
    if (m_window)
        m_window->actionHideOfflineContacts->setChecked(hidden);
}

void MainWindowControllerBase::toggleShowOfflineContacts()
{
    const QVariant stored = settings::SettingsManager::getBehaviorSetting(settings::HideOfflineContacts);
    // With no stored value, or no window, both entries are left as they are.
    if (!stored.isValid() || stored.isNull() || !m_window)
        return;
    const bool hidden = stored.toBool();
    m_window->actionHideOfflineContacts->setChecked(hidden);
    // The window's View menu offers the opposite entry.
    const QSignalBlocker blocker(m_window->actionShowOfflineContacts);
    // The check is set under the blocker, so the entry's signals stay quiet.
    m_window->actionShowOfflineContacts->setChecked(!hidden);
}

void MainWindowControllerBase::changeViewMode(ContactListViewMode mode)
{
    // Ticks the matching entry and stores the mode. With no window only the contact list changes
    // and nothing is stored.
    if (m_window) {
        m_window->actionCompact->setChecked(mode == COMPACT_VIEW_MODE);
        m_window->actionNormal->setChecked(mode == NORMAL_VIEW_MODE);
        settings::SettingsManager::setBehaviorSetting(settings::ContactListViewMode, int(mode));
    } else {
        LOG_ENTRY(ERROR) << "changeViewMode" << ": window is null!";
    }
    // The contact list is switched in either case.
    ContactListController::getInstance()->setCompacView(mode == COMPACT_VIEW_MODE);
}

void MainWindowControllerBase::onViewNormalTriggered()
{
    // Switches to the contacts page first, since the mode concerns the list.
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
    // onCurrentViewChange runs right after the switch, so the page entries and the window follow
    // even when the container emits no change signal.
    m_mainContainer->setCurrentView(view);
    onCurrentViewChange();
}

MainContainerControllerBase::MainContainerView MainWindowControllerBase::getCurrentView()
{
    // Without a container the contacts page is reported.
    return m_mainContainer ? m_mainContainer->getCurrentView() : MainContainerControllerBase::CONTACTS_VIEW;
}

QRect MainWindowControllerBase::fitGeometry(const QRect& saved, const QRect& area, const QSize& currentSize)
{
    // A saved rectangle that fits the area is returned as it is. Otherwise one that is too large
    // in either direction takes currentSize, then it is pushed inside edge by edge. An invalid
    // result, or one that still does not fit, gives an empty QRect, which tells the caller to
    // leave the window alone.
    QRect result = saved;
    if (!area.contains(result)) {
        if (area.height() < result.height() || area.width() < result.width())
            result.setSize(currentSize);
        if (result.left() < area.left())
            result.moveLeft(area.left());
        if (result.top() < area.top())
            result.moveTop(area.top());
        // Example: area 0,0 1920x1040 and saved 1800,100 400x600. The size fits, but right =
        // 1800+400-1 = 2199 > 1919, so the rectangle moves right edge to 1919, left to 1520.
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
    // With no stored geometry the window keeps the size and position it already has.
    if (!stored.isValid() || saved.isNull()) {
        LOG_ENTRY(DEBUG) << "No Geometry in settings";
        return;
    }
    bool isNumber = false;
    int screenNumber =
        settings::SettingsManager::getApplicationSetting(settings::ScreenNumber).toInt(&isNumber);
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The stored index is used only when it is a number inside the current screen list. A -1, or
    // an index beyond the list, falls back to the primary screen.
    QScreen* screen = isNumber && screenNumber >= 0 && screenNumber < screens.size() ? screens.at(screenNumber)
                                                                                    : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect result = fitGeometry(saved, screen->availableGeometry(), m_window->size());
    // The stored rectangle is the window's own geometry (without the
    // frame), so it goes back through setGeometry: no shift per start.
    if (result.isValid()) {
        m_window->setGeometry(result);
        // If the window system adjusted the geometry, the size is set again and the frame is moved
        // by the frame offset (geometry's top-left minus pos()), so the client area lands on the
        // saved point.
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
        // Saves the client geometry and the index of the window's screen (-1 when indexOf does not
        // find it), then syncs; calculatePosition reads both back on the next start.
        const QRect geometry = m_window->geometry();
        settings::SettingsManager::setApplicationSetting(settings::WindowGeometry, geometry);
        QScreen* screen = m_window->screen();
        settings::SettingsManager::setApplicationSetting(settings::ScreenNumber,
                                                         static_cast<int>(QGuiApplication::screens().indexOf(screen)));
        settings::SettingsManager::userSettings().sync();
        // The menus and entries are the window's; only the bar is emptied.
        m_window->mainMenuBar->clear();
    }
    // The dock menu handler is owned here.
    delete m_dockMenu;
    m_dockMenu = nullptr;
}

MainWindowController* MainWindowController::getInstance()
{
    return g_instance;
}

void MainWindowController::initSingleton(const QString& domain)
{
    // Creates the controller without initialize, so there is no window and no connections. A later
    // call to the window overload then returns at once, because the instance already exists.
    if (!g_instance)
        g_instance = new MainWindowController(domain);
}

void MainWindowController::initSingleton(MainWindow* window, const QString& domain, bool debug)
{
    if (g_instance)
        return;
    g_instance = new MainWindowController(domain);
    g_instance->initialize(window, domain, debug);
    // Key-press signals are wired only when initialize made a main-container controller.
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
    // Takes ownership. The old handler is deleted unless it is the same object, so passing the
    // current one again keeps it alive.
    if (m_dockMenu != handler)
        delete m_dockMenu;
    m_dockMenu = handler;
}

void MainWindowController::initializeWindow(bool debug)
{
    // Set before the base runs and before fillMenus, which reads it.
    m_debug = debug;
    MainWindowControllerBase::initializeWindow(debug);
    fillMenus();
    // Starts with the File menu alone; onEstablished adds the others.
    showMenuBar(false);
    m_header = new MainContactHeaderController(m_window->mainContactHeader, m_window);
    // Reparented to this controller, so it is deleted with it.
    m_header->setParent(this);
    setDockMenuActionHandler(new DockMenuActionHandler(this));
    // The tray click brings the window back; SIGTERM and the session's end
    // quit as the File menu does.
    auto* dock = new DockIconClickHandler();
    // Owned by this controller through its parent.
    dock->setParent(this);
    connect(dock, &DockIconClickHandler::dockIconClicked, this, &MainWindowController::onDockIconClicked);
    connect(dock, &DockIconClickHandler::notifyMacOsQuit, this, &MainWindowController::onQuitRequested);
    connect(ContactListController::getInstance(), &ContactListController::notifyHideOfflineContactsChanged, this,
            &MainWindowController::onShowOfflineContactTriggered);
    showToolbar(false);
    // A new QActionGroup is exclusive, so normal and compact exclude each other.
    auto* layoutGroup = new QActionGroup(this);
    layoutGroup->addAction(m_window->actionNormal);
    layoutGroup->addAction(m_window->actionCompact);
    connect(m_window->actionCompact, &QAction::triggered, this, &MainWindowControllerBase::onViewCompactTriggered);
    connect(m_window->actionNormal, &QAction::triggered, this, &MainWindowControllerBase::onViewNormalTriggered);
    // A non-zero stored mode means compact. onViewCompactTriggered also switches to the contacts
    // page and stores the mode again.
    if (settings::SettingsManager::getBehaviorSetting(settings::ContactListViewMode).toInt() != 0) {
        m_window->actionCompact->setChecked(true);
        onViewCompactTriggered();
    } else {
        m_window->actionNormal->setChecked(true);
    }
    // The width is measured from the menu bar and the height is 560. calculatePosition then
    // replaces both when a saved geometry fits the screen.
    m_window->resize(defaultWidth(), 560);
    calculatePosition();
    m_window->show();
}

void MainWindowController::connectMainWindowActionHandler()
{
    if (!m_actionHandler || !m_window)
        return;
    MainWindow* w = m_window;
    MainWindowActionHandler* h = m_actionHandler;
    connect(w->actionAbout, &QAction::triggered, h, &MainWindowActionHandler::onAboutTriggered);
    connect(w->actionCheckUpdates, &QAction::triggered, h, &MainWindowActionHandler::onCheckUpdateTriggered);
    connect(w->actionApplicationSettings, &QAction::triggered, h,
            &MainWindowActionHandler::onApplicationSettingsTriggered);
    connect(w->actionExit, &QAction::triggered, h, &MainWindowActionHandler::onExitTriggered);
    connect(w->actionSignOff, &QAction::triggered, h, &MainWindowActionHandler::onSignOffTriggered);

    m_statusGroup = new QActionGroup(this);
    m_statusGroup->setExclusive(true);
    const struct {
        QAction* action;
        object_library::PresenceStatus status;
    } statuses[] = {{w->actionAway, object_library::STATUS_AWAY},
                    {w->actionOnline, object_library::STATUS_CHAT},
                    {w->actionOffline, object_library::STATUS_OFFLINE},
                    {w->actionBusy, object_library::STATUS_DND}};
    for (const auto& entry : statuses) {
        // Each status entry carries its status description as data. The handler maps that text
        // back to a status, and setCurrentStatusMenu matches the presence text against it.
        entry.action->setData(object_library::PresenceStatusEnum::GetDescriptionFromEnum(entry.status));
        m_statusGroup->addAction(entry.action);
    }
    // Online is ticked until the first presence update sets the real entry.
    w->actionOnline->setChecked(true);
    connect(m_statusGroup, &QActionGroup::triggered, h, &MainWindowActionHandler::onStatusChangeTriggered);

    connect(w->actionChangePassword, &QAction::triggered, h, &MainWindowActionHandler::onChangePaswordTriggered);
    connect(w->actionViewProfile, &QAction::triggered, h, &MainWindowActionHandler::onViewProfileTriggered);
    connect(w->actionBuyVelmoraOutCredit, &QAction::triggered, h,
            &MainWindowActionHandler::onBuyVelmoraOutCreditTriggered);
    connect(w->actionViewVelmoraOutAccount, &QAction::triggered, h,
            &MainWindowActionHandler::onVelmoraOutAccountTriggered);
    connect(w->actionWelkin, &QAction::triggered, h, &MainWindowActionHandler::onWelkinTriggered);

    m_pageGroup = new QActionGroup(this);
    m_pageGroup->setExclusive(true);
    const struct {
        QAction* action;
        MainContainerControllerBase::MainContainerView page;
    } pages[] = {{w->actionContactList, MainContainerControllerBase::CONTACTS_VIEW},
                 {w->actionKeypad, MainContainerControllerBase::DIALPAD_VIEW},
                 {w->actionMessageList, MainContainerControllerBase::MESSAGES_VIEW}};
    for (const auto& entry : pages) {
        // Each page entry carries its page number, which onViewListTriggered range-checks and
        // onCurrentViewChange compares.
        entry.action->setData(int(entry.page));
        m_pageGroup->addAction(entry.action);
    }
    w->actionContactList->setChecked(true);
    connect(m_pageGroup, &QActionGroup::triggered, h, &MainWindowActionHandler::onViewListTriggered);

    connect(w->actionSortByCommunity, &QAction::triggered, h, &MainWindowActionHandler::onSortByCommunityTriggered);
    connect(w->actionSortByName, &QAction::triggered, h, &MainWindowActionHandler::onSortByNameTriggered);
    connect(w->actionSortByStatus, &QAction::triggered, h, &MainWindowActionHandler::onSortByStatusTriggered);
    {
        // Set under the blocker before the connect below, so the initial state triggers nothing.
        const QSignalBlocker blocker(w->actionShowOfflineContacts);
        w->actionShowOfflineContacts->setChecked(!ContactListController::getInstance()->getOfflineContactsHidden());
    }
    connect(w->actionShowOfflineContacts, &QAction::triggered, h,
            &MainWindowActionHandler::onShowOfflineContactsTriggered);
    connect(w->actionDebug, &QAction::triggered, h, &MainWindowActionHandler::onDebugTriggered);
    connect(w->actionVelmoraOutTest, &QAction::triggered, h, &MainWindowActionHandler::onVelmoraOutTestTriggered);
    // Connected to toggled rather than triggered, so a programmatic setChecked also switches the
    // reload.
    connect(w->actionLoadStylesheet, &QAction::toggled, h, &MainWindowActionHandler::onLoadStylesheetToggled);
    connect(w->actionManageCommunities, &QAction::triggered, h,
            &MainWindowActionHandler::onCommunitySettingsTriggered);
    connect(w->actionAddContact, &QAction::triggered, h, &MainWindowActionHandler::onAddContactTriggered);
    connect(w->actionAddPhoneNumber, &QAction::triggered, h, &MainWindowActionHandler::onAddPhoneNumberTriggered);
    connect(w->actionCreateGroup, &QAction::triggered, h, &MainWindowActionHandler::onCreateGroupTriggered);
    connect(w->actionStartConferenceCall, &QAction::triggered, h,
            &MainWindowActionHandler::onStartConferenceCallTriggered);
    connect(w->actionStartGroupChat, &QAction::triggered, h, &MainWindowActionHandler::onStartGroupChatTriggered);
    connect(w->actionMessagesFiles, &QAction::triggered, h, &MainWindowActionHandler::onSendFileTriggered);
    connect(w->actionHelp, &QAction::triggered, h, &MainWindowActionHandler::onHelpTriggered);
    connect(w->actionWebsite, &QAction::triggered, h, &MainWindowActionHandler::onWebsiteTriggered);
    connect(w->actionForum, &QAction::triggered, h, &MainWindowActionHandler::onForumTriggered);
    connect(w->actionDownloadMobile, &QAction::triggered, h, &MainWindowActionHandler::onDownloadMobileTriggered);

    // The int overload: after a sort entry, it also moves to the contacts page and brings the
    // window forward.
    connect(h, &MainWindowActionHandler::notifySortOrderClicked, this,
            qOverload<int>(&MainWindowController::onSortOrderClicked));
    // The Window menu is rebuilt each time it opens.
    connect(w->menuWindow, &QMenu::aboutToShow, this, &MainWindowController::onAboutToShowWindowMenu);
}

QMenu* MainWindowController::menuNamed(const QString& objectName) const
{
    if (!m_window)
        return nullptr;
    // Only menus now on the bar are searched; menus left off while signed out are not found.
    for (QAction* action : m_window->mainMenuBar->actions()) {
        if (action->menu() && action->menu()->objectName() == objectName)
            return action->menu();
    }
    return nullptr;
}

void MainWindowController::fillMenus()
{
    if (!m_window)
        return;
    MainWindow* w = m_window;
    // Each menu is cleared first, so refilling on every sign-in does not duplicate entries.
    w->menuFile->clear();
    w->menuFile->addAction(w->actionAbout);
    w->menuFile->addAction(w->actionCheckUpdates);
    w->menuFile->addAction(w->actionApplicationSettings);
    // No application menu on this platform: the program ends from here.
    w->menuFile->addSeparator();
    w->menuFile->addAction(w->actionExit);

    w->menuAccount->clear();
    w->menuAccount->addAction(w->actionSignOff);
    w->menuAccount->addMenu(w->menuChange_status);
    w->menuAccount->addAction(w->actionChangePassword);
    w->menuAccount->addAction(w->actionViewProfile);
    w->menuAccount->addAction(w->actionManageCommunities);
    w->menuAccount->addSeparator();
    w->menuAccount->addAction(w->actionBuyVelmoraOutCredit);
    w->menuAccount->addAction(w->actionViewVelmoraOutAccount);
    w->menuAccount->addAction(w->actionWelkin);

    w->menuView->clear();
    w->menuView->addAction(w->actionContactList);
    w->menuView->addAction(w->actionKeypad);
    w->menuView->addAction(w->actionMessageList);
    w->menuView->addSeparator();
    w->menuView->addAction(w->actionNormal);
    w->menuView->addAction(w->actionCompact);
    w->menuView->addSeparator();
    w->menuView->addMenu(w->menuSortContacts);
    w->menuView->addSeparator();
    w->menuView->addAction(w->actionShowOfflineContacts);
    // The development entries only in debug mode; the paid-call test entry
    // never (its window opens from the handler's slot alone).
    if (m_debug) {
        w->menuView->addSeparator();
        w->menuView->addAction(w->actionDebug);
        w->menuView->addAction(w->actionLoadStylesheet);
    }

    w->menuContacts->clear();
    w->menuContacts->addAction(w->actionAddContact);
    w->menuContacts->addAction(w->actionAddPhoneNumber);
    w->menuContacts->addSeparator();
    w->menuContacts->addAction(w->actionCreateGroup);
    w->menuContacts->addAction(w->actionStartGroupChat);
    // Group calls only for a user who may start them (capability 16).
    auto user = currentUser();
    if (user && user->hasCapability(16))
        w->menuContacts->addAction(w->actionStartConferenceCall);
    w->menuContacts->addAction(w->actionMessagesFiles);

    w->menuHelp->clear();
    w->menuHelp->addAction(w->actionHelp);
    w->menuHelp->addAction(w->actionWebsite);
    w->menuHelp->addAction(w->actionForum);
    w->menuHelp->addAction(w->actionDownloadMobile);
    // The sort entry is ticked again from the setting after each refill.
    markStoredSortOrder();
}

void MainWindowController::showMenuBar(bool signedIn)
{
    if (!m_window)
        return;
    MainWindow* w = m_window;
    // The bar is rebuilt from scratch on every call, in a fixed order.
    w->mainMenuBar->clear();
    // While signed out the File menu stays, so the program can always be
    // ended from the window.
    w->mainMenuBar->addMenu(w->menuFile);
    if (!signedIn)
        return;
    for (QMenu* menu : {w->menuAccount, w->menuView, w->menuContacts, w->menuWindow, w->menuHelp})
        w->mainMenuBar->addMenu(menu);
    // The Window menu is filled right away so it has entries before it is first opened.
    onAboutToShowWindowMenu();
}

int MainWindowController::defaultWidth()
{
    // The narrowest the window opens and the widest it may become.
    constexpr int narrowest = 320;
    constexpr int widest = 525;
    if (!m_window)
        return narrowest;
    // Measured on the bar itself, with its style sheet applied and every
    // menu in it, laid out at the widest width; then emptied again until
    // the session starts.
    QMenuBar* bar = m_window->mainMenuBar;
    // The bar is polished first so its style sheet's fonts and paddings count in the measurement.
    bar->ensurePolished();
    const QSize size = bar->size();
    // Widened to the widest size first so every title sits on one row and actionGeometry gives its
    // real right edge.
    bar->resize(widest, size.height());
    showMenuBar(true);
    int needed = 0;
    for (QAction* entry : bar->actions())
        needed = qMax(needed, bar->actionGeometry(entry).right() + 1);
    // The bar's side margin and panel width are added to the last title's right edge. For example,
    // 290 becomes 320 after qBound, and 600 becomes 525.
    needed += bar->style()->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, bar)
              + bar->style()->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, bar);
    // Put back to the File menu alone and to its old size, which matches the signed-out state that
    // initializeWindow calls this in.
    showMenuBar(false);
    bar->resize(size);
    return qBound(narrowest, needed, widest);
}

void MainWindowController::onAboutToShowWindowMenu()
{
    QMenu* menu = m_window ? m_window->menuWindow : nullptr;
    if (!menu)
        return;
    // Minimise and zoom act on whatever window is active and are disabled when none is. Then come
    // an entry for the main window and one per visible plain top-level window with a title, each
    // checked when it is the active window.
    menu->clear();
    const bool anyActive = QApplication::activeWindow() != nullptr;
    QAction* minimize = menu->addAction(windowText("Minimize"), this, &MainWindowController::minimizeCurrentWindow);
    minimize->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    QAction* zoom = menu->addAction(windowText("Zoom"), this, &MainWindowController::maximizeCurrentWindow);
    minimize->setEnabled(anyActive);
    zoom->setEnabled(anyActive);
    menu->addSeparator();
    QAction* main = menu->addAction(windowText("Velmora"), this, &MainWindowController::showWindowFromAction);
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
    // The header's text size is worked out again only when the bar is being shown.
    if (show && m_header)
        m_header->updateTextSize();
    m_window->mainContactHeader->setVisible(show);
}

void MainWindowController::setWindowsIcon(const QString& status)
{
    // The tray shows the status; the windows take the application's icon,
    // which follows the tray picture.
    MacDockHelper::getInstance()->updateDockIcon(status == QLatin1String("signoff"));
    // The window's own icon is cleared so it uses the application's icon.
    if (m_window)
        m_window->setWindowIcon(QIcon());
}

void MainWindowController::setCurrentStatusMenu(const QString& status)
{
    if (!m_statusGroup)
        return;
    // The group's signals are blocked while an entry is ticked, so the tick is not taken for a
    // user's choice.
    const QSignalBlocker blocker(m_statusGroup);
    for (QAction* action : m_statusGroup->actions()) {
        // The presence text is compared with each entry's data; for example, the description of
        // STATUS_AWAY ticks actionAway.
        if (action->data().toString() == status) {
            action->setChecked(true);
            return;
        }
    }
    // Nothing matches (extended away): no entry stays checked.
    if (QAction* checked = m_statusGroup->checkedAction()) {
        // An Exclusive group will not let its checked entry be unchecked, so the policy is relaxed
        // for this one setChecked(false) and then restored.
        m_statusGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        checked->setChecked(false);
        m_statusGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    }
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
        // UniqueConnection keeps a repeated login sequence with the same user from adding the slot
        // twice. The call below brings the icon and status entries up to date at once.
        connect(user.get(), &shared::ContactBase::notifyNameUpdated, this, &MainWindowController::onContactUpdated,
                Qt::UniqueConnection);
        connect(user.get(), &shared::ContactBase::notifyPresenceUpdated, this,
                &MainWindowController::onContactUpdated, Qt::UniqueConnection);
        onContactUpdated(*user);
    }
    // The base then sets the icon, starts idle tracking and shows the main container.
    MainWindowControllerBase::onEstablished();
    CallWindowManager::getInstance(); // from now on incoming calls open the call window
    if (m_window) {
        showToolbar(true);
        // Refilled on each sign-in because the conference entry depends on the current user's
        // capability.
        fillMenus();
        m_window->actionCheckUpdates->setEnabled(true);
        m_window->actionApplicationSettings->setEnabled(true);
        showMenuBar(true);
    }
}

void MainWindowController::onSessionEnded(error_codes::SessionEndedCause cause)
{
    if (auto user = currentUser()) {
        // The user's signals are cut before the base resets the window, so a late update does not
        // re-set the icon.
        disconnect(user.get(), &shared::ContactBase::notifyNameUpdated, this,
                   &MainWindowController::onContactUpdated);
        disconnect(user.get(), &shared::ContactBase::notifyPresenceUpdated, this,
                   &MainWindowController::onContactUpdated);
    }
    MainWindowControllerBase::onSessionEnded(cause);
    if (m_window) {
        // Settings and update checks are disabled while signed out; onEstablished enables them
        // again.
        m_window->actionApplicationSettings->setEnabled(false);
        m_window->actionCheckUpdates->setEnabled(false);
        showMenuBar(false);
        showToolbar(false);
    }
}

void MainWindowController::onSignInError(error_codes::SignInError error)
{
    // The base shows the sign-in page and may let a suspend go; here the menu bar and tool bar are
    // reduced to the signed-out state.
    MainWindowControllerBase::onSignInError(error);
    if (m_window) {
        showMenuBar(false);
        showToolbar(false);
    }
}

void MainWindowController::onDockIconClicked()
{
    // A call or a chat that waits for the user comes first.
    if (CallWindowManager::getInstance()->showWindowNeedingAttention())
        return;
    if (ChatWindowController::getInstance()->showWindowNeedingAttention())
        return;
    // With nothing waiting, the main window is brought forward.
    raise(QString());
}

void MainWindowController::onQuitRequested()
{
    LOG_ENTRY(INFO) << "MainWindowController: quit requested";
    auto* session = session_manager::SessionManager::getInstance();
    // Signs out only when a session is running, then asks the event loop to return 0, the same as
    // the File menu's exit.
    if (session->getState() != session_manager::SessionManager::ENDED)
        session->signOut();
    QCoreApplication::exit(0);
}

void MainWindowController::initPopout()
{
    if (m_popoutWindow)
        return;
    // A frameless tool-tip window with no parent, shown without taking focus so the main window
    // stays active; the base destructor deletes it.
    m_popoutWindow = new QMainWindow(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    m_popoutWindow->setObjectName(QStringLiteral("Popout"));
    m_popoutWindow->setAttribute(Qt::WA_ShowWithoutActivating);
}

void MainWindowController::onCurrentViewChange()
{
    if (m_pageGroup) {
        const QSignalBlocker blocker(m_pageGroup);
        for (QAction* action : m_pageGroup->actions()) {
            // Ticks the entry whose data equals the current page, under the blocker.
            if (action->data().toInt() == int(getCurrentView()))
                action->setChecked(true);
        }
    }
    // A page change clears the contact list's popout state, and the window is brought forward.
    ContactListController::getInstance()->onCleanPopout();
    showWindow(m_window);
}

void MainWindowController::onSortOrderClicked(int sortorder)
{
    // Ticks the sort entry, then moves to the contacts page so the new order is in view.
    MainWindowControllerBase::onSortOrderClicked(roster::RosterSortOptions(sortorder));
    if (getCurrentView() != MainContainerControllerBase::CONTACTS_VIEW)
        changeCurrentView(MainContainerControllerBase::CONTACTS_VIEW);
    showWindow(m_window);
}

void MainWindowController::onShowOfflineContactTriggered(bool hidden)
{
    if (!m_window)
        return;
    const QSignalBlocker blocker(m_window->actionShowOfflineContacts);
    // Set under the blocker, so the entry's signals stay quiet while it follows the contact list's
    // state.
    m_window->actionShowOfflineContacts->setChecked(!hidden);
}

bool MainWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // The header's texts follow the window's width.
    if (m_window && watched == m_window.data() && event->type() == QEvent::Resize && m_header) {
        m_header->updateTextSize();
        m_window->mainContactHeader->updateGeometry();
    }
    // The base filter still runs for popout hiding and key presses; the event is never consumed.
    return MainWindowControllerBase::eventFilter(watched, event);
}

} // namespace desktop_ui
