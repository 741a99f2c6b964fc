// A plain command for an incoming error stanza (an error presence, or a
// message of type "error"): the error, the kind of stanza that carried it and
// its sender.
#pragma once

#include "command_library/command.h"
#include "command_library/errordescription.h"

#include <memory>

namespace command_library {

class ErrorCommand : public Command
{
public:
    ErrorCommand(const QString& stanzaType, std::shared_ptr<ErrorDescription> description);
    ErrorCommand(const QString& stanzaType, std::shared_ptr<ErrorDescription> description,
                 std::shared_ptr<object_library::JabberId> from);
    // Of the given kind: ERROR_MESSAGE for a message of type "error",
    // ERROR_COMMAND (the other constructors' kind) for a presence.
    ErrorCommand(CommandType kind, const QString& stanzaType, std::shared_ptr<ErrorDescription> description,
                 std::shared_ptr<object_library::JabberId> from);

    std::shared_ptr<object_library::JabberId> getFromJid() const override;
    QString toString() const override;

    std::shared_ptr<ErrorDescription> getErrorDescription() const { return m_description; }
    QString getStanzaType() const { return m_stanzaType; }

private:
    std::shared_ptr<ErrorDescription> m_description;
    QString m_stanzaType;
    std::shared_ptr<object_library::JabberId> m_from;
};

} // namespace command_library
