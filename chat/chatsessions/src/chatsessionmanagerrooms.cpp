// The group-chat operations of the session manager. Rooms and their
// sessions come with group chat; until then no room session is made and an
// invitation is only logged.
#include "chatsessionmanager.h"

#include "chatsessions/chatroommember.h"
#include "command_library/chatcommands.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"

namespace chatsessions {

std::shared_ptr<ChatroomChatSession> ChatSessionManager::createChatroomChatSession(
    std::shared_ptr<Chatroom>, QList<std::shared_ptr<ChatRoomMember>>, QString)
{
    LOG_ENTRY(ERROR) << "ChatSessionManager::createChatroomChatSession: group chat is not available";
    return nullptr;
}

std::shared_ptr<ChatroomChatSession> ChatSessionManager::startChatroomChatSession(
    QList<std::shared_ptr<shared::ContactBase>> contacts)
{
    if (contacts.isEmpty()) {
        LOG_ENTRY(ERROR) << "ChatSessionManager::startChatSession: received a empty destination list";
        return nullptr;
    }
    return createChatroomChatSession(nullptr, {}, QString());
}

std::shared_ptr<ChatroomChatSession> ChatSessionManager::startChatroomChatSession(std::shared_ptr<Chatroom> room,
                                                                                  QString password)
{
    return createChatroomChatSession(std::move(room), {}, std::move(password));
}

std::shared_ptr<ChatroomChatSession> ChatSessionManager::getChatroomChatSession(
    std::shared_ptr<object_library::JabberId> roomJid)
{
    if (roomJid)
        LOG_ENTRY(INFO) << "ChatSessionManager::getChatroomChatSession not exists chatroom " << roomJid->toString();
    return nullptr;
}

void ChatSessionManager::onGroupChatInvite(std::shared_ptr<command_library::GroupChatInvitation> invitation)
{
    const auto room = invitation ? invitation->getFromJid() : nullptr;
    LOG_ENTRY(INFO) << "ChatSessionManager::onGroupChatInvite: no group chat for the invitation to "
                    << (room ? room->toString() : QString());
}

} // namespace chatsessions
