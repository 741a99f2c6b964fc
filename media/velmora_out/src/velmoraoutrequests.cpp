/*
 * Gives each paid-call query its lifecycle. Building a request creates a command that points back
 * at it, applies the shared time-out and hands the command to the command bus. The translator
 * writes the answer into the request, and onResponseReady turns the transaction result into one
 * emitted response code. Destroying a request detaches it from its command, and a pushed balance
 * never creates a command.
 */
#include "velmoraoutrequests.h"

#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"

namespace velmora_out {

using command_library::Transaction;
using command_library::VelmoraOutCommand;

namespace {

int& requestTimeout()
{
    // 0 means no override, so commands keep their own default. A new value affects only requests
    // built afterwards, since issue reads it when sending.
    static int timeoutMs = 0;
    return timeoutMs;
}

logging::LoggerBase& log(logging::LogLevel level, int line, const char* source)
{
    return logging::LogManager::getInstance()->getLogger(level, line, QString::fromLatin1(source));
}

} // namespace

VelmoraOutRequestBase::VelmoraOutRequestBase()
{
    qRegisterMetaType<VelmoraOutResponseCodes>("velmora_out::VelmoraOutResponseCodes");
}

VelmoraOutRequestBase::~VelmoraOutRequestBase()
{
    // A late answer must find no request to write into.
    if (m_command) {
        m_command->clearRequest();
        m_command->disconnect(this);
    }
    m_command.reset();
}

void VelmoraOutRequestBase::setRequestTimeout(int timeoutMs)
{
    requestTimeout() = timeoutMs;
}

void VelmoraOutRequestBase::issue(VelmoraOutCommand::VelmoraOutCommands subcommand, const char* className)
{
    m_command = std::make_shared<VelmoraOutCommand>(subcommand, this);
    if (!m_command) {
        log(logging::ERROR, __LINE__, "src/velmoraoutrequestbase") << className << ": command is null";
        return;
    }
    if (requestTimeout() > 0)
        m_command->setTimeout(requestTimeout());
    // Connected before the command is queued, so a result the bus reports at once, as for a query
    // that cannot be translated, is not missed.
    connect(m_command.get(), &Transaction::notifyResponseReady, this, &VelmoraOutRequestBase::onResponseReady);
    command_processor::CommandProcessor::getInstance()->addCommand(m_command);
}

void VelmoraOutRequestBase::onResponseReady(Transaction::TransactionResult result)
{
    switch (result) {
    // On success the code the translator stored is left untouched, and RESPONSE_SUCCESS is
    // emitted.
    case Transaction::TRANSACTION_SUCCESS:
        Q_EMIT notifyResponseArrived(RESPONSE_SUCCESS);
        return;
    case Transaction::TRANSACTION_ERROR:
        // An error that no answer explained (nothing could be sent, or the
        // answer could not be read) must not read as a success.
        if (m_responseCode == RESPONSE_SUCCESS)
            m_responseCode = RESPONSE_UNKNOWN_ERROR;
        // Example: for an error reply carrying code 404, the translator stored 404, and 404 is
        // emitted here.
        Q_EMIT notifyResponseArrived(m_responseCode);
        return;
    case Transaction::TRANSACTION_TIMEOUT:
        // Kept, so that nobody reading the request later takes its empty
        // amount for a real answer.
        m_responseCode = RESPONSE_TIMEOUT;
        Q_EMIT notifyResponseArrived(RESPONSE_TIMEOUT);
        return;
    }
    // Reached only for a result outside the three handled ones.
    log(logging::ERROR, __LINE__, "src/velmoraoutrequestbase")
        << "onResponseReady" << ": unknown result " << static_cast<int>(result);
    Q_EMIT notifyResponseArrived(RESPONSE_UNKNOWN_ERROR);
}

SendSMSRequest::SendSMSRequest(QString number, QString message)
    : m_number(std::move(number))
    , m_message(std::move(message))
{
    // m_number and m_message are set before issue runs, so the translator already finds them.
    issue(VelmoraOutCommand::SEND_SMS, "SendSMSRequest");
}

SendSMSRequest::~SendSMSRequest()
{
    log(logging::MEMORY, __LINE__, "src/sendsmsrequest") << "SendSMSRequest::~SendSMSRequest()";
}

CallRateRequest::CallRateRequest(QString number) : m_number(std::move(number))
{
    issue(VelmoraOutCommand::CALL_RATE, "CallRateRequest");
}

SMSRateRequest::SMSRateRequest(QString number) : m_number(std::move(number))
{
    issue(VelmoraOutCommand::SMS_RATE, "SMSRateRequest");
}

AccountBalanceRequest::AccountBalanceRequest()
{
    issue(VelmoraOutCommand::ACCOUNT_BALANCE, "AccountBalanceRequest");
}

RefillURLRequest::RefillURLRequest()
{
    issue(VelmoraOutCommand::REFILL_URL, "RefillURLRequest");
}

AccountBalancePush::AccountBalancePush(std::shared_ptr<object_library::JabberId> from, const QString& currency,
                                       int amount)
    : m_from(std::move(from))
{
    // No issue call here: the push has no command, so the base destructor finds nothing to detach.
    setCurrency(currency);
    setAmount(amount);
}

} // namespace velmora_out
