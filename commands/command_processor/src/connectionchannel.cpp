#include "command_processor/stanzachannel.h"

namespace command_processor {

// Until the XMPP connection is part of the build, the processor starts
// without a channel and one is installed with setChannel.
std::shared_ptr<StanzaChannel> makeConnectionChannel()
{
    return nullptr;
}

} // namespace command_processor
