// Contacts sent from one user to another as a roster item exchange message
// (one "item" per contact with its address, its name and the action "add",
// and the sender's note as the body), in both directions.
#pragma once

#include "translator/translatorbase.h"

namespace translator {

class SendContactTranslator : public TranslatorBase
{
public:
    // A SendContacts, possibly with no contacts (the receiver drops those);
    // none without "from" or "to", or for an error bounce.
    CommandPtr translateXmppStanza(command_library::CommandType type, StanzaPtr stanza) override;
    StanzaPtr translateCommand(CommandPtr command) override;
};

} // namespace translator
