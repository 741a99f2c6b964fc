// A contact's avatar from its vCard (XEP-0054, "vcard-temp"), and the
// user's own avatar stored in the vCard. A fetch also keeps the vCard's
// other elements on the command; a store given them writes them back
// beside the photo, so that the name and nickname survive.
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
