// Asks the server for the hash of the user's roster, which tells the roster
// whether its cached copy is still current.
#pragma once

#include "translator/translatorbase.h"

namespace translator {

class RosterHashTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

} // namespace translator
