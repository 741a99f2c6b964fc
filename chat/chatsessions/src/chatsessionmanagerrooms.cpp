// The group-chat operations of the session manager: group sessions are kept
// in the session table under their room's bare address, made for a group
// chat with contacts, for a named room, or for an invitation of a roster
// contact, and ended when the user has left their room.
#include "chatsessionmanager.h"

#include "chatsessions/chatroom.h"
#include "chatsessions/chatroomchatsession.h"
#include "chatsessions/chatroommanager.h"
#include "chatsessions/chatroommember.h"
#include "command_library/chatcommands.h"
#include "logging/logmanager.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "roster/rostermanager.h"
#include "shared_holders/contactbase.h"

#include <QMutexLocker>

namespace chatsessions {

std::shared_ptr<ChatroomChatSession> ChatSessionManager::createChatroomChatSession(
    std::shared_ptr<Chatroom> room, QList<std::shared_ptr<ChatRoomMember>> members, QString password)
{
    auto session = std::make_shared<ChatroomChatSession>(std::move(room), std::move(members), std::move(password));
    storeSession(session);
    return session;
}

std::shared_ptr<ChatroomChatSession> ChatSessionManager::startChatroomChatSession(
    QList<std::shared_ptr<shared::ContactBase>> contacts)
{
    if (contacts.isEmpty()) {
        LOG_ENTRY(ERROR) << "ChatSessionManager::startChatSession: received a empty destination list";
        return nullptr;
    }
    LOG_ENTRY(INFO) << "ChatSessionManager::startChatSession: start a Group Chat Session";
    const auto room = ChatroomManager::getInstance()->createInstantChatroom();
    QList<std::shared_ptr<ChatRoomMember>> members;
    for (const auto& contact : std::as_const(contacts)) {
        if (!contact || contact->getShowValue() == object_library::STATUS_OFFLINE)
            continue;
        const auto member = ChatRoomMemberFactory::getInstance()->createChatRoomParticipant(contact,
                                                                                            ChatRoomMember::PENDING);
        if (member)
            members << member;
        else
            LOG_ENTRY(ERROR) << "ChatSessionManager::startChatSession: can not create a member for "
                             << contact->getName();
    }
    return createChatroomChatSession(room, members, QString());
}

std::shared_ptr<ChatroomChatSession> ChatSessionManager::startChatroomChatSession(std::shared_ptr<Chatroom> room,
                                                                                  QString password)
{
    if (!room || !room->getJabberId())
        return nullptr;
    QMutexLocker locker(&m_mutex);
    const auto existing = getSession(room->getJabberId()->getBareJabberId());
    if (!existing) {
        LOG_ENTRY(INFO) << "ChatSessionManager::startChatSession start in chatroom " << room->getJabberId()->toString();
        return createChatroomChatSession(room, {}, std::move(password));
    }
    LOG_ENTRY(INFO) << "ChatSessionManager::startChatSession already started in chatroom "
                    << room->getJabberId()->toString();
    return std::dynamic_pointer_cast<ChatroomChatSession>(existing);
}

std::shared_ptr<ChatroomChatSession> ChatSessionManager::getChatroomChatSession(
    std::shared_ptr<object_library::JabberId> roomJid)
{
    if (!roomJid)
        return nullptr;
    QMutexLocker locker(&m_mutex);
    const auto session = std::dynamic_pointer_cast<ChatroomChatSession>(getSession(roomJid->getBareJabberId()));
    if (!session)
        LOG_ENTRY(INFO) << "ChatSessionManager::getChatroomChatSession not exists chatroom " << roomJid->toString();
    else
        LOG_ENTRY(INFO) << "ChatSessionManager::getChatroomChatSession exists chatroom " << roomJid->toString();
    return session;
}

void ChatSessionManager::onGroupChatInvite(std::shared_ptr<command_library::GroupChatInvitation> invitation)
{
    const auto room = invitation ? invitation->getFromJid() : nullptr;
    const auto inviter = invitation ? invitation->getParticipantJid() : nullptr;
    if (!room || !inviter)
        return;
    // Only a contact of the roster pulls the user into a room.
    if (!roster::RosterManager::getInstance()->getContact(inviter)) {
        LOG_ENTRY(WARNING) << "ChatSessionManager::onGroupChatInvite: invitation to " << room->getBareJabberId()
                           << " from " << inviter->getBareJabberId() << ", who is no contact, dropped";
        return;
    }
    QMutexLocker locker(&m_mutex);
    const QString key = room->getBareJabberId();
    if (const auto existing = getSession(key)) {
        if (existing->getState() != ChatSessionBase::ENDED_STATE) {
            LOG_ENTRY(ERROR) << "ChatSessionManager::onGroupChatInvite from started chatroom";
            return;
        }
        removeGroupChatSession(key);
    }
    const auto session = createChatroomChatSession(
        ChatroomManager::getInstance()->createInstantChatroom(std::make_shared<object_library::JabberId>(key)), {},
        invitation->getPassword());
    Q_EMIT notifyNewChatroomChatSession(session);
}

} // namespace chatsessions
