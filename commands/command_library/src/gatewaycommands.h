// Exchanges with the server's IM gateways: registering with a gateway and
// removing the registration, its connect address, and its named on/off user
// settings.
#pragma once

#include "command_library/transaction.h"

#include <QMap>
#include <QString>

#include <memory>

namespace object_library {
// Only declared here, because this header uses LoginData solely through shared_ptr.
class LoginData;
}

namespace command_library {

// Registration with one gateway; it carries the gateway address and the login data to register
// with.
class GatewayRegistration : public Transaction
{
public:
    GatewayRegistration(std::shared_ptr<object_library::LoginData> loginData,
                        std::shared_ptr<object_library::JabberId> gateway);
    std::shared_ptr<object_library::JabberId> getGatewayJid() const { return m_gateway; }
    std::shared_ptr<object_library::LoginData> getLoginData() const { return m_loginData; }
    // Empty without login data.
    QString getUsername() const;
    QString getPassword() const;

private:
    std::shared_ptr<object_library::JabberId> m_gateway;
    std::shared_ptr<object_library::LoginData> m_loginData;
};

class GatewayUnregistration : public Transaction
{
public:
    explicit GatewayUnregistration(std::shared_ptr<object_library::JabberId> gateway);
    std::shared_ptr<object_library::JabberId> getGatewayJid() const { return m_gateway; }

private:
    std::shared_ptr<object_library::JabberId> m_gateway;
};

// Asks for a gateway's connect address. The URL starts empty and is filled in through setUrl once
// the answer has been read.
class GatewayUrlRequest : public Transaction
{
public:
    explicit GatewayUrlRequest(const std::shared_ptr<object_library::JabberId>& gateway);
    // Returns the gateway address given to the constructor, under the name getDomain.
    std::shared_ptr<object_library::JabberId> getDomain() const { return m_gateway; }
    QString getUrl() const { return m_url; }
    void setUrl(QString url) { m_url = std::move(url); }

private:
    std::shared_ptr<object_library::JabberId> m_gateway;
    QString m_url;
};

// Shared base of the get and set settings requests. It holds each named on/off setting at most
// once, keyed by name.
class GatewayUserSettingsRequest : public Transaction
{
public:
    GatewayUserSettingsRequest(CommandType type, std::shared_ptr<object_library::JabberId> gateway);
    std::shared_ptr<object_library::JabberId> getDomain() const { return m_gateway; }
    // QMap::insert replaces the value of a name already present, so adding a name twice keeps only
    // the last value. getUserSettings returns the names in sorted key order.
    void addSetting(QString name, bool value) { m_settings.insert(name, value); }
    QMap<QString, bool> getUserSettings() const { return m_settings; }

private:
    QMap<QString, bool> m_settings;
    std::shared_ptr<object_library::JabberId> m_gateway;
};

class GetGatewayUserSettings : public GatewayUserSettingsRequest
{
public:
    explicit GetGatewayUserSettings(std::shared_ptr<object_library::JabberId> gateway);
};

class SetGatewayUserSettings : public GatewayUserSettingsRequest
{
public:
    explicit SetGatewayUserSettings(std::shared_ptr<object_library::JabberId> gateway);
};

} // namespace command_library
