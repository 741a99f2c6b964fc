/*
 * Defines the text tables behind the StringEnum aliases. For each enum, an initializer fills a map
 * from value to its XML text and supplies a value and a description to use outside that map.
 * Translators turn stanza texts into enum values, and values back into texts, through these
 * tables.
 */
#include "vocabulary.h"

namespace translator {

const char* const STANZA_ERROR_NAMESPACE = "urn:ietf:params:xml:ns:xmpp-stanzas";

QString serviceNamespaceBase()
{
    return QStringLiteral("http://velmora.net");
}

// -1 equals no enumerator, so an unknown root tag cannot pass for iq, presence or message.
const StanzaType StanzaTypeInitializer::defaultValue = static_cast<StanzaType>(-1);
const QString StanzaTypeInitializer::defaultDescription = QStringLiteral("Unknown Stanza Type");

void StanzaTypeInitializer::initDescriptions(QMap<StanzaType, QString>& map)
{
    map.insert(STANZA_IQ, QStringLiteral("iq"));
    map.insert(STANZA_PRESENCE, QStringLiteral("presence"));
    map.insert(STANZA_MESSAGE, QStringLiteral("message"));
}

// As with stanza types, -1 lies outside every listed iq type.
const IQType IQTypeInitializer::defaultValue = static_cast<IQType>(-1);
const QString IQTypeInitializer::defaultDescription = QStringLiteral("Unknown IQ Type");

void IQTypeInitializer::initDescriptions(QMap<IQType, QString>& map)
{
    map.insert(IQ_SET, QStringLiteral("set"));
    map.insert(IQ_RESULT, QStringLiteral("result"));
    map.insert(IQ_ERROR, QStringLiteral("error"));
}

// Unlike the other tables, the fallback here is a real enumerator, and PRESENCE_AVAILABLE itself
// has no entry in the map.
const PresenceType PresenceTypeInitializer::defaultValue = PRESENCE_AVAILABLE;
const QString PresenceTypeInitializer::defaultDescription = QStringLiteral("Unknown Presence Type");

void PresenceTypeInitializer::initDescriptions(QMap<PresenceType, QString>& map)
{
    map.insert(PRESENCE_UNAVAILABLE, QStringLiteral("unavailable"));
    map.insert(PRESENCE_SUBSCRIBE, QStringLiteral("subscribe"));
    map.insert(PRESENCE_SUBSCRIBED, QStringLiteral("subscribed"));
    map.insert(PRESENCE_UNSUBSCRIBE, QStringLiteral("unsubscribe"));
    map.insert(PRESENCE_UNSUBSCRIBED, QStringLiteral("unsubscribed"));
    map.insert(PRESENCE_PROBE, QStringLiteral("probe"));
    map.insert(PRESENCE_ERROR, QStringLiteral("error"));
}

// The -1 fallback lies outside the enumerators 0 to 13.
const XMPPNamespaces XMPPNamespacesInitializer::defaultValue = static_cast<XMPPNamespaces>(-1);
const QString XMPPNamespacesInitializer::defaultDescription = QStringLiteral("Unknown XMPP Namespace");

void XMPPNamespacesInitializer::initDescriptions(QMap<XMPPNamespaces, QString>& map)
{
    map.insert(NS_ROSTER, QStringLiteral("jabber:iq:roster"));
    map.insert(NS_DISCO_INFO, QStringLiteral("http://jabber.org/protocol/disco#info"));
    map.insert(NS_VERSION, QStringLiteral("jabber:iq:version"));
    map.insert(NS_MUC, QStringLiteral("http://jabber.org/protocol/muc"));
    map.insert(NS_MUC_USER, QStringLiteral("http://jabber.org/protocol/muc#user"));
    map.insert(NS_FILE_TRANSFER, QStringLiteral("http://jabber.org/protocol/si/profile/file-transfer"));
    map.insert(NS_JINGLE, QStringLiteral("urn:xmpp:tmp:jingle"));
    map.insert(NS_ROSTER_EXCHANGE, QStringLiteral("http://jabber.org/protocol/rosterx"));
    // This is the only entry built from the service base; every other namespace in the table is a
    // fixed literal.
    map.insert(NS_NUDGE, serviceNamespaceBase() + QStringLiteral("/protocol/nudge"));
    map.insert(NS_PUBSUB_EVENT, QStringLiteral("http://jabber.org/protocol/pubsub#event"));
    map.insert(NS_STREAM_INITIATION, QStringLiteral("http://jabber.org/protocol/si"));
    map.insert(NS_IBB, QStringLiteral("http://jabber.org/protocol/ibb"));
    map.insert(NS_VELMORA_AVATAR, QStringLiteral("velmora:avatar"));
    map.insert(NS_RECEIPTS, QStringLiteral("urn:xmpp:receipts"));
}

} // namespace translator
