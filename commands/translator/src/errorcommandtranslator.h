// Reads incoming error stanzas (an error presence, or a message of type
// "error") into error commands.
#pragma once

#include "translator/translatorbase.h"

namespace translator {

class ErrorCommandTranslator : public TranslatorBase
{
public:
    CommandPtr translateXmppStanza(command_library::CommandType type, StanzaPtr stanza) override;
};

} // namespace translator
