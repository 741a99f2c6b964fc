/*
 * Hands out one shared factory that turns each call into a new account, profile or avatar
 * transaction, returned through the Transaction base. Callers that need the fetched result cast
 * back to the concrete kind or keep the record they passed in. The factory holds no state, so its
 * methods can be called in any order.
 */
#include "accountcommandsfactory.h"

namespace command_library {

AccountCommandsFactory* AccountCommandsFactory::getInstance()
{
    // The function-local static is built on the first call, and the language guarantees that this
    // happens once even when threads race; every call returns the same address.
    static AccountCommandsFactory instance;
    return &instance;
}

std::shared_ptr<Transaction> AccountCommandsFactory::createGetPhoneNumber(JabberIdPtr jid)
{
    // The request creates its own empty settings record, so only the address is needed here.
    return std::make_shared<GetPhoneNumber>(std::move(jid));
}

std::shared_ptr<Transaction> AccountCommandsFactory::createSetPhoneNumber(
    std::shared_ptr<object_library::PhoneNumberSettings> settings, JabberIdPtr jid)
{
    return std::make_shared<SetPhoneNumber>(std::move(settings), std::move(jid));
}

std::shared_ptr<Transaction> AccountCommandsFactory::createGetRegistrationSettings(JabberIdPtr jid)
{
    return std::make_shared<GetRegistrationSettings>(std::move(jid));
}

std::shared_ptr<Transaction> AccountCommandsFactory::createSetRegistrationSettings(
    std::shared_ptr<object_library::VelmoraLoginData> previousData,
    std::shared_ptr<object_library::VelmoraLoginData> newData, JabberIdPtr jid)
{
    return std::make_shared<SetRegistrationSettings>(std::move(previousData), std::move(newData), std::move(jid));
}

std::shared_ptr<Transaction> AccountCommandsFactory::createSetRegistrationSettings(
    std::shared_ptr<object_library::VelmoraLoginData> newData, JabberIdPtr jid)
{
    // Uses the constructor without previous data, so the change checks on the resulting
    // transaction all report false.
    return std::make_shared<SetRegistrationSettings>(std::move(newData), std::move(jid));
}

std::shared_ptr<Transaction> AccountCommandsFactory::createGetSipServerSettings(
    std::shared_ptr<object_library::SipServerLoginData> data)
{
    return std::make_shared<GetSipServerSettings>(std::move(data));
}

std::shared_ptr<Transaction> AccountCommandsFactory::createSetSipServerSettings(
    std::shared_ptr<object_library::SipServerLoginData> data)
{
    return std::make_shared<SetSipServerSettings>(std::move(data));
}

std::shared_ptr<Transaction> AccountCommandsFactory::createGetProfile(JabberIdPtr jid)
{
    return std::make_shared<GetProfile>(std::move(jid));
}

std::shared_ptr<Transaction> AccountCommandsFactory::createSetProfile(std::shared_ptr<object_library::ProfileData> profile)
{
    return std::make_shared<SetProfile>(std::move(profile));
}

std::shared_ptr<Transaction> AccountCommandsFactory::createGetAvatar(JabberIdPtr jid)
{
    // Passes false for big, so an avatar fetched through the factory always asks for the default
    // width and height, not the network-sized big picture.
    return std::make_shared<GetAvatar>(std::move(jid), false);
}

std::shared_ptr<Transaction> AccountCommandsFactory::createSetAvatar(std::shared_ptr<object_library::AvatarData> data,
                                                                     JabberIdPtr jid)
{
    return std::make_shared<SetAvatar>(std::move(data), std::move(jid));
}

} // namespace command_library
