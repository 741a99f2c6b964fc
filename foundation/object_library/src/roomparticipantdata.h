// The role and affiliation of a group-chat participant (XEP-0045), read from
// the attribute texts of the participant's presence.
#pragma once

#include "stringenum/stringenum.h"

#include <QMap>
#include <QString>

namespace object_library {

enum Role : int {
    ROLE_MODERATOR = 0,
    ROLE_PARTICIPANT = 1,
    ROLE_VISITOR = 2,
    ROLE_NONE = 3,
};

struct RoleInitializer {
    static void initDescriptions(QMap<Role, QString>& map);
    static const Role defaultValue;
    static const QString defaultDescription;
};

using RoleEnum = shared::StringEnum<RoleInitializer>;

enum Affiliation : int {
    AFFILIATION_OWNER = 0,
    AFFILIATION_ADMIN = 1,
    AFFILIATION_MEMBER = 2,
    AFFILIATION_OUTCAST = 3,
    AFFILIATION_NONE = 4,
};

struct AffiliationInitializer {
    static void initDescriptions(QMap<Affiliation, QString>& map);
    static const Affiliation defaultValue;
    static const QString defaultDescription;
};

using AffiliationEnum = shared::StringEnum<AffiliationInitializer>;

class RoomParticipantData
{
public:
    RoomParticipantData(const RoleEnum& role, const AffiliationEnum& affiliation);
    // Texts outside the tables, the empty one included, give "none".
    RoomParticipantData(const QString& role, const QString& affiliation);

    void setRole(const RoleEnum& role) { m_role = role; }
    void setAffiliation(const AffiliationEnum& affiliation) { m_affiliation = affiliation; }

    RoleEnum getRole() const { return m_role; }
    AffiliationEnum getAffiliation() const { return m_affiliation; }

    // The log text.
    QString toString() const;

private:
    RoleEnum m_role;
    AffiliationEnum m_affiliation;
};

} // namespace object_library
