// The paid-call service's traffic on the command bus: one transaction kind
// for the five queries (the request object that issued it stays above the
// command bus and is reached through a plain pointer that the request
// clears when it goes), and the balance the service pushes on its own,
// carried as plain values for the paid-call manager to take.
#pragma once

#include "command_library/command.h"
#include "command_library/transaction.h"

#include <QString>

#include <memory>

namespace velmora_out {
class VelmoraOutRequestBase;
}

namespace command_library {

class VelmoraOutCommand : public Transaction
{
    Q_OBJECT
public:
    enum VelmoraOutCommands : int {
        SEND_SMS = 1,
        CALL_RATE = 2,
        SMS_RATE = 3,
        ACCOUNT_BALANCE = 4,
        REFILL_URL = 5,
    };

    static constexpr int TIMEOUT = 120000;

    VelmoraOutCommand(VelmoraOutCommands subcommand, velmora_out::VelmoraOutRequestBase* request);
    ~VelmoraOutCommand() override;

    VelmoraOutCommands getSubcommand() const { return m_subcommand; }
    // The request that issued this command; none once it is gone.
    velmora_out::VelmoraOutRequestBase* getRequest() const { return m_request; }
    void clearRequest() { m_request = nullptr; }

private:
    VelmoraOutCommands m_subcommand;
    velmora_out::VelmoraOutRequestBase* m_request;
};

// A balance the service pushed: its sender, currency and amount (in
// hundredths of the currency unit).
class VelmoraOutPushBalanceCommand : public Command
{
public:
    VelmoraOutPushBalanceCommand(std::shared_ptr<object_library::JabberId> from, const QString& currency,
                                 int amount);
    ~VelmoraOutPushBalanceCommand() override;

    std::shared_ptr<object_library::JabberId> getFromJid() const override { return m_from; }
    void setFromJid(std::shared_ptr<object_library::JabberId> jid) { m_from = std::move(jid); }
    QString getCurrency() const { return m_currency; }
    int getAmount() const { return m_amount; }

private:
    std::shared_ptr<object_library::JabberId> m_from;
    QString m_currency;
    int m_amount;
};

} // namespace command_library
