// The tray icon stands for the dock: the user's presence as its picture, a
// count badge for unseen items (also announced to launchers over
// com.canonical.Unity.LauncherEntry), blinking plus the window manager's
// attention hint as the bounce, the status menu as its menu, clicks and
// the system's quit request as signals.
#pragma once

#include <QMenu>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <functional>

#include "ui/toolkit/sessionmanagerlistener.h"
#include "ui/shell/statusmenuactionhandler.h"

class QPainter;

namespace desktop_ui {

class MacDockHelper : public SessionManagerListener
{
    Q_OBJECT
public:
    static MacDockHelper* getInstance();

    void addNotification();
    void substractNotification();
    int notificationCount() const { return m_count; }
    void updateDockIcon(bool signedOff);
    void bounceDock();
    void stopBounce();
    bool isBouncing() const { return m_bounceTimer.isActive(); }

    // The tray picture: the user's status, or the signed-out look.
    QPixmap getDockIcon(bool signedOff);
    static QPixmap signedOutPicture(const QPixmap& picture);
    void showNotificationBadge(const QString& text);
    void drawBadge(QPainter& painter, const QString& text);

    // The tray entry; created with the helper.
    QSystemTrayIcon* trayIcon() const { return m_tray; }
    // The picture the tray shows now (with its badge), null when none.
    QPixmap currentPicture() const { return m_picture; }
    // Shows the current picture, or a blank one (the off phase of a blink).
    void setTrayPictureVisible(bool visible);

    // The user's presence status, -1 without a current user. Reads the
    // account manager unless replaced (tests of the rules use this).
    using PresenceReader = std::function<int()>;
    void setPresenceReader(PresenceReader reader);
    // The bounce ends this long after the last request (5000 ms).
    void setBounceInterval(int ms) { m_bounceInterval = ms; }

    static QString launcherUri();

public Q_SLOTS:
    void onSessionEnded(error_codes::SessionEndedCause cause) override;
    void onDockTimeUpdaterTimeout();

private:
    MacDockHelper();
    ~MacDockHelper() override;
    int presence() const;
    void setApplicationPicture(const QPixmap& picture);
    void announceCount();

    int m_count = 0;
    QTimer m_bounceTimer;
    int m_bounceInterval = 5000;
    QPointer<QSystemTrayIcon> m_tray;
    QPixmap m_picture;
    PresenceReader m_presenceReader;
};

class DockBounce : public QObject
{
    Q_OBJECT
public:
    static DockBounce* getInstance();
    void startBouncing();
    void stopBouncing();
    bool isRequestOutstanding() const { return m_requestId != -1; }

private:
    DockBounce();
    ~DockBounce() override;
    void onBlink();

    int m_requestId = -1;
    int m_nextId = 1;
    bool m_blinkOn = true;
    QTimer m_blinkTimer;
};

class DockMenuActionHandler : public StatusMenuActionHandler
{
    Q_OBJECT
public:
    explicit DockMenuActionHandler(QObject* parent);
    ~DockMenuActionHandler() override;
    void initialize();
    void setEnabled(bool enabled);
    QMenu* dockMenu() const { return m_dockMenu; }

private:
    QMenu* m_dockMenu = nullptr;
};

// SIGTERM, carried from the signal handler through a socket pair into the
// event loop as a signal (installed on first use).
class TerminationRelay : public QObject
{
    Q_OBJECT
public:
    static TerminationRelay* instance();

Q_SIGNALS:
    void terminationRequested();

private:
    TerminationRelay();
    static void onSignal(int);
    static int s_fds[2];
};

} // namespace desktop_ui

// A click on the tray icon and the system's request to quit (SIGTERM, or
// the session manager asking to save before logout), as signals. The
// connections end with the handler.
class DockIconClickHandler : public QObject
{
    Q_OBJECT
public:
    DockIconClickHandler();
    ~DockIconClickHandler() override;
    void emitEvent();
    void emitQuitEvent();

Q_SIGNALS:
    void dockIconClicked();
    void notifyMacOsQuit();
};
