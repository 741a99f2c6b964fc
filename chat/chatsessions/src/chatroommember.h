// Everyone who takes part in a chat session: the partner of a one-to-one
// conversation, the signed-in user in every session and each occupant or
// invited contact of a room. A member mirrors its roster contact (or the
// current user) when there is one: name, presence, personal message and
// avatar come from it, and the member follows the contact's changes and the
// roster's additions and removals. Members are made only by the factory,
// which also turns a room role into capability bits.
#pragma once

#include "object_library/availabilitydata.h"
#include "object_library/roomparticipantdata.h"
#include "shared_holders/jabberuser.h"
#include "stringenum/stringenum.h"

#include <QMultiMap>
#include <QObject>
#include <QString>

#include <memory>

namespace object_library {
class JabberId;
}

namespace shared {
class AvatarBase;
class ContactBase;
}

namespace roster {
class Contact;
}

namespace command_library {
class ParticipantInformation;
}

namespace chatsessions {

// Capability bits a room role grants (bits no presence announces).
enum RoomCapabilities : unsigned long {
    ROOM_SEND_MESSAGE_CAPABILITY = 0x1,
    ROOM_CHANGE_NICKNAME_CAPABILITY = 0x2,
    ROOM_KICK_CAPABILITY = 0x1000,
    ROOM_MODERATE_CAPABILITY = 0x2000,
};

class Role
{
public:
    Role(const object_library::Role& role, unsigned long capabilities) : m_role(role), m_capabilities(capabilities) {}
    void setRole(const object_library::Role& role) { m_role = role; }
    void setCapabilities(unsigned long capabilities) { m_capabilities = capabilities; }
    object_library::Role getRole() const { return m_role; }
    unsigned long getCapabilities() const { return m_capabilities; }

private:
    object_library::Role m_role;
    unsigned long m_capabilities;
};

class Affiliation
{
public:
    Affiliation(const object_library::Affiliation& affiliation, unsigned long capabilities)
        : m_affiliation(affiliation)
        , m_capabilities(capabilities)
    {
    }
    void setAffiliation(object_library::Affiliation affiliation) { m_affiliation = affiliation; }
    void setCapabilities(unsigned long capabilities) { m_capabilities = capabilities; }
    object_library::Affiliation getAffiliation() const { return m_affiliation; }
    unsigned long getCapabilities() const { return m_capabilities; }

private:
    object_library::Affiliation m_affiliation;
    unsigned long m_capabilities;
};

class ChatRoomMember : public QObject, public shared::JabberUser
{
    Q_OBJECT
public:
    enum MemberStatus : int {
        INVITED = 0,  // the room invitation has been sent
        PENDING = 1,  // chosen for a new group chat, not invited yet
        ACTIVE = 2,   // taking part
        LEFT = 3,     // gone from the room, or removed from the roster
    };

    ChatRoomMember(std::shared_ptr<object_library::JabberId> jid, const QString& name,
                   std::shared_ptr<Affiliation> affiliation, std::shared_ptr<Role> role, MemberStatus status,
                   std::shared_ptr<shared::ContactBase> contact);
    ~ChatRoomMember() override;

    // False for a member who has left and for an announcement sender;
    // otherwise whether every bit is among getCapabilities().
    bool hasCapability(unsigned long capability) const override;
    // The contact's bits, the role's, the affiliation's and the widget bit.
    unsigned long getCapabilities() const override;
    // 0x1 for a widget address, else 0.
    unsigned long getWidgetCapabilities() const;

    // The contact's name when there is a contact, else the member's own.
    QString getNickName() const;
    // The contact's presence once the contact is loaded; else offline or
    // "chat" as asked.
    object_library::PresenceStatusEnum getStatus(bool offlineWhenUnknown) const;
    QString getPersonalMessage() const;
    std::shared_ptr<shared::AvatarBase> getAvatar() const;

    std::shared_ptr<Affiliation> getAffiliation() const { return m_affiliation; }
    std::shared_ptr<Role> getRole() const { return m_role; }
    MemberStatus getMemberStatus() const { return m_status; }
    void setMemberStatus(const MemberStatus& status) { m_status = status; }
    std::shared_ptr<shared::ContactBase> getContact() const { return m_contact; }

    // Emits notifyMemberUpdated.
    void memberUpdated();
    QString toString() const { return QString(); }

Q_SIGNALS:
    void notifyMemberUpdated(const chatsessions::ChatRoomMember& member);
    // Connected by group chat sessions to their participant-offline slot.
    void notifyLeave(const QString& nickname);

public Q_SLOTS:
    void onContactUpdated(const shared::ContactBase& contact);
    void onContactAdded(std::shared_ptr<roster::Contact> contact);
    void onContactRemoved(std::shared_ptr<object_library::JabberId> jid);

private:
    void connectSignals();

    std::shared_ptr<Affiliation> m_affiliation;
    std::shared_ptr<Role> m_role;
    MemberStatus m_status;
    std::shared_ptr<shared::ContactBase> m_contact;
};

class ChatRoomMemberFactory
{
public:
    static ChatRoomMemberFactory* getInstance();

    // A member mirroring the contact; none for a contact without address.
    std::shared_ptr<ChatRoomMember> createChatRoomParticipant(std::shared_ptr<shared::ContactBase> contact,
                                                              ChatRoomMember::MemberStatus status);
    // A member for an address met anywhere: the roster contact's, a room
    // occupant's, a widget's, an announcement sender's or a user of the
    // service's own network; none (and an ERROR line) for anyone else.
    std::shared_ptr<ChatRoomMember> createChatRoomParticipant(std::shared_ptr<object_library::JabberId> jid);
    // A member for a room occupant whose presence arrived; none when the
    // information lacks its participant data or address.
    std::shared_ptr<ChatRoomMember> createChatRoomParticipant(
        std::shared_ptr<command_library::ParticipantInformation> information);
    // Applies a newer presence of the same occupant; true when applied.
    bool updateChatRoomParticipant(std::shared_ptr<ChatRoomMember> member,
                                   std::shared_ptr<command_library::ParticipantInformation> information);

    unsigned long getCapabilitiesFromRole(object_library::Role role) const;
    unsigned long getCapabilitiesFromAffiliation(object_library::Affiliation affiliation) const;

private:
    ChatRoomMemberFactory();
    void initializeCapabilities();

    QMultiMap<object_library::Role, unsigned long> m_roleCapabilities;
};

} // namespace chatsessions
