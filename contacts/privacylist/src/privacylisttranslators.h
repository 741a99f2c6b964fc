// The privacy-list requests on the wire (namespace "jabber:iq:privacy"):
// listing the account's lists with the default one, and choosing the
// active list. Pushes from the server are not read.
#pragma once

#include "translator/translatorbase.h"

namespace translator {

class RequestPrivacyListsTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

class SetPrivacyListTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

// Installs the group's hook with the translator loader.
void registerPrivacyListTranslators();

} // namespace translator
