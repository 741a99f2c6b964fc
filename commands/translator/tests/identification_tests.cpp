/*
 * Checks which command kind CommandIdentifier assigns to a raw stanza, using one parameterised
 * gtest suite. Each IdentifyCase holds an XML text and the kind the identifier must return. The
 * test wraps that text in an XMPPStanza and compares the identifier's enum result with the table
 * as ints. The four instantiations group the cases by root element: iq, presence, message and any
 * other root. Every case goes through the identifier's singleton instance.
 */
#include "translator/commandidentifier.h"
#include "xmpp_connection/xmppstanza.h"

#include <gtest/gtest.h>
#include "testsupport.h"

using namespace command_library;

namespace {

// One table row. The naming lambdas return name unchanged, so it must be a valid gtest identifier
// that is unique within its instantiation. xml is read as UTF-8, and type is held as an int so
// command-library enum values compare directly with the cast result.
struct IdentifyCase {
    const char* name;
    const char* xml;
    int type;
};

// Lets gtest show a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const IdentifyCase& c, std::ostream* os)
{
    *os << c.name;
}

// Empty fixture; it only binds TEST_P and the instantiations to the IdentifyCase parameter type.
class Identification : public ::testing::TestWithParam<IdentifyCase>
{
};

TEST_P(Identification, WalksTheTree)
{
    // A fresh stanza is built for each case, so no case reads another's parsed document.
    const auto stanza = std::make_shared<xmpp_connection::XMPPStanza>(QString::fromUtf8(GetParam().xml));
    EXPECT_EQ(static_cast<int>(translator::CommandIdentifier::getInstance()->identifyCommand(stanza)), GetParam().type);
}

// Plain string macros, so a namespace URI joins the surrounding literals by adjacent-literal
// concatenation: "<x xmlns='" MUC "'/>" becomes one literal.
#define MUC "http://jabber.org/protocol/muc"
#define MUC_USER "http://jabber.org/protocol/muc#user"

// For iq stanzas the kind depends on both the child's namespace and the iq type. Disco#info and
// version queries count only as get; their result and error forms fall to ANY. Jingle gives the
// error kind on type error, the request kind on set, and ANY otherwise. Roster get and set map to
// the same kind. In the last case a child without a namespace comes first, then a roster query,
// then a ping, and the roster kind is expected: the first child that has a namespace decides.
INSTANTIATE_TEST_SUITE_P(
    Iq, Identification,
    ::testing::Values(
        IdentifyCase{"RosterSet", "<iq type='set'><query xmlns='jabber:iq:roster'/></iq>", CHANGE_ROSTER_ITEM},
        IdentifyCase{"RosterGet", "<iq type='get'><query xmlns='jabber:iq:roster'/></iq>", CHANGE_ROSTER_ITEM},
        IdentifyCase{"DiscoInfoGet", "<iq type='get'><query xmlns='http://jabber.org/protocol/disco#info'/></iq>",
                     GET_CLIENT_INFO},
        IdentifyCase{"DiscoInfoResultIsNoRequest",
                     "<iq type='result'><query xmlns='http://jabber.org/protocol/disco#info'/></iq>", ANY},
        IdentifyCase{"DiscoInfoErrorIsNoRequest",
                     "<iq type='error'><query xmlns='http://jabber.org/protocol/disco#info'/></iq>", ANY},
        IdentifyCase{"VersionGet", "<iq type='get'><query xmlns='jabber:iq:version'/></iq>", GET_CLIENT_VERSION},
        IdentifyCase{"VersionResultIsNoRequest", "<iq type='result'><query xmlns='jabber:iq:version'/></iq>", ANY},
        IdentifyCase{"StreamInitiation", "<iq type='set'><si xmlns='http://jabber.org/protocol/si'/></iq>",
                     IBB_COMMAND},
        IdentifyCase{"InBandData", "<iq type='set'><data xmlns='http://jabber.org/protocol/ibb'/></iq>", IBB_COMMAND},
        IdentifyCase{"JingleError", "<iq type='error'><jingle xmlns='urn:xmpp:tmp:jingle'/></iq>", JINGLE_ERROR},
        IdentifyCase{"JingleSet", "<iq type='set'><jingle xmlns='urn:xmpp:tmp:jingle'/></iq>", JINGLE_REQUEST},
        IdentifyCase{"JingleResultUnidentified", "<iq type='result'><jingle xmlns='urn:xmpp:tmp:jingle'/></iq>", ANY},
        IdentifyCase{"JingleGetUnidentified", "<iq type='get'><jingle xmlns='urn:xmpp:tmp:jingle'/></iq>", ANY},
        IdentifyCase{"UnknownNamespace", "<iq type='get'><ping xmlns='urn:xmpp:ping'/></iq>", ANY},
        IdentifyCase{"NoNamespacedChild", "<iq type='get'><query/></iq>", ANY},
        IdentifyCase{"FirstNamespacedChildDecides",
                     "<iq type='set'><x/><query xmlns='jabber:iq:roster'/><y xmlns='urn:xmpp:ping'/></iq>",
                     CHANGE_ROSTER_ITEM}),
    [](const ::testing::TestParamInfo<IdentifyCase>& info) { return std::string(info.param.name); });

// For presence, type error wins over any child, even a room or caps child. A muc#user child marks
// a participant, or one leaving when the type is unavailable. That child is still found behind a
// caps child. A plain muc child marks a room-entry answer. Every other presence, whatever its type
// or other children, is plain availability.
INSTANTIATE_TEST_SUITE_P(
    Presence, Identification,
    ::testing::Values(
        IdentifyCase{"Bare", "<presence/>", AVAILABILITY},
        IdentifyCase{"Unavailable", "<presence type='unavailable'/>", AVAILABILITY},
        IdentifyCase{"Subscribe", "<presence type='subscribe'/>", AVAILABILITY},
        IdentifyCase{"Probe", "<presence type='probe'/>", AVAILABILITY},
        IdentifyCase{"ErrorWhateverItCarries", "<presence type='error'><c xmlns='caps'/></presence>", ERROR_COMMAND},
        IdentifyCase{"RoomEnterAnswer", "<presence><x xmlns='" MUC "'/></presence>", MULTIUSER_CHAT_PRESENCE},
        IdentifyCase{"RoomEnterError", "<presence type='error'><x xmlns='" MUC "'/></presence>", ERROR_COMMAND},
        IdentifyCase{"ParticipantFirst", "<presence><x xmlns='" MUC_USER "'/></presence>", PARTICIPANT_INFORMATION},
        IdentifyCase{"ParticipantLeaves", "<presence type='unavailable'><x xmlns='" MUC_USER "'/></presence>",
                     LEAVE_CHATROOM},
        IdentifyCase{"ParticipantError", "<presence type='error'><x xmlns='" MUC_USER "'/></presence>",
                     ERROR_COMMAND},
        IdentifyCase{"ParticipantBehindCaps",
                     "<presence><c xmlns='http://jabber.org/protocol/caps'/><x xmlns='" MUC_USER "'/></presence>",
                     PARTICIPANT_INFORMATION},
        IdentifyCase{"ParticipantBehindCapsLeaves",
                     "<presence type='unavailable'><c xmlns='http://jabber.org/protocol/caps'/><x xmlns='" MUC_USER
                     "'/></presence>",
                     LEAVE_CHATROOM},
        IdentifyCase{"OtherX", "<presence><c xmlns='caps'/><x xmlns='vcard-temp:x:update'/></presence>",
                     AVAILABILITY}),
    [](const ::testing::TestParamInfo<IdentifyCase>& info) { return std::string(info.param.name); });

// For message, type error overrides every child, including receipts, file-transfer notices and
// contact lists. A muc#user child gives the room-state kind in a groupchat and an invitation
// otherwise. A receipt inside a groupchat still counts as a chat message, and a pubsub event
// yields ANY. With no recognised child the type attribute decides. The match is case-sensitive, so
// 'Chat', like a missing type, falls to the normal-message kind.
INSTANTIATE_TEST_SUITE_P(
    Message, Identification,
    ::testing::Values(
        IdentifyCase{"RoomError", "<message type='error'><x xmlns='" MUC_USER "'/></message>", ERROR_MESSAGE},
        IdentifyCase{"RoomState", "<message type='groupchat'><x xmlns='" MUC_USER "'/></message>",
                     CHATROOM_STATE_MESSAGE},
        IdentifyCase{"Invitation", "<message><x xmlns='" MUC_USER "'/></message>", GROUPCHAT_INVITATION},
        IdentifyCase{"FileNotice",
                     "<message><x xmlns='http://jabber.org/protocol/si/profile/file-transfer'/></message>",
                     FILE_RECEIVED},
        IdentifyCase{"Contacts", "<message><x xmlns='http://jabber.org/protocol/rosterx'/></message>",
                     SEND_CONTACT_LIST},
        IdentifyCase{"PubsubEventIsAny", "<message><event xmlns='http://jabber.org/protocol/pubsub#event'/></message>",
                     ANY},
        IdentifyCase{"AvatarChanged", "<message><x xmlns='velmora:avatar'/></message>", CURRENTUSER_AVATAR_CHANGED},
        IdentifyCase{"ReceiptInRoom", "<message type='groupchat'><received xmlns='urn:xmpp:receipts'/></message>",
                     CHAT_MESSAGE},
        IdentifyCase{"Normal", "<message type='normal'><body>x</body></message>", NORMAL_MESSAGE},
        IdentifyCase{"Error", "<message type='error'/>", ERROR_MESSAGE},
        IdentifyCase{"BouncedReceiptRequest",
                     "<message type='error' id='desktop-000000000001'><body>x</body>"
                     "<request xmlns='urn:xmpp:receipts'/><error type='cancel'/></message>",
                     ERROR_MESSAGE},
        IdentifyCase{"BouncedReceipt", "<message type='error'><received xmlns='urn:xmpp:receipts' id='r'/></message>",
                     ERROR_MESSAGE},
        IdentifyCase{"BouncedFileNotice",
                     "<message type='error'><x xmlns='http://jabber.org/protocol/si/profile/file-transfer'/></message>",
                     ERROR_MESSAGE},
        IdentifyCase{"BouncedContacts", "<message type='error'><x xmlns='http://jabber.org/protocol/rosterx'/></message>",
                     ERROR_MESSAGE},
        IdentifyCase{"Groupchat", "<message type='groupchat'/>", GROUPCHAT_MESSAGE},
        IdentifyCase{"Headline", "<message type='headline'/>", HEADLINE_MESSAGE},
        IdentifyCase{"ChatWithChatState",
                     "<message type='chat'><active xmlns='http://jabber.org/protocol/chatstates'/></message>",
                     CHAT_MESSAGE},
        IdentifyCase{"NoType", "<message><body>x</body></message>", NORMAL_MESSAGE},
        IdentifyCase{"CaseMatters", "<message type='Chat'/>", NORMAL_MESSAGE}),
    [](const ::testing::TestParamInfo<IdentifyCase>& info) { return std::string(info.param.name); });

// Roots other than iq, presence and message, such as stream features or a handshake, identify as
// ANY.
INSTANTIATE_TEST_SUITE_P(
    Other, Identification,
    ::testing::Values(IdentifyCase{"StreamFeatures", "<stream:features/>", ANY},
                      IdentifyCase{"UnknownRoot", "<handshake/>", ANY}),
    [](const ::testing::TestParamInfo<IdentifyCase>& info) { return std::string(info.param.name); });

} // namespace
