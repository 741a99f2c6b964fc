// Fetching one address's profile and storing the user's own.
#pragma once

#include "command_library/transaction.h"

#include <memory>

namespace object_library {
// Only declared here, because this header holds ProfileData solely through shared_ptr.
class ProfileData;
}

namespace command_library {

class ProfileRequest : public Transaction
{
public:
    // Five times the 120000 used by the other command families' requests.
    static constexpr int TIMEOUT = 600000;

    explicit ProfileRequest(CommandType type);
    // The profile is shared, not copied, so changes made through getProfileData reach the caller's
    // object.
    ProfileRequest(CommandType type, std::shared_ptr<object_library::ProfileData> profile);
    std::shared_ptr<object_library::ProfileData> getProfileData() const { return m_profile; }

private:
    std::shared_ptr<object_library::ProfileData> m_profile;
};

class GetProfile : public ProfileRequest
{
public:
    explicit GetProfile(std::shared_ptr<object_library::JabberId> jid);
    std::shared_ptr<object_library::JabberId> getJabberId() const { return m_jid; }

private:
    std::shared_ptr<object_library::JabberId> m_jid;
};

class SetProfile : public ProfileRequest
{
public:
    explicit SetProfile(std::shared_ptr<object_library::ProfileData> profile);
};

} // namespace command_library
