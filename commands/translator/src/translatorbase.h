// Base of every translator: reads a stanza into a command, writes a command
// into a stanza, and reads a reply into the transaction that waits for it.
// The defaults decline, so a translator overrides only what its kinds need.
// The helpers are shared by all translators and keep no state.
#pragma once

#include "command_library/command.h"
#include "command_library/errordescription.h"
#include "command_library/transaction.h"

#include <QDomElement>
#include <QString>

#include <memory>

namespace xmpp_connection {
class XMPPStanza;
}

namespace translator {

class TranslatorBase
{
public:
    using CommandPtr = std::shared_ptr<command_library::Command>;
    using StanzaPtr = std::shared_ptr<xmpp_connection::XMPPStanza>;

    virtual CommandPtr translateXmppStanza(command_library::CommandType type, StanzaPtr stanza);
    virtual StanzaPtr translateCommand(CommandPtr command);
    virtual command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply);
    virtual ~TranslatorBase();

    QString getServerDomain() const;
    // Escapes text for element content and for attribute values in either
    // quote style, and drops what XML 1.0 cannot carry at all.
    static QString escapeString(QString text);
    // Trimmed text of the first direct child of that name; a null string
    // when there is none.
    static QString getElement(const QString& name, const QDomElement& parent);
    // Trimmed text of the first direct child of that name in the stanza's
    // own namespace (no "xmlns", or "jabber:client"): a body or subject of
    // another namespace is passed over wherever it stands, so every client
    // reads the same text. Empty when there is none.
    static QString getClientElement(const QString& name, const QDomElement& stanza);
    static std::shared_ptr<object_library::JabberId> getFrom(StanzaPtr stanza);
    std::shared_ptr<object_library::JabberId> getCurrentUserJabberId() const;
    static std::shared_ptr<command_library::ErrorDescription> createErrorDescription(StanzaPtr stanza);
    static void logCastError();
};

} // namespace translator
