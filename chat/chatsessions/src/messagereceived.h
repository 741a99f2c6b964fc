// The receiver that turns a command of the bus into a Qt signal. The chat
// session manager, the room manager and every group chat session register
// their own, each with one of the five handlers.
#pragma once

#include "command_processor/processcommandfunctor.h"

#include <QObject>

#include <memory>

namespace command_library {
class ErrorCommand;
class GroupChatInvitation;
class LeaveChatroom;
class ParticipantInformation;
}

namespace object_library {
class ChatMessageData;
}

namespace chatsessions {

class MessageReceived : public QObject, public command_processor::ProcessCommandFunctor
{
    Q_OBJECT
public:
    using Handler = void (MessageReceived::*)(std::shared_ptr<command_library::Command>);

    explicit MessageReceived(Handler handler);
    ~MessageReceived() override;

    void operator()(std::shared_ptr<command_library::Command> command) override;

    // A chat message: notifyReceivedMessage with its record.
    void commandChatMessage(std::shared_ptr<command_library::Command> command);
    void commandErrorMessage(std::shared_ptr<command_library::Command> command);
    void commandGroupChatInvitation(std::shared_ptr<command_library::Command> command);
    // notifyUserInformation when the presence describes the signed-in user,
    // else notifyParticipantInformation.
    void commandParticipantInformation(std::shared_ptr<command_library::Command> command);
    // notifyUserLeaveChatroom when the signed-in user left, else
    // notifyLeaveChatroom; nothing without nickname or recipient.
    void commandLeaveChatroom(std::shared_ptr<command_library::Command> command);

Q_SIGNALS:
    void notifyGroupChatInvitation(std::shared_ptr<command_library::GroupChatInvitation> invitation);
    void notifyReceivedMessage(std::shared_ptr<object_library::ChatMessageData> message);
    void notifyParticipantInformation(std::shared_ptr<command_library::ParticipantInformation> participant);
    void notifyUserInformation(std::shared_ptr<command_library::ParticipantInformation> participant);
    void notifyErrorReceived(std::shared_ptr<command_library::ErrorCommand> error);
    void notifyLeaveChatroom(std::shared_ptr<command_library::LeaveChatroom> leave);
    void notifyUserLeaveChatroom(std::shared_ptr<command_library::LeaveChatroom> leave);

private:
    Handler m_handler;
};

} // namespace chatsessions
