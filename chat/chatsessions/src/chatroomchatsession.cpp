/*
 * Runs one multi-user room conversation on top of a Chatroom: it joins the room, tracks who is in
 * it, and passes messages, invitations and errors on through the base session's signals. The
 * constructor that takes members registers three receivers for occupant-addressed stanzas and
 * sends the join presence; the one-argument constructor does neither. Room presences reach
 * onRoomPresence, which sends the user's own to onUserInformation, where a NEW room is configured
 * or declared ready, and everyone else's to onParticipantInformation. Departures and member leave
 * signals end in removeMember. m_members holds members chosen for or seen in the room, and
 * m_occupants maps each active member to its normalised occupant address; m_mutex guards both, and
 * senders and leavers are looked up by that address.
 */
#include "chatroomchatsession.h"

#include "chatsessions/chatroom.h"
#include "chatsessions/chatroommanager.h"
#include "chatsessions/chatroommember.h"
#include "chatsessions/messagereceived.h"
#include "command_library/chatcommands.h"
#include "command_library/chatsessioncommandfactory.h"
#include "command_library/errorcommand.h"
#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "object_library/messagedata.h"
#include "object_library/roomparticipantdata.h"
#include "roster/contact.h"

#include <QMutexLocker>

namespace chatsessions {

using command_library::ChatSessionCommandFactory;
using object_library::JabberId;

namespace {

void logNull(const char* operation, const char* what)
{
    // Logs one error line naming the operation and the missing value.
    LOG_ENTRY(ERROR) << "ChatroomChatSession::" << operation << " " << what << " is null";
}

// Every receiver is registered for stanzas coming from room occupant addresses.
constexpr auto OCCUPANT = JabberId::JID_ROOM_PARTICIPANT;

} // namespace

// No receivers are registered here and no join presence is sent.
ChatroomChatSession::ChatroomChatSession(std::shared_ptr<Chatroom> room) : ChatSessionBase(OPEN_STATE), m_room(std::move(room))
{
}

ChatroomChatSession::ChatroomChatSession(std::shared_ptr<Chatroom> room,
                                         QList<std::shared_ptr<ChatRoomMember>> members, QString password)
    : ChatSessionBase(OPEN_STATE)
    , m_room(std::move(room))
    , m_members(std::move(members))
{
    if (!m_room) {
        logNull("constructor", "chatroom");
        return;
    }
    // The receivers are in place before the presence goes out, so the room's replies to the join
    // have a handler.
    registerToCommandProcesor();
    // The occupant address is the room plus the user's nickname, e.g. room@muc/alice; without it
    // the join is skipped while the receivers stay registered.
    const auto occupant = getChatroomUserJabberId();
    if (!occupant) {
        logNull("constructor", "getChatroomUserJabberId()");
        return;
    }
    const auto own = getOwnParticipant();
    if (!own || !own->getJabberId()) {
        logNull("constructor", own ? "getCurrentContact()->getJabberId()" : "getCurrentContact()");
        return;
    }
    // The join carries the user's real address and passes the password as given.
    sendCommand(ChatSessionCommandFactory::getInstance()->createMultiUserChatPresence(occupant, own->getJabberId(),
                                                                                      password));
}

ChatroomChatSession::~ChatroomChatSession()
{
    // Unregistering first stops further stanzas from reaching a session that is being destroyed.
    unregisterFromCommandProcessor();
    // The room can outlive the session, so its connections to this session are cut.
    if (m_room)
        m_room->disconnect(this);
}

void ChatroomChatSession::registerToCommandProcesor()
{
    // Any earlier receivers are dropped first, so a second call leaves one registration of each.
    unregisterFromCommandProcessor();
    auto* processor = command_processor::CommandProcessor::getInstance();
    // The receivers tell the user's presence from others' by nickname; the
    // session decides that itself (Chatroom::isOwnPresence), so it hears both.
    m_participantReceiver = std::make_shared<MessageReceived>(&MessageReceived::commandParticipantInformation);
    // Presences of the user and of others both arrive through onRoomPresence, which tells them
    // apart.
    processor->registerFunctor(m_participantReceiver, command_library::PARTICIPANT_INFORMATION, OCCUPANT);
    connect(m_participantReceiver.get(), &MessageReceived::notifyParticipantInformation, this,
            &ChatroomChatSession::onRoomPresence);
    connect(m_participantReceiver.get(), &MessageReceived::notifyUserInformation, this,
            &ChatroomChatSession::onRoomPresence);

    // One receiver serves both message errors and command errors.
    m_errorReceiver = std::make_shared<MessageReceived>(&MessageReceived::commandErrorMessage);
    processor->registerFunctor(m_errorReceiver, command_library::ERROR_MESSAGE, OCCUPANT);
    processor->registerFunctor(m_errorReceiver, command_library::ERROR_COMMAND, OCCUPANT);
    connect(m_errorReceiver.get(), &MessageReceived::notifyErrorReceived, this, &ChatroomChatSession::onChatroomError);

    // Both the user's and others' departures go to onRoomDeparture, which filters out the user's
    // own.
    m_leaveReceiver = std::make_shared<MessageReceived>(&MessageReceived::commandLeaveChatroom);
    processor->registerFunctor(m_leaveReceiver, command_library::LEAVE_CHATROOM, OCCUPANT);
    connect(m_leaveReceiver.get(), &MessageReceived::notifyLeaveChatroom, this,
            &ChatroomChatSession::onRoomDeparture);
    connect(m_leaveReceiver.get(), &MessageReceived::notifyUserLeaveChatroom, this,
            &ChatroomChatSession::onRoomDeparture);
}

void ChatroomChatSession::unregisterFromCommandProcessor()
{
    auto* processor = command_processor::CommandProcessor::getInstance();
    // Each receiver is unregistered for every type it was registered with, then disconnected from
    // this session; the receiver objects themselves are kept.
    if (m_participantReceiver) {
        processor->unregisterFunctor(m_participantReceiver, command_library::PARTICIPANT_INFORMATION, OCCUPANT);
        m_participantReceiver->disconnect(this);
    }
    if (m_errorReceiver) {
        processor->unregisterFunctor(m_errorReceiver, command_library::ERROR_MESSAGE, OCCUPANT);
        processor->unregisterFunctor(m_errorReceiver, command_library::ERROR_COMMAND, OCCUPANT);
        m_errorReceiver->disconnect(this);
    }
    if (m_leaveReceiver) {
        processor->unregisterFunctor(m_leaveReceiver, command_library::LEAVE_CHATROOM, OCCUPANT);
        m_leaveReceiver->disconnect(this);
    }
}

bool ChatroomChatSession::isChatroomChatSession() const
{
    // False without a room.
    return m_room && m_room->isChatroom();
}

QString ChatroomChatSession::getId() const
{
    if (!m_room) {
        logNull("getId", "room");
        return QString();
    }
    if (!m_room->getJabberId()) {
        logNull("getId", "room->getJabberId()");
        return QString();
    }
    // The session id is the room's bare address, or empty when the room or its address is missing.
    return m_room->getJabberId()->getBareJabberId();
}

std::shared_ptr<JabberId> ChatroomChatSession::getChatroomUserJabberId() const
{
    const auto own = getOwnParticipant();
    if (!own) {
        logNull("getChatroomUserJabberId", "getCurrentContact()");
        return nullptr;
    }
    // Built fresh on each call from the current nickname, so a renamed participant gets its new
    // address on the next call.
    return std::make_shared<JabberId>(getId() + QLatin1Char('/') + own->getName());
}

QString ChatroomChatSession::occupantKey(const std::shared_ptr<JabberId>& occupant)
{
    if (!occupant)
        return QString();
    // The bare part is lowercased but the nickname keeps its case: Room@MUC/Bob becomes
    // room@muc/Bob, and room@muc/bob is a different occupant.
    return occupant->getBareJabberId().toLower() + QLatin1Char('/') + occupant->getResource();
}

QList<std::shared_ptr<ChatRoomMember>> ChatroomChatSession::getMembers()
{
    QMutexLocker locker(&m_mutex);
    // Returns a copy taken under the lock, so callers iterate it without holding the mutex.
    return m_members;
}

std::shared_ptr<ChatRoomMember> ChatroomChatSession::getMemberFromNickName(const QString& nickName)
{
    for (const auto& member : getMembers()) {
        // The match ignores case and covers members of any status, unlike
        // getMemberFromOccupantJid.
        if (member && member->getName().toLower() == nickName.toLower())
            return member;
    }
    return nullptr;
}

std::shared_ptr<ChatRoomMember> ChatroomChatSession::getMemberFromJabberId(std::shared_ptr<JabberId> jid)
{
    if (!jid) {
        logNull("getMemberFromJabberId", "jid");
        return nullptr;
    }
    for (const auto& member : getMembers()) {
        // Matches on the member's real address as JabberId::compareTo with false decides; members
        // without an address are skipped.
        if (member && member->getJabberId() && jid->compareTo(member->getJabberId(), false))
            return member;
    }
    return nullptr;
}

std::shared_ptr<ChatRoomMember> ChatroomChatSession::getMemberFromOccupantJid(std::shared_ptr<JabberId> occupant)
{
    const QString key = occupantKey(occupant);
    // An address without a nickname never names an occupant.
    if (key.isEmpty() || occupant->getResource().isEmpty())
        return nullptr;
    QMutexLocker locker(&m_mutex);
    for (const auto& member : std::as_const(m_members)) {
        // Only members added through addMember have an occupant address recorded; the match is on
        // the whole normalised key, and only ACTIVE members count.
        if (member && member->getMemberStatus() == ChatRoomMember::ACTIVE && m_occupants.value(member.get()) == key)
            return member;
    }
    return nullptr;
}

bool ChatroomChatSession::compareChatroomJid(std::shared_ptr<JabberId> chatroomJid,
                                             std::shared_ptr<ChatRoomMember> member)
{
    if (!chatroomJid) {
        logNull("compareChatroomJid", "chatroomJid");
        return false;
    }
    // Only an occupant-type address carries a nickname to compare, and the comparison is
    // case-sensitive.
    if (chatroomJid->getType() != OCCUPANT)
        return false;
    if (!member) {
        logNull("compareChatroomJid", "member");
        return false;
    }
    return chatroomJid->getResource() == member->getName();
}

bool ChatroomChatSession::isMyChatroomJid(std::shared_ptr<JabberId> jid) const
{
    if (!jid) {
        logNull("isMyChatroomJid", "jid");
        return false;
    }
    const QString id = getId();
    // The bare part is compared without case; a session without an id never claims an address.
    return !id.isEmpty() && jid->getBareJabberId().compare(id, Qt::CaseInsensitive) == 0;
}

QList<std::shared_ptr<ChatRoomMember>> ChatroomChatSession::getParticipants()
{
    // Members in any other status, such as invited or left, are excluded.
    QList<std::shared_ptr<ChatRoomMember>> active;
    for (const auto& member : getMembers()) {
        if (member && member->getMemberStatus() == ChatRoomMember::ACTIVE)
            active << member;
    }
    return active;
}

QList<QString> ChatroomChatSession::getParticipantListJid()
{
    QList<QString> jids;
    for (const auto& member : getParticipants()) {
        // Members known by nickname only, without a real address, are left out.
        if (member->getJabberId())
            jids << member->getJabberId()->getBareJabberId();
    }
    return jids;
}

QString ChatroomChatSession::sendMessage(const QString& text)
{
    const auto own = getOwnParticipant();
    if (!own || !own->getJabberId()) {
        logNull("sendMessage", own ? "currentContact->getJabberId()" : "currentContact");
        return QString();
    }
    if (!m_room || !m_room->getJabberId()) {
        logNull("sendMessage", "room");
        return QString();
    }
    // Sent as a groupchat message from the user's real address to the room's bare address.
    auto message = std::make_shared<object_library::ChatMessageData>(
        object_library::MESSAGE_GROUPCHAT, text, own->getJabberId(),
        std::make_shared<JabberId>(m_room->getJabberId()->getBareJabberId()));
    sendCommand(ChatSessionCommandFactory::getInstance()->createGroupChatMessage(message));
    return QString();
}

void ChatroomChatSession::receivedMessage(std::shared_ptr<object_library::ChatMessageData> message)
{
    if (!message) {
        logNull("receivedMessage", "msg");
        return;
    }
    // Chat-state notifications and empty bodies are not conversation messages and are dropped
    // here.
    if (message->getState().getValue() != object_library::CHAT_STATE_ACTIVE || message->getBody().isEmpty()) {
        LOG_ENTRY(ERROR) << "ChatroomChatSession::receivedMessage received unexpected Stated message"
                         << message->toString();
        return;
    }
    const auto from = message->getFrom();
    if (!from) {
        logNull("receivedMessage", "msg->getFrom()");
        return;
    }
    // A sender is recognised only by an active member's recorded occupant address; the message is
    // stored and signalled with that member.
    if (const auto member = getMemberFromOccupantJid(from)) {
        addMessage(message);
        LOG_ENTRY(INFO) << "ChatroomChatSession::receivedMessage";
        Q_EMIT notifyMessageReceived(message->getBody(), message->getTimestamp(), member);
        return;
    }
    const auto own = getChatroomUserJabberId();
    if (!m_room || !m_room->getJabberId() || !own) {
        logNull("receivedMessage", !m_room ? "room" : (!own ? "getCurrentContact()" : "room->getJabberId()"));
        return;
    }
    // Compared by normalised occupant address, so a case difference in the room's bare part still
    // matches.
    if (occupantKey(from) == occupantKey(own)) {
        // The room's echo of the user's own message.
        addMessage(message);
        return;
    }
    // Messages from unknown occupants are logged, but neither stored nor signalled.
    LOG_ENTRY(ERROR) << "ChatroomChatSession::receivedMessage received a message from an member that is not in "
                        "chatroom "
                     << message->toString();
}

void ChatroomChatSession::addContact(std::shared_ptr<roster::Contact> contact)
{
    if (!contact || !contact->getJabberId()) {
        logNull("addContact", contact ? "contact->getJabberId()" : "contact");
        return;
    }
    // A member already active is not invited again; an invited or departed one may be.
    const auto existing = getMemberFromJabberId(contact->getJabberId());
    if (existing && existing->getMemberStatus() == ChatRoomMember::ACTIVE) {
        LOG_ENTRY(ERROR) << "ChatroomChatSession::addContact ctried to add contac that already was added "
                         << contact->getName();
        return;
    }
    if (!m_room || !m_room->getJabberId()) {
        logNull("addContact", "room");
        return;
    }
    // The invitation names the contact alone; the contact becomes a member only when its presence
    // arrives and onParticipantInformation creates it.
    const auto invitation = ChatSessionCommandFactory::getInstance()->createGroupChatInvitation(
        m_room->getJabberId(), {contact->getJabberId()});
    if (!invitation) {
        LOG_ENTRY(ERROR) << "ChatroomChatSession::addContact can not create GroupChatInvitation" << contact->getName();
        return;
    }
    LOG_ENTRY(INFO) << "ChatroomChatSession::addContact";
    LOG_ENTRY(DEBUG) << "\tGroupChatInvitation to " << contact->getName();
    sendCommand(invitation);
}

namespace {

// The same presence with the occupant known by its room address alone.
std::shared_ptr<command_library::ParticipantInformation> nicknameOnly(
    const command_library::ParticipantInformation& information)
{
    // The participant address is set to the sender's occupant address, dropping any real address
    // the room supplied.
    auto copy = std::make_shared<command_library::ParticipantInformation>(
        information.getFromJid(), information.getFromJid(), information.getParticipantData(), information.getToJid(),
        information.getStatus());
    // The status codes are copied so that 110 and 201 still reach the own-presence test and
    // onUserInformation.
    copy->setStatusCodes(information.getStatusCodes());
    return copy;
}

} // namespace

void ChatroomChatSession::onRoomPresence(std::shared_ptr<command_library::ParticipantInformation> information)
{
    // Presences from other rooms are ignored before any rewriting.
    if (!information || !isMyChatroomJid(information->getFromJid()))
        return;
    // A room of another server's service may claim any real address: its
    // occupants are known by nickname only, never as a roster contact or a
    // member chosen for the chat, and the user only by the room's status 110.
    if (!ChatroomManager::isOwnRoomService(m_room ? m_room->getJabberId() : nullptr))
        information = nicknameOnly(*information);
    const auto own = getOwnParticipant();
    // The user's real address is passed, so a room that names it counts as the user even without
    // status 110.
    if (Chatroom::isOwnPresence(*information, own ? own->getJabberId() : nullptr))
        onUserInformation(information);
    else
        onParticipantInformation(information);
}

void ChatroomChatSession::onUserInformation(std::shared_ptr<command_library::ParticipantInformation> information)
{
    if (!information || !information->getFromJid()) {
        logNull("onUserInformation", information ? "participantInformation->getFromJid()" : "participantInformation");
        return;
    }
    // m_mutex is held for the rest of the method, including the room's create or ready call.
    QMutexLocker locker(&m_mutex);
    if (!isMyChatroomJid(information->getFromJid()))
        return;
    if (!information->getParticipantData() || !m_room) {
        logNull("onUserInformation",
                m_room ? "participantInformation->getParticipantInformation()" : "room");
        return;
    }
    // Only an own presence that finds the room NEW decides its fate; later ones, including those
    // while WAITING, only update the user's participant below.
    if (m_room->getState() == Chatroom::NEW) {
        // 201: the server made the room for us and waits for its
        // configuration; any other own presence (110, 100, 170...) means the
        // room is open to us as it is.
        const bool owner = information->getParticipantData()->getAffiliation().getValue()
                           == object_library::AFFILIATION_OWNER;
        // Example: owner affiliation with status 201 starts the two-step configuration, and
        // invitations wait for notifyChatroomReady. An owner presence without 201, or a non-owner
        // with 201, makes the room ready at once. UniqueConnection keeps a repeated 201 from
        // connecting twice.
        if (owner && information->hasStatusCode(201)) {
            connect(m_room.get(), &Chatroom::notifyChatroomReady, this, &ChatroomChatSession::onChatroomReady,
                    Qt::UniqueConnection);
            m_room->create();
        } else {
            m_room->emitChatroomReady();
        }
    }
    const auto own = getOwnParticipant();
    if (!own) {
        LOG_ENTRY(ERROR) << "ChatroomChatSession::onUserInformation currentContact is null";
        return;
    }
    // The user's own participant is updated in every room state, after the room step.
    ChatRoomMemberFactory::getInstance()->updateChatRoomParticipant(own, information);
    LOG_ENTRY(INFO) << "ChatroomChatSession::onUserInformation update currentContact " << own->toString();
}

void ChatroomChatSession::onChatroomReady(QString)
{
    if (!m_room || !m_room->getJabberId()) {
        logNull("onChatroomReady", "room");
        return;
    }
    // Disconnecting first means a second ready signal sends no second round of invitations.
    disconnect(m_room.get(), &Chatroom::notifyChatroomReady, this, &ChatroomChatSession::onChatroomReady);
    QMutexLocker locker(&m_mutex);
    // One invitation each: servers read only the first invitee of a message.
    for (const auto& member : std::as_const(m_members)) {
        if (!member || !member->getJabberId())
            continue;
        LOG_ENTRY(INFO) << "ChatroomChatSession::onChatroomReady send GroupChatInvitation to " << member->getName();
        // Every listed member is marked INVITED before its invitation goes out, whatever its
        // earlier status.
        member->setMemberStatus(ChatRoomMember::INVITED);
        sendCommand(ChatSessionCommandFactory::getInstance()->createGroupChatInvitation(m_room->getJabberId(),
                                                                                        {member->getJabberId()}));
    }
}

void ChatroomChatSession::addMember(const std::shared_ptr<ChatRoomMember>& member, const QString& occupant)
{
    // UniqueConnection keeps a re-added member from reaching onParticipantOffline twice for one
    // leave.
    connect(member.get(), &ChatRoomMember::notifyLeave, this, &ChatroomChatSession::onParticipantOffline,
            Qt::UniqueConnection);
    // The status is set before the lock is taken; the member becomes ACTIVE even when it is
    // already listed.
    member->setMemberStatus(ChatRoomMember::ACTIVE);
    QMutexLocker locker(&m_mutex);
    if (!m_members.contains(member))
        m_members.append(member);
    // insert replaces any earlier occupant address, so a member that rejoins under a new nickname
    // is found by the new one.
    m_occupants.insert(member.get(), occupant);
    // Signalled on every call, also for a member that was already listed.
    Q_EMIT notifyContactAdded(member);
}

void ChatroomChatSession::onParticipantInformation(
    std::shared_ptr<command_library::ParticipantInformation> information)
{
    if (!information || !information->getFromJid()) {
        logNull("onParticipantInformation",
                information ? "participantInformation->getFromJid()" : "participantInformation");
        return;
    }
    if (!isMyChatroomJid(information->getFromJid()))
        return;
    const auto participant = information->getParticipantJid();
    if (!participant) {
        logNull("onParticipantInformation", "participantInformation->getParticipantJid()");
        return;
    }
    auto* factory = ChatRoomMemberFactory::getInstance();
    // The key comes from the sender address, which is the occupant the presence is about.
    const QString occupant = occupantKey(information->getFromJid());
    // A presence from a known occupant only refreshes that member; the log says "not added"
    // because no new member results.
    if (const auto member = getMemberFromOccupantJid(information->getFromJid())) {
        factory->updateChatRoomParticipant(member, information);
        LOG_ENTRY(INFO) << "ChatroomChatSession::onParticipantInformation participant NOT added "
                        << information->toString();
        return;
    }
    // A member chosen for the group chat arrives: a presence names its real
    // address (never a nickname alone).
    if (participant->getType() != OCCUPANT) {
        for (const auto& member : getMembers()) {
            if (!member || member->getMemberStatus() == ChatRoomMember::ACTIVE || !member->getJabberId()
                || member->getJabberId()->getBareJabberId().compare(participant->getBareJabberId(),
                                                                   Qt::CaseInsensitive)
                       != 0)
                continue;
            factory->updateChatRoomParticipant(member, information);
            addMember(member, occupant);
            LOG_ENTRY(INFO) << "ChatroomChatSession::onParticipantInformation participant added "
                            << information->toString();
            return;
        }
    }
    // Anyone else, including a chosen member known only by nickname, becomes a new member built
    // from the presence.
    const auto member = factory->createChatRoomParticipant(information);
    if (!member) {
        LOG_ENTRY(INFO) << "ChatroomChatSession::onParticipantInformation participant NOT added "
                        << information->toString();
        return;
    }
    addMember(member, occupant);
    LOG_ENTRY(INFO) << "ChatroomChatSession::onParticipantInformation participant added " << information->toString();
}

void ChatroomChatSession::onRoomDeparture(std::shared_ptr<command_library::LeaveChatroom> leave)
{
    // The user's own departure is the session manager's.
    if (leave && !Chatroom::isOwnDeparture(*leave))
        onLeaveChatroom(leave);
}

void ChatroomChatSession::onLeaveChatroom(std::shared_ptr<command_library::LeaveChatroom> leave)
{
    if (!leave || !leave->getFromJid()) {
        logNull("onLeaveChatroom", leave ? "leave->getFromJid()" : "leave");
        return;
    }
    if (!isMyChatroomJid(leave->getFromJid()))
        return;
    // A leave without a nickname cannot name an occupant, so it is refused before the lookup.
    if (leave->getNickname().isEmpty()) {
        logNull("onLeaveChatroom", "leave->getParticipantJid()");
        return;
    }
    // Looked up by the sender's occupant address, as messages are.
    const auto member = getMemberFromOccupantJid(leave->getFromJid());
    if (!member) {
        LOG_ENTRY(ERROR) << "ChatroomChatSession::onLeaveChatroom participant " << leave->getNickname()
                         << " isn't in chatroom.";
        return;
    }
    removeMember(member);
    LOG_ENTRY(INFO) << "ChatroomChatSession::onLeaveChatroom participant " << leave->getNickname()
                    << " leave chatroom";
}

void ChatroomChatSession::onParticipantOffline(const QString& nickname)
{
    // By the member's own occupant address: a member of another case is
    // somebody else.
    const auto member = getMemberFromOccupantJid(std::make_shared<JabberId>(getId() + QLatin1Char('/') + nickname));
    if (!member) {
        LOG_ENTRY(ERROR) << "ChatroomChatSession::onLeaveChatroom participant " << nickname << " isn't in chatroom.";
        return;
    }
    removeMember(member);
    LOG_ENTRY(INFO) << "ChatroomChatSession::onLeaveChatroom participant " << nickname << " leave chatroom";
}

void ChatroomChatSession::removeMember(const std::shared_ptr<ChatRoomMember>& member)
{
    // Disconnecting first stops the member's leave signal from re-entering this session during
    // removal.
    member->disconnect(this);
    {
        // Only the list and map changes run under the lock; the status change and the signal run
        // outside it.
        QMutexLocker locker(&m_mutex);
        m_members.removeAll(member);
        m_occupants.remove(member.get());
    }
    // LEFT is set after removal, when lookups no longer return the member.
    member->setMemberStatus(ChatRoomMember::LEFT);
    Q_EMIT notifyContactLeave(member);
}

void ChatroomChatSession::onChatroomError(std::shared_ptr<command_library::ErrorCommand> error)
{
    // An error needs a sender and a description; the log names the first one missing.
    if (!error || !error->getFromJid() || !error->getErrorDescription()) {
        logNull("onChatroomError", !error ? "cmd" : (!error->getFromJid() ? "cmd->getFromJid()" : "cmd->getError()"));
        return;
    }
    if (!isMyChatroomJid(error->getFromJid()))
        return;
    if (!m_room) {
        logNull("onChatroomError", "room");
        return;
    }
    // A message the room refused once the user is in it (a visitor may not
    // speak, say) leaves the room as it is: the conversation goes on.
    if (error->getStanzaType() == QLatin1String("message") && m_room->getState() == Chatroom::READY) {
        const auto description = error->getErrorDescription();
        LOG_ENTRY(WARNING) << "ChatroomChatSession::onChatroomError: the room refused a message: "
                           << description->getCondition().getDescription();
        Q_EMIT notifyAnErrorOccurs(chatRoomErrorOf(description->getCondition().getValue()));
        return;
    }
    // Any other error, or a message error before the room is READY, fails the whole room through
    // its error signal.
    m_room->emitChatroomError(error->getErrorDescription());
}

void ChatroomChatSession::sendGone()
{
    if (!m_room || !m_room->getJabberId()) {
        logNull("sendGone", "room");
        return;
    }
    const auto occupant = getChatroomUserJabberId();
    // Without a nickname no leave is sent; getChatroomUserJabberId has already logged why.
    if (!occupant)
        return;
    const auto leave = ChatSessionCommandFactory::getInstance()->createLeaveChatroomCommand(occupant);
    if (!leave) {
        LOG_ENTRY(ERROR) << "ChatroomChatSession::sendGone can't create leave chatroom";
        return;
    }
    LOG_ENTRY(INFO) << "ChatroomChatSession::sendGone send leave chatroom ";
    LOG_ENTRY(DEBUG) << leave->toString();
    sendCommand(leave);
}

void ChatroomChatSession::leaveChatroomChatSession()
{
    const auto occupant = getChatroomUserJabberId();
    if (!occupant) {
        logNull("leaveChatroomChatSession", "getChatroomUserJabberId()");
        return;
    }
    // Sends the same leave presence to the user's occupant address as sendGone.
    sendCommand(ChatSessionCommandFactory::getInstance()->createLeaveChatroomCommand(occupant));
}

} // namespace chatsessions
