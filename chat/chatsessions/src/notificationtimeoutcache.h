// The receipt ids of one session that still wait for an acknowledgement,
// each with its deadline on a monotonic clock. A repeating timer runs only
// while ids wait; each tick reports the ids whose deadline has passed, once
// each, and forgets them.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <vector>
#include <utility>

namespace chatsessions {

class NotificationTimeoutCache : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<qint64()>;  // milliseconds, monotonic

    static const int DEFAULT_TIMEOUT_MS;  // 60000
    static const int DEFAULT_TICK_MS;     // 1000

    // The wait and tick of caches made from now on (tests shorten them).
    static void setDefaultIntervals(int timeoutMs, int tickMs);

    explicit NotificationTimeoutCache(QObject* parent = nullptr);
    ~NotificationTimeoutCache() override;

    void addNotification(const QString& notificationId);
    // Forgets the oldest entry of that id; false when there is none.
    bool removeNotification(const QString& notificationId);
    bool contains(const QString& notificationId) const;
    // Drops every entry without reporting and stops the timer.
    void emptyCache();

    int size() const { return static_cast<int>(m_entries.size()); }
    // The deadlines held for the ticks, those of ended waits included that
    // have not left yet.
    int heldDeadlines() const { return static_cast<int>(m_inOrder.size() + m_outOfOrder.size()); }
    bool isTimerRunning() const { return m_timerId != -1; }
    void setClock(Clock clock);
    void setIntervals(int timeoutMs, int tickMs);
    // What a tick does: reports and forgets the ids whose deadline passed.
    void expireDue();

Q_SIGNALS:
    void notifyTimeout(QString notificationId);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    static constexpr quint64 None = ~quint64(0);
    struct TimeoutPair {
        QString notificationId;
        qint64 deadline;
        quint64 previous = None;  // the waits of one id, oldest first
        quint64 next = None;
    };

    qint64 now() const;
    void stopTimer();
    void forget(quint64 arrival);

    using Deadline = std::pair<qint64, quint64>;  // deadline, arrival

    // Every lookup is by key: entries by arrival (expired ids are reported in
    // arrival order), and each id's oldest and newest arrival, its waits
    // linked in between (a receipt ends the oldest). A tick takes only the expired deadlines: with one time-out
    // they come in arrival order and wait in a queue; one that comes earlier
    // than the last queued (the time-out was shortened) waits in a min-heap.
    // Receipts come in sending order, so the deadlines of ended waits leave
    // the queue's front as they end; one behind a wait still open stays
    // until that one ends or its deadline comes up. The queue then holds
    // about the open waits, not every text of the last time-out.
    QHash<quint64, TimeoutPair> m_entries;
    std::deque<Deadline> m_inOrder;
    std::vector<Deadline> m_outOfOrder;
    QHash<QString, std::pair<quint64, quint64>> m_arrivalsById;
    quint64 m_nextArrival = 0;
    int m_timerId = -1;
    int m_timeoutMs;
    int m_tickMs;
    Clock m_clock;
};

} // namespace chatsessions
