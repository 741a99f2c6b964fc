// The queries to the paid-call service (SMS, call and SMS rates, the
// account balance, the refill page), one object each. A request sends
// itself while it is being built; when the service answers it keeps what the
// answer carries (a currency and an amount, or an address) and emits
// notifyResponseArrived once with the outcome. A balance the service pushed
// is kept in the same shape as an answered balance request.
#pragma once

#include "command_library/transaction.h"
#include "command_library/velmoraoutcommands.h"

#include <QObject>
#include <QString>

#include <memory>

namespace object_library {
class JabberId;
}

namespace velmora_out {

enum VelmoraOutResponseCodes : int {
    RESPONSE_SUCCESS = 0,
    RESPONSE_TIMEOUT = -1,
    RESPONSE_UNKNOWN_ERROR = -2,
    RESPONSE_BAD_REQUEST = 400,
    RESPONSE_NOT_FOUND = 404,
    RESPONSE_NOT_ACCEPTABLE = 406,
    RESPONSE_INTERNAL_SERVER_ERROR = 500,
};

class VelmoraOutRequestBase : public QObject
{
    Q_OBJECT
public:
    ~VelmoraOutRequestBase() override;

    VelmoraOutResponseCodes getResponseCode() const { return m_responseCode; }
    void setResponseCode(VelmoraOutResponseCodes code) { m_responseCode = code; }
    std::shared_ptr<command_library::VelmoraOutCommand> getCommand() const { return m_command; }

    // The time-out of every request sent from now on, in milliseconds; 0
    // keeps the standard two minutes. For callers that cannot wait so long.
    static void setRequestTimeout(int timeoutMs);

Q_SIGNALS:
    void notifyResponseArrived(velmora_out::VelmoraOutResponseCodes response);

public Q_SLOTS:
    virtual void onResponseReady(command_library::Transaction::TransactionResult result);

protected:
    VelmoraOutRequestBase();
    // Creates the command and hands it to the command bus; called at the end
    // of the constructor of each request class, so the translator sees the
    // request as what it is.
    void issue(command_library::VelmoraOutCommand::VelmoraOutCommands subcommand, const char* className);

private:
    VelmoraOutResponseCodes m_responseCode = RESPONSE_SUCCESS;
    std::shared_ptr<command_library::VelmoraOutCommand> m_command;
};

class AmountRequestBase : public VelmoraOutRequestBase
{
    Q_OBJECT
public:
    QString getCurrency() const { return m_currency; }
    void setCurrency(const QString& currency) { m_currency = currency; }
    // In hundredths of the currency unit.
    int getAmount() const { return m_amount; }
    void setAmount(int amount) { m_amount = amount; }

protected:
    AmountRequestBase() = default;

private:
    QString m_currency;
    int m_amount = 0;
};

class SendSMSRequest : public VelmoraOutRequestBase
{
    Q_OBJECT
public:
    SendSMSRequest(QString number, QString message);
    ~SendSMSRequest() override;
    QString getNumber() const { return m_number; }
    QString getMessage() const { return m_message; }

private:
    QString m_number;
    QString m_message;
};

class CallRateRequest : public AmountRequestBase
{
    Q_OBJECT
public:
    explicit CallRateRequest(QString number);
    QString getNumber() const { return m_number; }

private:
    QString m_number;
};

class SMSRateRequest : public AmountRequestBase
{
    Q_OBJECT
public:
    explicit SMSRateRequest(QString number);
    QString getNumber() const { return m_number; }

private:
    QString m_number;
};

class AccountBalanceRequest : public AmountRequestBase
{
    Q_OBJECT
public:
    AccountBalanceRequest();
};

class RefillURLRequest : public VelmoraOutRequestBase
{
    Q_OBJECT
public:
    RefillURLRequest();
    QString getUrl() const { return m_url; }
    void setUrl(const QString& url) { m_url = url; }

private:
    QString m_url;
};

// A balance the service pushed. It sends nothing and never signals.
class AccountBalancePush : public AmountRequestBase
{
    Q_OBJECT
public:
    AccountBalancePush(std::shared_ptr<object_library::JabberId> from, const QString& currency, int amount);
    std::shared_ptr<object_library::JabberId> getFromJid() const { return m_from; }
    void setFromJid(std::shared_ptr<object_library::JabberId> jid) { m_from = std::move(jid); }

private:
    std::shared_ptr<object_library::JabberId> m_from;
};

} // namespace velmora_out

Q_DECLARE_METATYPE(velmora_out::VelmoraOutResponseCodes)
