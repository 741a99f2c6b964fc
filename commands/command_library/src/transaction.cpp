#include "transaction.h"

#include "logging/logmanager.h"

#include <QMetaMethod>
#include <QMutex>
#include <QMutexLocker>
#include <QTimerEvent>

namespace command_library {

namespace {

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

void Transaction::transactionSent()
{
    if (m_state == STATE_CREATED)
        m_state = STATE_SENT;
    if (m_timeout > 0) {
        log(logging::DEBUG, __LINE__) << "Transaction: " << m_id << " Timer started timeout=" << m_timeout;
        // A second start replaces the running timer rather than leaking it.
        if (m_timerId != 0)
            killTimer(m_timerId);
        m_timerId = startTimer(m_timeout, Qt::PreciseTimer);
    }
}

std::shared_ptr<Command> Transaction::keepAlive()
{
    return weak_from_this().lock();
}

void Transaction::notifyResponse(TransactionResult result)
{
    if (m_state == STATE_CREATED || m_state == STATE_SENT) {
        const auto self = keepAlive();
        m_state = STATE_ANSWERED;
        if (m_stopTimerFlag)
            stopTimer();
        log(logging::DEBUG, __LINE__) << "Transaction::notifyResponse: Response is ready for transaction id: "
                                      << m_id << " result: " << static_cast<int>(result);
        static const QByteArray signature =
            QByteArray::number(QSIGNAL_CODE)
            + QMetaMethod::fromSignal(&Transaction::notifyResponseReady).methodSignature();
        log(logging::DEBUG, __LINE__) << "notifyResponse" << "receivers" << receivers(signature.constData());
        Q_EMIT notifyResponseReady(result);
        return;
    }
    log(logging::WARNING, __LINE__)
        << "Transaction::notifyResponse: A Response Ready want to be notified but the status is inconsistent "
           "transaction Id= "
        << m_id << " result: " << static_cast<int>(result);
}

void Transaction::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId) {
        QObject::timerEvent(event);
        return;
    }
    if (m_stopTimerFlag)
        stopTimer();
    if (m_state == STATE_SENT) {
        const auto self = keepAlive();
        const QString id = m_id;
        log(logging::DEBUG, __LINE__)
            << "Transaction: A Timer Event was launched the transaction is ending by timeout = " << id;
        m_state = STATE_TIMED_OUT;
        Q_EMIT notifyResponseReady(TRANSACTION_TIMEOUT);
        if (timeoutObserver())
            timeoutObserver()(id);
        return;
    }
    log(logging::WARNING, __LINE__)
        << "Transaction: A Timer Event was launched but the status is inconsistent. Transaction Id= " << m_id;
}

void Transaction::stopTimer()
{
    if (m_timerId == 0)
        return;
    log(logging::DEBUG, __LINE__) << "Transaction: " << m_id << " Timer stop";
    killTimer(m_timerId);
    m_timerId = 0;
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
