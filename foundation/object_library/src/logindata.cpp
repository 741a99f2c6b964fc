/*
 * Builds the sign-in credential pair from a username and password.
 */
#include "object_library/logindata.h"

namespace object_library {

LoginData::LoginData(QString username, QString password)
    : m_username(username)
    , m_password(password)
{
}

} // namespace object_library
