// Tells the command kind of an unsolicited stanza by walking a fixed tree:
// root tag, then the namespace of its first namespaced child, its "type", or
// the namespace of its "x" child (a room's "x" wherever it stands among
// them). A node picks the child under the text it
// reads, else its default child (empty key); a node without either leaves
// the stanza unidentified (-1).
#pragma once

#include "command_library/commandtype.h"

#include <QMap>
#include <QString>

#include <functional>
#include <memory>

namespace xmpp_connection {
class XMPPStanza;
}

namespace translator {

using StanzaPtr = std::shared_ptr<xmpp_connection::XMPPStanza>;

class CommandIdentifierBase
{
public:
    virtual command_library::CommandType identifyCommand(const StanzaPtr& stanza) const = 0;
    virtual ~CommandIdentifierBase();
};

using IdentifierPtr = std::shared_ptr<CommandIdentifierBase>;

class FinalCommandIdentifier : public CommandIdentifierBase
{
public:
    explicit FinalCommandIdentifier(command_library::CommandType type) : m_type(type) {}
    command_library::CommandType identifyCommand(const StanzaPtr& stanza) const override;

private:
    command_library::CommandType m_type;
};

class ComposedCommandIdentifier : public CommandIdentifierBase
{
public:
    // Reads the text a node decides by: a member of the stanza or a function.
    using Getter = std::function<QString(const xmpp_connection::XMPPStanza&)>;
    static const QString DEFAULT_KEY;

    explicit ComposedCommandIdentifier(Getter getter) : m_getter(std::move(getter)) {}
    void addIdentifier(const QString& key, IdentifierPtr child);
    command_library::CommandType identifyCommand(const StanzaPtr& stanza) const override;

private:
    Getter m_getter;
    QMap<QString, IdentifierPtr> m_children;
};

class CommandIdentifier : public CommandIdentifierBase
{
public:
    static CommandIdentifier* getInstance();
    command_library::CommandType identifyCommand(const StanzaPtr& stanza) const override;
    static IdentifierPtr createIdentifier(command_library::CommandType type);

private:
    CommandIdentifier();
    void loadCommands();
    IdentifierPtr loadIqs();
    IdentifierPtr loadPresences();
    IdentifierPtr loadMessages();

    std::shared_ptr<ComposedCommandIdentifier> m_root;
};

} // namespace translator
