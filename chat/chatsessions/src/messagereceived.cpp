/*
 * Adapts one kind of bus command to a Qt signal. Each receiver carries a single member-function
 * pointer chosen at construction, and the bus calls operator(), which forwards to that handler.
 * Every handler downcasts the command to its expected type, logs and drops it on a mismatch, then
 * emits the signal for that command. For presence and leave notices it chooses between two
 * signals.
 */
#include "messagereceived.h"

#include "command_library/chatcommands.h"
#include "command_library/errorcommand.h"
#include "object_library/jabberid.h"
#include "object_library/messagedata.h"

namespace chatsessions {

// No Qt parent; a null handler makes the receiver ignore every command.
MessageReceived::MessageReceived(Handler handler)
    : QObject(nullptr)
    , m_handler(handler)
{
}

MessageReceived::~MessageReceived() = default;

void MessageReceived::operator()(std::shared_ptr<command_library::Command> command)
{
    if (m_handler)
        (this->*m_handler)(std::move(command));
}

void MessageReceived::commandChatMessage(std::shared_ptr<command_library::Command> command)
{
    const auto chat = std::dynamic_pointer_cast<command_library::ChatMessage>(command);
    if (!chat) {
        logCastError();
        return;
    }
    // The payload must itself be a chat message record, else the cast error is logged.
    const auto message = std::dynamic_pointer_cast<object_library::ChatMessageData>(chat->getMessage());
    if (!message) {
        logCastError();
        return;
    }
    Q_EMIT notifyReceivedMessage(message);
}

void MessageReceived::commandErrorMessage(std::shared_ptr<command_library::Command> command)
{
    const auto error = std::dynamic_pointer_cast<command_library::ErrorCommand>(command);
    if (!error) {
        logCastError();
        return;
    }
    Q_EMIT notifyErrorReceived(error);
}

void MessageReceived::commandGroupChatInvitation(std::shared_ptr<command_library::Command> command)
{
    const auto invitation = std::dynamic_pointer_cast<command_library::GroupChatInvitation>(command);
    if (!invitation) {
        logCastError();
        return;
    }
    Q_EMIT notifyGroupChatInvitation(invitation);
}

void MessageReceived::commandParticipantInformation(std::shared_ptr<command_library::Command> command)
{
    const auto participant = std::dynamic_pointer_cast<command_library::ParticipantInformation>(command);
    if (!participant) {
        logCastError();
        return;
    }
    const auto who = participant->getParticipantJid();
    const auto to = participant->getToJid();
    // The user is recognised by nodes matching without regard to case: a participant alice@x sent
    // to Alice@x gives notifyUserInformation. A missing participant or recipient address counts as
    // another participant.
    if (who && to && who->getNode().compare(to->getNode(), Qt::CaseInsensitive) == 0)
        Q_EMIT notifyUserInformation(participant);
    else
        Q_EMIT notifyParticipantInformation(participant);
}

void MessageReceived::commandLeaveChatroom(std::shared_ptr<command_library::Command> command)
{
    const auto leave = std::dynamic_pointer_cast<command_library::LeaveChatroom>(command);
    if (!leave) {
        logCastError();
        return;
    }
    if (leave->getNickname().isEmpty() || !leave->getToJid())
        return;
    // Here the nickname must equal the recipient's node exactly, letter case included, for the
    // leave to count as the user's.
    if (leave->getNickname() == leave->getToJid()->getNode())
        Q_EMIT notifyUserLeaveChatroom(leave);
    else
        Q_EMIT notifyLeaveChatroom(leave);
}

} // namespace chatsessions
