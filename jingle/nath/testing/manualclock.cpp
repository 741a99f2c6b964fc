/*
 * Makes every nath timer created while a ManualClock lives a ManualTimer the clock tracks through
 * QPointers, so deleted timers drop out of the search. start sets a deadline on the clock's own
 * time and logs the start. fireNext and advance pick the earliest active deadline, move the time
 * there and emit timeout. The destructor clears the factory again.
 */
#include "manualclock.h"

namespace nath_testing {

ManualClock::ManualClock()
{
    nath::setTimerFactory([this] {
        auto* timer = new ManualTimer(*this);
        m_timers.append(timer);
        return timer;
    });
}

ManualClock::~ManualClock()
{
    nath::setTimerFactory({});
}

void ManualTimer::start(int milliseconds)
{
    m_interval = milliseconds;
    m_deadline = m_clock.now() + milliseconds;
    m_active = true;
    m_clock.starts.append({m_clock.now(), milliseconds});
}

void ManualTimer::fire()
{
    m_active = false;
    Q_EMIT timeout();
}

bool ManualClock::fireNext()
{
    ManualTimer* next = nullptr;
    for (const QPointer<ManualTimer>& timer : m_timers)
        if (timer && timer->isActive() && (!next || timer->deadline() < next->deadline()))
            next = timer;
    if (!next)
        return false;
    // qMax keeps the time from going back should the earliest deadline lie before it.
    m_now = qMax(m_now, next->deadline());
    next->fire();
    return true;
}

void ManualClock::advance(qint64 milliseconds)
{
    const qint64 until = m_now + milliseconds;
    for (;;) {
        ManualTimer* next = nullptr;
        for (const QPointer<ManualTimer>& timer : m_timers)
            if (timer && timer->isActive() && timer->deadline() <= until &&
                (!next || timer->deadline() < next->deadline()))
                next = timer;
        if (!next)
            break;
        // The search restarts after each fire, so a timer restarted from its own timeout with a
        // deadline still within until fires again in this advance.
        m_now = next->deadline();
        next->fire();
    }
    m_now = until;
}

} // namespace nath_testing
