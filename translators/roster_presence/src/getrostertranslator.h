// The roster request and its answer: every item of the answer becomes a
// record of the GetRoster transaction, in document order.
#pragma once

#include "translator/translatorbase.h"

namespace translator {

class GetRosterTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

} // namespace translator
