/*
 * Constructs the profile requests with a timeout of 600000. GetProfile starts from a new, empty
 * ProfileData for the answer to fill. SetProfile carries the caller's own profile object.
 */
#include "profilecommands.h"

#include "object_library/jabberid.h"
#include "object_library/profiledata.h"

namespace command_library {

// Delegates with a freshly made ProfileData, so getProfileData is never null for requests built
// this way.
ProfileRequest::ProfileRequest(CommandType type)
    : ProfileRequest(type, std::make_shared<object_library::ProfileData>())
{
}

ProfileRequest::ProfileRequest(CommandType type, std::shared_ptr<object_library::ProfileData> profile)
    : Transaction(type, TIMEOUT, true)
    , m_profile(std::move(profile))
{
}

GetProfile::GetProfile(std::shared_ptr<object_library::JabberId> jid)
    : ProfileRequest(GET_PROFILE)
    , m_jid(std::move(jid))
{
}

SetProfile::SetProfile(std::shared_ptr<object_library::ProfileData> profile)
    : ProfileRequest(SET_PROFILE, std::move(profile))
{
}

} // namespace command_library
