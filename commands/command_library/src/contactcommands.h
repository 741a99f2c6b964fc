// Sending contacts to another user, inviting a friend by e-mail through the
// service's invitation component, and asking a contact for its position.
#pragma once

#include "command_library/transaction.h"

#include <QMap>
#include <QString>

#include <memory>

namespace account_manager {
class CurrentUser;
}

namespace command_library {

// A plain command that carries contacts and a note from one user to another and expects no answer.
class SendContacts : public Command
{
public:
    // Contacts: bare address text to display name.
    SendContacts(std::shared_ptr<object_library::JabberId> from, std::shared_ptr<object_library::JabberId> to,
                 QMap<QString, QString> contacts, QString message);

    // Overrides the base default of none, so this command reports its sender.
    std::shared_ptr<object_library::JabberId> getFromJid() const override { return m_from; }
    std::shared_ptr<object_library::JabberId> getToJid() const { return m_to; }
    // Returns a copy; QMap shares its data implicitly, so the copy is cheap.
    QMap<QString, QString> getContacts() const { return m_contacts; }
    QString getMessage() const { return m_message; }

private:
    std::shared_ptr<object_library::JabberId> m_from;
    std::shared_ptr<object_library::JabberId> m_to;
    QMap<QString, QString> m_contacts;
    QString m_message;
};

// Asks for the languages an invitation can be written in; the map is empty until setLanguages
// stores the answer.
class InviteFriendLanguages : public Transaction
{
public:
    explicit InviteFriendLanguages(std::shared_ptr<object_library::JabberId> jid);
    std::shared_ptr<object_library::JabberId> getJabberId() const { return m_jid; }
    // Language code (ISO 639-3) to language name.
    QMap<QString, QString> getLanguages() const { return m_languages; }
    void setLanguages(const QMap<QString, QString>& languages) { m_languages = languages; }

private:
    std::shared_ptr<object_library::JabberId> m_jid;
    QMap<QString, QString> m_languages;
};

// Asks for the invitation text in one language; the text is empty until setMessage stores the
// answer.
class InviteFriendMessage : public Transaction
{
public:
    InviteFriendMessage(std::shared_ptr<object_library::JabberId> jid, QString languageCode);
    std::shared_ptr<object_library::JabberId> getJabberId() const { return m_jid; }
    QString getLanguageCode() const { return m_languageCode; }
    QString getMessage() const { return m_message; }
    void setMessage(const QString& message) { m_message = message; }

private:
    std::shared_ptr<object_library::JabberId> m_jid;
    QString m_languageCode;
    QString m_message;
};

// Sends an invitation to an e-mail address in the chosen language, on behalf of the CurrentUser it
// holds.
class SendInviteFriend : public Transaction
{
public:
    SendInviteFriend(std::shared_ptr<account_manager::CurrentUser> user, QString email, QString languageCode);
    QString getEmail() const { return m_email; }
    QString getLanguageCode() const { return m_languageCode; }
    std::shared_ptr<account_manager::CurrentUser> getCurrentUser() const { return m_user; }

private:
    QString m_email;
    QString m_languageCode;
    std::shared_ptr<account_manager::CurrentUser> m_user;
};

// Asks for a contact's position; latitude and longitude read 0 until the answer sets them.
class GetGeoLocation : public Transaction
{
public:
    // Passed by the constructor as this request's wait, shorter than the 120000 the invitation
    // requests use.
    static constexpr int TIMEOUT = 15000;

    explicit GetGeoLocation(std::shared_ptr<object_library::JabberId> jid);
    std::shared_ptr<object_library::JabberId> getJabberId() const { return m_jid; }
    double getLatitude() const { return m_latitude; }
    double getLongitude() const { return m_longitude; }
    void setLatitude(const double& latitude) { m_latitude = latitude; }
    void setLongitude(const double& longitude) { m_longitude = longitude; }

private:
    std::shared_ptr<object_library::JabberId> m_jid;
    // Zero until setLatitude stores the answer.
    double m_latitude = 0;
    double m_longitude = 0;
};

} // namespace command_library
