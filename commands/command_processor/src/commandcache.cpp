/*
 * Holds commands the dispatcher could not deliver yet and retries them on a repeating timer.
 * addCommand appends each command with a time to live, drops the oldest once MAX_PENDING_COMMANDS
 * are waiting, and starts the timer if none runs. Each tick tries dispatchCommand on every pending
 * command and removes those dispatched or obsolete. The timer stops once the list is empty, and
 * m_timerId is 0 whenever no timer runs. setTiming takes effect only for timers started and
 * commands added after it.
 */
#include "commandcache.h"

#include "logging/logmanager.h"

#include <QTimerEvent>

namespace command_processor {

namespace {

// Every cache log line carries the same source tag, and the caller passes its own line number.
logging::LoggerBase& cacheLog(logging::LogLevel level, int line)
{
    return logging::LogManager::getInstance()->getLogger(level, line, QStringLiteral("src/commandcache"));
}

} // namespace

// The expiry comes from the time to live at insertion, so a later setTiming leaves waiting
// commands unchanged.
PendingCommand::PendingCommand(std::shared_ptr<command_library::Command> command, qint64 timeToLiveMs)
    : m_command(std::move(command))
    , m_expiry(timeToLiveMs)
{
}

// The dispatcher is held by reference and must outlive the cache.
CommandCache::CommandCache(CommandDispatcher& registry) : QObject(nullptr), m_registry(registry) {}

CommandCache::~CommandCache()
{
    stopTimer();
}

// A timer that is already running keeps its old interval until it is stopped and started again.
void CommandCache::setTiming(int intervalMs, qint64 timeToLiveMs)
{
    m_interval = intervalMs;
    m_timeToLive = timeToLiveMs;
}

void CommandCache::addCommand(std::shared_ptr<command_library::Command> command)
{
    // A null command is ignored, so it never reaches the list or the timer.
    if (!command)
        return;
    cacheLog(logging::DEBUG, __LINE__) << "CommandCache: New pending command: " << command->toString();
    // At capacity the oldest command is dropped and the new one appended, so the size stays at
    // MAX_PENDING_COMMANDS.
    if (m_pending.size() >= MAX_PENDING_COMMANDS) {
        cacheLog(logging::ERROR, __LINE__)
            << "CommandCache: An incoming command was discarted because too many commands wait for a receiver "
            << m_pending.first().getCommand()->toString();
        m_pending.removeFirst();
    }
    m_pending.append(PendingCommand(std::move(command), m_timeToLive));
    // A timer starts only when none is running, so repeated adds never start a second one.
    if (m_timerId == 0)
        m_timerId = startTimer(m_interval);
}

// Drops every waiting command without trying to dispatch it.
void CommandCache::emptyCache()
{
    stopTimer();
    m_pending.clear();
}

void CommandCache::stopTimer()
{
    if (m_timerId != 0) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

void CommandCache::timerEvent(QTimerEvent* event)
{
    // Timer events other than the cache's own go to the base class.
    if (event->timerId() != m_timerId) {
        QObject::timerEvent(event);
        return;
    }
    // Walk a copy: a receiver may add commands to the cache while it runs.
    const QList<PendingCommand> walk = m_pending;
    // Commands to remove are collected here and removed after the walk, so m_pending never changes
    // under the loop.
    QList<std::shared_ptr<command_library::Command>> finished;
    for (const PendingCommand& pending : walk) {
        const auto command = pending.getCommand();
        cacheLog(logging::DEBUG, __LINE__) << "CommandCache: Trying to dispatch pending command: " << command->toString();
        // A dispatched command is removed even if it is obsolete; one that failed and is not yet
        // obsolete stays for the next tick.
        if (m_registry.dispatchCommand(command)) {
            finished.append(command);
        } else if (pending.isObsolete()) {
            cacheLog(logging::ERROR, __LINE__)
                << "CommandCache: An incoming command was discarted because it could not be dispatched"
                << command->toString();
            finished.append(command);
        }
    }
    for (const auto& command : finished) {
        // Removal matches by pointer and takes the first match only, so commands added during the
        // walk stay in the list.
        for (int i = 0; i < m_pending.size(); ++i) {
            if (m_pending.at(i).getCommand() == command) {
                m_pending.removeAt(i);
                break;
            }
        }
    }
    // The next addCommand starts the timer again.
    if (m_pending.isEmpty())
        stopTimer();
}

} // namespace command_processor
