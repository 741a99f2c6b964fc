/*
 * Tracks notification ids that must be answered within a timeout and reports each one that is not.
 * Every add gets a rising arrival number and a deadline, and arrivals of one id are chained, with
 * the id's first and last kept in m_arrivalsById. Deadlines sit in a deque while they do not
 * decrease and in a min-heap otherwise. A Qt timer started by the first add expires due arrivals
 * each tick and stops once nothing is left.
 */
#include "notificationtimeoutcache.h"

#include <QElapsedTimer>
#include <QTimerEvent>

#include <algorithm>
#include <functional>
#include <vector>

namespace chatsessions {

const int NotificationTimeoutCache::DEFAULT_TIMEOUT_MS = 60000;
const int NotificationTimeoutCache::DEFAULT_TICK_MS = 1000;

namespace {

// Process-wide values that each cache copies when constructed; changing them leaves caches already
// built unchanged.
struct Intervals {
    int timeoutMs = NotificationTimeoutCache::DEFAULT_TIMEOUT_MS;
    int tickMs = NotificationTimeoutCache::DEFAULT_TICK_MS;
};

Intervals& defaults()
{
    static Intervals value;
    return value;
}

// Milliseconds since the first call, from one shared monotonic timer, so wall-clock changes do not
// move deadlines.
qint64 monotonicNow()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

} // namespace

// A value of zero or less falls back to its constant: (0, 500) gives 60000 and 500.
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

// Applies to later adds only. A running timer keeps its old tick until it stops and an add starts
// it again.
void NotificationTimeoutCache::setIntervals(int timeoutMs, int tickMs)
{
    m_timeoutMs = timeoutMs > 0 ? timeoutMs : DEFAULT_TIMEOUT_MS;
    m_tickMs = tickMs > 0 ? tickMs : DEFAULT_TICK_MS;
}

qint64 NotificationTimeoutCache::now() const
{
    return m_clock ? m_clock() : monotonicNow();
}

// A duplicate id gets its own entry appended to the id's chain with its own deadline, so each add
// times out separately.
void NotificationTimeoutCache::addNotification(const QString& notificationId)
{
    const quint64 arrival = m_nextArrival++;
    const qint64 deadline = now() + m_timeoutMs;
    TimeoutPair entry{notificationId, deadline};
    const auto ids = m_arrivalsById.find(notificationId);
    if (ids == m_arrivalsById.end()) {
        m_arrivalsById.insert(notificationId, {arrival, arrival});
    } else {
        entry.previous = ids->second;
        m_entries[ids->second].next = arrival;
        ids->second = arrival;
    }
    m_entries.insert(arrival, entry);
    // Example: after the timeout is cut from 60000 to 10000, an add at 1000 has deadline 11000,
    // below the deque's last 60000, so it goes into the heap.
    if (m_inOrder.empty() || m_inOrder.back().first <= deadline) {
        m_inOrder.emplace_back(deadline, arrival);
    } else {
        m_outOfOrder.emplace_back(deadline, arrival);
        std::push_heap(m_outOfOrder.begin(), m_outOfOrder.end(), std::greater<>());
    }
    if (m_timerId == -1)
        m_timerId = startTimer(m_tickMs);
}

// Unlinks the arrival from its id's chain and moves the id's first or last past it, dropping the
// id when it was the only one. Its deadline record stays behind and is skipped later as stale.
void NotificationTimeoutCache::forget(quint64 arrival)
{
    const auto entry = m_entries.find(arrival);
    if (entry == m_entries.end())
        return;
    if (entry->previous != None)
        m_entries[entry->previous].next = entry->next;
    if (entry->next != None)
        m_entries[entry->next].previous = entry->previous;
    const auto ids = m_arrivalsById.find(entry->notificationId);
    if (ids != m_arrivalsById.end()) {
        if (entry->previous == None && entry->next == None) {
            m_arrivalsById.erase(ids);
        } else {
            if (ids->first == arrival)
                ids->first = entry->next;
            if (ids->second == arrival)
                ids->second = entry->previous;
        }
    }
    m_entries.erase(entry);
}

// Takes out the id's oldest arrival; false for an unknown id. Stale deque fronts are popped so the
// front stays live, while stale heap records wait until due.
bool NotificationTimeoutCache::removeNotification(const QString& notificationId)
{
    const auto ids = m_arrivalsById.constFind(notificationId);
    if (ids == m_arrivalsById.constEnd())
        return false;
    forget(ids->first);
    while (!m_inOrder.empty() && !m_entries.contains(m_inOrder.front().second))
        m_inOrder.pop_front();
    return true;
}

bool NotificationTimeoutCache::contains(const QString& notificationId) const
{
    return m_arrivalsById.contains(notificationId);
}

void NotificationTimeoutCache::emptyCache()
{
    m_entries.clear();
    m_inOrder.clear();
    m_outOfOrder.clear();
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
    expireDue();
}

void NotificationTimeoutCache::expireDue()
{
    const qint64 current = now();
    // Take the expired entries out first: a slot may add or remove entries
    // while the signal is delivered. They are reported in the order they
    // came, as deadlines of one wait do.
    std::vector<quint64> arrivals;
    // Deadlines of ended waits are dropped here, found missing below.
    while (!m_inOrder.empty() && m_inOrder.front().first <= current) {
        arrivals.push_back(m_inOrder.front().second);
        m_inOrder.pop_front();
    }
    // The deque yields arrival order by itself, but heap records come in deadline order, so the
    // sort is needed only when the heap gave some.
    const bool mixed = !m_outOfOrder.empty() && m_outOfOrder.front().first <= current;
    while (!m_outOfOrder.empty() && m_outOfOrder.front().first <= current) {
        std::pop_heap(m_outOfOrder.begin(), m_outOfOrder.end(), std::greater<>());
        arrivals.push_back(m_outOfOrder.back().second);
        m_outOfOrder.pop_back();
    }
    if (mixed)
        std::sort(arrivals.begin(), arrivals.end());
    QList<QString> expired;
    expired.reserve(static_cast<qsizetype>(arrivals.size()));
    for (quint64 arrival : arrivals) {
        const auto entry = m_entries.find(arrival);
        if (entry == m_entries.end())
            continue;
        expired.append(entry->notificationId);
        forget(arrival);
    }
    // Entries are already forgotten, so a slot calling contains sees the id only if another
    // arrival of it remains.
    for (const QString& id : std::as_const(expired))
        Q_EMIT notifyTimeout(id);
    // Stale records are dropped with the last entry, and the timer stops until the next add.
    if (m_entries.isEmpty()) {
        m_inOrder.clear();
        m_outOfOrder.clear();
        stopTimer();
    }
}

} // namespace chatsessions
