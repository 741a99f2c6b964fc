// Profiles as data forms: fetching any address's profile fields and storing
// the signed-in user's own at the profile component. The translators know
// no field names; they move whatever the form or the record holds.
#pragma once

#include "translator/translatorbase.h"

namespace translator {

class GetProfileTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

class SetProfileTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

} // namespace translator
