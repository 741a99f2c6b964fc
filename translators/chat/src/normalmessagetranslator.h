// The "message" stanzas that are not chats: normal messages and headlines
// in, and normal messages out. A normal message that carries the paid-call
// service's pushed balance (exactly one "voutbalance" element with a
// currency and a whole amount, sent by the component the server listed to
// the signed-in user) becomes a VelmoraOutPushBalanceCommand instead.
//
// A headline's body is cleaned for display: the escaped "&lt;" is turned
// back into "<", and a body "name =part= <address>tail" loses its part
// between equals signs. The result stays plain text for the views to
// escape.
#pragma once

#include "chat_translators/messagetranslator.h"

#include <QDomElement>

namespace translator {

// Installs the messaging group: one translator for normal messages (kind
// 32), another for headlines (kind 25).
void registerNormalMessageTranslators();

class NormalMessageTranslator : public MessageTranslator
{
public:
    // A NormalMessage of the kind asked (32, 25 or 7), a balance command, or
    // none.
    CommandPtr translateXmppStanza(command_library::CommandType type, StanzaPtr stanza) override;
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;

    // The balance command, or none when the message is not a valid push.
    CommandPtr buildBalanceCommand(const QDomElement& message) const;

    // The headline body as it is shown.
    static QString headlineBody(const QString& body);
};

} // namespace translator
