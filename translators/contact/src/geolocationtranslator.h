// The location query (XEP-0080 "geoloc") to one resource of a contact, and
// the reading of its answer into latitude and longitude. Queries from others
// are not answered here.
#pragma once

#include "translator/translatorbase.h"

namespace translator {

class GetGeoLocationTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    // Success only for an answer whose first "lat" and "lon" are numbers in
    // range; an error answer attaches its description.
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

} // namespace translator
