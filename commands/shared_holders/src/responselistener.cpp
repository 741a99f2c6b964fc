/*
 * Connects a listener to its transaction's notifyResponseReady signal and dispatches the result to
 * the success, error or timeout handler; here each handler only logs, and subclasses override
 * them. assignTransaction and release keep at most one transaction and one connection at a time.
 * After the handler runs, onResponseReady releases the transaction unless the handler took a new
 * one.
 */
#include "responselistener.h"

#include "logging/logmanager.h"

#include <QPointer>

namespace shared {

namespace {

logging::LoggerBase& listenerLog(logging::LogLevel level, int line)
{
    return logging::LogManager::getInstance()->getLogger(level, line, QStringLiteral("src/responselistener.cpp"));
}

} // namespace

ResponseListener::ResponseListener() : QObject(nullptr) {}

ResponseListener::ResponseListener(std::shared_ptr<command_library::Transaction> transaction)
    : QObject(nullptr)
    , m_transaction(std::move(transaction))
{
}

ResponseListener::~ResponseListener()
{
    if (m_connection)
        QObject::disconnect(m_connection);
}

void ResponseListener::assignTransaction(std::shared_ptr<command_library::Transaction> transaction)
{
    // The old connection goes first, so an answer from the replaced transaction no longer arrives
    // here.
    release();
    m_transaction = std::move(transaction);
    if (m_transaction)
        m_connection = connect(m_transaction.get(), &command_library::Transaction::notifyResponseReady, this,
                               &ResponseListener::onResponseReady);
    // Also reached with a null transaction, which leaves no connection and logs the failure.
    if (!m_connection)
        listenerLog(logging::DEBUG, __LINE__) << "assignTransaction" << ": failure in connecting signal with slot!";
}

void ResponseListener::release()
{
    if (m_connection)
        QObject::disconnect(m_connection);
    // A default Connection converts to false, and assignTransaction tests exactly that to detect a
    // failed connect.
    m_connection = QMetaObject::Connection();
    m_transaction.reset();
}

void ResponseListener::onResponseReady(command_library::Transaction::TransactionResult result)
{
    // An answer queued before the transaction was replaced is not ours.
    if (sender() && sender() != m_transaction.get())
        return;
    // Both are kept alive across the handler: it may release this listener
    // or drop the last reference to the transaction.
    const QPointer<QObject> alive(this);
    const std::shared_ptr<command_library::Transaction> transaction = m_transaction;
    // Only a direct call, with no sender, gets here without a transaction, because a signal from
    // any sender differs from a null pointer and returned above; it is handled as an error.
    if (!transaction) {
        listenerLog(logging::ERROR, __LINE__) << "ResponseListener::onResponseReady but transaction is null!";
        processErrorResponse();
        return;
    }
    switch (result) {
    case command_library::Transaction::TRANSACTION_SUCCESS:
        processSuccessfulResponse();
        break;
    case command_library::Transaction::TRANSACTION_ERROR:
        processErrorResponse();
        break;
    case command_library::Transaction::TRANSACTION_TIMEOUT:
        processTimeoutResponse();
        break;
    // An unknown result calls no handler, but the transaction is still released below.
    default:
        listenerLog(logging::ERROR, __LINE__) << "ResponseListener::onResponseReady with unknown result "
                                      << static_cast<int>(result) << " for transaction:" << transaction->toString();
    }
    // A handler that already took a new transaction keeps it.
    if (alive && m_transaction == transaction)
        release();
}

void ResponseListener::processSuccessfulResponse()
{
    listenerLog(logging::DEBUG, __LINE__) << "ResponseListener::processSuccessfulResponse for transaction "
                                  << (m_transaction ? m_transaction->toString() : QString());
}

void ResponseListener::processErrorResponse()
{
    if (m_transaction)
        listenerLog(logging::WARNING, __LINE__) << "ResponseListener::processErrorResponse for transaction "
                                        << m_transaction->toString();
    else
        listenerLog(logging::ERROR, __LINE__) << "ResponseListener::processErrorResponse but transaction is null!";
}

void ResponseListener::processTimeoutResponse()
{
    listenerLog(logging::INFO, __LINE__) << "ResponseListener::processTimeoutResponse for transaction "
                                 << (m_transaction ? m_transaction->toString() : QString());
}

// Called by subclasses whose dynamic cast of the held transaction fails, as ProfileBase does.
void ResponseListener::logCastError()
{
    listenerLog(logging::ERROR, __LINE__) << "Error when converting command from base type to subtype";
}

} // namespace shared
