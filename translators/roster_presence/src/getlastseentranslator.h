// Asks a contact's bare address for its last activity and turns the idle
// seconds of the answer into the time the contact was last seen.
#pragma once

#include "translator/translatorbase.h"

#include <QString>

namespace translator {

class GetLastSeenTranslator : public TranslatorBase
{
public:
    static const QString NS_LAST_SEEN;

    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

} // namespace translator
