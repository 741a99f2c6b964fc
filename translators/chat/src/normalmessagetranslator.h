// The translator of "message" stanzas that are not chats. So far it reads
// one thing: a normal message that carries the paid-call service's pushed
// balance (exactly one "voutbalance" element with a currency and a whole
// amount, sent by the discovered paid-call component to the signed-in
// user) becomes a VelmoraOutPushBalanceCommand. Every other message is
// declined.
#pragma once

#include "translator/translatorbase.h"

#include <QDomElement>

namespace translator {

// Installs the messaging group (normal messages, kind 32).
void registerNormalMessageTranslators();

class NormalMessageTranslator : public TranslatorBase
{
public:
    CommandPtr translateXmppStanza(command_library::CommandType type, StanzaPtr stanza) override;

    // The balance command, or none when the message is not a valid push.
    CommandPtr buildBalanceCommand(const QDomElement& message) const;
};

} // namespace translator
