// The controller of the one main window: its two page controllers (sign-in
// screen, main container), the switch between them as the session starts
// and ends, the menus, automatic away after an idle time, the saved
// geometry, sleep and wake, and the tray's status menu. The platform layer
// reaches it through getInstance().
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include "error_codes/errorcodes.h"
#include "ui/linux/idle.h"
#include "ui/mainwindow.h"

class QAction;
class QKeyEvent;
class QMainWindow;
class QActionGroup;
class QMenu;

namespace shared {
class ContactBase;
}

namespace desktop_ui {

class DockMenuActionHandler;
class MainContainerController;
class MainContactHeaderController;
class MainWindow;
class PopoutController;
class SignInStackController;

class MainWindowControllerBase : public QObject
{
    Q_OBJECT
public:
    enum ContactListViewMode { NORMAL = 0, COMPACT = 1 };

    explicit MainWindowControllerBase(const QString& domain);
    ~MainWindowControllerBase() override;
    QString getDomain() const { return m_domain; }
    MainWindow* getMainWindow() const { return m_window; }
    SignInStackController* getSignInController() const { return m_signIn; }
    MainContainerController* getMainContainerController() const { return m_mainContainer; }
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
    bool popoutFitsOnLeftSide(int width) const;
    PopoutController* getPopoutController() const { return m_popoutController; }

Q_SIGNALS:
    // Every key press that reaches the main window; the panes of the main
    // container turn some of them into their own input.
    void notifyKeyPressedOnMainWindow(QKeyEvent* event);

public Q_SLOTS:
    virtual void onEstablished();
    virtual void onSessionEnded(error_codes::SessionEndedCause cause);
    virtual void onSignInError(error_codes::SignInError error);
    void onSecondsIdle(int seconds);
    void onApplicationSuspended();
    void onApplicationResumed();
    // Brings the main window forward (a second start asked for it).
    void raise(QString message);
    void minimizeCurrentWindow();
    void maximizeCurrentWindow();
    void showWindowFromAction();

protected:
    void initialize(MainWindow* window, const QString& domain, bool debug);
    virtual void initializeWindow(bool debug) = 0;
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

public Q_SLOTS:
    void onEstablished() override;
    void onSessionEnded(error_codes::SessionEndedCause cause) override;
    void onSignInError(error_codes::SignInError error) override;
    void onAboutToShowWindowMenu();
    void onContactUpdated(const shared::ContactBase& contact);
    void onQuitRequested();

protected:
    void initializeWindow(bool debug) override;

private:
    explicit MainWindowController(const QString& domain);
    ~MainWindowController() override;

    void buildSignedOutMenus();
    void buildSignedInMenus();
    void clearMenus();
    QMenu* addMenu(const QString& objectName, const QString& title);
    QAction* addAction(QMenu* menu, const QString& objectName, const QString& text);
    void showToolbar(bool show);

    DockMenuActionHandler* m_dockMenu = nullptr;
    MainContactHeaderController* m_header = nullptr;
    bool m_debug = false;
};

} // namespace desktop_ui
