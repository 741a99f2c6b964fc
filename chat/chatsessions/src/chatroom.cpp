/*
 * Runs the owner configuration of a newly created multi-user room as two asynchronous
 * transactions. create() sends the form request, its response fills the configuration,
 * setConfiguration() submits it, and the submit's response makes the room READY. Each step keeps
 * its transaction in a member while it is queued, connects its response to a slot and drops it in
 * that slot. A failure at any step goes through processErrorResponse to emitChatroomError, which
 * sets FAILED and keeps the error; ChatroomChatSession calls emitChatroomReady directly when the
 * room needs no configuration.
 */
#include "chatroom.h"

#include "chatsessions/chatsessionbase.h"
#include "command_library/chatcommands.h"
#include "command_library/chatsessioncommandfactory.h"
#include "command_library/errordescription.h"
#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"

namespace chatsessions {

using command_library::Transaction;

Chatroom::Chatroom(std::shared_ptr<object_library::JabberId> jid, bool isChatroom)
    : QObject(nullptr)
    , m_jid(std::move(jid))
    , m_isChatroom(isChatroom)
    , m_configuration(std::make_shared<ChatroomConfiguration>())
{
    // The static initialiser runs once per process, so the error type is registered for queued
    // signal delivery before any room emits it.
    static const bool registered = [] {
        qRegisterMetaType<error_codes::ChatRoomError>("error_codes::ChatRoomError");
        return true;
    }();
    Q_UNUSED(registered);
}

Chatroom::~Chatroom()
{
    // A request still with the bus must not answer a room that is gone.
    if (m_configureRequest)
        m_configureRequest->disconnect(this);
    if (m_configurationSubmit)
        m_configurationSubmit->disconnect(this);
}

QString Chatroom::bareJid() const
{
    // Empty when the room has no address, so the signals still carry a value.
    return m_jid ? m_jid->getBareJabberId() : QString();
}

error_codes::ChatRoomError Chatroom::errorOf(const command_library::ErrorDescription* error)
{
    if (!error)
        return error_codes::ROOM_UNIDENTIFIED_ERROR;
    // Maps the stanza error condition through the shared session table.
    return ChatSessionBase::chatRoomErrorOf(error->getCondition().getValue());
}

bool Chatroom::isOwnPresence(const command_library::ParticipantInformation& presence,
                             const std::shared_ptr<object_library::JabberId>& user)
{
    // Status 110 settles the question whatever the real address says.
    if (presence.hasStatusCode(110))
        return true;
    const auto participant = presence.getParticipantJid();
    // A participant address of occupant type is a nickname address and never counts as the user,
    // even when its bare part matches.
    return user && participant && participant->getType() != object_library::JabberId::JID_ROOM_PARTICIPANT
           && participant->getBareJabberId().compare(user->getBareJabberId(), Qt::CaseInsensitive) == 0;
}

bool Chatroom::isOwnDeparture(const command_library::LeaveChatroom& leave)
{
    return leave.hasStatusCode(110);
}

void Chatroom::create()
{
    m_configureRequest = command_library::ChatSessionCommandFactory::getInstance()->createConfigureChatroomRequest(m_jid);
    // A factory failure goes through processErrorResponse with no transaction, which reports an
    // item-not-found error.
    if (!m_configureRequest) {
        processErrorResponse(Transaction::TRANSACTION_ERROR, nullptr);
        return;
    }
    connect(m_configureRequest.get(), &Transaction::notifyResponseReady, this,
            &Chatroom::onConfigureChatroomRequestReady);
    // WAITING is set before queuing, so the state is already right when the response arrives.
    m_state = WAITING;
    command_processor::CommandProcessor::getInstance()->addCommand(m_configureRequest);
}

void Chatroom::onConfigureChatroomRequestReady(Transaction::TransactionResult result)
{
    // A local copy lets the request outlive the member reset, so its form can still be read below.
    const auto request = m_configureRequest;
    if (request) {
        request->disconnect(this);
        m_configureRequest.reset();
    }
    // Success without a form counts as a failure.
    if (result == Transaction::TRANSACTION_SUCCESS && request && request->getForm()) {
        m_configuration->setConfiguration(request->getForm()->documentElement());
        m_state = FORM_RECEIVED;
        setConfiguration();
        return;
    }
    processErrorResponse(result, request);
}

void Chatroom::setConfiguration()
{
    // updateConfiguration runs before getFormFields, so the submit carries the updated fields.
    m_configuration->updateConfiguration();
    m_configurationSubmit = command_library::ChatSessionCommandFactory::getInstance()->createSetChatroomConfiguration(
        m_jid, m_configuration->getFormFields());
    if (!m_configurationSubmit) {
        processErrorResponse(Transaction::TRANSACTION_ERROR, nullptr);
        return;
    }
    connect(m_configurationSubmit.get(), &Transaction::notifyResponseReady, this,
            &Chatroom::onSetChatroomConfigurationReady);
    m_state = WAITING;
    command_processor::CommandProcessor::getInstance()->addCommand(m_configurationSubmit);
}

void Chatroom::onSetChatroomConfigurationReady(Transaction::TransactionResult result)
{
    const auto submit = m_configurationSubmit;
    if (submit) {
        submit->disconnect(this);
        m_configurationSubmit.reset();
    }
    if (result == Transaction::TRANSACTION_SUCCESS && submit) {
        emitChatroomReady();
        return;
    }
    processErrorResponse(result, submit);
}

void Chatroom::setPersistentChatroom()
{
    // These setters change only the stored configuration; they take effect when setConfiguration
    // builds the submit.
    m_configuration->setPersistentRoom(true);
    m_configuration->setMembersOnly(false);
    m_configuration->setPublicRoom(true);
    m_configuration->setMaxUsers(25);
}

void Chatroom::setPassword(const QString& password)
{
    m_configuration->setPasswordProtectedRoom(true);
    m_configuration->setRoomSecret(password);
}

void Chatroom::emitChatroomReady()
{
    m_state = READY;
    Q_EMIT notifyChatroomReady(bareJid());
}

void Chatroom::emitChatroomError(std::shared_ptr<command_library::ErrorDescription> error)
{
    m_state = FAILED;
    // The error is kept even when null; getLastError then gives null and the signal carries the
    // unidentified code.
    m_lastError = error;
    if (!error)
        LOG_ENTRY(ERROR) << "Chatroom::emitChatroomError can not create ErrorMessage!";
    Q_EMIT notifyChatroomError(bareJid(), errorOf(error.get()));
}

void Chatroom::processErrorResponse(Transaction::TransactionResult result,
                                    std::shared_ptr<Transaction> transaction)
{
    if (!transaction) {
        LOG_ENTRY(ERROR) << "Chatroom::processErrorResponse but transaction is null!";
        emitChatroomError(std::make_shared<command_library::ErrorDescription>(
            QStringLiteral("cancel"), QStringLiteral("item-not-found"), QStringLiteral("transaction is null"),
            QString()));
        return;
    }
    // An error is logged as a warning, a timeout as info and any other result as an error with its
    // number; all three end in the same signal.
    switch (result) {
    case Transaction::TRANSACTION_ERROR:
        LOG_ENTRY(WARNING) << "Chatroom::processErrorResponse for transaction " << transaction->toString();
        break;
    case Transaction::TRANSACTION_TIMEOUT:
        LOG_ENTRY(INFO) << "Chatroom::processErrorResponse for transaction " << transaction->toString();
        break;
    default:
        LOG_ENTRY(ERROR) << "Chatroom::processErrorResponsewith unknown result " << static_cast<int>(result)
                         << " for transaction:" << transaction->toString();
        break;
    }
    // The transaction's own error may be null, in which case errorOf gives the unidentified code.
    emitChatroomError(transaction->getError());
}

} // namespace chatsessions
