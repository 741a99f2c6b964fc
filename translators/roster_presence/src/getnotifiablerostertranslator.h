// Asks the service's notification proxy which contacts are notifiable and
// reads the answered addresses into the transaction.
#pragma once

#include "translator/translatorbase.h"

namespace translator {

class GetNotifiableRosterTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

} // namespace translator
