// The texts that decide how a stanza is read: its root tag, the "type" of an
// iq or a presence, and the namespaces of payloads. Identification builds its
// keys from these tables and translators map texts through them.
#pragma once

#include "stringenum/stringenum.h"

#include <QMap>
#include <QString>

namespace translator {

enum StanzaType : int {
    STANZA_IQ = 0,
    STANZA_PRESENCE = 1,
    STANZA_MESSAGE = 2,
};

struct StanzaTypeInitializer {
    static void initDescriptions(QMap<StanzaType, QString>& map);
    static const StanzaType defaultValue;
    static const QString defaultDescription;
};

// There is no value for "get": nothing is keyed by it in the table.
enum IQType : int {
    IQ_SET = 0,
    IQ_RESULT = 1,
    IQ_ERROR = 2,
};

struct IQTypeInitializer {
    static void initDescriptions(QMap<IQType, QString>& map);
    static const IQType defaultValue;
    static const QString defaultDescription;
};

// Value 0 is an available presence, which carries no type text; any text not
// in the table reads as 0.
enum PresenceType : int {
    PRESENCE_AVAILABLE = 0,
    PRESENCE_UNAVAILABLE = 1,
    PRESENCE_SUBSCRIBE = 2,
    PRESENCE_SUBSCRIBED = 3,
    PRESENCE_UNSUBSCRIBE = 4,
    PRESENCE_UNSUBSCRIBED = 5,
    PRESENCE_PROBE = 6,
    PRESENCE_ERROR = 7,
};

struct PresenceTypeInitializer {
    static void initDescriptions(QMap<PresenceType, QString>& map);
    static const PresenceType defaultValue;
    static const QString defaultDescription;
};

enum XMPPNamespaces : int {
    NS_ROSTER = 0,
    NS_DISCO_INFO = 1,
    NS_VERSION = 2,
    NS_MUC = 3,
    NS_MUC_USER = 4,
    NS_FILE_TRANSFER = 5,
    NS_JINGLE = 6,
    NS_ROSTER_EXCHANGE = 7,
    NS_NUDGE = 8,
    NS_PUBSUB_EVENT = 9,
    NS_STREAM_INITIATION = 10,
    NS_IBB = 11,
    NS_VELMORA_AVATAR = 12,
    NS_RECEIPTS = 13,
};

struct XMPPNamespacesInitializer {
    static void initDescriptions(QMap<XMPPNamespaces, QString>& map);
    static const XMPPNamespaces defaultValue;
    static const QString defaultDescription;
};

using StanzaTypeEnum = shared::StringEnum<StanzaTypeInitializer>;
using IQTypeEnum = shared::StringEnum<IQTypeInitializer>;
using PresenceTypeEnum = shared::StringEnum<PresenceTypeInitializer>;
using XMPPNamespacesEnum = shared::StringEnum<XMPPNamespacesInitializer>;

// The URI in front of the paths of the service's own namespaces
// ("/protocol/nudge", "/protocols/rosterhash", ...). Every translator group
// builds those namespaces from this one base.
QString serviceNamespaceBase();

// The namespace of stanza error conditions.
extern const char* const STANZA_ERROR_NAMESPACE;

} // namespace translator
