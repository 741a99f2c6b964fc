/*
 * Implements the Transaction lifecycle and the single shared timer behind every time-out.
 * transactionSent moves a new transaction to sent and schedules its deadline with
 * TimeoutScheduler. Then either notifyResponse or the scheduler's expiry ends it, whichever comes
 * first, and emits notifyResponseReady. Ids come from a process-wide counter guarded by a mutex. A
 * global observer receives the id of each transaction that times out.
 */
#include "transaction.h"

#include "logging/logmanager.h"

#include <limits>

#include <QElapsedTimer>
#include <QMetaMethod>
#include <QMutex>
#include <QMutexLocker>
#include <QTimer>

namespace command_library {

namespace {

// Function-local statics are built on first use, so the mutex and counter exist even when a static
// transaction asks for an id during start-up.
QMutex& idMutex()
{
    static QMutex mutex;
    return mutex;
}

int& idCounter()
{
    static int counter = 0;
    return counter;
}

std::function<void(const QString&)>& timeoutObserver()
{
    static std::function<void(const QString&)> observer;
    return observer;
}

logging::LoggerBase& log(logging::LogLevel level, int line)
{
    return logging::LogManager::getInstance()->getLogger(level, line, QStringLiteral("src/transaction"));
}

} // namespace

// Runs the time-outs of every transaction from one timer, ordered by
// deadline, so that starting, stopping and answering a transaction costs the
// same whether ten or ten thousand others are waiting (one object timer per
// transaction makes each of these grow with the number of timers). Like the
// transactions' timers it serves, it is used on the GUI thread only.
class TimeoutScheduler : public QObject
{
public:
    static TimeoutScheduler& instance()
    {
        // Never destroyed: transactions held by other statics may stop their
        // timers during process exit.
        static TimeoutScheduler* scheduler = new TimeoutScheduler;
        return *scheduler;
    }

    Transaction::TimerHandle schedule(Transaction* transaction, int timeout)
    {
        // Entries are keyed by absolute deadline on the scheduler's clock: with the clock at 1000
        // ms and a 5000 ms time-out, the entry sorts at 6000.
        const qint64 deadline = m_clock.elapsed() + timeout;
        const auto handle = m_entries.emplace(deadline, transaction);
        // A multimap places equal keys after existing ones, so begin is the new entry only when
        // its deadline is strictly the earliest; only then must the timer fire sooner.
        if (handle == m_entries.begin())
            rearm();
        return handle;
    }

    void cancel(Transaction::TimerHandle handle)
    {
        // Checked before erase, because the handle is invalid afterwards; removing a later entry
        // leaves the due time unchanged.
        const bool wasFirst = handle == m_entries.begin();
        m_entries.erase(handle);
        if (wasFirst)
            rearm();
    }

private:
    TimeoutScheduler()
    {
        m_clock.start();
        m_timer.setSingleShot(true);
        // A coarse timer may fire before the earliest deadline, and expire would then find nothing
        // due and only rearm.
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, &TimeoutScheduler::expire);
    }

    void rearm()
    {
        if (m_entries.empty()) {
            m_timer.stop();
            return;
        }
        // The wait is negative for an overdue entry and may exceed int; clamping to 0..INT_MAX
        // fires an overdue entry at once and re-arms a far one after the maximum wait.
        const qint64 wait = m_entries.begin()->first - m_clock.elapsed();
        m_timer.start(static_cast<int>(qBound<qint64>(0, wait, qint64(std::numeric_limits<int>::max()))));
    }

    void expire()
    {
        // One at a time: a handler may start, stop or destroy other
        // transactions, which changes the entries.
        while (!m_entries.empty() && m_entries.begin()->first <= m_clock.elapsed()) {
            Transaction* transaction = m_entries.begin()->second;
            // Erased and marked not running before the handler runs, so a stopTimer from inside
            // the handler does not cancel an entry that is already gone.
            m_entries.erase(m_entries.begin());
            transaction->m_timerRunning = false;
            transaction->timeoutExpired();
        }
        rearm();
    }

    QElapsedTimer m_clock;
    QTimer m_timer;
    std::multimap<qint64, Transaction*> m_entries;
};

const QString Transaction::transactionIdPrefix = QStringLiteral("reDuvoro-");

Transaction::Transaction(const CommandType& type, const int& timeout, const bool& stopTimerFlag)
    : QObject(nullptr)
    , Command(type)
    , m_id(generateNewId())
    , m_timeout(timeout)
    , m_stopTimerFlag(stopTimerFlag)
{
    log(logging::DEBUG, __LINE__) << "Transaction: Transaction created " << toString();
}

Transaction::~Transaction()
{
    stopTimer();
}

// The mutex gives concurrent callers distinct numbers; the counter starts at 1 and is never reset
// within the process.
QString Transaction::generateNewId()
{
    QMutexLocker locker(&idMutex());
    const int value = ++idCounter();
    return transactionIdPrefix + QString::number(value);
}

void Transaction::setTimeoutObserver(std::function<void(const QString&)> observer)
{
    timeoutObserver() = std::move(observer);
}

// The state only advances from created, so a repeated call keeps the state but restarts the
// time-out from now. With a time-out of zero or less nothing is scheduled, and only an answer can
// end the transaction.
void Transaction::transactionSent()
{
    if (m_state == STATE_CREATED)
        m_state = STATE_SENT;
    if (m_timeout > 0) {
        log(logging::DEBUG, __LINE__) << "Transaction: " << m_id << " Timer started timeout=" << m_timeout;
        // A second start replaces the running timer rather than adding one.
        if (m_timerRunning)
            TimeoutScheduler::instance().cancel(m_timerHandle);
        m_timerHandle = TimeoutScheduler::instance().schedule(this, m_timeout);
        m_timerRunning = true;
    }
}

std::shared_ptr<Command> Transaction::keepAlive()
{
    // Empty when no shared_ptr owns the transaction, for example one built on the stack in the
    // tests; then nothing is held.
    return weak_from_this().lock();
}

void Transaction::notifyResponse(TransactionResult result)
{
    if (m_state == STATE_CREATED || m_state == STATE_SENT) {
        // Held until return, so a slot that drops the owner's last reference cannot destroy the
        // object while the signal is still being emitted.
        const auto self = keepAlive();
        m_state = STATE_ANSWERED;
        if (m_stopTimerFlag)
            stopTimer();
        log(logging::DEBUG, __LINE__) << "Transaction::notifyResponse: Response is ready for transaction id: "
                                      << m_id << " result: " << static_cast<int>(result);
        // Built once in the form QObject::receivers expects (signal code prefix plus signature),
        // and used only to log how many slots are connected.
        static const QByteArray signature =
            QByteArray::number(QSIGNAL_CODE)
            + QMetaMethod::fromSignal(&Transaction::notifyResponseReady).methodSignature();
        log(logging::DEBUG, __LINE__) << "notifyResponse" << "receivers" << receivers(signature.constData());
        Q_EMIT notifyResponseReady(result);
        return;
    }
    // An answer after the end, whether answered or timed out, only logs; the signal is not emitted
    // again.
    log(logging::WARNING, __LINE__)
        << "Transaction::notifyResponse: A Response Ready want to be notified but the status is inconsistent "
           "transaction Id= "
        << m_id << " result: " << static_cast<int>(result);
}

void Transaction::timeoutExpired()
{
    // An object timer fires again every period until it is stopped.
    if (!m_stopTimerFlag) {
        // With the stop flag false, the deadline is scheduled again each period until stopTimer,
        // and later expiries reach the warning below.
        m_timerHandle = TimeoutScheduler::instance().schedule(this, m_timeout);
        m_timerRunning = true;
    }
    if (m_state == STATE_SENT) {
        const auto self = keepAlive();
        const QString id = m_id;
        log(logging::DEBUG, __LINE__)
            << "Transaction: A Timer Event was launched the transaction is ending by timeout = " << id;
        m_state = STATE_TIMED_OUT;
        Q_EMIT notifyResponseReady(TRANSACTION_TIMEOUT);
        // Called after the signal, so the owner's slots see the time-out before the observer hears
        // the id.
        if (timeoutObserver())
            timeoutObserver()(id);
        return;
    }
    log(logging::WARNING, __LINE__)
        << "Transaction: A Timer Event was launched but the status is inconsistent. Transaction Id= " << m_id;
}

void Transaction::stopTimer()
{
    // Returns early when nothing is scheduled, so a second call, or the destructor after an
    // expiry, cancels nothing.
    if (!m_timerRunning)
        return;
    log(logging::DEBUG, __LINE__) << "Transaction: " << m_id << " Timer stop";
    TimeoutScheduler::instance().cancel(m_timerHandle);
    m_timerRunning = false;
}

void Transaction::setError(std::shared_ptr<ErrorDescription> error)
{
    m_error = std::move(error);
}

bool Transaction::isATransaction() const
{
    return true;
}

QString Transaction::getTransactionId() const
{
    return m_id;
}

QString Transaction::toString() const
{
    QString text = Command::toString() + QStringLiteral(" [Transaction id]:") + m_id + QStringLiteral(" [state]: ")
                   + QString::number(m_state);
    if (m_timeout != -1)
        text += QStringLiteral(" [timeout]:") + QString::number(m_timeout);
    if (m_error)
        text += QStringLiteral(" [error]: ") + m_error->getText();
    return text;
}

} // namespace command_library
