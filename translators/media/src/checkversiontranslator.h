// The version check with the update component ("update.<domain>"): the
// client's model, brand and branch out, the latest release's description in.
#pragma once

#include "translator/translatorbase.h"

namespace translator {

class CheckVersionTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

} // namespace translator
