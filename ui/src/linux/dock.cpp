/*
 * Drives the application's tray picture and the desktop's attention hints. MacDockHelper keeps the
 * count of pending notifications. With no notifications it shows a presence picture. With some it
 * paints the count as a badge, starts DockBounce and announces the count to launchers over the
 * D-Bus session bus. DockBounce marks windows as asking for attention and blinks the tray picture
 * through MacDockHelper until stopped. TerminationRelay turns SIGTERM into a Qt signal, which
 * DockIconClickHandler turns into its own quit signal, as it does a tray click and the session
 * manager's save request.
 */
#include "ui/linux/dock.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QVariantMap>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "logging/logmanager.h"
#include "ui/toolkit/imagegenerator.h"
#include "ui/linux/x11attention.h"

namespace desktop_ui {

namespace {

const int kPictureSize = 512;
const QString kLauncherPath = QStringLiteral("/com/velmora/LauncherEntry");


} // namespace

// Both ends of the socket pair: the signal handler writes to [0] and the event loop reads [1].
// Both stay -1 until the pair is made.
int TerminationRelay::s_fds[2] = {-1, -1};

TerminationRelay* TerminationRelay::instance()
{
    // Created on first use and never deleted, so the handler's descriptors stay open for the life
    // of the process.
    static TerminationRelay* relay = new TerminationRelay;
    return relay;
}

TerminationRelay::TerminationRelay()
{
    // If the pair cannot be made, no handler is installed and SIGTERM keeps its default action.
    // Both ends are made non-blocking, so a full buffer makes the handler's write fail instead of
    // blocking inside the signal, and the read loop below ends once the buffer is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_fds) != 0)
        return;
    ::fcntl(s_fds[0], F_SETFL, O_NONBLOCK);
    ::fcntl(s_fds[1], F_SETFL, O_NONBLOCK);
    auto* notifier = new QSocketNotifier(s_fds[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        // Several signals before the loop runs leave several bytes. They are all drained and give
        // a single terminationRequested.
        while (::read(s_fds[1], buffer, sizeof buffer) > 0) {
        }
        emit terminationRequested();
    });
    struct sigaction action = {};
    action.sa_handler = &TerminationRelay::onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls the signal interrupted instead of making them fail.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

void TerminationRelay::onSignal(int)
{
    // Only write() runs in the handler, a call allowed inside signal handlers. Its result is
    // ignored, because a full buffer already means a wake-up is pending.
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(s_fds[0], &byte, 1);
}

MacDockHelper* MacDockHelper::getInstance()
{
    static MacDockHelper* instance = new MacDockHelper;
    return instance;
}

MacDockHelper::MacDockHelper()
{
    LOG_ENTRY(MEMORY) << "MacDockHelper::MacDockHelper";
    // The timer repeats, but its timeout calls stopBounce, so each bounce lasts one interval
    // unless bounceDock restarts it.
    m_bounceTimer.setSingleShot(false);
    connect(&m_bounceTimer, &QTimer::timeout, this, [this] { onDockTimeUpdaterTimeout(); });
    m_tray = new QSystemTrayIcon(this);
    m_tray->setToolTip(QStringLiteral("Velmora"));
    setApplicationPicture(getDockIcon(true));
    m_tray->show();
}

MacDockHelper::~MacDockHelper()
{
    LOG_ENTRY(MEMORY) << "MacDockHelper::~MacDockHelper";
}

QString MacDockHelper::launcherUri()
{
    return QStringLiteral("application://velmora.desktop");
}

void MacDockHelper::setPresenceReader(PresenceReader reader)
{
    m_presenceReader = std::move(reader);
}

int MacDockHelper::presence() const
{
    // A set reader replaces the account lookup. Without a current user the answer is -1, which the
    // picture and bounce code treat as no status.
    if (m_presenceReader)
        return m_presenceReader();
    const auto user = account_manager::AccountManager::getInstance()->getCurrentUser();
    if (!user)
        return -1;
    return user->getPresenceStatus().getValue();
}

// The picture without its colours, lighter: nobody is signed in.
QPixmap MacDockHelper::signedOutPicture(const QPixmap& picture)
{
    if (picture.isNull())
        return picture;
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Averaging with white halves the contrast: grey 0 becomes 127 and 255 stays 255.
            // Alpha is kept, so the outline stays.
            const int grey = (qGray(line[x]) + 255) / 2;
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
        }
    }
    return QPixmap::fromImage(image);
}

QPixmap MacDockHelper::getDockIcon(bool signedOff)
{
    QString name;
    if (signedOff) {
        // Signed out looks like no status at all, not like being online or
        // invisible.
        return signedOutPicture(
            ImageGenerator::getInstance()->GetPixmap(QStringLiteral("offline"), QStringLiteral(":/dockicons/")));
    } else {
        // -1 leaves the name empty and yields a null picture. Away and extended away share one
        // picture, and every other status counts as online.
        switch (presence()) {
        case -1:
            break;
        case object_library::STATUS_AWAY:
        case object_library::STATUS_XA:
            name = QStringLiteral("away");
            break;
        case object_library::STATUS_DND:
            name = QStringLiteral("dnd");
            break;
        case object_library::STATUS_OFFLINE:
            name = QStringLiteral("offline");
            break;
        default:
            name = QStringLiteral("online");
        }
    }
    if (name.isEmpty())
        return QPixmap();
    return ImageGenerator::getInstance()->GetPixmap(name, QStringLiteral(":/dockicons/"));
}

// The badge is painted on the picture at 512 pixels, as the launchers and
// trays scale it down themselves.
void MacDockHelper::drawBadge(QPainter& painter, const QString& text)
{
    QFont font(QStringLiteral("DejaVu Sans"), 96, QFont::Bold);
    painter.setFont(font);
    // Shrinks from 96 points one point at a time until the text is narrower than 165 pixels or
    // reaches 1 point. From 5 points down the weight is normal.
    while (QFontMetrics(painter.font()).horizontalAdvance(text) >= 165 && painter.font().pointSize() > 1) {
        const int size = painter.font().pointSize() - 1;
        painter.setFont(QFont(font.family(), size, size > 5 ? QFont::Bold : QFont::Normal));
    }
    painter.drawPixmap(QPoint(0, -5), QPixmap(QStringLiteral(":/dockicons/dock-badge-512.png")));
    painter.setPen(QPen(QBrush(Qt::white, Qt::SolidPattern), 5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // The text is centred in the square from (5,318) to (194,507), the lower-left corner of the
    // 512-pixel picture, over the badge image.
    painter.drawText(QRect(QPoint(5, 318), QPoint(194, 507)), Qt::AlignCenter, text);
}

void MacDockHelper::showNotificationBadge(const QString& text)
{
    const QPixmap base = getDockIcon(false);
    // With no status there is no picture to badge, so the current picture stays.
    if (base.isNull())
        return;
    // Scaled to 512 so the badge coordinates fit. A non-square picture keeps its aspect ratio.
    QPixmap picture = base.scaled(kPictureSize, kPictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    {
        // The painter is scoped so that it finishes before the picture is handed on.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        drawBadge(painter, text);
    }
    setApplicationPicture(picture);
}

void MacDockHelper::setApplicationPicture(const QPixmap& picture)
{
    m_picture = picture;
    // A null picture clears the window and tray icons instead of setting an icon from an empty
    // pixmap.
    const QIcon icon = picture.isNull() ? QIcon() : QIcon(picture);
    QApplication::setWindowIcon(icon);
    if (m_tray)
        m_tray->setIcon(icon);
}

void MacDockHelper::setTrayPictureVisible(bool visible)
{
    if (!m_tray)
        return;
    // Showing, or having no picture, restores the stored picture. Hiding swaps in a transparent
    // pixmap of the same size, so the tray slot keeps its size.
    if (visible || m_picture.isNull()) {
        m_tray->setIcon(m_picture.isNull() ? QIcon() : QIcon(m_picture));
        return;
    }
    QPixmap blank(m_picture.size());
    blank.fill(Qt::transparent);
    m_tray->setIcon(QIcon(blank));
}

void MacDockHelper::updateDockIcon(bool signedOff)
{
    if (m_count <= 0) {
        setApplicationPicture(getDockIcon(signedOff));
    } else {
        showNotificationBadge(QString::number(m_count));
        bounceDock();
    }
    announceCount();
}

// Launchers that show counts (docks, task managers) follow this signal.
void MacDockHelper::announceCount()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(kLauncherPath, QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    QVariantMap properties;
    // The count is clamped at zero and sent as 64-bit. count-visible hides the number at zero, and
    // urgent follows whether a bounce is running.
    properties.insert(QStringLiteral("count"), static_cast<qint64>(qMax(0, m_count)));
    properties.insert(QStringLiteral("count-visible"), m_count > 0);
    properties.insert(QStringLiteral("urgent"), m_bounceTimer.isActive());
    signal << launcherUri() << properties;
    bus.send(signal);
}

void MacDockHelper::addNotification()
{
    ++m_count;
    updateDockIcon(false);
}

void MacDockHelper::substractNotification()
{
    // The count never goes below zero, and removing one notification also stops any bounce.
    if (m_count <= 0)
        return;
    --m_count;
    stopBounce();
    updateDockIcon(false);
}

void MacDockHelper::onSessionEnded(error_codes::SessionEndedCause)
{
    m_count = 0;
    // The count is cleared first so that updateDockIcon shows the signed-out picture with no
    // badge.
    updateDockIcon(true);
    stopBounce();
}

void MacDockHelper::bounceDock()
{
    const int status = presence();
    if (status == -1)
        return;
    // Do not disturb stops any running bounce instead of starting one.
    if (status == object_library::STATUS_DND) {
        stopBounce();
        return;
    }
    const bool wasActive = m_bounceTimer.isActive();
    // Restarting the timer extends a running bounce by a full interval.
    m_bounceTimer.start(m_bounceInterval);
    DockBounce::getInstance()->startBouncing();
    // Launchers learn of the urgent state only on the switch from idle to bouncing.
    if (!wasActive)
        announceCount();
}

void MacDockHelper::stopBounce()
{
    const bool wasActive = m_bounceTimer.isActive();
    if (wasActive)
        m_bounceTimer.stop();
    DockBounce::getInstance()->stopBouncing();
    // Announces only when a bounce really ended.
    if (wasActive)
        announceCount();
}

void MacDockHelper::onDockTimeUpdaterTimeout()
{
    stopBounce();
}

DockBounce* DockBounce::getInstance()
{
    static DockBounce* instance = new DockBounce;
    return instance;
}

DockBounce::DockBounce()
{
    // The tray picture toggles every 500 ms while bouncing.
    m_blinkTimer.setInterval(500);
    connect(&m_blinkTimer, &QTimer::timeout, this, &DockBounce::onBlink);
}

DockBounce::~DockBounce()
{
    // A bounce still running at destruction withdraws its attention hints.
    if (m_requestId != -1)
        stopBouncing();
}

namespace {
// Under X the hint is set and withdrawn directly: an alert() of Qt's cannot
// be taken back before the window is activated.
bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

void askForAttention(bool demands)
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        // Hidden windows are skipped. The active window is not asked for attention, but its hint
        // is still cleared on withdrawal.
        if (!window->isVisible() || (demands && window->isActiveWindow()))
            continue;
        // Elsewhere only the request is made: an alert with duration 0 lasts until the window is
        // activated, so there is nothing to withdraw.
        if (onX11())
            x11::setDemandsAttention(window->winId(), demands);
        else if (demands)
            QApplication::alert(window, 0);
    }
}
} // namespace

// The window manager marks every shown window but the active one as asking
// for attention (_NET_WM_STATE_DEMANDS_ATTENTION), and the tray picture
// blinks.
void DockBounce::startBouncing()
{
    // A second start while bouncing is ignored, so the hints and the blink timer are set only
    // once.
    if (m_requestId != -1)
        return;
    // Each request gets a fresh number for the log, and -1 means none is active.
    m_requestId = m_nextId++;
    LOG_ENTRY(DEBUG) << "startBouncing" << ": attention request " << m_requestId;
    askForAttention(true);
    m_blinkOn = true;
    m_blinkTimer.start();
}

void DockBounce::stopBouncing()
{
    if (m_requestId == -1)
        return;
    LOG_ENTRY(DEBUG) << "stopBouncing" << ": attention request " << m_requestId;
    m_requestId = -1;
    askForAttention(false);
    m_blinkTimer.stop();
    // Leaves the tray picture visible, whichever phase the blink stopped in.
    MacDockHelper::getInstance()->setTrayPictureVisible(true);
}

void DockBounce::onBlink()
{
    m_blinkOn = !m_blinkOn;
    MacDockHelper::getInstance()->setTrayPictureVisible(m_blinkOn);
}

DockMenuActionHandler::DockMenuActionHandler(QObject* parent)
    : StatusMenuActionHandler(parent, true)
{
    LOG_ENTRY(MEMORY) << "DockMenuActionHandler";
    initialize();
}

DockMenuActionHandler::~DockMenuActionHandler()
{
    LOG_ENTRY(MEMORY) << "~DockMenuActionHandler";
    // The tray does not own its context menu, so the menu is detached before it is deleted.
    if (auto* tray = MacDockHelper::getInstance()->trayIcon(); tray && tray->contextMenu() == m_dockMenu)
        tray->setContextMenu(nullptr);
    delete m_dockMenu;
    m_dockMenu = nullptr;
}

void DockMenuActionHandler::initialize()
{
    // A second call keeps the same menu and rebuilds its content.
    if (!m_dockMenu)
        m_dockMenu = new QMenu;
    m_dockMenu->clear();
    m_dockMenu->setObjectName(QStringLiteral("dockMenu"));
    if (QMenu* status = getMenu()) {
        m_dockMenu->addMenu(status);
        // The status submenu is added disabled; setEnabled acts on the whole dock menu.
        status->setEnabled(false);
    }
    if (auto* tray = MacDockHelper::getInstance()->trayIcon())
        tray->setContextMenu(m_dockMenu);
}

void DockMenuActionHandler::setEnabled(bool enabled)
{
    if (!m_dockMenu) {
        LOG_ENTRY(ERROR) << "setEnabled" << "dockMenu cannot be created!";
        return;
    }
    m_dockMenu->setEnabled(enabled);
}

} // namespace desktop_ui

DockIconClickHandler::DockIconClickHandler()
{
    if (auto* tray = desktop_ui::MacDockHelper::getInstance()->trayIcon()) {
        connect(tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // Only a single click (Trigger) counts; context-menu and double clicks are ignored.
            if (reason == QSystemTrayIcon::Trigger)
                emitEvent();
        });
    }
    // SIGTERM through the relay and the session manager's request to save data both lead to
    // notifyMacOsQuit.
    connect(desktop_ui::TerminationRelay::instance(), &desktop_ui::TerminationRelay::terminationRequested, this,
            &DockIconClickHandler::emitQuitEvent);
    // qobject_cast fails when the application object is not a GUI one, and then no session hook is
    // made.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { emitQuitEvent(); });
    }
}

DockIconClickHandler::~DockIconClickHandler() = default;

void DockIconClickHandler::emitEvent()
{
    emit dockIconClicked();
}

void DockIconClickHandler::emitQuitEvent()
{
    emit notifyMacOsQuit();
}

