// The user's phone book kept by the service's phone-book component
// ("velmora:phonebook" at "phonebook.<domain>"): fetch it, store it whole,
// merge or delete one entry, and ask whether one is stored. Number kinds
// travel as one decimal bit set.
#pragma once

#include "translator/translatorbase.h"

namespace translator {

class GetPhonebookTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

class SetPhonebookTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

class UpdatePhoneEntryTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

class DeletePhoneEntryTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

class CheckPhonebookAvailabilityTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

} // namespace translator
