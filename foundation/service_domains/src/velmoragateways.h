// The outside instant-messaging networks that the service links through
// gateways, and their display names. The interface translates a display name
// in the translation context "GatewaysName".
#pragma once

#include "stringenum/stringenum.h"

#include <QMap>
#include <QString>

namespace shared {

enum VelmoraGateways : int {
    NO_GATEWAY = -1,
    ICQ_GATEWAY = 0,
    MSN_GATEWAY = 1,
    GTALK_GATEWAY = 2,
    AIM_GATEWAY = 3,
    HYVES_GATEWAY = 4,
    JABBER_GATEWAY = 5,
    SKYPE_GATEWAY = 6,
    YAHOO_GATEWAY = 7,
    GADUGADU_GATEWAY = 8,
    FACEBOOK_GATEWAY = 9,
    MYSPACE_GATEWAY = 10,
    STUDIVZ_GATEWAY = 11,
    SCHUELERVZ_GATEWAY = 12,
    SIP_GATEWAY = 13,
    VELMORA_GATEWAY = 14,
    TWITTER_GATEWAY = 15,
    GAYET_GATEWAY = 16,
    AZBUZ_GATEWAY = 17,
    OVI_GATEWAY = 18,
    FB_GATEWAY = 19,
    BOT_GATEWAY = 20,
};

struct VelmoraGatewaysInitializer {
    // Enters "Ovi" only while ServiceEnums::isOviActive is set.
    static void initDescriptions(QMap<VelmoraGateways, QString>& map);
    static const VelmoraGateways defaultValue;
    static const QString defaultDescription;
};

using VelmoraGatewaysEnum = StringEnum<VelmoraGatewaysInitializer>;

} // namespace shared
