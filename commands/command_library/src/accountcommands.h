// Transactions that read and change the signed-in user's own account: the
// phone number the service keeps, the registration settings of the service
// account or of a gateway, and the settings of a SIP provider. The translator
// of each kind writes the answer into the records the caller passed in.
#pragma once

#include "command_library/transaction.h"

#include <memory>

namespace object_library {
class PhoneNumberSettings;
class VelmoraLoginData;
class SipServerLoginData;
}

namespace command_library {

// Time-out of a request unless its kind names another.
constexpr int DEFAULT_TRANSACTION_TIMEOUT = 120000;

class PhoneNumberRequest : public Transaction
{
public:
    PhoneNumberRequest(const CommandType& type, std::shared_ptr<object_library::PhoneNumberSettings> settings,
                       std::shared_ptr<object_library::JabberId> jid);
    std::shared_ptr<object_library::PhoneNumberSettings> getSettings() const { return m_settings; }
    std::shared_ptr<object_library::JabberId> getJabberId() const { return m_jid; }

private:
    std::shared_ptr<object_library::PhoneNumberSettings> m_settings;
    std::shared_ptr<object_library::JabberId> m_jid;
};

class GetPhoneNumber : public PhoneNumberRequest
{
public:
    explicit GetPhoneNumber(std::shared_ptr<object_library::JabberId> jid);
};

class SetPhoneNumber : public PhoneNumberRequest
{
public:
    SetPhoneNumber(std::shared_ptr<object_library::PhoneNumberSettings> settings,
                   std::shared_ptr<object_library::JabberId> jid);
};

class CorrectPhoneNumber : public PhoneNumberRequest
{
public:
    CorrectPhoneNumber(std::shared_ptr<object_library::PhoneNumberSettings> settings,
                       std::shared_ptr<object_library::JabberId> jid);
};

class RegistrationSettingsRequest : public Transaction
{
public:
    RegistrationSettingsRequest(const CommandType& type, std::shared_ptr<object_library::VelmoraLoginData> data,
                                std::shared_ptr<object_library::JabberId> serverJid);
    std::shared_ptr<object_library::VelmoraLoginData> getLoginData() const { return m_data; }
    std::shared_ptr<object_library::JabberId> getServerJid() const { return m_serverJid; }

private:
    std::shared_ptr<object_library::VelmoraLoginData> m_data;
    std::shared_ptr<object_library::JabberId> m_serverJid;
};

class GetRegistrationSettings : public RegistrationSettingsRequest
{
public:
    explicit GetRegistrationSettings(std::shared_ptr<object_library::JabberId> serverJid);
};

class SetRegistrationSettings : public RegistrationSettingsRequest
{
public:
    SetRegistrationSettings(std::shared_ptr<object_library::VelmoraLoginData> previousData,
                            std::shared_ptr<object_library::VelmoraLoginData> newData,
                            std::shared_ptr<object_library::JabberId> serverJid);
    SetRegistrationSettings(std::shared_ptr<object_library::VelmoraLoginData> newData,
                            std::shared_ptr<object_library::JabberId> serverJid);

    std::shared_ptr<object_library::VelmoraLoginData> getPreviousData() const { return m_previousData; }

    // Each is true only when both records are there and the texts differ.
    bool hasUernameChanged() const;
    bool hasPasswordChanged() const;
    bool hasEmailChanged() const;
    bool hasNameChanged() const;

private:
    std::shared_ptr<object_library::VelmoraLoginData> m_previousData;
};

class SipServerSettingsRequest : public Transaction
{
public:
    SipServerSettingsRequest(const CommandType& type, std::shared_ptr<object_library::SipServerLoginData> data);
    std::shared_ptr<object_library::SipServerLoginData> getSipLoginData() const { return m_data; }

private:
    std::shared_ptr<object_library::SipServerLoginData> m_data;
};

class GetSipServerSettings : public SipServerSettingsRequest
{
public:
    explicit GetSipServerSettings(std::shared_ptr<object_library::SipServerLoginData> data);
};

class SetSipServerSettings : public SipServerSettingsRequest
{
public:
    explicit SetSipServerSettings(std::shared_ptr<object_library::SipServerLoginData> data);
};

} // namespace command_library
