/*
 * Turns the client's AvailabilityCommand into an XMPP presence stanza, and incoming presence
 * stanzas back into AvailabilityCommands. Two lookup helpers are built once in their constructors
 * and held const by the translator. CapabilitiesTranslator maps the tokens of a caps "ext"
 * attribute to bit flags and back, and DeviceTranslator maps device tokens to device types.
 * Outgoing, the command's data decides which child elements are written. Incoming, missing fields
 * get defaults, so a successful read always yields a non-empty show and a non-zero capability set.
 */
#include "availabilitytranslator.h"

#include "command_library/rostercommands.h"
#include "logging/logmanager.h"
#include "namespaces.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "rosterhelper.h"
#include "service_domains/serviceenums.h"
#include "stanzabuilder.h"
#include "translator/vocabulary.h"
#include "xmpp_connection/xmppstanza.h"

namespace translator {

namespace {

// The capability bits a client of the service always has; no token names them.
const unsigned long DEFAULT_CAPABILITIES = 0x3E1;

} // namespace

// The two maps disagree on purpose. voice-v1 and voice-rp-v1 both read as 0x18, but bit 0x8 is
// written as the pair "jingle-v1 voice-v1" and 0x10 as voice-rp-v1. A round trip of 0x18 therefore
// writes "jingle-v1 voice-v1 voice-rp-v1" and reads back 0x18 plus the default bits. The two
// notifiable tokens and the proxy token are read but never written.
AvailabilityTranslator::CapabilitiesTranslator::CapabilitiesTranslator()
{
    m_tokenToBits.insert(QStringLiteral("voice-v1"), 0x18);
    m_tokenToBits.insert(QStringLiteral("voice-rp-v1"), 0x18);
    m_tokenToBits.insert(QStringLiteral("sip-v1"), 0x8);
    m_tokenToBits.insert(QStringLiteral("jingle-v1"), 0x8);
    m_tokenToBits.insert(QStringLiteral("jingle-v2"), 0x20000);
    m_tokenToBits.insert(QStringLiteral("gps-v1"), 0x400);
    m_tokenToBits.insert(QStringLiteral("groupchat-v1"), 0x4);
    m_tokenToBits.insert(QStringLiteral("notifiable-on"), 0x4000);
    m_tokenToBits.insert(QStringLiteral("notifiable-off"), 0x8000);
    m_tokenToBits.insert(QStringLiteral("velmora-proxy"), 0x10000);
    m_tokenToBits.insert(QStringLiteral("conn-wifi"), 0x40000);
    m_tokenToBits.insert(QStringLiteral("conn-carrier"), 0x80000);
    m_tokenToBits.insert(QStringLiteral("velmora-ack"), 0x100000);

    m_bitToToken.insert(0x4, QStringLiteral("groupchat-v1"));
    m_bitToToken.insert(0x8, QStringLiteral("jingle-v1 voice-v1"));
    m_bitToToken.insert(0x10, QStringLiteral("voice-rp-v1"));
    m_bitToToken.insert(0x400, QStringLiteral("gps-v1"));
    m_bitToToken.insert(0x20000, QStringLiteral("jingle-v2"));
    m_bitToToken.insert(0x40000, QStringLiteral("conn-wifi"));
    m_bitToToken.insert(0x80000, QStringLiteral("conn-carrier"));
    m_bitToToken.insert(0x100000, QStringLiteral("velmora-ack"));
}

AvailabilityTranslator::CapabilitiesTranslator::~CapabilitiesTranslator() = default;

unsigned long AvailabilityTranslator::CapabilitiesTranslator::getDefaultCapabilities() const
{
    return DEFAULT_CAPABILITIES;
}

// Unknown tokens add 0 through the value() fallback, so the result is never below the default set.
// An empty list gives exactly the default. For example {"gps-v1", "foo"} gives 0x3E1 | 0x400 =
// 0x7E1.
unsigned long AvailabilityTranslator::CapabilitiesTranslator::findByStringList(const QStringList& tokens) const
{
    unsigned long bits = DEFAULT_CAPABILITIES;
    for (const QString& token : tokens)
        bits |= m_tokenToBits.value(token, 0);
    return bits;
}

// QMap iterates its keys in ascending order, so tokens come out ordered by bit value. Bits with no
// entry produce nothing; this includes every bit of the default set.
QStringList AvailabilityTranslator::CapabilitiesTranslator::findByCapabilities(unsigned long capabilities) const
{
    QStringList tokens;
    for (auto it = m_bitToToken.constBegin(); it != m_bitToToken.constEnd(); ++it) {
        if (capabilities & it.key())
            tokens.append(it.value());
    }
    return tokens;
}

// m_devices is used both ways, while m_incomingOnly is only read. It adds alias tokens, several of
// which map to the same device type, so they cannot be written back.
AvailabilityTranslator::DeviceTranslator::DeviceTranslator()
{
    m_devices.insert(QStringLiteral("velmora-mac"), shared::MAC_DEVICE);
    m_devices.insert(QStringLiteral("velmora-pc"), shared::PC_DEVICE);
    m_devices.insert(QStringLiteral("velmora-mobile"), shared::MOBILE_DEVICE);
    m_devices.insert(QStringLiteral("velmora-web"), shared::WEB_DEVICE);

    m_incomingOnly.insert(QStringLiteral("velmora-mac"), shared::MAC_DEVICE);
    m_incomingOnly.insert(QStringLiteral("velmora-pc"), shared::PC_DEVICE);
    m_incomingOnly.insert(QStringLiteral("velmora-windows"), shared::PC_DEVICE);
    m_incomingOnly.insert(QStringLiteral("velmora-midp"), shared::MOBILE_DEVICE);
    m_incomingOnly.insert(QStringLiteral("velmora-wap"), shared::MOBILE_DEVICE);
}

AvailabilityTranslator::DeviceTranslator::~DeviceTranslator() = default;

// m_devices is checked first, then the read-only aliases, with UNKNOWN_DEVICE when neither map
// knows the token.
shared::DeviceType AvailabilityTranslator::DeviceTranslator::getDeviceFromString(QString token) const
{
    if (m_devices.contains(token))
        return m_devices.value(token);
    return m_incomingOnly.value(token, shared::UNKNOWN_DEVICE);
}

// Scans m_devices in key order and returns the first match. Devices reachable only through the
// alias map cannot be written, so they give an empty string and a warning.
QString AvailabilityTranslator::DeviceTranslator::getStringFromDevice(shared::DeviceType device) const
{
    for (auto it = m_devices.constBegin(); it != m_devices.constEnd(); ++it) {
        if (it.value() == device)
            return it.key();
    }
    LOG_ENTRY(WARNING) << "getStringFromDevice" << ": could not find device " << static_cast<int>(device)
                       << " in device map";
    return QString();
}

AvailabilityTranslator::AvailabilityTranslator() = default;

TranslatorBase::StanzaPtr AvailabilityTranslator::translateCommand(CommandPtr command)
{
    const auto availability = std::dynamic_pointer_cast<command_library::AvailabilityCommand>(command);
    if (!availability) {
        LOG_ENTRY(ERROR) << "translateCommand" << ": cannot create AvailabilityCommand command";
        return nullptr;
    }
    const auto data = availability->getAvailabilityData();
    if (!data) {
        LOG_ENTRY(ERROR) << "translateCommand" << ": command has null AvailabilityData";
        return nullptr;
    }

    // The root element is presence, in the client namespace. from and to are set only when the
    // data carries those JIDs.
    auto document = stanza::newDocument(QStringLiteral("presence"), ns::CLIENT);
    QDomElement presence = stanza::root(document);
    if (data->getFromJid())
        stanza::setAttribute(presence, QStringLiteral("from"), data->getFromJid()->toString());
    if (data->getToJid())
        stanza::setAttribute(presence, QStringLiteral("to"), data->getToJid()->toString());

    const QString type = data->getType();
    const int show = data->getShow().getValue();
    // An offline show with no type, or with type "unavailable", gets the invisibility marker. The
    // marker is added before the type attribute is set.
    if ((type.isEmpty() || type == QLatin1String("unavailable")) && show == object_library::STATUS_OFFLINE) {
        QDomElement ghost = stanza::appendElement(presence, QStringLiteral("x"), ns::GHOST);
        stanza::appendText(ghost, ns::GHOST_TEXT);
    }
    if (!type.isEmpty())
        stanza::setAttribute(presence, QStringLiteral("type"), type);

    // A type whose enum value lies between PRESENCE_UNAVAILABLE and PRESENCE_UNSUBSCRIBED ends the
    // stanza here, with only addressing, type and possibly the marker. For example, an unavailable
    // offline presence carries no show, status, caps or nick.
    const PresenceType presenceType = PresenceTypeEnum::GetEnumFromDescription(type).getValue();
    if (presenceType >= PRESENCE_UNAVAILABLE && presenceType <= PRESENCE_UNSUBSCRIBED)
        return stanza::toStanza(document);

    // chat and unknown are left out, which makes chat the implicit value. This matches the reader,
    // which assumes "chat" when show is missing.
    if (show != object_library::STATUS_CHAT && show != object_library::STATUS_UNKNOWN)
        stanza::appendTextElement(presence, QStringLiteral("show"), data->getShow().getDescription());
    // status is written even when the personal message is empty.
    stanza::appendTextElement(presence, QStringLiteral("status"), data->getPersonalMessage());
    // priority is written only when it differs from the default, which is also what the reader
    // assumes when it is absent.
    if (data->getPriority() != object_library::AvailabilityData::defaultPriority)
        stanza::appendTextElement(presence, QStringLiteral("priority"), QString::number(data->getPriority()));

    // The device token is always that of this client's own kind of device.
    QString ext = m_devices.getStringFromDevice(shared::MAC_DEVICE);
    // ext starts with the device token and is followed by the space-joined capability texts. With
    // zero capabilities it holds only the device token.
    if (data->getCapabilities() != 0)
        ext += QLatin1Char(' ') + m_capabilities.findByCapabilities(data->getCapabilities()).join(QLatin1Char(' '));
    QDomElement caps = stanza::appendElement(presence, QStringLiteral("c"), ns::CAPS);
    stanza::setAttribute(caps, QStringLiteral("ver"), QStringLiteral("0.1"));
    stanza::setAttribute(caps, QStringLiteral("node"), ns::CAPS_NODE);
    stanza::setAttribute(caps, QStringLiteral("ext"), ext);

    // nick is always appended, even with an empty alias. reconnect is added only for a gateway
    // reconnection.
    QDomElement nick = stanza::appendElement(presence, QStringLiteral("nick"), ns::NICK);
    stanza::appendText(nick, data->getAlias());
    if (data->getIsGatewayReconnection())
        stanza::appendElement(presence, QStringLiteral("reconnect"), ns::RECONNECT);
    return stanza::toStanza(document);
}

TranslatorBase::CommandPtr AvailabilityTranslator::translateXmppStanza(command_library::CommandType, StanzaPtr stanza)
{
    if (!stanza) {
        LOG_ENTRY(ERROR) << "translateXmppStanza" << ": stanza is null";
        return nullptr;
    }
    const auto document = stanza->getStanza();
    if (!document) {
        LOG_ENTRY(ERROR) << "translateXmppStanza" << ": could not get stanzaDom";
        return nullptr;
    }
    const QDomElement presence = document->documentElement();
    if (presence.tagName() != QLatin1String("presence")) {
        LOG_ENTRY(ERROR) << "translateXmppStanza" << ": the stanza is not a <presence> tag";
        return nullptr;
    }
    // A sender is required because it becomes the data's from JID. A missing "to" is allowed.
    const QString from = presence.attribute(QStringLiteral("from"));
    if (from.isEmpty()) {
        LOG_ENTRY(ERROR) << "translateXmppStanza" << ": the presence has not FROM attribute " << stanza->toLogString();
        return nullptr;
    }
    const auto sender = std::make_shared<object_library::JabberId>(from);
    const QString to = presence.attribute(QStringLiteral("to"));
    std::shared_ptr<object_library::JabberId> recipient;
    // Without "to" the presence is for this session: the server sends the
    // user's own presence back that way, to every resource of the account
    // (RFC 6120 8.1.1.1). Nothing is wrong with it.
    if (to.isEmpty())
        LOG_ENTRY(DEBUG) << "translateXmppStanza" << ": a presence without TO attribute, for this session";
    else
        recipient = std::make_shared<object_library::JabberId>(to);
    const QString type = presence.attribute(QStringLiteral("type"));

    // Each field keeps its initial value when its child element is missing, so priority stays at
    // the default. messageFound records whether a status element existed at all.
    const RosterHelper* helper = RosterHelper::getInstance();
    QString show;
    QString message;
    int priority = object_library::AvailabilityData::defaultPriority;
    QString alias;
    helper->assignTextChild(presence, QStringLiteral("show"), show, QString());
    const bool messageFound = helper->assignTextChild(presence, QStringLiteral("status"), message, QString());
    helper->assignTextChild(presence, QStringLiteral("priority"), priority, QString());
    helper->assignTextChild(presence, QStringLiteral("nick"), alias, QString());

    bool deprecated = false;
    // A missing show becomes "offline" for unavailable presences and "chat" otherwise. Only in the
    // chat case can a first child node named "deprecated" mark the gateway as deprecated.
    if (show.isEmpty()) {
        if (type == QLatin1String("unavailable")) {
            show = QStringLiteral("offline");
        } else {
            show = QStringLiteral("chat");
            deprecated = presence.firstChild().nodeName() == QLatin1String("deprecated");
        }
    }
    // For a sender exactly equal to the FACEBOOK_GATEWAY prefix plus the server domain, a
    // deprecated element anywhere in the document also sets the flag, whatever the show.
    const QString facebook = shared::ServiceEnums::getInstance()->getGatewayDomainPrefix(shared::FACEBOOK_GATEWAY)
                             + getServerDomain();
    if (from == facebook && !document->elementsByTagName(QStringLiteral("deprecated")).isEmpty())
        deprecated = true;

    unsigned long capabilities = 0;
    shared::DeviceType device = shared::UNKNOWN_DEVICE;
    // Capabilities are ORed over every c element that has ext. The device is reset for each such
    // element, so the last one decides it, and within an element the first token naming a device
    // wins.
    const QDomNodeList capsElements = document->elementsByTagName(QStringLiteral("c"));
    for (int i = 0; i < capsElements.size(); ++i) {
        const QDomElement caps = capsElements.at(i).toElement();
        if (!caps.hasAttribute(QStringLiteral("ext")))
            continue;
        const QStringList tokens = caps.attribute(QStringLiteral("ext")).split(QLatin1Char(' '));
        capabilities |= m_capabilities.findByStringList(tokens);
        device = shared::UNKNOWN_DEVICE;
        for (const QString& token : tokens) {
            device = m_devices.getDeviceFromString(token);
            if (device != shared::UNKNOWN_DEVICE)
                break;
        }
    }
    // Capabilities are zero only when no c element had ext, because findByStringList always
    // includes the default bits.
    if (capabilities == 0)
        capabilities = m_capabilities.getDefaultCapabilities();

    // Optional fields are set only when present, so the data's own defaults stand otherwise. The
    // username child, when there is one, is copied too.
    auto data = std::make_shared<object_library::AvailabilityData>(show, message, capabilities, priority, QString());
    if (device != shared::UNKNOWN_DEVICE)
        data->setDeviceType(device);
    if (!type.isEmpty())
        data->setType(type);
    if (!alias.isEmpty())
        data->setAlias(alias);
    data->setFromJid(sender);
    if (recipient)
        data->setToJid(recipient);
    if (deprecated)
        data->setIsGatewayDeprecated(true);
    data->setPersonalMessageSet(messageFound);
    const QDomElement username = presence.firstChildElement(QStringLiteral("username"));
    if (!username.isNull())
        data->setUsername(username.text());
    return std::make_shared<command_library::AvailabilityCommand>(data);
}

} // namespace translator
