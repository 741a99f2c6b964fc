// The controller of the one main window: its two page controllers (sign-in
// screen, main container), the switch between them as the session starts
// and ends, the menus and their check marks (the entries themselves go to
// the action handler), the tray and window icons following the user's
// status, automatic away after an idle time, the saved geometry, sleep and
// wake, the tray's status menu, and the question that offers group-chat
// invitations the client does not join by itself. The platform layer
// reaches it through getInstance().
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include "error_codes/errorcodes.h"
#include "roster/contactgroup.h"
#include "ui/linux/idle.h"
#include "ui/shell/maincontainer.h"
#include "ui/shell/maincontainercontrollerbase.h"
#include "ui/shell/mainwindow.h"

#include <QMap>

#include <memory>

class QAction;
class QEvent;
class QKeyEvent;
class QMainWindow;
class QActionGroup;
class QMenu;
class QMessageBox;

namespace object_library {
class JabberId;
}
namespace roster {
class Contact;
}
namespace shared {
class ContactBase;
}

namespace desktop_ui {

class ChatroomInvitationPrompt;
class DockMenuActionHandler;
class MainContainerController;
class MainWindowActionHandler;
class MainContactHeaderController;
class MainWindow;
class PopoutController;
class SignInStackController;

class MainWindowControllerBase : public QObject
{
    Q_OBJECT
public:
    enum ContactListViewMode {
        NORMAL_VIEW_MODE = 0,
        COMPACT_VIEW_MODE = 1,
        NORMAL = NORMAL_VIEW_MODE,
        COMPACT = COMPACT_VIEW_MODE,
    };

    explicit MainWindowControllerBase(const QString& domain);
    ~MainWindowControllerBase() override;
    QString getDomain() const { return m_domain; }
    MainWindow* getMainWindow() const { return m_window; }
    SignInStackController* getSignInController() const { return m_signIn; }
    MainContainerController* getMainContainerController() const { return m_mainContainer; }
    MainWindowActionHandler* getActionHandler() const { return m_actionHandler; }
    ChatroomInvitationPrompt* getInvitationPrompt() const { return m_invitations; }
    bool isAutoAwayActive() const { return m_autoAwayActive; }
    Idle& idle() { return m_idle; }

    // Where a saved window rectangle goes on a screen's available area:
    // moved inside it, resized to the current size when larger than the
    // area; an invalid rectangle when it cannot fit.
    static QRect fitGeometry(const QRect& saved, const QRect& area, const QSize& currentSize);
    // Places the window at the saved geometry, when there is one that fits.
    void calculatePosition();

    // The side popout: the frameless window beside the main window that
    // shows a controller's widget at height y (the hover card).
    void showPopout(PopoutController* controller, int y);
    void hidePopout();
    // Whether a popout of this width has room left of the main window.
    bool popoutFitsOnLeftSide(int width) const;
    // The popout's x: left of the main window when it fits there (the
    // controller is told its side), else right of the window's frame.
    int getPopoutX();
    PopoutController* getPopoutController() const { return m_popoutController; }
    QMainWindow* getPopoutWindow() const { return m_popoutWindow; }

    // The contact list's density: the View menu's check marks, the stored
    // setting and the contact list controller.
    virtual void changeViewMode(ContactListViewMode mode);
    // The main container's page; the contact page without a container.
    virtual void changeCurrentView(MainContainerControllerBase::MainContainerView view);
    virtual MainContainerControllerBase::MainContainerView getCurrentView();

    // Shows, restores, raises and activates the window; false for null.
    bool showWindow(QWidget* window);

    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    // Every key press that reaches the main window; the panes of the main
    // container turn some of them into their own input.
    void notifyKeyPressedOnMainWindow(QKeyEvent* event);

public Q_SLOTS:
    virtual void onEstablished();
    virtual void onSessionEnded(error_codes::SessionEndedCause cause);
    virtual void onSignInError(error_codes::SignInError error);
    // The current user's name or presence changed.
    virtual void onContactUpdated(const shared::ContactBase& contact);
    void onApplicationSuspended();
    void onApplicationResumed();
    void onSubscriptionRequestReceived(std::shared_ptr<object_library::JabberId> jid, QString text);
    void onSubscriptionAccepted(std::shared_ptr<roster::Contact> contact);
    void onContacsReceived(std::shared_ptr<roster::Contact> from, QMap<QString, QString> contacts, QString message);
    // A gateway the service no longer supports: the alert, at most once a week.
    void onGatewayDeprecated(std::shared_ptr<object_library::JabberId> gateway);
    // Brings the main window forward (a second start asked for it).
    void raise(QString message);
    void onSecondsIdle(int seconds);
    // Focus arriving from outside the application hides the popout.
    void onTopLevelWidgetChanged(QWidget* from, QWidget* to);
    void onSortOrderClicked(roster::RosterSortOptions sortorder);
    void onHideOfflineContactsChanged(bool hidden);
    // Copies "Behavior/HideOfflineContacts" onto the View menu's check mark.
    void toggleShowOfflineContacts();
    void minimizeCurrentWindow();
    void maximizeCurrentWindow();
    void showWindowFromAction();
    void onViewNormalTriggered();
    void onViewCompactTriggered();
    // The main container changed its page.
    virtual void onCurrentViewChange() = 0;
    // A group-chat invitation the client does not join by itself: the user
    // is asked.
    void onChatroomInvitation(std::shared_ptr<object_library::JabberId> room,
                              std::shared_ptr<object_library::JabberId> inviter);

protected:
    void initialize(MainWindow* window, const QString& domain, bool debug);
    virtual void initializeWindow(bool debug);
    // Creates the frameless popout window when there is none yet.
    virtual void initPopout() = 0;
    // The tray and window icons for a presence text ("chat", "away", "dnd",
    // "offline") or "signoff" when nobody is signed in.
    virtual void setWindowsIcon(const QString& status) = 0;
    // Connects the menu entries to the action handler.
    virtual void connectMainWindowActionHandler() = 0;
    virtual void setCurrentStatusMenu(const QString& status);
    // Checks the sort entry of the stored order.
    void markStoredSortOrder();
    void showSignInPage();
    void releaseSleepLockWhenSignedOut();

    QString m_domain;
    QPointer<MainWindow> m_window;
    SignInStackController* m_signIn = nullptr;
    MainContainerController* m_mainContainer = nullptr;
    Idle m_idle;
    int m_lastIdleSeconds = 0;
    bool m_autoAwayActive = false;
    QMainWindow* m_popoutWindow = nullptr;
    PopoutController* m_popoutController = nullptr;
    MainWindowActionHandler* m_actionHandler = nullptr;
    ChatroomInvitationPrompt* m_invitations = nullptr;
};

class MainWindowController : public MainWindowControllerBase
{
    Q_OBJECT
public:
    // Null before initSingleton and after destroyInstance.
    static MainWindowController* getInstance();
    static void initSingleton(MainWindow* window, const QString& domain, bool debug);
    // A controller without a window (for the platform layer's own use).
    static void initSingleton(const QString& domain);
    // Stores the geometry and tears the menus down.
    static void destroyInstance();

    // Passes the switch to the tray menu handler when the controller holds one.
    virtual void enableTryIconStatusMenu(bool enable);

    // The handler is the controller's from now on (null drops it).
    void setDockMenuActionHandler(DockMenuActionHandler* handler);
    DockMenuActionHandler* getDockMenuActionHandler() const { return m_dockMenu; }

    QMenu* menuNamed(const QString& objectName) const;
    bool eventFilter(QObject* watched, QEvent* event) override;

public Q_SLOTS:
    void onEstablished() override;
    void onSessionEnded(error_codes::SessionEndedCause cause) override;
    void onSignInError(error_codes::SignInError error) override;
    void onAboutToShowWindowMenu();
    void onContactUpdated(const shared::ContactBase& contact) override;
    void onQuitRequested();
    // A click on the tray brings the window back.
    void onDockIconClicked();
    void onCurrentViewChange() override;
    // A sort order chosen from the menu: the contact page comes forward.
    void onSortOrderClicked(int sortorder);
    // Keeps "Show Offline Contacts" the opposite of the hidden state.
    void onShowOfflineContactTriggered(bool hidden);

    // The status and page entries' groups (null without a window).
    QActionGroup* statusGroup() const { return m_statusGroup; }
    QActionGroup* pageGroup() const { return m_pageGroup; }

protected:
    void initializeWindow(bool debug) override;
    void initPopout() override;
    void setWindowsIcon(const QString& status) override;
    void connectMainWindowActionHandler() override;
    void setCurrentStatusMenu(const QString& status) override;

private:
    explicit MainWindowController(const QString& domain);
    ~MainWindowController() override;

    // Fills the menus from the window's entries; the Contacts menu offers
    // group calls only to a user who may start them.
    void fillMenus();
    // The menu bar signed out (the File menu alone) or signed in.
    void showMenuBar(bool signedIn);
    // The width the window opens with when no geometry was saved: wide
    // enough for every menu of the signed-in bar, so that none hides behind
    // the bar's extension button.
    int defaultWidth();
    void showToolbar(bool show);

    DockMenuActionHandler* m_dockMenu = nullptr;
    MainContactHeaderController* m_header = nullptr;
    QActionGroup* m_statusGroup = nullptr;
    QActionGroup* m_pageGroup = nullptr;
    bool m_debug = false;
};

} // namespace desktop_ui
