// A clock of the test's own for the NAT traversal's timers: every timer made
// while it lives is a manual one that fires only when the clock is advanced
// past its deadline.
#pragma once

#include "nath/nathtimer.h"

#include <QList>
#include <QPointer>

namespace nath_testing {

class ManualTimer;

class ManualClock
{
public:
    ManualClock();
    ~ManualClock();

    qint64 now() const { return m_now; }
    // Moves the time on, firing every timer whose deadline is reached, in
    // deadline order.
    void advance(qint64 milliseconds);
    // Moves on to the next deadline and fires it; false when no timer runs.
    bool fireNext();
    // Every start of a timer: (time, interval).
    QList<QPair<qint64, int>> starts;

private:
    friend class ManualTimer;
    qint64 m_now = 0;
    QList<QPointer<ManualTimer>> m_timers;
};

class ManualTimer : public nath::Timer
{
    Q_OBJECT
public:
    explicit ManualTimer(ManualClock& clock) : m_clock(clock) {}
    void start(int milliseconds) override;
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    int interval() const override { return m_interval; }
    qint64 deadline() const { return m_deadline; }
    void fire();

private:
    ManualClock& m_clock;
    bool m_active = false;
    int m_interval = 0;
    qint64 m_deadline = 0;
};

} // namespace nath_testing
