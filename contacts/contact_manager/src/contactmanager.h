// Contact sharing and friend invitations. The user sends a selection of
// contacts with a short message to another user and receives such lists
// from roster contacts; the add-contact window asks the service's invitation
// component for its languages and an invitation text, and has it e-mail an
// invitation.
//
// Each answer is read from the request it answers: when a newer request of
// the same kind replaced one still unanswered, the older answer is dropped,
// so it is never reported with the newer request's data, and the newer
// request's answer is reported. shutdown() unregisters the list receiver,
// so receivers do not pile up over sign-ins and each list is announced once.
#pragma once

#include "command_library/transaction.h"
#include "command_processor/processcommandfunctor.h"
#include "shared/manager.h"

#include <QList>
#include <QMap>
#include <QString>

#include <memory>

namespace command_library {
class SendContacts;
class InviteFriendLanguages;
class InviteFriendMessage;
class SendInviteFriend;
}
namespace object_library {
class JabberId;
}
namespace roster {
class Contact;
}
namespace shared {
class ContactBase;
}

namespace contact_manager {

// Hands every received contact list to the manager.
class ContactReceived : public QObject, public command_processor::ProcessCommandFunctor
{
    Q_OBJECT
public:
    void operator()(std::shared_ptr<command_library::Command> command) override;

Q_SIGNALS:
    void notifyContactReceived(std::shared_ptr<command_library::SendContacts> command);
};

class ContactManager : public shared::Manager
{
    Q_OBJECT
public:
    static ContactManager* getInstance();
    // Adds the manager to its login step (11).
    static void registerLoginStep();

    void startup() override;
    void shutdown() override;

    void sendContacts(std::shared_ptr<object_library::JabberId> recipient,
                      QList<std::shared_ptr<shared::ContactBase>> contacts, QString message);
    void getInviteFriendLanguage();
    void getInviteFriendMessage(const QString& languageCode);
    void sendInviteFriend(const QString& emailAddress, const QString& languageCode);

    // The time-out of the invitation requests (their own 120000 ms unless
    // changed).
    void setTransactionTimeout(int milliseconds) { m_timeout = milliseconds; }

Q_SIGNALS:
    void notifyErrorTransaction(QString message);
    void notifyInviteFriendSend(bool success);
    void notifyInviteFriendLanguage(QMap<QString, QString> languages);
    void notifyInviteFriendMessage(QString languageCode, QString message);
    void notifyContacsReceived(std::shared_ptr<roster::Contact> from, QMap<QString, QString> contacts,
                               QString message = QString());

public Q_SLOTS:
    void onInviteFriendLanguagesRequestReady(command_library::Transaction::TransactionResult result);
    void onInviteFriendMessageRequestReady(command_library::Transaction::TransactionResult result);
    void onSendInviteFriendRequestReady(command_library::Transaction::TransactionResult result);
    void onContactReceived(std::shared_ptr<command_library::SendContacts> command);

private:
    ContactManager() = default;
    std::shared_ptr<object_library::JabberId> currentUserJid(const char* operation) const;
    void send(const std::shared_ptr<command_library::Transaction>& request);
    void reportError(const command_library::Transaction& request,
                     command_library::Transaction::TransactionResult result);

    std::shared_ptr<command_library::InviteFriendLanguages> m_languagesRequest;
    std::shared_ptr<command_library::InviteFriendMessage> m_messageRequest;
    std::shared_ptr<command_library::SendInviteFriend> m_invitationRequest;
    std::shared_ptr<ContactReceived> m_receiver;
    int m_timeout = 0;
};

} // namespace contact_manager
