// The group-chat operations of the session manager: group sessions are kept
// in the session table under their room's bare address, made for a group
// chat with contacts, for a named room, for an invitation of a roster
// contact into a room of the own server's service, or for an invitation the
// user accepted, and ended when the user has left their room.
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

// Stores the new session under its id, replacing any entry with that id. No signal is emitted
// here: joinInvitation announces its session itself, and the two start methods do not.
std::shared_ptr<ChatroomChatSession> ChatSessionManager::createChatroomChatSession(
    std::shared_ptr<Chatroom> room, QList<std::shared_ptr<ChatRoomMember>> members, QString password)
{
    auto session = std::make_shared<ChatroomChatSession>(std::move(room), std::move(members), std::move(password));
    storeSession(session);
    return session;
}

// An empty list gives null. The instant room is made first, then a PENDING participant for each
// non-null contact that is not offline; members that cannot be made are logged and skipped. With
// every contact offline the session is still created, with no members and no password.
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

// Null without a room address. An existing entry under the room's bare address is returned and the
// password is ignored; the cast gives null when that entry is a session of another kind. Otherwise
// a session with no members is created.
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

// Keyed by the bare address, so a full address finds the room. Also null when the entry is not a
// group session.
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

namespace {

// Invitations waiting for the user; a stranger sending many cannot make the
// list grow without end.
constexpr int MAX_OFFERED = 32;

// Why an invitation is not joined by itself; empty when it is.
QString whyOffered(const std::shared_ptr<object_library::JabberId>& room,
                   const std::shared_ptr<object_library::JabberId>& inviter)
{
    // The first check that applies gives the reason. The inviter must be non-null, which
    // onGroupChatInvite ensures. Example: an inviter given as room@service/nick has the room's own
    // bare address, so the second reason applies.
    if (!ChatroomManager::isOwnRoomService(room))
        return QStringLiteral("a room of another server's service");
    // A room that hides real addresses names the inviter by the inviter's
    // room address: that nickname may be anybody's.
    if (inviter->getBareJabberId().compare(room->getBareJabberId(), Qt::CaseInsensitive) == 0)
        return QStringLiteral("a room that does not say who sent it");
    if (!roster::RosterManager::getInstance()->getContact(inviter))
        return QStringLiteral("somebody who is no contact");
    return QString();
}

} // namespace

// Invitations lacking a room or an inviter are dropped without a log.
void ChatSessionManager::onGroupChatInvite(std::shared_ptr<command_library::GroupChatInvitation> invitation)
{
    const auto room = invitation ? invitation->getFromJid() : nullptr;
    const auto inviter = invitation ? invitation->getParticipantJid() : nullptr;
    if (!room || !inviter)
        return;
    QMutexLocker locker(&m_mutex);
    const QString key = sessionKey(room->getBareJabberId());
    // Only a session not yet ended blocks the invitation; joinInvitation replaces an ended one.
    if (const auto existing = getSession(key); existing && existing->getState() != ChatSessionBase::ENDED_STATE) {
        LOG_ENTRY(ERROR) << "ChatSessionManager::onGroupChatInvite from started chatroom";
        return;
    }
    // Only a roster contact's invitation into a room of the own server's
    // service pulls the user in; any other is offered to the user.
    const QString why = whyOffered(room, inviter);
    if (why.isEmpty()) {
        joinInvitation(invitation);
        return;
    }
    LOG_ENTRY(WARNING) << "ChatSessionManager::onGroupChatInvite: invitation to " << room->getBareJabberId()
                       << " from " << inviter->toString() << ", " << why << ", offered to the user";
    // Removing the room's earlier offer first lets a repeated invitation replace it without
    // evicting another. The loop then drops entries from the front of the key order until a slot
    // is free: with 32 offered, one goes, and the insert brings the count back to 32.
    m_offeredInvitations.remove(key);
    while (m_offeredInvitations.size() >= MAX_OFFERED)
        m_offeredInvitations.erase(m_offeredInvitations.begin());
    m_offeredInvitations.insert(key, invitation);
    // A new address holding only the room's bare address is emitted, dropping any resource the
    // sender had.
    Q_EMIT notifyChatroomInvitation(std::make_shared<object_library::JabberId>(room->getBareJabberId()), inviter);
}

// Callers ensure the invitation and its sender are non-null. The room's offer is cleared first, so
// a joined room is no longer listed. An open session yields null. An ended one is removed and
// ended before a session with no members and the invitation's password takes its key.
std::shared_ptr<ChatroomChatSession> ChatSessionManager::joinInvitation(
    const std::shared_ptr<command_library::GroupChatInvitation>& invitation, bool onRequest)
{
    QMutexLocker locker(&m_mutex);
    const QString key = invitation->getFromJid()->getBareJabberId();
    m_offeredInvitations.remove(sessionKey(key));
    if (const auto existing = getSession(key)) {
        if (existing->getState() != ChatSessionBase::ENDED_STATE) {
            LOG_ENTRY(ERROR) << "ChatSessionManager::onGroupChatInvite from started chatroom";
            return nullptr;
        }
        removeGroupChatSession(key);
    }
    const auto session = createChatroomChatSession(
        ChatroomManager::getInstance()->createInstantChatroom(std::make_shared<object_library::JabberId>(key)), {},
        invitation->getPassword());
    session->setJoinedOnRequest(onRequest);
    Q_EMIT notifyNewChatroomChatSession(session);
    return session;
}

// The string is reduced to its bare address before sessionKey, so a full address finds the offer.
// take consumes the offer even when joinInvitation then refuses because a session is open.
std::shared_ptr<ChatroomChatSession> ChatSessionManager::acceptChatroomInvitation(const QString& roomJid)
{
    QMutexLocker locker(&m_mutex);
    const auto invitation = m_offeredInvitations.take(sessionKey(object_library::JabberId(roomJid).getBareJabberId()));
    if (!invitation) {
        LOG_ENTRY(ERROR) << "ChatSessionManager::acceptChatroomInvitation: no invitation to " << roomJid;
        return nullptr;
    }
    LOG_ENTRY(INFO) << "ChatSessionManager::acceptChatroomInvitation: the user accepts the invitation to "
                    << invitation->getFromJid()->getBareJabberId();
    return joinInvitation(invitation, true);
}

// Same keying as acceptChatroomInvitation; unknown rooms are ignored.
void ChatSessionManager::declineChatroomInvitation(const QString& roomJid)
{
    QMutexLocker locker(&m_mutex);
    m_offeredInvitations.remove(sessionKey(object_library::JabberId(roomJid).getBareJabberId()));
}

// Keys come in the map's sorted order, not in the order the invitations arrived.
QList<QString> ChatSessionManager::getOfferedInvitations()
{
    QMutexLocker locker(&m_mutex);
    return m_offeredInvitations.keys();
}

} // namespace chatsessions
