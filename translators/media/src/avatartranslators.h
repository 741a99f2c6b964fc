// A contact's avatar from its vCard (XEP-0054, "vcard-temp"), and the
// user's own avatar stored as a vCard that holds only its photo.
#pragma once

#include "translator/translatorbase.h"

namespace translator {

class GetAvatarTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

class SetAvatarTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

} // namespace translator
