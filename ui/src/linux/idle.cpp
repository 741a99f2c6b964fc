/*
 * Measures idle time and emits it as whole seconds, counted from start() at the earliest. Every
 * Idle object shares one IdlePlatform, opened by the first Idle and deleted with the last one.
 * IdlePlatform picks the first source that works, in this order: the X screen-saver extension,
 * then two D-Bus idle services. When no source can be opened, Idle instead watches the cursor
 * position on each poll. Call start() after construction; each timer tick runs doCheck(), which
 * emits secondsIdle.
 */
#include "ui/linux/idle.h"

#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include "logging/logmanager.h"

namespace {

const QString kMutterService = QStringLiteral("org.gnome.Mutter.IdleMonitor");
const QString kMutterPath = QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core");
const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const int kCallTimeoutMs = 2000;

// Milliseconds on a clock that never jumps (wall-clock changes do not
// make the user look idle or busy).
qint64 monotonicMs()
{
    // The clock starts on the first call, so the values are milliseconds since then; only
    // differences between them matter.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

bool serviceRegistered(const QString& name)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(name);
}

IdlePlatform* g_platform = nullptr;
int g_platformUsers = 0;

} // namespace

IdlePlatform::IdlePlatform() = default;

IdlePlatform::~IdlePlatform()
{
    if (m_display)
        XCloseDisplay(static_cast<Display*>(m_display));
}

bool IdlePlatform::init()
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        // The X source needs DISPLAY to be set, the display to open and the screen-saver extension
        // to be present; a display without the extension is closed again before trying D-Bus.
        if (Display* display = XOpenDisplay(nullptr)) {
            int event = 0;
            int error = 0;
            if (XScreenSaverQueryExtension(display, &event, &error)) {
                m_display = display;
                m_source = XScreenSaver;
                return true;
            }
            XCloseDisplay(display);
        }
    }
    if (serviceRegistered(kMutterService)) {
        m_source = MutterIdleMonitor;
        return true;
    }
    if (serviceRegistered(kScreenSaverService)) {
        m_source = FreedesktopScreenSaver;
        return true;
    }
    return false;
}

int IdlePlatform::secondsIdle()
{
    switch (m_source) {
    case XScreenSaver: {
        // The info struct is allocated per call and freed with XFree on every path that got one; a
        // failed query reads as 0 s.
        XScreenSaverInfo* info = XScreenSaverAllocInfo();
        if (!info)
            return 0;
        Display* display = static_cast<Display*>(m_display);
        int seconds = 0;
        if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info))
            seconds = static_cast<int>(info->idle / 1000);
        XFree(info);
        return seconds;
    }
    case MutterIdleMonitor: {
        QDBusMessage call = QDBusMessage::createMethodCall(kMutterService, kMutterPath, kMutterService,
                                                           QStringLiteral("GetIdletime"));
        // Blocks the caller for up to 2000 ms; the reply is divided by 1000, so it is taken as
        // milliseconds, and any error or timeout reads as 0 s.
        const QDBusReply<qulonglong> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kCallTimeoutMs);
        return reply.isValid() ? static_cast<int>(reply.value() / 1000) : 0;
    }
    case FreedesktopScreenSaver: {
        QDBusMessage call = QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath, kScreenSaverService,
                                                           QStringLiteral("GetSessionIdleTime"));
        const QDBusReply<uint> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kCallTimeoutMs);
        return reply.isValid() ? static_cast<int>(reply.value() / 1000) : 0;
    }
    case NoSource:
        break;
    }
    return 0;
}

class Idle::Private
{
public:
    // Used only without a platform: the last cursor position seen and the time it last changed.
    QPoint lastMousePos;
    qint64 idleSinceMs = 0;
    qint64 startMs = 0;
    QTimer checkTimer;
    int interval = 10000;
};

Idle::Idle()
    : d(new Private)
{
    // Later Idle objects only add to the user count; when init() fails, no platform is kept and
    // the next Idle tries again.
    if (g_platform) {
        ++g_platformUsers;
    } else {
        auto* platform = new IdlePlatform;
        if (platform->init()) {
            g_platform = platform;
            g_platformUsers = 1;
        } else {
            delete platform;
        }
    }
    connect(&d->checkTimer, &QTimer::timeout, this, &Idle::doCheck);
}

Idle::~Idle()
{
    // The platform, and the X display it holds, is deleted only when its last user goes away.
    if (g_platform && --g_platformUsers == 0) {
        delete g_platform;
        g_platform = nullptr;
    }
    delete d;
}

IdlePlatform* Idle::platform()
{
    return g_platform;
}

bool Idle::usingPlatform() const
{
    return g_platform != nullptr;
}

bool Idle::isActive() const
{
    return d->checkTimer.isActive();
}

void Idle::setInterval(int ms)
{
    d->interval = ms;
    // Restarting also resets the countdown, so the next check comes a full new interval later.
    if (d->checkTimer.isActive())
        d->checkTimer.start(ms);
}

void Idle::start()
{
    d->startMs = monotonicMs();
    if (!g_platform) {
        // The mouse fallback starts fresh, so movement before start() does not count.
        d->lastMousePos = QCursor::pos();
        d->idleSinceMs = d->startMs;
    }
    d->checkTimer.start(d->interval);
}

void Idle::stop()
{
    d->checkTimer.stop();
}

// Idle time counts from start() at the earliest: a user who was already
// idle then starts from zero.
void Idle::doCheck()
{
    const qint64 now = monotonicMs();
    qint64 idleMs = 0;
    if (g_platform) {
        idleMs = qint64(g_platform->secondsIdle()) * 1000;
    } else {
        const QPoint pos = QCursor::pos();
        if (pos != d->lastMousePos) {
            d->lastMousePos = pos;
            d->idleSinceMs = now;
        }
        // Rounds down to whole seconds, e.g. 12345 ms becomes 12000.
        idleMs = (now - d->idleSinceMs) / 1000 * 1000;
    }
    // Example: startMs 100000, now 160000, 30 s idle gives a start of 130000, so startMs moves
    // there and 30 is emitted; 90 s idle gives 70000, earlier than startMs, which stays, and 60 is
    // emitted.
    const qint64 beginOfIdleness = now - idleMs;
    if (beginOfIdleness >= d->startMs)
        d->startMs = beginOfIdleness;
    emit secondsIdle(static_cast<int>((now - d->startMs) / 1000));
}
