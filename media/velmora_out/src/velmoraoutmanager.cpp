/*
 * Runs the client side of the paid-call service as one shared object. Every query goes through
 * issue, which refuses it until startup sets the started flag. The cached balance is whichever
 * came last: an answered balance request, or a balance the service pushed through the registered
 * command functor. A balance request is fetched at startup, on demand or on each timer round.
 * notifyCacheUpdated fires when an answered amount differs from the last announced one, and on
 * every push. shutdown undoes the registrations and resets the schedule.
 */
#include "velmoraoutmanager.h"

#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "object_library/phonebooknumber.h"
#include "service_domains/serviceenums.h"
#include "services_manager/servicesmanager.h"
#include "session_manager/loginsequencecontroller.h"
#include "velmora_out/velmoraouttranslator.h"

#include <QTimerEvent>

namespace velmora_out {

namespace {

const int LOGIN_STEP = 6;

logging::LoggerBase& log(logging::LogLevel level, int line)
{
    return logging::LogManager::getInstance()->getLogger(level, line, QStringLiteral("src/velmoraoutmanager"));
}

// A call rate asked for a phone-book number: the number keeps it, and its
// answer reaches the number only while the request lives.
class PendingRate : public object_library::PendingCallRate
{
public:
    // Holding the request keeps it, its command and the answer connection alive as long as this
    // object lives. The getters read the request live, so they give an empty currency and 0 until
    // the answer has been parsed into it.
    explicit PendingRate(std::shared_ptr<CallRateRequest> request) : m_request(std::move(request)) {}
    QString getCurrency() const override { return m_request->getCurrency(); }
    int getAmount() const override { return m_request->getAmount(); }

private:
    std::shared_ptr<CallRateRequest> m_request;
};

// Installed by startup as the phone-book call-rate requester. It returns null, and answer is never
// called, while the manager is not started.
std::shared_ptr<object_library::PendingCallRate>
requestRateForNumber(const QString& number, std::function<void(object_library::CallRateResponseCode)> answer)
{
    const auto request = VelmoraOutManager::getInstance()->requestCallRate(number);
    if (!request)
        return nullptr;
    // The request is the context: its end ends the connection.
    QObject::connect(request.get(), &VelmoraOutRequestBase::notifyResponseArrived, request.get(),
                     [answer](VelmoraOutResponseCodes code) { answer(static_cast<int>(code)); });
    return std::make_shared<PendingRate>(request);
}

} // namespace

VelmoraOutManager* VelmoraOutManager::getInstance()
{
    static VelmoraOutManager instance;
    return &instance;
}

void VelmoraOutManager::registerLoginStep()
{
    translator::registerVelmoraOutTranslators();
    session_manager::LoginSequenceController::registerStepManager(LOGIN_STEP, [] { return getInstance(); });
}

VelmoraOutManager::VelmoraOutManager()
{
    // Registering the enum under its qualified name lets notifyResponseArrived carry it across
    // queued connections.
    qRegisterMetaType<VelmoraOutResponseCodes>("velmora_out::VelmoraOutResponseCodes");
}

VelmoraOutManager::~VelmoraOutManager()
{
    m_receiver.reset();
    m_cachedBalance.reset();
}

template <typename Request, typename... Arguments>
std::shared_ptr<Request> VelmoraOutManager::issue(const char* operation, Arguments&&... arguments)
{
    if (!m_started) {
        log(logging::WARNING, __LINE__) << operation << ": service not started yet";
        return nullptr;
    }
    // The request's constructor sends the command, so a returned pointer means the query is
    // already on its way. The caller holds the only reference, so dropping it destroys the request
    // and detaches its command, and the answer is then lost.
    return std::make_shared<Request>(std::forward<Arguments>(arguments)...);
}

std::shared_ptr<SendSMSRequest> VelmoraOutManager::sendSMS(QString number, QString message)
{
    return issue<SendSMSRequest>("sendSMS", std::move(number), std::move(message));
}

std::shared_ptr<CallRateRequest> VelmoraOutManager::requestCallRate(QString number)
{
    return issue<CallRateRequest>("requestCallRate", std::move(number));
}

std::shared_ptr<SMSRateRequest> VelmoraOutManager::requestSMSRate(QString number)
{
    return issue<SMSRateRequest>("requestSMSRate", std::move(number));
}

std::shared_ptr<AccountBalanceRequest> VelmoraOutManager::requestAccountBalance()
{
    return issue<AccountBalanceRequest>("requestAccountBalance");
}

std::shared_ptr<RefillURLRequest> VelmoraOutManager::requestRefillURL()
{
    return issue<RefillURLRequest>("requestRefillURL");
}

std::shared_ptr<AmountRequestBase> VelmoraOutManager::getCachedAccountBalance() const
{
    return m_cachedBalance;
}

void VelmoraOutManager::updateAccountBalanceCache(int retries, int interval)
{
    // Example: with 0 rounds left, (3, 10) sets 3 rounds and a 10-second timer. A following (2, 5)
    // changes nothing, but (5, 5) restarts the timer at 5 seconds for 5 rounds. A 0 in either
    // argument only fetches once.
    if (retries > 0 && interval > 0 && retries > m_roundsLeft) {
        m_roundsLeft = retries;
        startAccountBalanceRequestTimer(interval);
    }
    if (m_cachedBalance)
        m_cachedBalance->disconnect(this);
    const auto request = requestAccountBalance();
    // The cache takes the result even when issue refused, so before startup the cached balance
    // reads as null.
    m_cachedBalance = request;
    if (request)
        connect(request.get(), &VelmoraOutRequestBase::notifyResponseArrived, this,
                &VelmoraOutManager::onCachedAccountBalanceResponse);
}

void VelmoraOutManager::startAccountBalanceRequestTimer(int interval)
{
    // Stopping the running timer first keeps a single refresh timer, whose id is the only one
    // timerEvent accepts.
    killAccountBalanceRequestTimer();
    // Intervals below 1 second become 1; with the default second length, an interval of 10 gives a
    // 10000 ms timer.
    const int seconds = interval < 1 ? 1 : interval;
    m_timerId = startTimer(seconds * m_secondLength);
    log(logging::DEBUG, __LINE__) << "startAccountBalanceRequestTimer" << ": launched timer with id " << m_timerId
                                  << " and interval " << seconds;
}

void VelmoraOutManager::killAccountBalanceRequestTimer()
{
    if (m_timerId <= 0)
        return;
    log(logging::DEBUG, __LINE__) << "killAccountBalanceRequestTimer" << ": killing timer id " << m_timerId;
    killTimer(m_timerId);
    m_timerId = 0;
}

void VelmoraOutManager::timerEvent(QTimerEvent* event)
{
    if (!event || event->timerId() != m_timerId || m_timerId == 0)
        return;
    const int id = m_timerId;
    // With 3 rounds, the ticks fetch at 3, 2 and 1 left, counting down to 0. The fourth tick only
    // stops the timer, so 3 timed fetches follow the first one.
    if (m_roundsLeft == 0) {
        killAccountBalanceRequestTimer();
    } else {
        // Passing (0, 0) fetches without touching the schedule, so a tick never restarts its own
        // timer.
        updateAccountBalanceCache(0, 0);
        --m_roundsLeft;
    }
    log(logging::DEBUG, __LINE__) << "timerEvent" << ": timer id " << id << " retries left " << m_roundsLeft;
}

void VelmoraOutManager::onCachedAccountBalanceResponse(VelmoraOutResponseCodes code)
{
    log(logging::DEBUG, __LINE__) << "onCachedAccountBalanceResponse"
                                  << ": account balance request reponse received.";
    // Only the answer of the request the cache holds counts.
    if (!m_cachedBalance || sender() != m_cachedBalance.get())
        return;
    // m_lastAnnouncedAmount starts at -1, so the first answer is announced even for a balance of
    // 0.
    const int amount = m_cachedBalance->getAmount();
    if (amount != m_lastAnnouncedAmount) {
        m_lastAnnouncedAmount = amount;
        Q_EMIT notifyCacheUpdated();
    }
}

void VelmoraOutManager::pushBalanceMessageReceived(std::shared_ptr<AccountBalancePush> push)
{
    log(logging::DEBUG, __LINE__) << "pushBalanceMessageReceived" << ": account balance push message received.";
    if (!push) {
        log(logging::ERROR, __LINE__) << "pushBalanceMessageReceived" << ": accountBalance is null.";
        return;
    }
    if (m_cachedBalance)
        m_cachedBalance->disconnect(this);
    m_cachedBalance = push;
    // A later answer with the same amount then emits nothing, while the push itself emits even
    // when the amount is unchanged.
    m_lastAnnouncedAmount = push->getAmount();
    Q_EMIT notifyCacheUpdated();
}

void VelmoraOutManager::PushBalanceMessageReceived::operator()(std::shared_ptr<command_library::Command> command)
{
    const auto push = std::dynamic_pointer_cast<command_library::VelmoraOutPushBalanceCommand>(command);
    if (!push) {
        log(logging::ERROR, __LINE__) << "operator()" << ": wrong command";
        return;
    }
    log(logging::DEBUG, __LINE__) << "operator()" << ": Message Received";
    // A push without a sender is as foreign as one from elsewhere.
    const auto sender = push->getFromJid();
    // The service's jid comes from the services manager; without one, every push is dropped.
    const auto service = services_manager::ServicesManager::getInstance()->getServiceJabberId(
        shared::ServiceEnums::VOUTSERVICE_SERVICE);
    if (!sender || !service || !service->compareTo(sender, false)) {
        log(logging::ERROR, __LINE__) << "operator()"
                                      << ": Message Received is not from a valid velmoraout service jid.";
        return;
    }
    VelmoraOutManager::getInstance()->pushBalanceMessageReceived(
        std::make_shared<AccountBalancePush>(sender, push->getCurrency(), push->getAmount()));
}

void VelmoraOutManager::registerToCommandProcessor()
{
    m_receiver = std::make_shared<PushBalanceMessageReceived>();
    command_processor::CommandProcessor::getInstance()->registerFunctor(
        m_receiver, command_library::VELMORA_OUT_BALANCE, object_library::JabberId::JID_SERVICE_COMPONENT);
}

void VelmoraOutManager::unregisterFromCommandProcessor()
{
    if (!m_receiver)
        return;
    if (!command_processor::CommandProcessor::getInstance()->unregisterFunctor(
            m_receiver, command_library::VELMORA_OUT_BALANCE, object_library::JabberId::JID_SERVICE_COMPONENT))
        log(logging::DEBUG, __LINE__) << "unregisterFromCommandProcessor" << ":  can't unregister functor!!";
    m_receiver.reset();
}

void VelmoraOutManager::startup()
{
    log(logging::INFO, __LINE__) << "startup";
    // The flag must be set before the first fetch, or issue would refuse it and leave the cache
    // null.
    m_started = true;
    updateAccountBalanceCache(0, 0);
    registerToCommandProcessor();
    object_library::PhonebookNumber::setCallRateRequester(&requestRateForNumber);
    Q_EMIT notifyStartupSuccess();
}

void VelmoraOutManager::shutdown()
{
    log(logging::INFO, __LINE__) << "shutdown";
    m_started = false;
    object_library::PhonebookNumber::setCallRateRequester(nullptr);
    killAccountBalanceRequestTimer();
    // A later schedule must be able to start again.
    m_roundsLeft = 0;
    // -1 differs from any parsed non-negative amount, so the first answer after the next startup
    // is announced. The cached balance itself is kept.
    m_lastAnnouncedAmount = -1;
    unregisterFromCommandProcessor();
}

} // namespace velmora_out
