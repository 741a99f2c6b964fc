/*
 * Constructors and helpers of the session commands. Every constructor here uses a two-minute
 * time-out with a true stop flag. The answer forms, GetClientInformation and the reply constructor
 * of IBBCommand, take over the request's id through replaceTransactionId, so the answer names the
 * same id as the question.
 */
#include "sessioncommands.h"

#include "object_library/jabberid.h"

namespace command_library {

BindResource::BindResource(QString resource)
    : Transaction(BIND_RESOURCE, 120000, true)
    , m_resource(std::move(resource))
{
}

SetSessionId::SetSessionId() : Transaction(SET_SESSION_ID, 120000, true) {}

ListServices::ListServices() : Transaction(LIST_SERVICES, 120000, true) {}

void ListServices::addService(QString name, std::shared_ptr<object_library::JabberId> jid)
{
    // Entries keep the order added, and the same name may appear more than once.
    m_services.append(Service(std::move(name), std::move(jid)));
}

GetClientInformation::GetClientInformation(CommandType type, std::shared_ptr<object_library::JabberId> requester,
                                           QString requestId)
    : Transaction(type, 120000, true)
    , m_requester(std::move(requester))
{
    replaceTransactionId(requestId);
}

void GetClientInformation::setOs(QString branch, QString brand, QString model)
{
    m_osBranch = std::move(branch);
    m_osBrand = std::move(brand);
    m_osModel = std::move(model);
}

QString GetClientInformation::getOs() const
{
    // Brand comes first although setOs takes the branch first: setOs("b", "a", "c") gives "a b c",
    // and with nothing set the result is two blanks.
    return m_osBrand + QLatin1Char(' ') + m_osBranch + QLatin1Char(' ') + m_osModel;
}

IBBCommand::IBBCommand(const SubCommands& subCommand, std::shared_ptr<ibb::TransferSession> session,
                       std::shared_ptr<object_library::JabberId> from, std::shared_ptr<object_library::JabberId> to)
    : Transaction(IBB_COMMAND, 120000, true)
    , m_subCommand(subCommand)
    , m_from(std::move(from))
    , m_to(std::move(to))
    , m_session(std::move(session))
    , m_transactionFlag(true)
{
}

IBBCommand::IBBCommand(QString replyId)
    : Transaction(IBB_COMMAND, 120000, true)
    , m_subCommand(REPLY)
    , m_transactionFlag(false)
{
    replaceTransactionId(replyId);
}

void IBBCommand::setTransactionId(QString id)
{
    if (!id.isEmpty())
        replaceTransactionId(id);
}

} // namespace command_library
