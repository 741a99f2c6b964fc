/*
 * Builds a CONFERENCE_CALL transaction with the class's own TIMEOUT and no destinations yet.
 */
#include "conferencecall.h"

namespace command_library {

ConferenceCall::ConferenceCall(std::shared_ptr<object_library::JabberId> initiator)
    : Transaction(CONFERENCE_CALL, TIMEOUT, true), m_initiator(std::move(initiator))
{
}

} // namespace command_library
