/*
 * Models one occupant of a room and builds occupants from roster contacts, bare addresses or room
 * presences. A ChatRoomMember combines its own Affiliation and Role objects with an optional
 * roster contact. Its capabilities are the OR of contact, role, affiliation and widget bits, and
 * its name, presence, personal message and avatar come from the contact when it has one. Each
 * member follows the roster: a contact added under its address becomes its contact and marks it
 * ACTIVE, a removal marks it LEFT, and notifyMemberUpdated tells listeners. The singleton
 * ChatRoomMemberFactory fills a role capability table once and stamps capabilities onto new and
 * updated members.
 */
#include "chatroommember.h"

#include "command_library/chatcommands.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "service_domains/serviceenums.h"
#include "shared_holders/avatarbase.h"
#include "shared_holders/contactbase.h"

namespace chatsessions {

namespace {

// Logger tagged with this file's name and the caller's line.
logging::LoggerBase& log(logging::LogLevel level, int line)
{
    return logging::LogManager::getInstance()->getLogger(level, line, QStringLiteral("src/chatroommember.cpp"));
}

} // namespace

ChatRoomMember::ChatRoomMember(std::shared_ptr<object_library::JabberId> jid, const QString& name,
                               std::shared_ptr<Affiliation> affiliation, std::shared_ptr<Role> role,
                               MemberStatus status, std::shared_ptr<shared::ContactBase> contact)
    : QObject(nullptr)
    , shared::JabberUser(std::move(jid), name, 0)
    , m_affiliation(affiliation ? std::move(affiliation)
                                : std::make_shared<Affiliation>(object_library::AFFILIATION_NONE, 0))
    , m_role(role ? std::move(role) : std::make_shared<Role>(object_library::ROLE_NONE, 0))
    , m_status(status)
    , m_contact(std::move(contact))
{
    if (m_contact)
        connectSignals();
    // The roster connections are made for every member, with or without a contact, so that a
    // contact added later is picked up.
    auto* roster = roster::RosterManager::getInstance();
    connect(roster, &roster::RosterManager::notifyContactAdded, this, &ChatRoomMember::onContactAdded);
    connect(roster, &roster::RosterManager::notifyContactRemoved, this, &ChatRoomMember::onContactRemoved);
}

ChatRoomMember::~ChatRoomMember() = default;

void ChatRoomMember::connectSignals()
{
    // Presence and name changes of the contact are both re-emitted as notifyMemberUpdated.
    connect(m_contact.get(), &shared::ContactBase::notifyPresenceUpdated, this, &ChatRoomMember::onContactUpdated);
    connect(m_contact.get(), &shared::ContactBase::notifyNameUpdated, this, &ChatRoomMember::onContactUpdated);
}

unsigned long ChatRoomMember::getWidgetCapabilities() const
{
    const auto jid = getJabberId();
    // The address type alone grants a widget the send-message bit.
    return jid && jid->getType() == object_library::JabberId::JID_WIDGET ? ROOM_SEND_MESSAGE_CAPABILITY : 0;
}

unsigned long ChatRoomMember::getCapabilities() const
{
    const unsigned long contactBits = m_contact ? m_contact->getCapabilities() : 0;
    // The bits are ORed together, e.g. a participant role with send and nickname bits and no
    // contact gives exactly those two bits.
    return contactBits | m_role->getCapabilities() | m_affiliation->getCapabilities() | getWidgetCapabilities();
}

bool ChatRoomMember::hasCapability(unsigned long capability) const
{
    // A member who left, or an announcement user, has no capability; otherwise every requested bit
    // must be set, so asking for two bits fails if either one is missing.
    if (m_status == LEFT || isAnnouncementUser())
        return false;
    return (getCapabilities() & capability) == capability;
}

QString ChatRoomMember::getNickName() const
{
    // The contact's name wins over the name given at construction.
    return m_contact ? m_contact->getName() : shared::JabberUser::getName();
}

object_library::PresenceStatusEnum ChatRoomMember::getStatus(bool offlineWhenUnknown) const
{
    // The contact's show value counts only once the contact is loaded; otherwise the caller
    // chooses between offline and chat.
    if (m_contact && m_contact->getState() == shared::LOADED_STATE)
        return object_library::PresenceStatusEnum(
            static_cast<object_library::PresenceStatus>(m_contact->getShowValue()));
    return object_library::PresenceStatusEnum(offlineWhenUnknown ? object_library::STATUS_OFFLINE
                                                                 : object_library::STATUS_CHAT);
}

QString ChatRoomMember::getPersonalMessage() const
{
    return m_contact ? m_contact->getPersonalMessage() : QString();
}

std::shared_ptr<shared::AvatarBase> ChatRoomMember::getAvatar() const
{
    if (m_contact)
        return m_contact->getAvatar();
    // Without a contact, the avatar is derived from the member's own address.
    return shared::ContactBase::avatarFromSource(getJabberId());
}

void ChatRoomMember::memberUpdated()
{
    Q_EMIT notifyMemberUpdated(*this);
}

void ChatRoomMember::onContactUpdated(const shared::ContactBase&)
{
    memberUpdated();
}

void ChatRoomMember::onContactAdded(std::shared_ptr<roster::Contact> contact)
{
    const auto jid = getJabberId();
    // A contact matching the member's address replaces the old contact: both the old and the added
    // contact are disconnected, and the roster's contact for the member's address is connected
    // instead.
    if (jid && contact && contact->getJabberId() && jid->compareTo(contact->getJabberId(), false)) {
        if (m_contact)
            m_contact->disconnect(this);
        contact->disconnect(this);
        m_contact = roster::RosterManager::getInstance()->getContact(jid);
        if (m_contact)
            connectSignals();
        m_status = ACTIVE;
    }
    // Emitted for every added contact, whether it matched or not.
    memberUpdated();
}

void ChatRoomMember::onContactRemoved(std::shared_ptr<object_library::JabberId> removed)
{
    const auto jid = getJabberId();
    if (!jid || !removed || !jid->compareTo(removed, false))
        return;
    // The contact is kept, but from now on hasCapability reports false for every request.
    m_status = LEFT;
    memberUpdated();
}

ChatRoomMemberFactory* ChatRoomMemberFactory::getInstance()
{
    static ChatRoomMemberFactory instance;
    return &instance;
}

ChatRoomMemberFactory::ChatRoomMemberFactory()
{
    initializeCapabilities();
}

void ChatRoomMemberFactory::initializeCapabilities()
{
    using object_library::ROLE_MODERATOR;
    using object_library::ROLE_PARTICIPANT;
    using object_library::ROLE_VISITOR;
    // Several entries per role, one bit each: moderators get send, nickname, kick and moderate;
    // participants and visitors get send and nickname; roles not listed, such as none, get
    // nothing.
    for (unsigned long bit : {ROOM_SEND_MESSAGE_CAPABILITY, ROOM_CHANGE_NICKNAME_CAPABILITY, ROOM_KICK_CAPABILITY,
                              ROOM_MODERATE_CAPABILITY})
        m_roleCapabilities.insert(ROLE_MODERATOR, bit);
    for (unsigned long bit : {ROOM_SEND_MESSAGE_CAPABILITY, ROOM_CHANGE_NICKNAME_CAPABILITY}) {
        m_roleCapabilities.insert(ROLE_PARTICIPANT, bit);
        m_roleCapabilities.insert(ROLE_VISITOR, bit);
    }
}

unsigned long ChatRoomMemberFactory::getCapabilitiesFromRole(object_library::Role role) const
{
    unsigned long bits = 0;
    // Walks the consecutive entries stored for the role and ORs them together, e.g. ROLE_MODERATOR
    // gives all four bits and a role missing from the table gives 0.
    for (auto it = m_roleCapabilities.constFind(role); it != m_roleCapabilities.constEnd() && it.key() == role; ++it)
        bits |= it.value();
    return bits;
}

unsigned long ChatRoomMemberFactory::getCapabilitiesFromAffiliation(object_library::Affiliation) const
{
    // Affiliations add no capability bits.
    return 0;
}

std::shared_ptr<ChatRoomMember> ChatRoomMemberFactory::createChatRoomParticipant(
    std::shared_ptr<shared::ContactBase> contact, ChatRoomMember::MemberStatus status)
{
    if (!contact || !contact->getJabberId())
        return nullptr;
    const auto jid = contact->getJabberId();
    // Members built from contacts start with affiliation and role none, and so no role bits; their
    // name is the address's node.
    return std::make_shared<ChatRoomMember>(jid, jid->getNode(),
                                            std::make_shared<Affiliation>(object_library::AFFILIATION_NONE, 0),
                                            std::make_shared<Role>(object_library::ROLE_NONE, 0), status, contact);
}

std::shared_ptr<ChatRoomMember> ChatRoomMemberFactory::createChatRoomParticipant(
    std::shared_ptr<object_library::JabberId> jid)
{
    if (!jid || jid->getDomain().isEmpty())
        return nullptr;
    // A roster contact for the address is preferred, and such a member starts ACTIVE.
    if (auto contact = roster::RosterManager::getInstance()->getContact(jid))
        return createChatRoomParticipant(std::static_pointer_cast<shared::ContactBase>(contact),
                                         ChatRoomMember::ACTIVE);
    const auto type = jid->getType();
    QString name;
    // Without a contact the name is the resource for a room-participant address, or the node for
    // announcement, widget or gateway addresses; any other address gives null and a log entry.
    if (type == object_library::JabberId::JID_ROOM_PARTICIPANT)
        name = jid->getResource();
    else if (type == object_library::JabberId::JID_ANNOUNCEMENT || type == object_library::JabberId::JID_WIDGET
             || shared::ServiceEnums::getInstance()->getGatewayFromDomain(jid->getDomain())
                    == shared::VELMORA_GATEWAY)
        name = jid->getNode();
    else {
        log(logging::ERROR, __LINE__) << "ChatRoomMemberFactory::createChatRoomParticipant: can not create a member "
                                         "for jid "
                                      << jid->toString();
        return nullptr;
    }
    return std::make_shared<ChatRoomMember>(jid, name,
                                            std::make_shared<Affiliation>(object_library::AFFILIATION_NONE, 0),
                                            std::make_shared<Role>(object_library::ROLE_NONE, 0),
                                            ChatRoomMember::ACTIVE, nullptr);
}

std::shared_ptr<ChatRoomMember> ChatRoomMemberFactory::createChatRoomParticipant(
    std::shared_ptr<command_library::ParticipantInformation> information)
{
    if (!information || !information->getParticipantData() || !information->getParticipantJid()) {
        log(logging::ERROR, __LINE__) << "ChatRoomMemberFactory::createChatRoomParticipant: participant information "
                                         "without data or address";
        return nullptr;
    }
    const auto data = information->getParticipantData();
    const object_library::Affiliation affiliation = data->getAffiliation().getValue();
    const object_library::Role role = data->getRole().getValue();
    std::shared_ptr<shared::ContactBase> contact =
        roster::RosterManager::getInstance()->getContact(information->getParticipantJid());
    const auto occupant = information->getFromJid();
    return std::make_shared<ChatRoomMember>(
        information->getParticipantJid(), occupant ? occupant->getResource() : QString(),
        std::make_shared<Affiliation>(affiliation, getCapabilitiesFromAffiliation(affiliation)),
        std::make_shared<Role>(role, getCapabilitiesFromRole(role)), ChatRoomMember::ACTIVE, contact);
}

bool ChatRoomMemberFactory::updateChatRoomParticipant(
    std::shared_ptr<ChatRoomMember> member, std::shared_ptr<command_library::ParticipantInformation> information)
{
    // Missing member, presence or data changes nothing and returns false.
    if (!member || !information || !information->getParticipantData())
        return false;
    const auto data = information->getParticipantData();
    const object_library::Affiliation affiliation = data->getAffiliation().getValue();
    const object_library::Role role = data->getRole().getValue();
    // The member's existing affiliation and role objects are changed in place, so every holder of
    // them sees the new values and capabilities.
    member->getAffiliation()->setAffiliation(affiliation);
    member->getAffiliation()->setCapabilities(getCapabilitiesFromAffiliation(affiliation));
    member->getRole()->setRole(role);
    member->getRole()->setCapabilities(getCapabilitiesFromRole(role));
    // Listeners hear about the change only after both affiliation and role are updated.
    member->memberUpdated();
    return true;
}

} // namespace chatsessions
