// The conference request to the service's "rp." component: an iq set with
// the initiator and one recipient per participant, each typed by the network
// of its address. The component normally answers with a call, not a reply;
// an error reply fails the request.
#pragma once

#include "translator/translatorbase.h"

namespace translator {

class ConferenceCallTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;

    // "velmora", "gtalk", "msn", "skype" or "yahoo" for the address's domain.
    static QString recipientType(const QString& domain);
};

} // namespace translator
