/*
 * Makes the timers of the NAT traversal: createTimer uses the factory a test installed through
 * setTimerFactory, and otherwise wraps a single-shot, precise QTimer.
 */
#include "nath/nathtimer.h"

#include <QTimer>

namespace nath {

Timer::~Timer() = default;

namespace {

class QtTimer : public Timer
{
public:
    QtTimer()
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &Timer::timeout);
    }
    void start(int milliseconds) override { m_timer.start(milliseconds); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    int interval() const override { return m_timer.interval(); }

private:
    QTimer m_timer;
};

TimerFactory& factory()
{
    // Constructed empty on first use, so createTimer falls back to the QTimer until a factory is
    // set.
    static TimerFactory current;
    return current;
}

} // namespace

Timer* createTimer()
{
    if (factory())
        return factory()();
    return new QtTimer();
}

void setTimerFactory(TimerFactory replacement)
{
    factory() = std::move(replacement);
}

} // namespace nath
