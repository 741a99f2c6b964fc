// The client's single entry to the paid-call service: hands out the queries
// (refused while it is not started) and keeps the user's current balance.
// It asks for the balance when it starts, on demand and on a timer for a
// number of rounds, takes the balances the service pushes, and signals when
// the balance changes. Started in step 6 of the login sequence.
#pragma once

#include "command_processor/processcommandfunctor.h"
#include "shared/manager.h"
#include "velmora_out/velmoraoutrequests.h"

#include <memory>

namespace velmora_out {

class VelmoraOutManager : public shared::Manager
{
    Q_OBJECT
public:
    // The receiver of the balances the service pushes (kind 70).
    class PushBalanceMessageReceived : public command_processor::ProcessCommandFunctor
    {
    public:
        void operator()(std::shared_ptr<command_library::Command> command) override;
    };

    static VelmoraOutManager* getInstance();
    // Registers the manager for login step 6 and the paid-call translators.
    static void registerLoginStep();
    ~VelmoraOutManager() override;

    std::shared_ptr<SendSMSRequest> sendSMS(QString number, QString message);
    std::shared_ptr<CallRateRequest> requestCallRate(QString number);
    std::shared_ptr<SMSRateRequest> requestSMSRate(QString number);
    std::shared_ptr<AccountBalanceRequest> requestAccountBalance();
    std::shared_ptr<RefillURLRequest> requestRefillURL();

    std::shared_ptr<AmountRequestBase> getCachedAccountBalance() const;
    // Asks for the balance now and, when both are above 0 and more rounds
    // are asked than are left, again every interval seconds for that many
    // rounds.
    void updateAccountBalanceCache(int retries, int interval);

    void startup() override;
    void shutdown() override;

    bool isStarted() const { return m_started; }
    int getRoundsLeft() const { return m_roundsLeft; }
    // The length of one second of the refresh schedule, in milliseconds
    // (1000 unless a test shortens it).
    void setSecondLength(int ms) { m_secondLength = ms > 0 ? ms : 1000; }

    // Takes a pushed balance as the cached one and announces it.
    void pushBalanceMessageReceived(std::shared_ptr<AccountBalancePush> push);

Q_SIGNALS:
    void notifyCacheUpdated();

public Q_SLOTS:
    void onCachedAccountBalanceResponse(velmora_out::VelmoraOutResponseCodes code);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    VelmoraOutManager();
    template <typename Request, typename... Arguments>
    std::shared_ptr<Request> issue(const char* operation, Arguments&&... arguments);
    void startAccountBalanceRequestTimer(int interval);
    void killAccountBalanceRequestTimer();
    void registerToCommandProcessor();
    void unregisterFromCommandProcessor();

    std::shared_ptr<AmountRequestBase> m_cachedBalance;
    bool m_started = false;
    int m_timerId = 0;
    int m_lastAnnouncedAmount = -1;
    int m_roundsLeft = 0;
    int m_secondLength = 1000;
    std::shared_ptr<PushBalanceMessageReceived> m_receiver;
};

} // namespace velmora_out
