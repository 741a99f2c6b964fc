// Root of every command on the command bus: a kind and nothing else. A plain
// command expects no answer (presence, chat messages, invitations, room
// presence); requests that wait for one are transactions.
#pragma once

#include "command_library/commandtype.h"

#include <QString>

#include <memory>

namespace object_library {
class JabberId;
}

namespace command_library {

class Command : public std::enable_shared_from_this<Command>
{
public:
    explicit Command(const CommandType& type);
    virtual ~Command();

    virtual bool isATransaction() const;
    // The sender of a received command; none for commands that are sent.
    virtual std::shared_ptr<object_library::JabberId> getFromJid() const;
    virtual QString toString() const;
    virtual QString getTransactionId() const;

    CommandType getType() const { return m_type; }

protected:
    // Used by commands whose kind follows the stanza they were read from.
    void setCommandType(const CommandType& type) { m_type = type; }

private:
    CommandType m_type;
};

} // namespace command_library
