/*
 * Gives one shared factory that wraps each chat and room command in a shared pointer, handing its
 * arguments straight to that command's constructor. Each argument is taken by value and moved into
 * the new command, so the factory keeps nothing. The one-to-one and room message builders differ
 * only in the kind they pass to ChatMessage, so a receiver tells the two apart by the command's
 * kind alone.
 */
#include "chatsessioncommandfactory.h"

namespace command_library {

// A function-local static is built on the first call, and C++ makes that first build happen only
// once even across threads; the returned address stays valid until the program ends.
ChatSessionCommandFactory* ChatSessionCommandFactory::getInstance()
{
    static ChatSessionCommandFactory instance;
    return &instance;
}

std::shared_ptr<ChatMessage> ChatSessionCommandFactory::createChatMessage(
    std::shared_ptr<object_library::MessageData> message)
{
    // Kind CHAT_MESSAGE (3) marks a one-to-one message.
    return std::make_shared<ChatMessage>(CHAT_MESSAGE, std::move(message));
}

std::shared_ptr<ChatMessage> ChatSessionCommandFactory::createGroupChatMessage(
    std::shared_ptr<object_library::MessageData> message)
{
    // Kind GROUPCHAT_MESSAGE (24) marks a room message, built with the same ChatMessage class.
    return std::make_shared<ChatMessage>(GROUPCHAT_MESSAGE, std::move(message));
}

std::shared_ptr<NormalMessage> ChatSessionCommandFactory::createNormalMessage(
    std::shared_ptr<object_library::NormalMessageData> message)
{
    // The kind is left to NormalMessage's constructor; setType can change it afterwards.
    return std::make_shared<NormalMessage>(std::move(message));
}

std::shared_ptr<ErrorCommand> ChatSessionCommandFactory::createErrorMessage(
    std::shared_ptr<ErrorDescription> error, std::shared_ptr<object_library::JabberId> jid)
{
    // The fixed text "message" is passed ahead of the error and the address, which go through
    // unchanged.
    return std::make_shared<ErrorCommand>(QStringLiteral("message"), std::move(error), std::move(jid));
}

// Yields a ChatroomStateMessage; the status is stored as given and read back by getStatus.
std::shared_ptr<ChatroomStateMessage> ChatSessionCommandFactory::createChatroomConfigurationMessage(
    std::shared_ptr<object_library::JabberId> room, std::shared_ptr<object_library::MessageData> message, int status)
{
    return std::make_shared<ChatroomStateMessage>(std::move(room), std::move(message), status);
}

// An empty list is accepted; getParticipantJid then gives none.
std::shared_ptr<GroupChatInvitation> ChatSessionCommandFactory::createGroupChatInvitation(
    std::shared_ptr<object_library::JabberId> room, QList<std::shared_ptr<object_library::JabberId>> jids)
{
    return std::make_shared<GroupChatInvitation>(std::move(room), std::move(jids));
}

std::shared_ptr<MultiUserChatPresence> ChatSessionCommandFactory::createMultiUserChatPresence(
    std::shared_ptr<object_library::JabberId> room, std::shared_ptr<object_library::JabberId> from, QString password)
{
    return std::make_shared<MultiUserChatPresence>(std::move(room), std::move(from), std::move(password));
}

// The status is stored as given here, before any later setStatusCodes call.
std::shared_ptr<ParticipantInformation> ChatSessionCommandFactory::createParticipantInformation(
    std::shared_ptr<object_library::JabberId> room, std::shared_ptr<object_library::JabberId> participant,
    std::shared_ptr<object_library::RoomParticipantData> data, std::shared_ptr<object_library::JabberId> to,
    int status)
{
    return std::make_shared<ParticipantInformation>(std::move(room), std::move(participant), std::move(data),
                                                    std::move(to), status);
}

// The room-only form, with no nickname, participant or addressee.
std::shared_ptr<LeaveChatroom> ChatSessionCommandFactory::createLeaveChatroomCommand(
    std::shared_ptr<object_library::JabberId> room)
{
    return std::make_shared<LeaveChatroom>(std::move(room));
}

// The nickname is copied from the reference; the pointers are moved.
std::shared_ptr<LeaveChatroom> ChatSessionCommandFactory::createLeaveChatroomCommand(
    std::shared_ptr<object_library::JabberId> room, const QString& nickname,
    std::shared_ptr<object_library::RoomParticipantData> data, std::shared_ptr<object_library::JabberId> to)
{
    return std::make_shared<LeaveChatroom>(std::move(room), nickname, std::move(data), std::move(to));
}

// The request's form stays none until the answer sets it.
std::shared_ptr<ConfigureChatroomRequest> ChatSessionCommandFactory::createConfigureChatroomRequest(
    std::shared_ptr<object_library::JabberId> room)
{
    return std::make_shared<ConfigureChatroomRequest>(std::move(room));
}

std::shared_ptr<SetChatroomConfiguration> ChatSessionCommandFactory::createSetChatroomConfiguration(
    std::shared_ptr<object_library::JabberId> room, QList<FormField> fields)
{
    return std::make_shared<SetChatroomConfiguration>(std::move(room), std::move(fields));
}

std::shared_ptr<Transaction> ChatSessionCommandFactory::createVerifyChatroomExistence(
    std::shared_ptr<object_library::JabberId>)
{
    return nullptr;
}

std::shared_ptr<Transaction> ChatSessionCommandFactory::createGetSubscribedChatrooms(
    std::shared_ptr<object_library::JabberId>)
{
    return nullptr;
}

} // namespace command_library
