// The translators of the sign-in road and of the answers about this client:
// resource binding, session, the server's item list, and the answers to
// service-discovery information and software-version queries. Every stanza
// is built as DOM, so no value from the network or the user can change its
// structure.
#pragma once

#include "translator/translatorbase.h"

#include <QDomDocument>
#include <QDomElement>

namespace translator {

// Installs the session group (kinds 1, 42, 15, 14) and the services group
// (kind 30) with the translator registry. Called once at start-up.
void registerSessionTranslators();

// An "iq" document with its namespace, type and the given id and address.
QDomElement createIq(QDomDocument& document, const QString& type, const QString& id, const QString& to);
// Appends an element in a namespace (an empty namespace adds none).
QDomElement appendElement(QDomElement parent, const QString& name, const QString& ns = QString());
// Appends an element holding a text.
QDomElement appendTextElement(QDomElement parent, const QString& name, const QString& text);

// Resource binding (kind 1). The reply's bound JID may carry another
// resource than the one asked for: its resource is written back into the
// command, so the session takes the address the server chose.
class BindResourceTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

// Session start (kind 42). Any reply counts as success: the request is a
// formality on current servers, and only a missing answer fails it.
class SetSessionIdTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

// The server's items (kind 30): every "item" with a "jid" becomes a service.
class ListServicesTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

// Base of the two answers about this client: reads the query into a
// GetClientInformation command and addresses the answer.
class ClientInformationTranslatorBase : public TranslatorBase
{
public:
    CommandPtr translateXmppStanza(command_library::CommandType type, StanzaPtr stanza) override;

protected:
    ClientInformationTranslatorBase(command_library::CommandType type, const char* logName);
    // The answer's "iq" of type "result", or a null element when the command
    // is of another class.
    QDomElement createAnswer(QDomDocument& document, const CommandPtr& command) const;

private:
    command_library::CommandType m_type;
    const char* m_logName;
};

// Service-discovery information (kind 14), answered with a data form.
class GetClientInfoTranslator : public ClientInformationTranslatorBase
{
public:
    GetClientInfoTranslator();
    StanzaPtr translateCommand(CommandPtr command) override;
};

// Software version (kind 15), answered with name, version and system.
class GetClientVersionTranslator : public ClientInformationTranslatorBase
{
public:
    GetClientVersionTranslator();
    StanzaPtr translateCommand(CommandPtr command) override;
};

} // namespace translator
