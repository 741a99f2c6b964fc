#include "notificationtimeoutcache.h"

#include <QElapsedTimer>
#include <QTimerEvent>

namespace chatsessions {

const int NotificationTimeoutCache::DEFAULT_TIMEOUT_MS = 60000;
const int NotificationTimeoutCache::DEFAULT_TICK_MS = 1000;

namespace {

struct Intervals {
    int timeoutMs = NotificationTimeoutCache::DEFAULT_TIMEOUT_MS;
    int tickMs = NotificationTimeoutCache::DEFAULT_TICK_MS;
};

Intervals& defaults()
{
    static Intervals value;
    return value;
}

qint64 monotonicNow()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

} // namespace

void NotificationTimeoutCache::setDefaultIntervals(int timeoutMs, int tickMs)
{
    defaults().timeoutMs = timeoutMs > 0 ? timeoutMs : DEFAULT_TIMEOUT_MS;
    defaults().tickMs = tickMs > 0 ? tickMs : DEFAULT_TICK_MS;
}

NotificationTimeoutCache::NotificationTimeoutCache(QObject* parent)
    : QObject(parent)
    , m_timeoutMs(defaults().timeoutMs)
    , m_tickMs(defaults().tickMs)
{
}

NotificationTimeoutCache::~NotificationTimeoutCache()
{
    stopTimer();
}

void NotificationTimeoutCache::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void NotificationTimeoutCache::setIntervals(int timeoutMs, int tickMs)
{
    m_timeoutMs = timeoutMs > 0 ? timeoutMs : DEFAULT_TIMEOUT_MS;
    m_tickMs = tickMs > 0 ? tickMs : DEFAULT_TICK_MS;
}

qint64 NotificationTimeoutCache::now() const
{
    return m_clock ? m_clock() : monotonicNow();
}

void NotificationTimeoutCache::addNotification(const QString& notificationId)
{
    m_entries.append({notificationId, now() + m_timeoutMs});
    if (m_timerId == -1)
        m_timerId = startTimer(m_tickMs);
}

bool NotificationTimeoutCache::removeNotification(const QString& notificationId)
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).notificationId == notificationId) {
            m_entries.removeAt(i);
            return true;
        }
    }
    return false;
}

bool NotificationTimeoutCache::contains(const QString& notificationId) const
{
    for (const TimeoutPair& entry : m_entries)
        if (entry.notificationId == notificationId)
            return true;
    return false;
}

void NotificationTimeoutCache::emptyCache()
{
    m_entries.clear();
    stopTimer();
}

void NotificationTimeoutCache::stopTimer()
{
    if (m_timerId != -1) {
        killTimer(m_timerId);
        m_timerId = -1;
    }
}

void NotificationTimeoutCache::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId) {
        QObject::timerEvent(event);
        return;
    }
    const qint64 current = now();
    // Take the expired entries out first: a slot may add or remove entries
    // while the signal is delivered.
    QList<QString> expired;
    for (int i = 0; i < m_entries.size();) {
        if (m_entries.at(i).deadline <= current) {
            expired.append(m_entries.at(i).notificationId);
            m_entries.removeAt(i);
        } else {
            ++i;
        }
    }
    for (const QString& id : std::as_const(expired))
        Q_EMIT notifyTimeout(id);
    if (m_entries.isEmpty())
        stopTimer();
}

} // namespace chatsessions
