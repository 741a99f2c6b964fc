// A refreshable piece of server-side data (a profile, an avatar, the roster,
// the phone book...) with a state and its change signal. A refresh sends the
// container's own request unless the last one is younger than the
// container's minimum interval, counted on a monotonic clock.
#pragma once

#include "shared_holders/responselistener.h"

#include <QMetaType>

#include <functional>

namespace shared {

enum DataContainerStates {
    INITIAL_STATE = 0,
    REFRESHING_STATE = 1,
    LOADED_STATE = 2,
    REMOVED_STATE = 3,
    FAILED_STATE = 4,
    NOT_FOUND_STATE = 5,
};

class DataContainer : public ResponseListener
{
    Q_OBJECT
public:
    explicit DataContainer(bool useStateLocking);

    // Emits notifyStateChanged for an actual change; the initial state also
    // forgets the last refresh, so the next one goes out at once.
    void changeState(DataContainerStates newState);
    DataContainerStates getState() const { return m_state; }
    void setUseStateLocking(const bool& use) { m_useStateLocking = use; }
    bool getUseStateLocking() const { return m_useStateLocking; }

    virtual void refresh() = 0;

    // Milliseconds on a monotonic clock; tests install their own.
    using Clock = std::function<qint64()>;
    static void setClock(Clock clock);
    static qint64 now();

Q_SIGNALS:
    void notifyStateChanged(shared::DataContainerStates oldState, shared::DataContainerStates newState);

protected:
    // Sends the transaction and listens to its answer, unless the last
    // refresh is not more than minimumSeconds old. Returns whether it went.
    bool refreshImplementation(std::shared_ptr<command_library::Transaction> transaction, int minimumSeconds);
    // Whole seconds since the last refresh began; -1 when there was none.
    qint64 secondsSinceLastRefresh() const;
    // Marks a refresh as begun now, for containers that send without a
    // transaction.
    void stampRefresh() { m_lastRefresh = now(); }
    // The next refresh goes out whatever the interval.
    void forgetLastRefresh() { m_lastRefresh = NO_REFRESH; }

    void processSuccessfulResponse() override;
    void processErrorResponse() override;
    void processTimeoutResponse() override;

private:
    static constexpr qint64 NO_REFRESH = -1;

    DataContainerStates m_state = INITIAL_STATE;
    bool m_useStateLocking;
    qint64 m_lastRefresh = NO_REFRESH;
};

} // namespace shared

Q_DECLARE_METATYPE(shared::DataContainerStates)
