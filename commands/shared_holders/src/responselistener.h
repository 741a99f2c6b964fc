// Waits for the answer to one transaction and routes its outcome to one of
// three handlers. A listener follows only the transaction it holds: taking
// another one disconnects the old, so a late answer to a replaced request
// changes nothing.
#pragma once

#include "command_library/transaction.h"

#include <QMetaObject>
#include <QObject>

#include <memory>

namespace shared {

class ResponseListener : public QObject
{
    Q_OBJECT
public:
    ResponseListener();
    // Holds the transaction without listening to it; see assignTransaction.
    explicit ResponseListener(std::shared_ptr<command_library::Transaction> transaction);
    ~ResponseListener() override;

    // Holds the transaction in place of the one held before and listens to
    // its answer. Call it before the transaction is sent.
    void assignTransaction(std::shared_ptr<command_library::Transaction> transaction);
    std::shared_ptr<command_library::Transaction> getTransaction() const { return m_transaction; }

protected:
    virtual void processErrorResponse();
    virtual void processSuccessfulResponse();
    virtual void processTimeoutResponse();
    void logCastError();

protected Q_SLOTS:
    virtual void onResponseReady(command_library::Transaction::TransactionResult result);

private:
    void release();

    std::shared_ptr<command_library::Transaction> m_transaction;
    QMetaObject::Connection m_connection;
};

} // namespace shared
