/*
 * Tracks a container's state and when its last refresh began, and refuses refreshes that come too
 * soon. now() reads a clock a test installed or else a lazily started QElapsedTimer. The three
 * response handlers first log through the listener base, then set the state to loaded or failed,
 * which emits notifyStateChanged.
 */
#include "datacontainer.h"

#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"

#include <QElapsedTimer>

namespace shared {

namespace {

DataContainer::Clock& clock()
{
    static DataContainer::Clock instance;
    return instance;
}

qint64 steadyMilliseconds()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

} // namespace

void DataContainer::setClock(Clock clock_)
{
    clock() = std::move(clock_);
}

qint64 DataContainer::now()
{
    // An empty std::function means no test clock is installed, so the steady timer answers.
    return clock() ? clock()() : steadyMilliseconds();
}

DataContainer::DataContainer(bool useStateLocking) : m_useStateLocking(useStateLocking)
{
    qRegisterMetaType<DataContainerStates>("shared::DataContainerStates");
}

void DataContainer::changeState(DataContainerStates newState)
{
    if (newState == m_state)
        return;
    if (newState == INITIAL_STATE)
        m_lastRefresh = NO_REFRESH;
    const DataContainerStates previous = m_state;
    m_state = newState;
    Q_EMIT notifyStateChanged(previous, newState);
}

bool DataContainer::refreshImplementation(std::shared_ptr<command_library::Transaction> transaction,
                                          int minimumSeconds)
{
    if (m_lastRefresh != NO_REFRESH) {
        const qint64 elapsedSeconds = (now() - m_lastRefresh) / 1000;
        // Integer division truncates, so with minimumSeconds 10 a gap of 10999 ms gives 10 and is
        // refused, while 11000 ms gives 11 and the refresh goes out.
        if (elapsedSeconds <= minimumSeconds) {
            logging::LogManager::getInstance()->getLogger(logging::DEBUG, __LINE__,
                                                          QStringLiteral("src/datacontainerbase.cpp"))
                << "refreshImplementation" << ": time out not reached, dont process comamnd.";
            return false;
        }
    }
    // Listening starts before the command is queued, so even a very quick answer still reaches
    // this container.
    assignTransaction(transaction);
    m_lastRefresh = now();
    command_processor::CommandProcessor::getInstance()->addCommand(transaction);
    return true;
}

qint64 DataContainer::secondsSinceLastRefresh() const
{
    return m_lastRefresh == NO_REFRESH ? -1 : (now() - m_lastRefresh) / 1000;
}

void DataContainer::processSuccessfulResponse()
{
    ResponseListener::processSuccessfulResponse();
    changeState(LOADED_STATE);
}

void DataContainer::processErrorResponse()
{
    ResponseListener::processErrorResponse();
    changeState(FAILED_STATE);
}

void DataContainer::processTimeoutResponse()
{
    ResponseListener::processTimeoutResponse();
    changeState(FAILED_STATE);
}

} // namespace shared
