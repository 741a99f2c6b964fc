// Presence both ways: the outgoing tables (show, status, priority, caps,
// nick, ghost marker, subscription types) and the reading of incoming
// presence with capability tokens, devices and the deprecated notice.
#include "roster_presence/availabilitytranslator.h"
#include "command_library/rostercommands.h"
#include "object_library/availabilitydata.h"
#include "stanzatesting.h"
#include "testsupport.h"

#include <functional>

using namespace translator_testing;
using command_library::AvailabilityCommand;
using object_library::AvailabilityData;
using object_library::JabberId;
using translator::AvailabilityTranslator;

namespace {

// One table row: the test name, an optional fill that sets extra fields, the show and type passed
// to the constructor, and the exact XML expected.
struct OutgoingCase {
    const char* name;
    std::function<void(AvailabilityData&)> fill;
    QString show;
    QString type;
    QString expected;
};

// Only the row's name is printed, so gtest messages name the row instead of dumping its bytes.
void PrintTo(const OutgoingCase& c, std::ostream* os) { *os << c.name; }

// Equal to caps("velmora-mac"). This is what every available presence carries when no capability
// bit adds a token, and the device token always comes first in ext.
const QString CAPS_MAC = QStringLiteral(
    "<c xmlns='http://jabber.org/protocol/caps' ver='0.1' node='velmora:caps' ext='velmora-mac'/>");

QString caps(const QString& ext)
{
    return QStringLiteral("<c xmlns='http://jabber.org/protocol/caps' ver='0.1' node='velmora:caps' ext='%1'/>")
        .arg(ext);
}

// Row names must be unique and valid test identifiers, because the instantiation below uses them
// as test names.
const OutgoingCase outgoingCases[] = {
    {"AvailableSendsStatusCapsAndNickOnly", nullptr, "chat", "",
     "<presence xmlns='jabber:client'><status/>" + CAPS_MAC
         + "<nick xmlns='http://jabber.org/protocol/nick'/></presence>"},
    {"UnavailableOfflineIsOnlyTheGhostMarker", nullptr, "offline", "unavailable",
     "<presence xmlns='jabber:client' type='unavailable'><x xmlns='velmora:ghost'>65535</x></presence>"},
    {"UnavailableWithAnotherShowHasNoChild", nullptr, "away", "unavailable",
     "<presence xmlns='jabber:client' type='unavailable'/>"},
    {"InvisibleAvailableGetsGhostThenFullPresence", nullptr, "offline", "",
     "<presence xmlns='jabber:client'><x xmlns='velmora:ghost'>65535</x><show>offline</show><status/>" + CAPS_MAC
         + "<nick xmlns='http://jabber.org/protocol/nick'/></presence>"},
    {"SubscribeCarriesOnlyItsAttributes",
     [](AvailabilityData& d) {
         // The alias and priority set here do not appear in the expected XML: a subscribe presence
         // carries only its to and type attributes.
         d.setToJid(std::make_shared<JabberId>("bob@velmora.test"));
         d.setAlias("Al");
         d.setPriority(5);
     },
     "away", "subscribe", "<presence xmlns='jabber:client' to='bob@velmora.test' type='subscribe'/>"},
    {"AwayWithMessagePriorityAliasAndReconnect",
     [](AvailabilityData& d) {
         // A negative priority is written as is, the alias becomes the nick text, the reconnect
         // flag adds a reconnect element, and the from JID becomes the from attribute.
         d.setPriority(-3);
         d.setAlias("Alice A.");
         d.setIsGatewayReconnection(true);
         d.setFromJid(std::make_shared<JabberId>("alice@velmora.test/desk"));
     },
     "away", "",
     "<presence xmlns='jabber:client' from='alice@velmora.test/desk'><show>away</show><status>On a call</status>"
     "<priority>-3</priority>"
         + CAPS_MAC
         + "<nick xmlns='http://jabber.org/protocol/nick'>Alice A.</nick>"
           "<reconnect xmlns='velmora:reconnect'/></presence>"},
    {"VoiceBitsWriteTokensInBitOrder", [](AvailabilityData& d) { d.setCapabilities(0x18); }, "dnd", "probe",
     "<presence xmlns='jabber:client' type='probe'><show>dnd</show><status/>"
         + caps("velmora-mac jingle-v1 voice-v1 voice-rp-v1")
         + "<nick xmlns='http://jabber.org/protocol/nick'/></presence>"},
    {"BitsWithoutTokenLeaveATrailingBlank", [](AvailabilityData& d) { d.setCapabilities(0x4000); }, "xa", "",
     "<presence xmlns='jabber:client'><show>xa</show><status/>" + caps("velmora-mac ")
         + "<nick xmlns='http://jabber.org/protocol/nick'/></presence>"},
    {"EveryWrittenToken", [](AvailabilityData& d) { d.setCapabilities(0x1E041C); }, "chat", "",
     "<presence xmlns='jabber:client'><status/>"
         + caps("velmora-mac groupchat-v1 jingle-v1 voice-v1 voice-rp-v1 gps-v1 jingle-v2 conn-wifi conn-carrier "
                "velmora-ack")
         + "<nick xmlns='http://jabber.org/protocol/nick'/></presence>"},
    {"UnknownShowIsNotWritten", [](AvailabilityData& d) { d.setDeviceType(shared::PC_DEVICE); }, "online", "",
     "<presence xmlns='jabber:client'><status/>" + CAPS_MAC
         + "<nick xmlns='http://jabber.org/protocol/nick'/></presence>"},
};

class OutgoingPresence : public ::testing::TestWithParam<OutgoingCase>
{
};

TEST_P(OutgoingPresence, MatchesTheTable)
{
    const OutgoingCase& c = GetParam();
    // The message is chosen by row name: only that row gets "On a call", and every other row has
    // an empty message, which is written as an empty status element.
    const QString message = c.name == std::string("AwayWithMessagePriorityAliasAndReconnect") ? "On a call" : "";
    // Capabilities start at 0, and fill may change any field afterwards.
    auto data = std::make_shared<AvailabilityData>(c.show, message, 0, 0, c.type);
    if (c.fill)
        c.fill(*data);
    AvailabilityTranslator translator;
    EXPECT_TRUE(producesXml(translator.translateCommand(std::make_shared<AvailabilityCommand>(data)), c.expected));
}

INSTANTIATE_TEST_SUITE_P(Table, OutgoingPresence, ::testing::ValuesIn(outgoingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OutgoingPresenceRefusals, DeclinesOtherCommandsAndEmptyData)
{
    AvailabilityTranslator translator;
    // A null stanza results for a command of another type, for an AvailabilityCommand without
    // data, and for a null command.
    EXPECT_EQ(translator.translateCommand(std::make_shared<command_library::GetRoster>()), nullptr);
    EXPECT_EQ(translator.translateCommand(std::make_shared<AvailabilityCommand>(nullptr)), nullptr);
    EXPECT_EQ(translator.translateCommand(nullptr), nullptr);
}

TEST(OutgoingPresenceValues, HostileTextsReadBackUnchanged)
{
    // The same text goes into status, nick and the to JID, and all three must read back unchanged.
    auto data = std::make_shared<AvailabilityData>(QString("away"), HOSTILE, 0, 0, QString());
    data->setAlias(HOSTILE);
    data->setToJid(std::make_shared<JabberId>("x" + HOSTILE + "@velmora.test"));
    AvailabilityTranslator translator;
    const auto stanza = translator.translateCommand(std::make_shared<AvailabilityCommand>(data));
    ASSERT_TRUE(stanza);
    EXPECT_TRUE(isWellFormed(stanza->toString()));
    // An empty complaint from xmllint means the stanza passed it.
    EXPECT_EQ(xmllintComplaint(stanza->toString()), QString());
    const QDomElement presence = readBack(stanza).documentElement();
    EXPECT_EQ(presence.firstChildElement("status").text(), HOSTILE);
    EXPECT_EQ(presence.firstChildElement("nick").text(), HOSTILE);
    EXPECT_EQ(presence.attribute("to"), "x" + HOSTILE + "@velmora.test");
}

TEST(OutgoingPresenceValues, CharactersXmlCannotCarryAreDropped)
{
    // \x01 and \x0b are control characters XML cannot carry, so "be\x01right\x0b back" must read
    // back as "beright back".
    auto data = std::make_shared<AvailabilityData>(QString("away"), QString("be\x01right\x0b back"), 0, 0, QString());
    AvailabilityTranslator translator;
    const auto stanza = translator.translateCommand(std::make_shared<AvailabilityCommand>(data));
    ASSERT_TRUE(stanza);
    EXPECT_EQ(xmllintComplaint(stanza->toString()), QString());
    EXPECT_EQ(readBack(stanza).documentElement().firstChildElement("status").text(), "beright back");
}

// Expected values for one incoming stanza. show and device are compared as ints, and messageSet
// tells an empty message apart from an absent one.
struct IncomingCase {
    const char* name;
    QString xml;
    int show;
    unsigned long capabilities;
    int device;
    QString message;
    bool messageSet;
    int priority;
    QString alias;
    QString type;
    bool deprecated;
};

void PrintTo(const IncomingCase& c, std::ostream* os) { *os << c.name; }

// Sender and recipient used by every row except the gateway one.
const QString FROM = QStringLiteral("from='bob@velmora.test/phone' to='alice@velmora.test/desk'");

// Rows show, for example: no caps gives the default 0x3E1 and device 0; two caps elements unite
// their bits but take the device of the second, which has none here; a double blank still finds
// velmora-web; an unknown show reads as 5; a show and status are trimmed; a priority that is not a
// number reads as 0; deprecated holds only as the first child without a show, or anywhere from the
// gateway host.
const IncomingCase incomingCases[] = {
    {"TokensGiveBitsAndDevice",
     "<presence " + FROM + "><c xmlns='http://jabber.org/protocol/caps' ext='velmora-pc voice-v1 groupchat-v1'/>"
     "</presence>",
     0, 0x3FD, 2, "", false, 0, "", "", false},
    {"IncomingOnlyDeviceToken", "<presence " + FROM + "><c ext='velmora-windows'/></presence>", 0, 0x3E1, 2, "",
     false, 0, "", "", false},
    {"EveryReadToken",
     "<presence " + FROM
         + "><c ext='velmora-midp sip-v1 jingle-v2 gps-v1 notifiable-on notifiable-off velmora-proxy conn-wifi "
           "conn-carrier velmora-ack'/></presence>",
     0, 0x3E1 | 0x8 | 0x20000 | 0x400 | 0x4000 | 0x8000 | 0x10000 | 0x40000 | 0x80000 | 0x100000, 1, "", false, 0,
     "", "", false},
    {"NoCapsGivesDefaultBitsAndNoDevice", "<presence " + FROM + "/>", 0, 0x3E1, 0, "", false, 0, "", "", false},
    {"TwoCapsUniteBitsAndTakeTheSecondDevice",
     "<presence " + FROM + "><c ext='velmora-mac jingle-v1'/><x><c ext='gps-v1'/></x></presence>", 0,
     0x3E1 | 0x8 | 0x400, 0, "", false, 0, "", "", false},
    {"DoubleBlankKeepsEmptyTokens", "<presence " + FROM + "><c ext='velmora-web  jingle-v2'/></presence>", 0,
     0x3E1 | 0x20000, 4, "", false, 0, "", "", false},
    {"UnavailableWithoutShowIsOffline", "<presence " + FROM + " type='unavailable'/>", 4, 0x3E1, 0, "", false, 0, "",
     "unavailable", false},
    {"UnknownShowIsStatusFive", "<presence " + FROM + "><show>online</show></presence>", 5, 0x3E1, 0, "", false, 0,
     "", "", false},
    {"FullPresenceIsRead",
     "<presence " + FROM
         + "><show> dnd </show><status>  In a meeting </status><priority>7</priority>"
           "<nick xmlns='http://jabber.org/protocol/nick'>Bobby</nick></presence>",
     3, 0x3E1, 0, "In a meeting", true, 7, "Bobby", "", false},
    {"EmptyStatusIsNotASetMessage", "<presence " + FROM + "><status/></presence>", 0, 0x3E1, 0, "", false, 0, "", "",
     false},
    {"PriorityThatIsNoNumberIsZero", "<presence " + FROM + "><priority>abc</priority></presence>", 0, 0x3E1, 0, "",
     false, 0, "", "", false},
    {"FirstChildDeprecatedWithoutShow", "<presence " + FROM + "><deprecated/></presence>", 0, 0x3E1, 0, "", false, 0,
     "", "", true},
    {"DeprecatedWithShowIsNotDeprecated", "<presence " + FROM + "><deprecated/><show>away</show></presence>", 1,
     0x3E1, 0, "", false, 0, "", "", false},
    {"FacebookGatewayDeprecatedAnywhere",
     "<presence from='facebook.velmora.test' to='alice@velmora.test'><show>away</show><x><deprecated/></x>"
     "</presence>",
     1, 0x3E1, 0, "", false, 0, "", "", true},
    {"SubscribeTypeIsKept", "<presence " + FROM + " type='subscribe'/>", 0, 0x3E1, 0, "", false, 0, "", "subscribe",
     false},
};

class IncomingPresence : public SignedInTest, public ::testing::WithParamInterface<IncomingCase>
{
};

TEST_P(IncomingPresence, ReadsTheFields)
{
    const IncomingCase& c = GetParam();
    AvailabilityTranslator translator;
    // The cast gives null when the translator returns no command or a command of another type, and
    // ASSERT_TRUE then fails.
    const auto command = std::dynamic_pointer_cast<AvailabilityCommand>(
        translator.translateXmppStanza(command_library::AVAILABILITY, stanzaFrom(c.xml)));
    ASSERT_TRUE(command);
    const auto data = command->getAvailabilityData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->getShow().getValue(), c.show);
    EXPECT_EQ(data->getCapabilities(), c.capabilities);
    EXPECT_EQ(static_cast<int>(data->getDeviceType()), c.device);
    EXPECT_EQ(data->getPersonalMessage(), c.message);
    EXPECT_EQ(data->getPersonalMessageSet(), c.messageSet);
    EXPECT_EQ(data->getPriority(), c.priority);
    EXPECT_EQ(data->getAlias(), c.alias);
    EXPECT_EQ(data->getType(), c.type);
    EXPECT_EQ(data->getIsGatewayDeprecated(), c.deprecated);
    // Every row has a from attribute, so every command must carry a from JID.
    ASSERT_TRUE(command->getFromJid());
}

INSTANTIATE_TEST_SUITE_P(Table, IncomingPresence, ::testing::ValuesIn(incomingCases),
                         [](const auto& info) { return std::string(info.param.name); });

class IncomingPresenceEdges : public SignedInTest
{
protected:
    AvailabilityTranslator translator;
    std::shared_ptr<AvailabilityData> read(const QString& xml)
    {
        const auto command = std::dynamic_pointer_cast<AvailabilityCommand>(
            translator.translateXmppStanza(command_library::AVAILABILITY, stanzaFrom(xml)));
        // Returns null both when no command results and when the command is not an
        // AvailabilityCommand.
        return command ? command->getAvailabilityData() : nullptr;
    }
};

TEST_F(IncomingPresenceEdges, WithoutFromThereIsNoCommand)
{
    // A missing from and an empty from both give no command.
    EXPECT_EQ(read("<presence to='alice@velmora.test'/>"), nullptr);
    EXPECT_EQ(read("<presence from='' to='alice@velmora.test'/>"), nullptr);
}

TEST_F(IncomingPresenceEdges, WithoutToThereIsACommandWithoutRecipient)
{
    const auto data = read("<presence from='bob@velmora.test/phone'/>");
    ASSERT_TRUE(data);
    // Without a to attribute there is no recipient JID, but the sender is still read.
    EXPECT_EQ(data->getToJid(), nullptr);
    EXPECT_EQ(data->getFromJid()->toString(), "bob@velmora.test/phone");
}

// The server sends the user's own presence back without "to" at every
// sign-in: an ordinary stanza, which the log does not call an error.
TEST_F(IncomingPresenceEdges, OwnPresenceSentBackWithoutToIsNoError)
{
    // Standard output is captured only around the read, and it must contain no "[ERROR]"; the
    // captured text is printed if it does.
    testing::internal::CaptureStdout();
    const auto data = read("<presence from='alice@velmora.test/desk'><priority>20</priority>"
                           "<c xmlns='http://jabber.org/protocol/caps' ext='velmora-mac voice-v1'/></presence>");
    const std::string written = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->getFromJid()->toString(), "alice@velmora.test/desk");
    EXPECT_EQ(written.find("[ERROR]"), std::string::npos) << written;
}

TEST_F(IncomingPresenceEdges, NonPresenceAndEmptyStanzasAreRefused)
{
    // A message stanza, truncated XML and a null stanza each give no data.
    EXPECT_EQ(read("<message from='bob@velmora.test'/>"), nullptr);
    EXPECT_EQ(read("<presence"), nullptr);
    EXPECT_EQ(translator.translateXmppStanza(command_library::AVAILABILITY, nullptr), nullptr);
}

TEST_F(IncomingPresenceEdges, UsernameOfAGatewayIsRead)
{
    // The username child of a gateway's presence is read into the username field.
    const auto data = read("<presence from='icq.velmora.test'><username>12345</username></presence>");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->getUsername(), "12345");
}

TEST_F(IncomingPresenceEdges, HostileTextsArriveUnchanged)
{
    // This is a round trip: the outgoing stanza is read back in. The result is capabilities 0x4 |
    // 0x3E1 = 0x3E5, and device MAC, because the outgoing side always writes velmora-mac.
    auto data = std::make_shared<AvailabilityData>(QString("away"), HOSTILE, 0x4, 0, QString());
    data->setAlias(HOSTILE);
    data->setFromJid(std::make_shared<JabberId>("bob@velmora.test/phone"));
    const auto stanza = translator.translateCommand(std::make_shared<AvailabilityCommand>(data));
    const auto back = read(stanza->toString());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getPersonalMessage(), HOSTILE);
    EXPECT_EQ(back->getAlias(), HOSTILE);
    EXPECT_EQ(back->getShow().getValue(), object_library::STATUS_AWAY);
    EXPECT_EQ(back->getCapabilities(), 0x3E5ul);
    EXPECT_EQ(back->getDeviceType(), shared::MAC_DEVICE);
}

TEST(CapabilityTables, LookupsFollowTheTables)
{
    AvailabilityTranslator translator;
    // Lookups are case-sensitive: "VOICE-V1" and "nonsense" add nothing beyond the default 0x3E1.
    // "voice-rp-v1" alone gives 0x3F9, which is 0x3E1 | 0x18, while findByCapabilities(0x10) names
    // only voice-rp-v1, and the default bits name no token.
    const auto& capabilities = translator.capabilities();
    EXPECT_EQ(capabilities.getDefaultCapabilities(), 0x3E1ul);
    EXPECT_EQ(capabilities.findByStringList({}), 0x3E1ul);
    EXPECT_EQ(capabilities.findByStringList({"voice-rp-v1"}), 0x3F9ul);
    EXPECT_EQ(capabilities.findByStringList({"VOICE-V1", "nonsense"}), 0x3E1ul);
    EXPECT_EQ(capabilities.findByCapabilities(0x3E1), QStringList());
    EXPECT_EQ(capabilities.findByCapabilities(0x10), QStringList{"voice-rp-v1"});

    // Device strings must match exactly, so "velmora-pc2" is unknown. The mapping is not
    // one-to-one: velmora-wap reads as mobile, but mobile is written as velmora-mobile, and an
    // unknown device is written as an empty string.
    const auto& devices = translator.devices();
    EXPECT_EQ(devices.getDeviceFromString("velmora-mac"), shared::MAC_DEVICE);
    EXPECT_EQ(devices.getDeviceFromString("velmora-wap"), shared::MOBILE_DEVICE);
    EXPECT_EQ(devices.getDeviceFromString("velmora-pc2"), shared::UNKNOWN_DEVICE);
    EXPECT_EQ(devices.getStringFromDevice(shared::PC_DEVICE), "velmora-pc");
    EXPECT_EQ(devices.getStringFromDevice(shared::MOBILE_DEVICE), "velmora-mobile");
    EXPECT_EQ(devices.getStringFromDevice(shared::WEB_DEVICE), "velmora-web");
    EXPECT_EQ(devices.getStringFromDevice(shared::UNKNOWN_DEVICE), QString());
}

} // namespace
