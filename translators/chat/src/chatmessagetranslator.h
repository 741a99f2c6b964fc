// One-to-one chat messages on the wire. For now it writes the delivery
// receipt ("urn:xmpp:receipts" "received") that answers a message or a file
// notice that asked for one: a chat message without body to the sender,
// naming the id of the message it confirms.
#pragma once

#include "translator/translatorbase.h"

namespace translator {

class ChatMessageTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
};

// Registers the chat translators with the command bus (chat-session group).
void registerChatTranslators();

} // namespace translator
