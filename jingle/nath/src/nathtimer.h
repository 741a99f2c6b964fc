// The single-shot timers of the NAT traversal (discovery retransmissions,
// check retransmissions and delays). They are made through one factory so
// that a test can put a clock of its own in their place and fire them.
#pragma once

#include <QObject>

#include <functional>

namespace nath {

class Timer : public QObject
{
    Q_OBJECT
public:
    ~Timer() override;
    // (Re)starts the single shot after that many milliseconds.
    virtual void start(int milliseconds) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual int interval() const = 0;

Q_SIGNALS:
    void timeout();
};

using TimerFactory = std::function<Timer*()>;

// A new timer, owned by the caller: a QTimer underneath unless a test set
// a factory of its own.
Timer* createTimer();
// An empty factory brings the QTimer back.
void setTimerFactory(TimerFactory factory);

} // namespace nath
