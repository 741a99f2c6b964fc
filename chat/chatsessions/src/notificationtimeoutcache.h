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
#include <map>
#include <set>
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
    bool isTimerRunning() const { return m_timerId != -1; }
    void setClock(Clock clock);
    void setIntervals(int timeoutMs, int tickMs);

Q_SIGNALS:
    void notifyTimeout(QString notificationId);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct TimeoutPair {
        QString notificationId;
        qint64 deadline;
    };

    qint64 now() const;
    void stopTimer();
    void forget(quint64 arrival);

    // Every lookup is by key: entries by arrival (the order in which expired
    // ids are reported), deadlines in order (a tick takes only the expired
    // ones), and each id's arrivals oldest first (a receipt ends the oldest).
    std::map<quint64, TimeoutPair> m_entries;
    std::set<std::pair<qint64, quint64>> m_deadlines;
    QHash<QString, std::deque<quint64>> m_arrivalsById;
    quint64 m_nextArrival = 0;
    int m_timerId = -1;
    int m_timeoutMs;
    int m_tickMs;
    Clock m_clock;
};

} // namespace chatsessions
