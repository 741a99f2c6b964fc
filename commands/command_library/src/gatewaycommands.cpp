/*
 * Constructs the gateway commands, each a Transaction with its own command type and a timeout of
 * 120000. Each keeps the gateway address, and registration also keeps the login data. The get and
 * set settings requests differ only in the type they pass to their shared base.
 */
#include "gatewaycommands.h"

#include "object_library/jabberid.h"
#include "object_library/logindata.h"

namespace command_library {

GatewayRegistration::GatewayRegistration(std::shared_ptr<object_library::LoginData> loginData,
                                         std::shared_ptr<object_library::JabberId> gateway)
    : Transaction(GATEWAY_REGISTRATION, 120000, true)
    , m_gateway(std::move(gateway))
    , m_loginData(std::move(loginData))
{
}

// A null LoginData gives an empty string here instead of being dereferenced, so a registration
// built without login data yields empty credentials.
QString GatewayRegistration::getUsername() const
{
    return m_loginData ? m_loginData->getUsername() : QString();
}

QString GatewayRegistration::getPassword() const
{
    return m_loginData ? m_loginData->getPassword() : QString();
}

GatewayUnregistration::GatewayUnregistration(std::shared_ptr<object_library::JabberId> gateway)
    : Transaction(GATEWAY_UNREGISTRATION, 120000, true)
    , m_gateway(std::move(gateway))
{
}

// Takes the gateway by const reference and copies the pointer, while the other constructors take
// it by value and move it.
GatewayUrlRequest::GatewayUrlRequest(const std::shared_ptr<object_library::JabberId>& gateway)
    : Transaction(GATEWAY_URL_REQUEST, 120000, true)
    , m_gateway(gateway)
{
}

GatewayUserSettingsRequest::GatewayUserSettingsRequest(CommandType type,
                                                       std::shared_ptr<object_library::JabberId> gateway)
    : Transaction(type, 120000, true)
    , m_gateway(std::move(gateway))
{
}

GetGatewayUserSettings::GetGatewayUserSettings(std::shared_ptr<object_library::JabberId> gateway)
    : GatewayUserSettingsRequest(GET_GATEWAY_USER_SETTINGS, std::move(gateway))
{
}

SetGatewayUserSettings::SetGatewayUserSettings(std::shared_ptr<object_library::JabberId> gateway)
    : GatewayUserSettingsRequest(SET_GATEWAY_USER_SETTINGS, std::move(gateway))
{
}

} // namespace command_library
