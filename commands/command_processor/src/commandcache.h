// Keeps the unsolicited commands that no receiver took and offers them again
// at a fixed interval, so a manager that registers its receiver later in the
// login sequence still gets a stanza that arrived early. Each command is
// kept for a limited time on a monotonic clock; the number kept is bounded.
#pragma once

#include "command_processor/commanddispatcher.h"

#include <QDeadlineTimer>
#include <QList>
#include <QObject>

namespace command_processor {

class PendingCommand
{
public:
    static constexpr int TIME_TO_LIVE = 60;  // seconds

    explicit PendingCommand(std::shared_ptr<command_library::Command> command, qint64 timeToLiveMs = TIME_TO_LIVE * 1000);
    std::shared_ptr<command_library::Command> getCommand() const { return m_command; }
    bool isObsolete() const { return m_expiry.hasExpired(); }

private:
    std::shared_ptr<command_library::Command> m_command;
    QDeadlineTimer m_expiry;
};

class CommandCache : public QObject
{
    Q_OBJECT
public:
    static constexpr int TIMER_INTERVAL = 2000;  // milliseconds
    // More than this many waiting commands means nobody is going to take
    // them; the oldest is dropped.
    static constexpr int MAX_PENDING_COMMANDS = 1000;

    explicit CommandCache(CommandDispatcher& registry);
    ~CommandCache() override;

    void addCommand(std::shared_ptr<command_library::Command> command);
    void emptyCache();

    int count() const { return m_pending.size(); }
    bool isTimerRunning() const { return m_timerId != 0; }
    // Tests shorten the interval and the time to live.
    void setTiming(int intervalMs, qint64 timeToLiveMs);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void stopTimer();

    QList<PendingCommand> m_pending;
    CommandDispatcher& m_registry;
    int m_timerId = 0;
    int m_interval = TIMER_INTERVAL;
    qint64 m_timeToLive = PendingCommand::TIME_TO_LIVE * 1000;
};

} // namespace command_processor
