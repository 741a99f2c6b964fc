#include "notificationtimeoutcache.h"

#include <QElapsedTimer>
#include <QTimerEvent>

#include <algorithm>
#include <vector>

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
    const quint64 arrival = m_nextArrival++;
    const qint64 deadline = now() + m_timeoutMs;
    m_entries.emplace(arrival, TimeoutPair{notificationId, deadline});
    m_deadlines.emplace(deadline, arrival);
    m_arrivalsById[notificationId].push_back(arrival);
    if (m_timerId == -1)
        m_timerId = startTimer(m_tickMs);
}

void NotificationTimeoutCache::forget(quint64 arrival)
{
    const auto entry = m_entries.find(arrival);
    if (entry == m_entries.end())
        return;
    m_deadlines.erase({entry->second.deadline, arrival});
    const auto ids = m_arrivalsById.find(entry->second.notificationId);
    if (ids != m_arrivalsById.end()) {
        std::deque<quint64>& arrivals = ids.value();
        // The oldest arrival of an id is the one both callers end.
        if (!arrivals.empty() && arrivals.front() == arrival)
            arrivals.pop_front();
        else
            arrivals.erase(std::find(arrivals.begin(), arrivals.end(), arrival));
        if (arrivals.empty())
            m_arrivalsById.erase(ids);
    }
    m_entries.erase(entry);
}

bool NotificationTimeoutCache::removeNotification(const QString& notificationId)
{
    const auto ids = m_arrivalsById.constFind(notificationId);
    if (ids == m_arrivalsById.constEnd() || ids->empty())
        return false;
    forget(ids->front());
    return true;
}

bool NotificationTimeoutCache::contains(const QString& notificationId) const
{
    return m_arrivalsById.contains(notificationId);
}

void NotificationTimeoutCache::emptyCache()
{
    m_entries.clear();
    m_deadlines.clear();
    m_arrivalsById.clear();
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
    // while the signal is delivered. They are reported in the order they
    // came, as deadlines of one wait do.
    std::vector<quint64> arrivals;
    while (!m_deadlines.empty() && m_deadlines.begin()->first <= current) {
        arrivals.push_back(m_deadlines.begin()->second);
        m_deadlines.erase(m_deadlines.begin());
    }
    std::sort(arrivals.begin(), arrivals.end());
    QList<QString> expired;
    expired.reserve(static_cast<qsizetype>(arrivals.size()));
    for (quint64 arrival : arrivals) {
        const auto entry = m_entries.find(arrival);
        if (entry == m_entries.end())
            continue;
        expired.append(entry->second.notificationId);
        // The deadline is gone already; forget() finds none to erase.
        forget(arrival);
    }
    for (const QString& id : std::as_const(expired))
        Q_EMIT notifyTimeout(id);
    if (m_entries.empty())
        stopTimer();
}

} // namespace chatsessions
