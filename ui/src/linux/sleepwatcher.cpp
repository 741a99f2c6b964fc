/*
 * Follows logind's sleep and wake signals on the system bus and holds a sleep delay lock between
 * them. The constructor connects PrepareForSleep to onPrepareForSleep and then takes the lock.
 * onPrepareForSleep emits aboutToSleep or wokenUp, taking a fresh lock after each wake. Once its
 * work before sleeping is done, the owner calls releaseDelayLock, which drops the lock's
 * descriptor.
 */
#include "ui/linux/sleepwatcher.h"

#include "logging/logmanager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

namespace desktop_ui {

namespace {
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kLogin1Path = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
} // namespace

SleepWatcher::SleepWatcher(QObject* parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    // Without a system bus the object stays inert: isWatching() is false and no lock is held.
    if (!bus.isConnected()) {
        LOG_ENTRY(WARNING) << "SleepWatcher: no system bus, sleep and wake go unnoticed";
        return;
    }
    // Naming the service makes the bus library pass only the signals of
    // the name's current owner.
    m_watching = bus.connect(kService, kLogin1Path, kManager, QStringLiteral("PrepareForSleep"), this,
                             SLOT(onPrepareForSleep(bool)));
    if (!m_watching) {
        LOG_ENTRY(WARNING) << "SleepWatcher: could not listen to logind: " << bus.lastError().message();
        return;
    }
    // The lock is taken only when the signal is connected, so the sleep is never held back without
    // a listener.
    takeDelayLock();
}

SleepWatcher::~SleepWatcher()
{
    // Only a connection that was actually made is undone.
    if (m_watching)
        QDBusConnection::systemBus().disconnect(kService, kLogin1Path, kManager, QStringLiteral("PrepareForSleep"), this,
                                                SLOT(onPrepareForSleep(bool)));
}

void SleepWatcher::takeDelayLock()
{
    // At most one lock is held at a time.
    if (m_lock.isValid())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kLogin1Path, kManager, QStringLiteral("Inhibit"));
    // Inhibit takes what, who, why and mode; "delay" holds the sleep back only while the returned
    // descriptor stays open.
    call << QStringLiteral("sleep") << QStringLiteral("Velmora") << QStringLiteral("Signing out before sleeping")
         << QStringLiteral("delay");
    // This call blocks for at most 5000 ms waiting for logind's answer.
    QDBusReply<QDBusUnixFileDescriptor> reply = QDBusConnection::systemBus().call(call, QDBus::Block, 5000);
    if (reply.isValid())
        m_lock = reply.value();
    else
        LOG_ENTRY(WARNING) << "SleepWatcher: no delay lock from logind: " << reply.error().message();
}

void SleepWatcher::releaseDelayLock()
{
    if (!m_lock.isValid())
        return;
    LOG_ENTRY(INFO) << "SleepWatcher: ready to sleep";
    // Replacing the descriptor with an empty one gives up this object's copy, which ends the
    // delay.
    m_lock = QDBusUnixFileDescriptor();
}

void SleepWatcher::onPrepareForSleep(bool start)
{
    if (start) {
        LOG_ENTRY(INFO) << "SleepWatcher: the system is going to sleep";
        Q_EMIT aboutToSleep();
    } else {
        LOG_ENTRY(INFO) << "SleepWatcher: the system woke up";
        // The fresh lock is in place before wokenUp is emitted, so the next sleep is held back as
        // well.
        takeDelayLock();
        Q_EMIT wokenUp();
    }
}

} // namespace desktop_ui
