/*
 * Shares contact lists between users and runs the three invitation requests of the add-contact
 * flow over the command processor. startup() creates a ContactReceived, registers it with the
 * processor under SEND_CONTACT_LIST and connects its signal to onContactReceived. That slot
 * filters each list by its sender before emitting it, and shutdown() undoes those three steps.
 * Each invitation request is held in its own member, connected to its own ready slot and sent.
 * That slot reports only when the request that signalled is the one still held.
 */
#include "contactmanager.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "command_library/commandtype.h"
#include "command_library/contactcommands.h"
#include "command_library/errordescription.h"
#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "session_manager/loginsequencecontroller.h"
#include "shared_holders/contactbase.h"

namespace contact_manager {

using command_library::Transaction;

// The processor calls this for each command registered under SEND_CONTACT_LIST. The signal carries
// the downcast list to ContactManager::onContactReceived through the connection made in startup().
void ContactReceived::operator()(std::shared_ptr<command_library::Command> command)
{
    const auto list = std::dynamic_pointer_cast<command_library::SendContacts>(command);
    // A command of another type under this id is logged and dropped, never emitted.
    if (!list) {
        LOG_ENTRY(ERROR) << "Error when converting command from base type: to subtype: ";
        return;
    }
    Q_EMIT notifyContactReceived(list);
}

ContactManager* ContactManager::getInstance()
{
    // A function-local static is built on the first call, and every caller, the login step's
    // lambda included, gets the same object.
    static ContactManager instance;
    return &instance;
}

void ContactManager::registerLoginStep()
{
    // The lambda returns the singleton, so whoever runs step 11 reaches this one manager and its
    // state.
    session_manager::LoginSequenceController::registerStepManager(11, [] { return getInstance(); });
}

void ContactManager::startup()
{
    auto* processor = command_processor::CommandProcessor::getInstance();
    // A receiver left by a startup without a shutdown is disconnected and unregistered first.
    // Otherwise two receivers would be registered, and each list would reach onContactReceived
    // twice.
    if (m_receiver) {
        disconnect(m_receiver.get(), nullptr, this, nullptr);
        processor->unregisterFunctor(m_receiver, command_library::SEND_CONTACT_LIST, -1);
    }
    // A fresh receiver is made per startup, so no connection to the old one carries over.
    m_receiver = std::make_shared<ContactReceived>();
    processor->registerFunctor(m_receiver, command_library::SEND_CONTACT_LIST, -1);
    connect(m_receiver.get(), &ContactReceived::notifyContactReceived, this, &ContactManager::onContactReceived);
    Q_EMIT notifyStartupSuccess();
}

void ContactManager::shutdown()
{
    // There is nothing to undo before the first startup or after a second shutdown.
    if (!m_receiver)
        return;
    disconnect(m_receiver.get(), &ContactReceived::notifyContactReceived, this, &ContactManager::onContactReceived);
    // A failed unregister is only logged. The receiver is released below either way, and because
    // it was disconnected first, lists it may still get no longer reach this manager.
    if (!command_processor::CommandProcessor::getInstance()->unregisterFunctor(
            m_receiver, command_library::SEND_CONTACT_LIST, -1))
        LOG_ENTRY(WARNING) << "ContactManager::shutdown can't unregister functor SEND_CONTACT_LIST";
    m_receiver.reset();
}

// The operation argument names the caller in the log, e.g. "ContactManager::sendContacts current
// user is null". This returns null when there is no user or the user has no address, and each
// caller then stops.
std::shared_ptr<object_library::JabberId> ContactManager::currentUserJid(const char* operation) const
{
    const auto user = account_manager::AccountManager::getInstance()->getCurrentUser();
    if (!user) {
        LOG_ENTRY(ERROR) << "ContactManager::" << operation << " current user is null";
        return nullptr;
    }
    if (!user->getJabberId())
        LOG_ENTRY(ERROR) << "ContactManager::" << operation << " current->getJabberId() user is null";
    return user->getJabberId();
}

void ContactManager::send(const std::shared_ptr<Transaction>& request)
{
    // Only a positive setting overrides the request's own time-out: setTransactionTimeout(200)
    // gives 200 ms, while the default 0 leaves it as built.
    if (m_timeout > 0)
        request->setTimeout(m_timeout);
    command_processor::CommandProcessor::getInstance()->addCommand(request);
}

void ContactManager::sendContacts(std::shared_ptr<object_library::JabberId> recipient,
                                  QList<std::shared_ptr<shared::ContactBase>> contacts, QString message)
{
    const auto user = currentUserJid("sendContacts");
    if (!user)
        return;
    // Items are keyed by bare address, so contacts that differ only in resource collapse to one
    // item, and the later one's name wins. A roster contact for bob followed by bob/phone named
    // "Bobby <b>" gives one item named "Bobby <b>".
    QMap<QString, QString> items;
    for (const auto& contact : contacts) {
        // Null contacts and contacts without an address are skipped silently; a list left empty is
        // still sent.
        if (!contact || !contact->getJabberId())
            continue;
        items.insert(contact->getJabberId()->getBareJabberId(), contact->getName());
    }
    if (!recipient) {
        LOG_ENTRY(ERROR) << "ContactManager::sendContacts can't create sendcontacts command";
        return;
    }
    auto command = std::make_shared<command_library::SendContacts>(user, recipient, items, message);
    LOG_ENTRY(DEBUG) << "ContactManager::sendContacts add sendcontacts command";
    // The command goes straight to the processor, not through send(): the transaction time-out
    // setting does not apply and no answer is awaited.
    command_processor::CommandProcessor::getInstance()->addCommand(command);
}

void ContactManager::onContactReceived(std::shared_ptr<command_library::SendContacts> command)
{
    if (!command) {
        LOG_ENTRY(ERROR) << "ContactManager::onContactReceived command is null";
        return;
    }
    if (!command->getFromJid()) {
        LOG_ENTRY(ERROR) << "ContactManager::onContactReceived command->getFrom() is null";
        return;
    }
    // Only a sender on the roster is accepted. getContact() gives null for anyone else, and that
    // list is logged and dropped.
    const auto from = roster::RosterManager::getInstance()->getContact(command->getFromJid());
    if (!from) {
        LOG_ENTRY(ERROR) << "ContactManager::onContactReceived from is null";
        return;
    }
    if (command->getContacts().isEmpty()) {
        LOG_ENTRY(ERROR) << "ContactManager::onContactReceived received a empty list";
        return;
    }
    // The roster contact, not the raw address, goes out, together with the bare-address-to-name
    // map and the message.
    Q_EMIT notifyContacsReceived(from, command->getContacts(), command->getMessage());
}

void ContactManager::reportError(const Transaction& request, Transaction::TransactionResult result)
{
    // A time-out gives the text "timeout". Any other failure gives the error's text, or an empty
    // string when the request holds no error.
    if (result == Transaction::TRANSACTION_TIMEOUT)
        Q_EMIT notifyErrorTransaction(QStringLiteral("timeout"));
    else
        Q_EMIT notifyErrorTransaction(request.getError() ? request.getError()->getText() : QString());
}

void ContactManager::getInviteFriendLanguage()
{
    const auto user = currentUserJid("getInviteFriendLanguage");
    if (!user)
        return;
    if (m_languagesRequest)
        disconnect(m_languagesRequest.get(), nullptr, this, nullptr);  // its answer is no longer wanted
    // The member is replaced before sending, so the ready slot can tell the held request from any
    // older one.
    m_languagesRequest = std::make_shared<command_library::InviteFriendLanguages>(user);
    LOG_ENTRY(DEBUG) << "ContactManager::getInviteFriendLanguage add InviteFriendLanguages command";
    connect(m_languagesRequest.get(), &Transaction::notifyResponseReady, this,
            &ContactManager::onInviteFriendLanguagesRequestReady);
    send(m_languagesRequest);
}

void ContactManager::onInviteFriendLanguagesRequestReady(Transaction::TransactionResult result)
{
    // Only the answer to the request held now counts.
    const auto request = m_languagesRequest;
    // The local copy keeps the request alive after the member is reset below. A call from any
    // other object, or one with no sender at all, ends here.
    if (!request || sender() != request.get())
        return;
    // The request is disconnected before reporting, so it reports at most once.
    disconnect(request.get(), nullptr, this, nullptr);
    if (result == Transaction::TRANSACTION_SUCCESS) {
        // The member is cleared before the emit, so a slot on the signal can start a new request
        // without that request being reset afterwards.
        m_languagesRequest.reset();
        Q_EMIT notifyInviteFriendLanguage(request->getLanguages());
        return;
    }
    LOG_ENTRY(ERROR) << "ContactManager::onInviteFriendLanguagesRequestReady command is null";
    // On failure, error text goes out through notifyErrorTransaction and no languages are emitted.
    reportError(*request, result);
}

void ContactManager::getInviteFriendMessage(const QString& languageCode)
{
    const auto user = currentUserJid("getInviteFriendMessage");
    if (!user)
        return;
    if (m_messageRequest)
        disconnect(m_messageRequest.get(), nullptr, this, nullptr);
    // The language code travels in the request and is read back from it in the slot, so an answer
    // is always reported with the code it was asked for.
    m_messageRequest = std::make_shared<command_library::InviteFriendMessage>(user, languageCode);
    LOG_ENTRY(DEBUG) << "ContactManager::getInviteFriendMessage add InviteFriendLanguages command";
    connect(m_messageRequest.get(), &Transaction::notifyResponseReady, this,
            &ContactManager::onInviteFriendMessageRequestReady);
    send(m_messageRequest);
}

void ContactManager::onInviteFriendMessageRequestReady(Transaction::TransactionResult result)
{
    const auto request = m_messageRequest;
    // This is the same gate as in the languages slot: an answer from a replaced request is dropped
    // whether it comes before or after the newer one's.
    if (!request || sender() != request.get())
        return;
    disconnect(request.get(), nullptr, this, nullptr);
    if (result == Transaction::TRANSACTION_SUCCESS) {
        m_messageRequest.reset();
        Q_EMIT notifyInviteFriendMessage(request->getLanguageCode(), request->getMessage());
        return;
    }
    LOG_ENTRY(ERROR) << "ContactManager::onInviteFriendMessageRequestReady command is null";
    reportError(*request, result);
}

void ContactManager::sendInviteFriend(const QString& emailAddress, const QString& languageCode)
{
    // This command takes the user object itself rather than its address, so currentUserJid() is
    // not used.
    const auto user = account_manager::AccountManager::getInstance()->getCurrentUser();
    if (!user) {
        LOG_ENTRY(ERROR) << "ContactManager::sendInviteFriend current user is null";
        return;
    }
    if (m_invitationRequest)
        disconnect(m_invitationRequest.get(), nullptr, this, nullptr);
    m_invitationRequest = std::make_shared<command_library::SendInviteFriend>(user, emailAddress, languageCode);
    LOG_ENTRY(DEBUG) << "ContactManager::sendInviteFriend command";
    connect(m_invitationRequest.get(), &Transaction::notifyResponseReady, this,
            &ContactManager::onSendInviteFriendRequestReady);
    send(m_invitationRequest);
}

void ContactManager::onSendInviteFriendRequestReady(Transaction::TransactionResult result)
{
    const auto request = m_invitationRequest;
    if (!request || sender() != request.get())
        return;
    disconnect(request.get(), nullptr, this, nullptr);
    // Every outcome, time-out included, clears the request and ends as a bool; failures never
    // reach notifyErrorTransaction.
    m_invitationRequest.reset();
    Q_EMIT notifyInviteFriendSend(result == Transaction::TRANSACTION_SUCCESS);
}

} // namespace contact_manager
