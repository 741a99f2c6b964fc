// The relay channel question of XEP-0278 (Jingle Relay Nodes): an iq get to
// "relay." and the server domain with an empty udp channel element, and the
// answer's host and ports read back into the request.
#pragma once

#include "translator/translatorbase.h"

namespace translator {

namespace relay_ns {
inline constexpr const char* CHANNEL = "http://jabber.org/protocol/jinglenodes#channel";
} // namespace relay_ns

class RelayChannelRequestTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

} // namespace translator
