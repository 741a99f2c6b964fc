/*
 * Constructors and destructors of the paid-call commands. The query transaction gets its
 * two-minute time-out with a true stop flag. The pushed balance is a plain command whose creation
 * and destruction are written to the memory log.
 */
#include "velmoraoutcommands.h"

#include "logging/logmanager.h"

namespace command_library {

VelmoraOutCommand::VelmoraOutCommand(VelmoraOutCommands subcommand, velmora_out::VelmoraOutRequestBase* request)
    : Transaction(VELMORA_OUT_REQUEST, TIMEOUT, true)
    , m_subcommand(subcommand)
    , m_request(request)
{
}

VelmoraOutCommand::~VelmoraOutCommand()
{
    // Only the pointer is cleared; the request object is not deleted here.
    m_request = nullptr;
}

VelmoraOutPushBalanceCommand::VelmoraOutPushBalanceCommand(std::shared_ptr<object_library::JabberId> from,
                                                           const QString& currency, int amount)
    : Command(VELMORA_OUT_BALANCE)
    , m_from(std::move(from))
    , m_currency(currency)
    , m_amount(amount)
{
    LOG_ENTRY(MEMORY) << "VelmoraOutPushBalanceCommand";
}

VelmoraOutPushBalanceCommand::~VelmoraOutPushBalanceCommand()
{
    LOG_ENTRY(MEMORY) << "~VelmoraOutPushBalanceCommand";
}

} // namespace command_library
