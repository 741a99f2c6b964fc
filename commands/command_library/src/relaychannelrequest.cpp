/*
 * Constructs the relay channel transaction with its five-second, self-stopping time-out.
 */
#include "relaychannelrequest.h"

namespace command_library {

RelayChannelRequest::RelayChannelRequest() : Transaction(RELAY_CHANNEL_REQUEST, TIMEOUT, true) {}

} // namespace command_library
