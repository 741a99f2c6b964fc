/*
 * Builds the account transactions and compares old and new registration data for
 * SetRegistrationSettings. Every kind goes through one of three bases, and the base fixes the
 * command type and the time-out. Each subclass only picks its type and supplies or creates the
 * shared record that the request carries. Get kinds create an empty record of their own, while set
 * and correct kinds keep the caller's record as it is.
 */
#include "accountcommands.h"

#include "object_library/jabberid.h"
#include "object_library/phonenumbersettings.h"
#include "object_library/velmoralogindata.h"

namespace command_library {

// All three bases pass DEFAULT_TRANSACTION_TIMEOUT (120000), so every account request in this file
// waits the same time.
PhoneNumberRequest::PhoneNumberRequest(const CommandType& type,
                                       std::shared_ptr<object_library::PhoneNumberSettings> settings,
                                       std::shared_ptr<object_library::JabberId> jid)
    : Transaction(type, DEFAULT_TRANSACTION_TIMEOUT, true)
    , m_settings(std::move(settings))
    , m_jid(std::move(jid))
{
}

// The settings record, built from two empty texts, gives the fetched answer a place to go, so
// getSettings() is not null for this kind.
GetPhoneNumber::GetPhoneNumber(std::shared_ptr<object_library::JabberId> jid)
    : PhoneNumberRequest(GET_PHONE_NUMBER,
                         std::make_shared<object_library::PhoneNumberSettings>(QString(), QString()), std::move(jid))
{
}

SetPhoneNumber::SetPhoneNumber(std::shared_ptr<object_library::PhoneNumberSettings> settings,
                               std::shared_ptr<object_library::JabberId> jid)
    : PhoneNumberRequest(SET_PHONE_NUMBER, std::move(settings), std::move(jid))
{
}

CorrectPhoneNumber::CorrectPhoneNumber(std::shared_ptr<object_library::PhoneNumberSettings> settings,
                                       std::shared_ptr<object_library::JabberId> jid)
    : PhoneNumberRequest(CORRECT_PHONE_NUMBER, std::move(settings), std::move(jid))
{
}

RegistrationSettingsRequest::RegistrationSettingsRequest(const CommandType& type,
                                                         std::shared_ptr<object_library::VelmoraLoginData> data,
                                                         std::shared_ptr<object_library::JabberId> serverJid)
    : Transaction(type, DEFAULT_TRANSACTION_TIMEOUT, true)
    , m_data(std::move(data))
    , m_serverJid(std::move(serverJid))
{
}

// A fresh login record is made here instead of being taken from the caller, so a fetch needs only
// the server address.
GetRegistrationSettings::GetRegistrationSettings(std::shared_ptr<object_library::JabberId> serverJid)
    : RegistrationSettingsRequest(GET_REGISTRATION_SETTINGS, std::make_shared<object_library::VelmoraLoginData>(),
                                  std::move(serverJid))
{
}

SetRegistrationSettings::SetRegistrationSettings(std::shared_ptr<object_library::VelmoraLoginData> previousData,
                                                 std::shared_ptr<object_library::VelmoraLoginData> newData,
                                                 std::shared_ptr<object_library::JabberId> serverJid)
    : RegistrationSettingsRequest(SET_REGISTRATION_SETTINGS, std::move(newData), std::move(serverJid))
    , m_previousData(std::move(previousData))
{
}

// Delegates with a null previous record, so every has...Changed method below returns false for a
// request built this way.
SetRegistrationSettings::SetRegistrationSettings(std::shared_ptr<object_library::VelmoraLoginData> newData,
                                                 std::shared_ptr<object_library::JabberId> serverJid)
    : SetRegistrationSettings(nullptr, std::move(newData), std::move(serverJid))
{
}

namespace {

// Compares one field of two login records through the getter. A null record on either side counts
// as unchanged: a null previous record and a current username "a" give false.
template <typename Getter>
bool differs(const std::shared_ptr<object_library::VelmoraLoginData>& previous,
             const std::shared_ptr<object_library::VelmoraLoginData>& current, Getter getter)
{
    return previous && current && getter(*previous) != getter(*current);
}

} // namespace

bool SetRegistrationSettings::hasUernameChanged() const
{
    // Each change check pairs the previous record with the record being sent, so both must be set
    // for any of them to report a change.
    return differs(m_previousData, getLoginData(), [](const auto& data) { return data.getUsername(); });
}

bool SetRegistrationSettings::hasPasswordChanged() const
{
    return differs(m_previousData, getLoginData(), [](const auto& data) { return data.getPassword(); });
}

bool SetRegistrationSettings::hasEmailChanged() const
{
    return differs(m_previousData, getLoginData(), [](const auto& data) { return data.getEmail(); });
}

bool SetRegistrationSettings::hasNameChanged() const
{
    return differs(m_previousData, getLoginData(), [](const auto& data) { return data.getFullName(); });
}

// SIP requests carry only the caller's record and no server address, unlike the other two bases.
SipServerSettingsRequest::SipServerSettingsRequest(const CommandType& type,
                                                   std::shared_ptr<object_library::SipServerLoginData> data)
    : Transaction(type, DEFAULT_TRANSACTION_TIMEOUT, true)
    , m_data(std::move(data))
{
}

GetSipServerSettings::GetSipServerSettings(std::shared_ptr<object_library::SipServerLoginData> data)
    : SipServerSettingsRequest(GET_SIP_SERVER_SETTINGS, std::move(data))
{
}

SetSipServerSettings::SetSipServerSettings(std::shared_ptr<object_library::SipServerLoginData> data)
    : SipServerSettingsRequest(SET_SIP_SERVER_SETTINGS, std::move(data))
{
}

} // namespace command_library
