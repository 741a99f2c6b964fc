// Account, profile, roster and room records.
#include "object_library/phonenumbersettings.h"
#include "object_library/roomparticipantdata.h"
#include "object_library/rosteritemdata.h"
#include "object_library/velmoralogindata.h"

namespace object_library {

// The user name and password go to the LoginData base; only the e-mail address and full name are
// kept in this record.
VelmoraLoginData::VelmoraLoginData(QString username, QString password, QString email, QString fullName)
    : LoginData(username, password)
    , m_email(email)
    , m_fullName(fullName)
{
}

PhoneNumberSettings::PhoneNumberSettings(QString country, const QString& phoneNumber)
    : m_country(country)
    , m_phoneNumber(phoneNumber)
{
}

RosterItemData::RosterItemData(std::shared_ptr<JabberId> contact)
    : m_contactJid(std::move(contact))
{
}

void RosterItemData::setNickname(const QString& nickname)
{
    m_nickname = nickname;
    // Each setter of this record also raises its own flag, so a nickname set to empty text stays
    // distinguishable from one never given; the group, subscription and ask setters below follow
    // the same pattern.
    m_nicknameGiven = true;
}

void RosterItemData::setGroups(const QList<QString>& groups)
{
    m_groups = groups;
    m_groupsGiven = true;
}

void RosterItemData::setSubscription(const QString& subscription)
{
    m_subscription = subscription;
    m_subscriptionGiven = true;
}

void RosterItemData::setAsk(const QString& ask)
{
    m_ask = ask;
    m_askGiven = true;
}

const Role RoleInitializer::defaultValue = ROLE_NONE;
const QString RoleInitializer::defaultDescription = QStringLiteral("Unknown role");

// The table links each role to its text, read one way by getDescription and the other way by
// GetEnumFromDescription; ROLE_NONE has its own entry "none" while also being the default value.
void RoleInitializer::initDescriptions(QMap<Role, QString>& map)
{
    map.insert(ROLE_MODERATOR, QStringLiteral("moderator"));
    map.insert(ROLE_PARTICIPANT, QStringLiteral("participant"));
    map.insert(ROLE_VISITOR, QStringLiteral("visitor"));
    map.insert(ROLE_NONE, QStringLiteral("none"));
}

const Affiliation AffiliationInitializer::defaultValue = AFFILIATION_NONE;
const QString AffiliationInitializer::defaultDescription = QStringLiteral("Unknown affiliation");

// Same scheme as the roles; AFFILIATION_NONE is both a table entry and the default value.
void AffiliationInitializer::initDescriptions(QMap<Affiliation, QString>& map)
{
    map.insert(AFFILIATION_OWNER, QStringLiteral("owner"));
    map.insert(AFFILIATION_ADMIN, QStringLiteral("admin"));
    map.insert(AFFILIATION_MEMBER, QStringLiteral("member"));
    map.insert(AFFILIATION_OUTCAST, QStringLiteral("outcast"));
    map.insert(AFFILIATION_NONE, QStringLiteral("none"));
}

RoomParticipantData::RoomParticipantData(const RoleEnum& role, const AffiliationEnum& affiliation)
    : m_role(role)
    , m_affiliation(affiliation)
{
}

// Texts go through the tables above, so role "visitor" with affiliation "member" gives
// ROLE_VISITOR and AFFILIATION_MEMBER.
RoomParticipantData::RoomParticipantData(const QString& role, const QString& affiliation)
    : m_role(RoleEnum::GetEnumFromDescription(role))
    , m_affiliation(AffiliationEnum::GetEnumFromDescription(affiliation))
{
}

QString RoomParticipantData::toString() const
{
    // For a moderator who is owner this yields "[role]: moderator - [affiliation]: owner" followed
    // by a line break.
    return QStringLiteral("[role]: ") + m_role.getDescription() + QStringLiteral(" - [affiliation]: ")
        + m_affiliation.getDescription() + QLatin1Char('\n');
}

} // namespace object_library
