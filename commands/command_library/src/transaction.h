// A command that waits for an answer: it carries an id that the reply must
// name, a time-out and a one-time result signal. The command processor marks
// it sent, keeps it pending under its id and answers it with the outcome of
// the reply; a timer that fires first ends it with a time-out.
#pragma once

#include "command_library/command.h"
#include "command_library/errordescription.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace command_library {

class Transaction : public QObject, public Command
{
    Q_OBJECT
public:
    enum TransactionResult : int {
        TRANSACTION_SUCCESS = 0,
        TRANSACTION_ERROR = 1,
        TRANSACTION_TIMEOUT = 2,
    };
    Q_ENUM(TransactionResult)

    // A time-out is final: a transaction that timed out is never answered
    // afterwards, so a late reply cannot reach its owner as if it were on time.
    enum State {
        STATE_CREATED = 0,
        STATE_SENT = 1,
        STATE_ANSWERED = 2,
        STATE_TIMED_OUT = 3,
    };

    // Kind, time-out in milliseconds (zero or less: no timer) and whether the
    // transaction stops its own timer when it ends.
    Transaction(const CommandType& type, const int& timeout, const bool& stopTimerFlag);
    ~Transaction() override;

    static QString generateNewId();
    static const QString transactionIdPrefix;

    // Called by the command processor once the stanza went to the connection.
    void transactionSent();
    // The outcome of the reply, or TRANSACTION_ERROR for a command that could
    // not be translated. Emits notifyResponseReady at most once.
    virtual void notifyResponse(TransactionResult result);
    void stopTimer();

    void setError(std::shared_ptr<ErrorDescription> error);
    std::shared_ptr<ErrorDescription> getError() const { return m_error; }

    int getState() const { return m_state; }
    int getTimeout() const { return m_timeout; }
    // Tests and owners with their own pace may shorten or lengthen the wait
    // before the transaction is sent.
    void setTimeout(int timeout) { m_timeout = timeout; }
    bool getStopTimerFlag() const { return m_stopTimerFlag; }
    bool isTimerRunning() const { return m_timerRunning; }

    bool isATransaction() const override;
    QString getTransactionId() const override;
    QString toString() const override;

    // Called with the id of every transaction that times out while sent; the
    // command processor registers itself here to forget the id.
    static void setTimeoutObserver(std::function<void(const QString&)> observer);

Q_SIGNALS:
    void notifyResponseReady(command_library::Transaction::TransactionResult result);

protected:
    // Commands that answer a request from the network take the request's id.
    void replaceTransactionId(const QString& id) { m_id = id; }

private:
    friend class TimeoutScheduler;
    using TimerHandle = std::multimap<qint64, Transaction*>::iterator;

    // The time-out has passed (see the scheduler in transaction.cpp).
    void timeoutExpired();
    // Keeps this transaction alive while its own handlers run: an owner may
    // drop its last reference from inside a result handler.
    std::shared_ptr<Command> keepAlive();

    QString m_id;
    int m_timeout;
    bool m_timerRunning = false;
    TimerHandle m_timerHandle;
    std::shared_ptr<ErrorDescription> m_error;
    int m_state = STATE_CREATED;
    bool m_stopTimerFlag;
};

} // namespace command_library

Q_DECLARE_METATYPE(std::shared_ptr<command_library::Command>)
