/*
 * Carries out peer requests that the translator has already read and checked. operator() builds
 * one reply per well-formed IBB command. It either copies a refusal made during reading or hands
 * the request to the process method of its subcommand. Each process method moves the shared
 * TransferSession to its next state and returns CHUNK_ACCEPTED or an error condition; any other
 * result becomes an error reply through refuse() and cancels the session. The reply goes to the
 * command processor, addressed back to the sender under the same transaction id.
 */
#include "transferfunctor.h"

#include "command_processor/commandprocessor.h"
#include "ibb/transfersession.h"
#include "logging/logmanager.h"

namespace ibb {

using namespace command_library;

// Sets the error code, type and condition together, so a reply never carries a condition without
// its legacy pair; e.g. NOT_ACCEPTABLE gives 406 with type modify, and any condition not listed
// keeps 400 with type modify.
void refuse(IBBCommand& command, ErrorCondition condition)
{
    struct Legacy {
        int code;
        ErrorType type;
    };
    Legacy legacy{400, ERROR_TYPE_MODIFY};
    switch (condition) {
    case FORBIDDEN:
        legacy = {403, ERROR_TYPE_CANCEL};
        break;
    case ITEM_NOT_FOUND:
        legacy = {404, ERROR_TYPE_CANCEL};
        break;
    case NOT_ACCEPTABLE:
        legacy = {406, ERROR_TYPE_MODIFY};
        break;
    case UNEXPECTED_REQUEST:
        legacy = {400, ERROR_TYPE_WAIT};
        break;
    case INTERNAL_SERVER_ERROR:
    case RESOURCE_CONSTRAINT:
        legacy = {500, ERROR_TYPE_WAIT};
        break;
    case FEATURE_NOT_IMPLEMENTED:
        legacy = {501, ERROR_TYPE_CANCEL};
        break;
    default:
        break;
    }
    command.setErrorCode(static_cast<IBBCommand::ErrorCodes>(legacy.code));
    command.setErrorType(legacy.type);
    command.setErrorCondition(condition);
}

// Malformed input (null, another command type, or a failed cast) is only logged and gets no reply
// at all.
void TransferFunctor::operator()(std::shared_ptr<Command> command)
{
    if (!command) {
        LOG_ENTRY(ERROR) << "operator(): null pointer to Command";
        return;
    }
    if (command->getType() != IBB_COMMAND) {
        LOG_ENTRY(ERROR) << "operator(): unknown command type " << getCommandTypeName(command->getType());
        return;
    }
    const auto request = std::dynamic_pointer_cast<IBBCommand>(command);
    if (!request) {
        LOG_ENTRY(ERROR) << "operator(): cannot cast Command into IBBCommand";
        return;
    }
    const std::shared_ptr<TransferSession> session = request->getSession();
    // The reply reuses the request's transaction id and is addressed to the request's sender,
    // which is how it answers that request.
    auto reply = std::make_shared<IBBCommand>(request->getTransactionId());
    reply->setAnsweredSubCommand(request->getSubCommand());
    reply->setToJid(request->getFromJid());
    reply->setSession(session);

    if (request->getErrorCode() != IBBCommand::ERROR_NONE) {
        // Refused while it was read; a session it reached ends with it.
        reply->setErrorCode(request->getErrorCode());
        reply->setErrorType(request->getErrorType());
        reply->setErrorCondition(request->getErrorCondition());
        if (session)
            session->cancel();
    } else if (!session) {
        LOG_ENTRY(ERROR) << "operator(): command has no pointer to IBB session";
        refuse(*reply, ITEM_NOT_FOUND);
    } else {
        // An unknown subcommand leaves this value unchanged, so it is refused as an unexpected
        // request.
        int outcome = UNEXPECTED_REQUEST;
        switch (request->getSubCommand()) {
        case IBBCommand::INITIATE_STREAM:
            outcome = processInitiateStream(request);
            break;
        case IBBCommand::OPEN_STREAM:
            outcome = processOpenStream(request);
            break;
        case IBBCommand::DATA_STREAM:
            outcome = processDataStream(request);
            break;
        case IBBCommand::CLOSE_STREAM:
            outcome = processCloseStream(request);
            break;
        default:
            LOG_ENTRY(WARNING) << "operator(): error in processing subcommand " << request->getSubCommand();
        }
        if (outcome != TransferSession::CHUNK_ACCEPTED) {
            LOG_ENTRY(ERROR) << "operator(): session '" << session->getSid()
                             << "' is in wrong state; cancelling the session";
            // The process methods return either CHUNK_ACCEPTED or an ErrorCondition value, which
            // is why the int can be cast back here.
            refuse(*reply, static_cast<ErrorCondition>(outcome));
            session->cancel();
        }
    }
    command_processor::CommandProcessor::getInstance()->addCommand(reply);
}

int TransferFunctor::processInitiateStream(std::shared_ptr<IBBCommand> command) const
{
    const auto session = command->getSession();
    // A repeated offer on an INITIATED session is accepted again; an offer in any later state is
    // out of order.
    if (session->getState() != TransferSession::NIL && session->getState() != TransferSession::INITIATED)
        return UNEXPECTED_REQUEST;
    session->changeState(TransferSession::INITIATED);
    return TransferSession::CHUNK_ACCEPTED;
}

int TransferFunctor::processOpenStream(std::shared_ptr<IBBCommand> command) const
{
    const auto session = command->getSession();
    if (session->getState() != TransferSession::INITIATED)
        return UNEXPECTED_REQUEST;
    session->changeState(TransferSession::OPENED);
    session->setFrom(command->getFromJid());
    session->setTo(command->getToJid());
    // The file exists from the open on, so an empty file completes too.
    if (!session->openFile())
        return INTERNAL_SERVER_ERROR;
    session->fireSessionStarted();
    return TransferSession::CHUNK_ACCEPTED;
}

int TransferFunctor::processDataStream(std::shared_ptr<IBBCommand> command) const
{
    // The block was checked and written while the stanza was read.
    const auto session = command->getSession();
    if (session->getState() != TransferSession::OPENED && session->getState() != TransferSession::TRANSFERRING)
        return UNEXPECTED_REQUEST;
    // Calling changeState even when already TRANSFERRING refreshes the last-activity time from
    // which the manager's purge measures idleness.
    session->changeState(TransferSession::TRANSFERRING);
    session->fireSessionInProgress();
    return TransferSession::CHUNK_ACCEPTED;
}

int TransferFunctor::processCloseStream(std::shared_ptr<IBBCommand> command) const
{
    const auto session = command->getSession();
    // A close gets no state check. On an outgoing session it cancels and reports failure; on an
    // incoming one finishReceiving decides between success and failure.
    if (session->getDirection() == TransferSession::WRITE) {
        // The receiver gave up on our stream.
        session->cancel();
        return TransferSession::CHUNK_ACCEPTED;
    }
    session->finishReceiving();
    return TransferSession::CHUNK_ACCEPTED;
}

} // namespace ibb
