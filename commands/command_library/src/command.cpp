/*
 * Base command defaults: not a transaction, no sender, no transaction id, log text of kind name.
 */
#include "command.h"

#include "object_library/jabberid.h"

namespace command_library {

Command::Command(const CommandType& type) : m_type(type) {}

Command::~Command() = default;

bool Command::isATransaction() const
{
    return false;
}

std::shared_ptr<object_library::JabberId> Command::getFromJid() const
{
    return {};
}

QString Command::toString() const
{
    // CHAT_MESSAGE gives "Command type: CHAT_MESSAGE".
    return QStringLiteral("Command type: ") + getCommandTypeName(m_type);
}

QString Command::getTransactionId() const
{
    return QString();
}

} // namespace command_library
