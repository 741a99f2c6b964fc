/*
 * Constructs the contact and invitation commands, moving each argument into its field.
 * SendContacts is a plain command; the other four are transactions, the three invitation ones
 * waiting with a fixed 120000 and GetGeoLocation with its own TIMEOUT of 15000. Their answers
 * arrive later through their setters, so languages, message and position stay empty or zero until
 * then.
 */
#include "contactcommands.h"

#include "object_library/jabberid.h"

namespace command_library {

SendContacts::SendContacts(std::shared_ptr<object_library::JabberId> from, std::shared_ptr<object_library::JabberId> to,
                           QMap<QString, QString> contacts, QString message)
    : Command(SEND_CONTACT_LIST)
    , m_from(std::move(from))
    , m_to(std::move(to))
    , m_contacts(std::move(contacts))
    , m_message(std::move(message))
{
}

InviteFriendLanguages::InviteFriendLanguages(std::shared_ptr<object_library::JabberId> jid)
    : Transaction(INVITE_FRIEND_LANGUAGES, 120000, true)
    , m_jid(std::move(jid))
{
}

InviteFriendMessage::InviteFriendMessage(std::shared_ptr<object_library::JabberId> jid, QString languageCode)
    : Transaction(INVITE_FRIEND_MESSAGE, 120000, true)
    , m_jid(std::move(jid))
    , m_languageCode(std::move(languageCode))
{
}

SendInviteFriend::SendInviteFriend(std::shared_ptr<account_manager::CurrentUser> user, QString email,
                                   QString languageCode)
    : Transaction(SEND_INVITE_FRIEND, 120000, true)
    , m_email(std::move(email))
    , m_languageCode(std::move(languageCode))
    , m_user(std::move(user))
{
}

GetGeoLocation::GetGeoLocation(std::shared_ptr<object_library::JabberId> jid)
    : Transaction(GET_GEOLOCATION, TIMEOUT, true)
    , m_jid(std::move(jid))
{
}

} // namespace command_library
