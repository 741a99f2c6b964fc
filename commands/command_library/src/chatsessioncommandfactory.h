// Builds the chat and room commands that the chat sessions and rooms send.
#pragma once

#include "command_library/chatcommands.h"
#include "command_library/errorcommand.h"

namespace command_library {

// Holds no state, so every builder's result depends only on its arguments; the private constructor
// leaves getInstance as the one way to reach it.
class ChatSessionCommandFactory
{
public:
    // Returns the same address on every call.
    static ChatSessionCommandFactory* getInstance();

    std::shared_ptr<ChatMessage> createChatMessage(std::shared_ptr<object_library::MessageData> message);
    // Shares its return type with createChatMessage; only the kind set inside differs.
    std::shared_ptr<ChatMessage> createGroupChatMessage(std::shared_ptr<object_library::MessageData> message);
    std::shared_ptr<NormalMessage> createNormalMessage(std::shared_ptr<object_library::NormalMessageData> message);
    std::shared_ptr<ErrorCommand> createErrorMessage(std::shared_ptr<ErrorDescription> error,
                                                     std::shared_ptr<object_library::JabberId> jid);
    // Builds a ChatroomStateMessage, the room's state notice with its status number.
    std::shared_ptr<ChatroomStateMessage> createChatroomConfigurationMessage(
        std::shared_ptr<object_library::JabberId> room, std::shared_ptr<object_library::MessageData> message,
        int status);
    std::shared_ptr<GroupChatInvitation> createGroupChatInvitation(
        std::shared_ptr<object_library::JabberId> room, QList<std::shared_ptr<object_library::JabberId>> jids);
    std::shared_ptr<MultiUserChatPresence> createMultiUserChatPresence(std::shared_ptr<object_library::JabberId> room,
                                                                       std::shared_ptr<object_library::JabberId> from,
                                                                       QString password);
    std::shared_ptr<ParticipantInformation> createParticipantInformation(
        std::shared_ptr<object_library::JabberId> room, std::shared_ptr<object_library::JabberId> participant,
        std::shared_ptr<object_library::RoomParticipantData> data, std::shared_ptr<object_library::JabberId> to,
        int status);
    // Overloaded: this form carries only the room, the next one also the nickname, the
    // participant's data and the addressee.
    std::shared_ptr<LeaveChatroom> createLeaveChatroomCommand(std::shared_ptr<object_library::JabberId> room);
    std::shared_ptr<LeaveChatroom> createLeaveChatroomCommand(
        std::shared_ptr<object_library::JabberId> room, const QString& nickname,
        std::shared_ptr<object_library::RoomParticipantData> data, std::shared_ptr<object_library::JabberId> to);
    // The answer fills the request's description and form later.
    std::shared_ptr<ConfigureChatroomRequest> createConfigureChatroomRequest(
        std::shared_ptr<object_library::JabberId> room);
    // Each field's values are written later as escaped text, as FormField describes.
    std::shared_ptr<SetChatroomConfiguration> createSetChatroomConfiguration(
        std::shared_ptr<object_library::JabberId> room, QList<FormField> fields);
    // Neither kind has a command class; both give no command.
    std::shared_ptr<Transaction> createVerifyChatroomExistence(std::shared_ptr<object_library::JabberId> room);
    std::shared_ptr<Transaction> createGetSubscribedChatrooms(std::shared_ptr<object_library::JabberId> jid);

private:
    // Private so that no code outside the class can make a second factory.
    ChatSessionCommandFactory() = default;
};

} // namespace command_library
