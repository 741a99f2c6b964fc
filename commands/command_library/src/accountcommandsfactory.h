// Builds the current user's account, profile and avatar transactions.
#pragma once

#include "command_library/accountcommands.h"
#include "command_library/avatarcommands.h"
#include "command_library/profilecommands.h"

namespace command_library {

// Singleton with no data members. Each create method only forwards its arguments to the matching
// transaction constructor and wraps the result in a shared pointer.
class AccountCommandsFactory
{
public:
    static AccountCommandsFactory* getInstance();

    using JabberIdPtr = std::shared_ptr<object_library::JabberId>;

    std::shared_ptr<Transaction> createGetPhoneNumber(JabberIdPtr jid);
    std::shared_ptr<Transaction> createSetPhoneNumber(std::shared_ptr<object_library::PhoneNumberSettings> settings,
                                                      JabberIdPtr jid);
    std::shared_ptr<Transaction> createGetRegistrationSettings(JabberIdPtr jid);
    // This overload keeps the earlier record, so the transaction can tell which login fields
    // changed. Use it whenever those change checks matter.
    std::shared_ptr<Transaction> createSetRegistrationSettings(
        std::shared_ptr<object_library::VelmoraLoginData> previousData,
        std::shared_ptr<object_library::VelmoraLoginData> newData, JabberIdPtr jid);
    std::shared_ptr<Transaction> createSetRegistrationSettings(std::shared_ptr<object_library::VelmoraLoginData> newData,
                                                               JabberIdPtr jid);
    std::shared_ptr<Transaction> createGetSipServerSettings(std::shared_ptr<object_library::SipServerLoginData> data);
    std::shared_ptr<Transaction> createSetSipServerSettings(std::shared_ptr<object_library::SipServerLoginData> data);
    std::shared_ptr<Transaction> createGetProfile(JabberIdPtr jid);
    std::shared_ptr<Transaction> createSetProfile(std::shared_ptr<object_library::ProfileData> profile);
    // Offers only a default-size fetch; a big picture needs GetAvatar built directly with true.
    std::shared_ptr<Transaction> createGetAvatar(JabberIdPtr jid);
    std::shared_ptr<Transaction> createSetAvatar(std::shared_ptr<object_library::AvatarData> data, JabberIdPtr jid);

private:
    // Private, so getInstance() is the only way to reach the factory.
    AccountCommandsFactory() = default;
};

} // namespace command_library
