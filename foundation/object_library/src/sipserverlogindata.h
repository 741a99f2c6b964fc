// The sign-in credentials of a SIP provider, carried by the account
// commands.
#pragma once

#include "object_library/logindata.h"

namespace object_library {

class SipServerLoginData : public LoginData
{
public:
    using LoginData::LoginData;
};

} // namespace object_library
