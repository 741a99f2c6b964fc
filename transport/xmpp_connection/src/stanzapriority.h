// The send priority that travels with every piece of outgoing data until a
// transport writes it. Only the BOSH transport looks at it, and only to tell
// the data that ends its session apart from the rest.
#pragma once

namespace shared {

enum StanzaPriority {
    STANZA_PRIORITY_TERMINATE = 0,
    STANZA_PRIORITY_STREAM = 1,
    STANZA_PRIORITY_HIGH = 2,
    STANZA_PRIORITY_MEDIUM = 3,
    STANZA_PRIORITY_LOW = 4,
};

} // namespace shared
