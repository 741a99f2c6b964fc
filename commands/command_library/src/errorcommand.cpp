/*
 * Builds an ErrorCommand through a chain of constructors that ends in the four-argument one, which
 * stores the error description, the stanza type and the sender. getFromJid hands back that sender
 * unchanged. toString starts from the base command's text and appends each part that is present.
 */
#include "errorcommand.h"

#include "object_library/jabberid.h"

namespace command_library {

// Builds the command with no sender, so getFromJid returns null and toString leaves out the [from]
// part.
ErrorCommand::ErrorCommand(const QString& stanzaType, std::shared_ptr<ErrorDescription> description)
    : ErrorCommand(stanzaType, std::move(description), nullptr)
{
}

ErrorCommand::ErrorCommand(const QString& stanzaType, std::shared_ptr<ErrorDescription> description,
                           std::shared_ptr<object_library::JabberId> from)
    : ErrorCommand(ERROR_COMMAND, stanzaType, std::move(description), std::move(from))
{
}

ErrorCommand::ErrorCommand(CommandType kind, const QString& stanzaType, std::shared_ptr<ErrorDescription> description,
                           std::shared_ptr<object_library::JabberId> from)
    : Command(kind)
    , m_description(std::move(description))
    , m_stanzaType(stanzaType)
    , m_from(std::move(from))
{
}

std::shared_ptr<object_library::JabberId> ErrorCommand::getFromJid() const
{
    return m_from;
}

QString ErrorCommand::toString() const
{
    QString text = Command::toString();
    // Each part is appended only when it is set. An empty stanza type, a null description or a
    // null sender adds nothing to the text.
    if (!m_stanzaType.isEmpty())
        text += QStringLiteral(" [StanzaType]: ") + m_stanzaType;
    if (m_description)
        text += QStringLiteral(" [errorDescription]: ") + m_description->toString();
    if (m_from)
        text += QStringLiteral(" [from]: ") + m_from->toString();
    return text;
}

} // namespace command_library
