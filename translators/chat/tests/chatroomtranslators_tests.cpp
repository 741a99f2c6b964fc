// The room translators both ways: occupant presences and departures read
// into commands (a room "x" behind an avatar "x", rooms that hide real
// addresses, every status code), the stanzas written for entering, leaving,
// the owner's form and invitations compared as parsed trees, the form's
// answers, and what never reaches the log (a join password, a room secret).
#include "chat_translators/chatroomtranslators.h"
#include "command_library/chatcommands.h"
#include "command_library/chatsessioncommandfactory.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "object_library/roomparticipantdata.h"
#include "canonicalxml.h"
#include "testsupport.h"
#include "translator/sessionidentity.h"
#include "xmpp_connection/xmppstanza.h"

#include <QDomDocument>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace command_library;
using namespace translator;

namespace {

// Both macros are plain string literals so they can be pasted by adjacent-literal concatenation
// into the XML texts and into QStringLiteral, which needs a literal and would not take a named
// constant.
#define MUC_USER "http://jabber.org/protocol/muc#user"
#define ROOM "lobby@conference.velmora.test"

using Jid = std::shared_ptr<object_library::JabberId>;

// Wraps a text address in the shared JabberId pointer that the factory and the command getters
// use; any parsing is left to the JabberId constructor.
Jid jid(const QString& text)
{
    return std::make_shared<object_library::JabberId>(text);
}

// Builds an inbound stanza from a UTF-8 literal, the form every inbound case hands to a
// translator.
TranslatorBase::StanzaPtr stanzaOf(const char* xml)
{
    return std::make_shared<xmpp_connection::XMPPStanza>(QString::fromUtf8(xml));
}

using test_support::canonical;

// The stanza as it goes on the wire, parsed again.
QString wire(const TranslatorBase::StanzaPtr& stanza)
{
    // EXPECT_TRUE only records the failure, so the null case still returns an empty string; the
    // caller's comparison then fails as well instead of dereferencing a null stanza.
    EXPECT_TRUE(stanza);
    return stanza ? canonical(stanza->toString()) : QString();
}

// Renders a status-code list as space-separated decimals so it can be compared with one string
// from a case table: {110, 201} gives "110 201", and an empty list gives "".
QString join(const QList<int>& codes)
{
    QStringList texts;
    for (int code : codes)
        texts << QString::number(code);
    return texts.join(QLatin1Char(' '));
}

// --- occupant presences in --------------------------------------------------

struct ParticipantCase {
    // Used as the test's name suffix by the name generator below, so each case needs a unique name
    // made only of letters, digits and underscores.
    const char* name;
    const char* xml;
    // Whether a command is expected; when false, the test returns right after the assertion and
    // the remaining fields are not read.
    bool command;
    const char* participant;  // real address, or the occupant's standing in
    // Compared with the integer value of the role enum; the cases pair role='moderator' with 0 and
    // role='participant' with 1.
    int role;
    // The cases pair affiliation='owner' with 0, 'member' with 2 and 'none' with 4.
    int affiliation;
    // The single status the command picks. From the cases: 201 wins even when it is listed second
    // ("110 201" gives 201). Without 201, the first code is used ("100 110" gives 100). With no
    // status element the value is -1, and a non-numeric code reads as 0.
    int status;
    const char* codes;
};

// gtest finds this overload through argument-dependent lookup in the same namespace. It makes
// failure messages show the case name instead of a byte dump of the struct.
void PrintTo(const ParticipantCase& c, std::ostream* os) { *os << c.name; }

class ParticipantIn : public ::testing::TestWithParam<ParticipantCase>
{
};

TEST_P(ParticipantIn, GivesTheCommandOrNone)
{
    const ParticipantCase& c = GetParam();
    // A fresh translator for each case, so no state carries over between parameters.
    ParticipantInformationTranslator translator;
    // dynamic_pointer_cast gives null both when the translator returns nothing and when it returns
    // some other command type, so either counts as "no command".
    const auto command = std::dynamic_pointer_cast<ParticipantInformation>(
        translator.translateXmppStanza(PARTICIPANT_INFORMATION, stanzaOf(c.xml)));
    // ASSERT stops the case on a mismatch, so the getters below never run on a null command.
    ASSERT_EQ(bool(command), c.command);
    if (!command)
        return;
    EXPECT_EQ(command->getType(), PARTICIPANT_INFORMATION);
    // Every case that yields a command opens with OCCUPANT, so the sender is always the occupant's
    // room address and the receiver is the own resource.
    EXPECT_EQ(command->getFromJid()->toString(), QStringLiteral(ROOM "/Bob"));
    EXPECT_EQ(command->getToJid()->toString(), QStringLiteral("alice@velmora.test/desk"));
    // This is the item's jid when the room reveals it. In HiddenRealAddress, the item has no jid
    // and the occupant's room address ROOM "/Bob" is expected instead.
    EXPECT_EQ(command->getParticipantJid()->toString(), QString::fromUtf8(c.participant));
    EXPECT_EQ(static_cast<int>(command->getParticipantData()->getRole().getValue()), c.role);
    EXPECT_EQ(static_cast<int>(command->getParticipantData()->getAffiliation().getValue()), c.affiliation);
    EXPECT_EQ(command->getStatus(), c.status);
    EXPECT_EQ(join(command->getStatusCodes()), QString::fromUtf8(c.codes));
}

// Only the opening tag is shared; each case appends its payload and the closing </presence>.
#define OCCUPANT "<presence from='" ROOM "/Bob' to='alice@velmora.test/desk'>"
#define ITEM_OWNER "<item role='moderator' affiliation='owner' jid='bob@velmora.test/home'/>"

// The cases show several rules. The muc#user payload is found even behind avatar and caps
// elements. A presence with no role or no affiliation gives no command. A payload only in the
// plain muc namespace, a missing 'to', or a message instead of a presence also gives none. The
// lambda names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Room, ParticipantIn,
    ::testing::Values(
        ParticipantCase{"CreatedRoom", OCCUPANT "<x xmlns='" MUC_USER "'>" ITEM_OWNER
                                       "<status code='110'/><status code='201'/></x></presence>",
                        true, "bob@velmora.test/home", 0, 0, 201, "110 201"},
        ParticipantCase{"NoStatus", OCCUPANT "<x xmlns='" MUC_USER "'>" ITEM_OWNER "</x></presence>", true,
                        "bob@velmora.test/home", 0, 0, -1, ""},
        ParticipantCase{"FirstCodeWithout201", OCCUPANT "<x xmlns='" MUC_USER "'>" ITEM_OWNER
                                               "<status code='100'/><status code='110'/></x></presence>",
                        true, "bob@velmora.test/home", 0, 0, 100, "100 110"},
        ParticipantCase{"CodeNoNumber", OCCUPANT "<x xmlns='" MUC_USER "'>" ITEM_OWNER
                                        "<status code='x'/></x></presence>",
                        true, "bob@velmora.test/home", 0, 0, 0, "0"},
        ParticipantCase{"BehindAvatarAndCaps",
                        OCCUPANT "<x xmlns='vcard-temp:x:update'><photo/></x><c xmlns='http://jabber.org/protocol/caps' "
                                 "hash='sha-1' node='n' ver='v'/><x xmlns='" MUC_USER
                                 "'><item role='participant' affiliation='none' jid='bob@velmora.test/home'/></x>"
                                 "</presence>",
                        true, "bob@velmora.test/home", 1, 4, -1, ""},
        ParticipantCase{"HiddenRealAddress", OCCUPANT "<x xmlns='" MUC_USER
                                             "'><item role='participant' affiliation='member'/></x></presence>",
                        true, ROOM "/Bob", 1, 2, -1, ""},
        ParticipantCase{"NoRole", OCCUPANT "<x xmlns='" MUC_USER
                                  "'><item affiliation='owner' jid='bob@velmora.test'/></x></presence>",
                        false, "", 0, 0, 0, ""},
        ParticipantCase{"NoAffiliation", OCCUPANT "<x xmlns='" MUC_USER
                                         "'><item role='moderator' jid='bob@velmora.test'/></x></presence>",
                        false, "", 0, 0, 0, ""},
        ParticipantCase{"OtherNamespaceOnly", OCCUPANT "<x xmlns='http://jabber.org/protocol/muc'>" ITEM_OWNER
                                              "</x></presence>",
                        false, "", 0, 0, 0, ""},
        ParticipantCase{"NoTo", "<presence from='" ROOM "/Bob'><x xmlns='" MUC_USER "'>" ITEM_OWNER "</x></presence>",
                        false, "", 0, 0, 0, ""},
        ParticipantCase{"NotAPresence", "<message from='" ROOM "/Bob' to='alice@velmora.test/desk'><x xmlns='" MUC_USER
                                        "'>" ITEM_OWNER "</x></message>",
                        false, "", 0, 0, 0, ""}),
    [](const ::testing::TestParamInfo<ParticipantCase>& info) { return std::string(info.param.name); });

// --- departures in ----------------------------------------------------------

struct LeaveCase {
    const char* name;
    const char* xml;
    bool command;
    // In departures, role='none' and an item without a role both give 3.
    int role;
    // Owner gives 0, admin 1 and member 2, and an item with no affiliation gives 4.
    int affiliation;
    const char* codes;
};

void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class LeaveIn : public ::testing::TestWithParam<LeaveCase>
{
};

TEST_P(LeaveIn, GivesTheCommandOrNone)
{
    const LeaveCase& c = GetParam();
    // Cast as in ParticipantIn: a null result and a command of another type both count as no
    // command.
    LeaveChatroomTranslator translator;
    const auto command =
        std::dynamic_pointer_cast<LeaveChatroom>(translator.translateXmppStanza(LEAVE_CHATROOM, stanzaOf(c.xml)));
    ASSERT_EQ(bool(command), c.command);
    if (!command)
        return;
    EXPECT_EQ(command->getFromJid()->toString(), QStringLiteral(ROOM "/Bob"));
    // The nickname is the resource part of the sender. NoNickname shows that a bare room address
    // as sender gives no command at all.
    EXPECT_EQ(command->getNickname(), QStringLiteral("Bob"));
    EXPECT_EQ(command->getToJid()->toString(), QStringLiteral("alice@velmora.test/desk"));
    EXPECT_EQ(static_cast<int>(command->getParticipantData()->getRole().getValue()), c.role);
    EXPECT_EQ(static_cast<int>(command->getParticipantData()->getAffiliation().getValue()), c.affiliation);
    EXPECT_EQ(join(command->getStatusCodes()), QString::fromUtf8(c.codes));
}

// Opens an unavailable presence from the occupant. Each case supplies the payload and the closing
// tag.
#define GONE "<presence type='unavailable' from='" ROOM "/Bob' to='alice@velmora.test/desk'>"

// Unlike occupant presences, an item with neither role nor affiliation still gives a departure,
// with defaults 3 and 4. A missing item, a presence carrying only an avatar payload, a missing
// 'to', and an available presence give none.
INSTANTIATE_TEST_SUITE_P(
    Room, LeaveIn,
    ::testing::Values(
        LeaveCase{"Occupant", GONE "<x xmlns='" MUC_USER "'><item role='none' affiliation='member'/></x></presence>",
                  true, 3, 2, ""},
        LeaveCase{"OwnLeave", GONE "<x xmlns='" MUC_USER "'><item role='none' affiliation='owner'/>"
                                   "<status code='110'/></x></presence>",
                  true, 3, 0, "110"},
        LeaveCase{"NoRoleNorAffiliation", GONE "<x xmlns='" MUC_USER "'><item/></x></presence>", true, 3, 4, ""},
        LeaveCase{"BehindAvatar", GONE "<x xmlns='vcard-temp:x:update'/><x xmlns='" MUC_USER
                                       "'><item role='none' affiliation='admin'/></x></presence>",
                  true, 3, 1, ""},
        LeaveCase{"NoItem", GONE "<x xmlns='" MUC_USER "'/></presence>", false, 0, 0, ""},
        LeaveCase{"NoRoomPayload", GONE "<x xmlns='vcard-temp:x:update'/></presence>", false, 0, 0, ""},
        LeaveCase{"NoNickname", "<presence type='unavailable' from='" ROOM "' to='alice@velmora.test/desk'><x xmlns='" MUC_USER
                                "'><item/></x></presence>",
                  false, 0, 0, ""},
        LeaveCase{"NoTo", "<presence type='unavailable' from='" ROOM "/Bob'><x xmlns='" MUC_USER
                          "'><item/></x></presence>",
                  false, 0, 0, ""},
        LeaveCase{"Available", OCCUPANT "<x xmlns='" MUC_USER "'><item/></x></presence>", false, 0, 0, ""}),
    [](const ::testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

// --- invitations in ---------------------------------------------------------

struct InvitationCase {
    const char* name;
    const char* xml;
    const char* inviters;  // space-separated; empty: no command
    // The expected password, compared exactly; an empty text means none was read.
    const char* password;
};

void PrintTo(const InvitationCase& c, std::ostream* os) { *os << c.name; }

class InvitationIn : public ::testing::TestWithParam<InvitationCase>
{
};

TEST_P(InvitationIn, GivesTheCommandOrNone)
{
    const InvitationCase& c = GetParam();
    GroupChatInvitationTranslator translator;
    const auto command = std::dynamic_pointer_cast<GroupChatInvitation>(
        translator.translateXmppStanza(GROUPCHAT_INVITATION, stanzaOf(c.xml)));
    const QString expected = QString::fromUtf8(c.inviters);
    // An empty inviter list in the case is the signal that no command may be produced.
    ASSERT_EQ(bool(command), !expected.isEmpty());
    if (!command)
        return;
    // The sender is the room's bare address, taken from the message's 'from'.
    EXPECT_EQ(command->getFromJid()->toString(), QStringLiteral(ROOM));
    QStringList inviters;
    // Inviters are collected in the command's order. TwoRoomPayloads expects "bob carol", so both
    // muc#user payloads are read in document order.
    for (const auto& inviter : command->getJabberIds())
        inviters << inviter->toString();
    EXPECT_EQ(inviters.join(QLatin1Char(' ')), expected);
    // The participant address is the first inviter. The list is non-empty here because a command
    // was produced only where the case names at least one inviter.
    EXPECT_EQ(command->getParticipantJid()->toString(), inviters.first());
    EXPECT_EQ(command->getPassword(), QString::fromUtf8(c.password));
    // Checked for every case; only WithPassword carries "s3cret", and the command's printable form
    // must not reveal it.
    EXPECT_FALSE(command->toString().contains(QStringLiteral("s3cret")));
}

// AsRelayed shows that the reason, the body and the jabber:x:conference element do not change the
// result. NoSender and InviteWithoutFrom show that both the message 'from' and the invite 'from'
// are needed. ConferenceOnly shows that a jabber:x:conference element alone gives no command.
INSTANTIATE_TEST_SUITE_P(
    Room, InvitationIn,
    ::testing::Values(
        InvitationCase{"AsRelayed",
                       "<message from='" ROOM "' to='alice@velmora.test'><x xmlns='" MUC_USER
                       "'><invite from='bob@velmora.test/home'><reason/></invite></x><x xmlns='jabber:x:conference' "
                       "jid='" ROOM "'/><body>bob invited you</body></message>",
                       "bob@velmora.test/home", ""},
        InvitationCase{"WithPassword",
                       "<message from='" ROOM "' to='alice@velmora.test'><x xmlns='" MUC_USER
                       "'><invite from='bob@velmora.test'/><password>s3cret</password></x></message>",
                       "bob@velmora.test", "s3cret"},
        InvitationCase{"TwoRoomPayloads",
                       "<message from='" ROOM "'><x xmlns='" MUC_USER "'><invite from='bob@velmora.test'/></x>"
                       "<x xmlns='" MUC_USER "'><invite from='carol@velmora.test'/></x></message>",
                       "bob@velmora.test carol@velmora.test", ""},
        InvitationCase{"NoSender", "<message><x xmlns='" MUC_USER "'><invite from='bob@velmora.test'/></x></message>",
                       "", ""},
        InvitationCase{"InviteWithoutFrom", "<message from='" ROOM "'><x xmlns='" MUC_USER "'><invite/></x></message>",
                       "", ""},
        InvitationCase{"ConferenceOnly", "<message from='" ROOM "'><x xmlns='jabber:x:conference' jid='" ROOM
                                         "'/></message>",
                       "", ""}),
    [](const ::testing::TestParamInfo<InvitationCase>& info) { return std::string(info.param.name); });

// --- stanzas out --------------------------------------------------------------

struct RoomOutCase {
    const char* name;
    // Called inside the test body, so it runs after SetUp has installed the identity providers.
    std::function<std::shared_ptr<Command>()> make;
    // Gives a fresh translator for each run rather than one shared across cases.
    std::function<std::shared_ptr<TranslatorBase>()> translator;
    const char* expected;  // "%1": the transaction id; empty: no stanza
};

void PrintTo(const RoomOutCase& c, std::ostream* os) { *os << c.name; }

class StanzaOut : public ::testing::TestWithParam<RoomOutCase>
{
protected:
    void SetUp() override
    {
        SessionIdentity::setProviders([] { return QStringLiteral("velmora.test"); },
                                      [] { return jid(QStringLiteral("alice@velmora.test/desk")); });
    }
    // Clears the providers so later suites do not see this identity.
    void TearDown() override { SessionIdentity::setProviders(nullptr, nullptr); }
};

TEST_P(StanzaOut, IsWrittenAsExpected)
{
    const RoomOutCase& c = GetParam();
    const auto command = c.make();
    const auto stanza = c.translator()->translateCommand(command);
    const QString expected = QString::fromUtf8(c.expected);
    // An empty expectation means the translator must return no stanza. This covers a command of
    // the wrong type and a submit with nothing in it.
    if (expected.isEmpty()) {
        EXPECT_FALSE(stanza);
        return;
    }
    // %1 is replaced by the command's own transaction id. Both sides are canonicalized, so
    // attribute order and quote style do not matter.
    EXPECT_EQ(wire(stanza), canonical(expected.arg(command->getTransactionId())));
}

template <typename T>
std::function<std::shared_ptr<TranslatorBase>()> use()
{
    // Default-constructs a translator of type T each time the returned function is called.
    return [] { return std::make_shared<T>(); };
}

ChatSessionCommandFactory* factory()
{
    // Every case uses this single shared factory instance.
    return ChatSessionCommandFactory::getInstance();
}

// Each field is written as {var, type, values}. "A & <B>" checks escaping; the expected text is "A
// &amp; &lt;B&gt;". The jid-multi field checks that two values become two <value> elements in
// order. StanzaOut Submit uses this list, and so does the submit path of OwnerAnswer.
const QList<FormField> submittedFields = {
    {QStringLiteral("FORM_TYPE"), QStringLiteral("hidden"), {QStringLiteral("http://jabber.org/protocol/muc#roomconfig")}},
    {QStringLiteral("muc#roomconfig_roomname"), QStringLiteral("text-single"), {QStringLiteral("A & <B>")}},
    {QStringLiteral("muc#roomconfig_roomowners"), QStringLiteral("jid-multi"),
     {QStringLiteral("alice@velmora.test"), QStringLiteral("bob@velmora.test")}},
    {QStringLiteral("muc#roomconfig_persistentroom"), QStringLiteral("boolean"), {QStringLiteral("1")}},
};

// An empty password writes no <password> element, and "p<w" is escaped as "p&lt;w". The form
// request is an iq get without 'from', while the submit carries one. The leave translator refuses
// a configuration request. An empty field list gives no submit stanza. An empty invitee list still
// writes an empty muc#user payload.
INSTANTIATE_TEST_SUITE_P(
    Room, StanzaOut,
    ::testing::Values(
        RoomOutCase{"Enter", [] { return factory()->createMultiUserChatPresence(jid(ROOM "/alice"), jid("alice@velmora.test/desk"), QString()); },
                use<MultiUserChatPresenceTranslator>(),
                "<presence xmlns='jabber:client' to='" ROOM "/alice'><x xmlns='http://jabber.org/protocol/muc'/></presence>"},
        RoomOutCase{"EnterWithPassword",
                [] { return factory()->createMultiUserChatPresence(jid(ROOM "/alice"), jid("alice@velmora.test/desk"), QStringLiteral("p<w")); },
                use<MultiUserChatPresenceTranslator>(),
                "<presence xmlns='jabber:client' to='" ROOM "/alice'><x xmlns='http://jabber.org/protocol/muc'>"
                "<password>p&lt;w</password></x></presence>"},
        RoomOutCase{"Leave", [] { return factory()->createLeaveChatroomCommand(jid(ROOM "/alice")); },
                use<LeaveChatroomTranslator>(),
                "<presence xmlns='jabber:client' to='" ROOM "/alice' type='unavailable'/>"},
        RoomOutCase{"LeaveWrongCommand", [] { return factory()->createConfigureChatroomRequest(jid(ROOM)); },
                use<LeaveChatroomTranslator>(), ""},
        RoomOutCase{"FormRequest", [] { return factory()->createConfigureChatroomRequest(jid(ROOM)); },
                use<ConfigureChatroomRequestTranslator>(),
                "<iq xmlns='jabber:client' id='%1' type='get' to='" ROOM "'>"
                "<query xmlns='http://jabber.org/protocol/muc#owner'/></iq>"},
        RoomOutCase{"Submit", [] { return factory()->createSetChatroomConfiguration(jid(ROOM), submittedFields); },
                use<SetChatroomConfigurationTranslator>(),
                "<iq xmlns='jabber:client' id='%1' type='set' from='alice@velmora.test/desk' to='" ROOM "'>"
                "<query xmlns='http://jabber.org/protocol/muc#owner'><x xmlns='jabber:x:data' type='submit'>"
                "<field var='FORM_TYPE' type='hidden'><value>http://jabber.org/protocol/muc#roomconfig</value></field>"
                "<field var='muc#roomconfig_roomname' type='text-single'><value>A &amp; &lt;B&gt;</value></field>"
                "<field var='muc#roomconfig_roomowners' type='jid-multi'><value>alice@velmora.test</value>"
                "<value>bob@velmora.test</value></field>"
                "<field var='muc#roomconfig_persistentroom' type='boolean'><value>1</value></field>"
                "</x></query></iq>"},
        RoomOutCase{"SubmitWithoutFields", [] { return factory()->createSetChatroomConfiguration(jid(ROOM), {}); },
                use<SetChatroomConfigurationTranslator>(), ""},
        RoomOutCase{"InviteOne",
                [] { return factory()->createGroupChatInvitation(jid(ROOM), {jid("bob@velmora.test")}); },
                use<GroupChatInvitationTranslator>(),
                "<message xmlns='jabber:client' to='" ROOM "'><x xmlns='" MUC_USER "'>"
                "<invite to='bob@velmora.test'/></x></message>"},
        RoomOutCase{"InviteThreeInListOrder",
                [] {
                    // The null entry in the list is skipped; the remaining three invites keep the
                    // list order.
                    return factory()->createGroupChatInvitation(
                        jid(ROOM), {jid("bob@velmora.test"), nullptr, jid("carol@velmora.test"), jid("dave@velmora.test")});
                },
                use<GroupChatInvitationTranslator>(),
                "<message xmlns='jabber:client' to='" ROOM "'><x xmlns='" MUC_USER "'>"
                "<invite to='bob@velmora.test'/><invite to='carol@velmora.test'/><invite to='dave@velmora.test'/>"
                "</x></message>"},
        RoomOutCase{"InviteNobody", [] { return factory()->createGroupChatInvitation(jid(ROOM), {}); },
                use<GroupChatInvitationTranslator>(),
                "<message xmlns='jabber:client' to='" ROOM "'><x xmlns='" MUC_USER "'/></message>"}),
    [](const ::testing::TestParamInfo<RoomOutCase>& info) { return std::string(info.param.name); });

// --- answers to the owner's requests ----------------------------------------

struct AnswerCase {
    const char* name;
    // Chooses the transaction and translator: a configuration submit when true, a form request
    // otherwise.
    bool submit;  // the submit, else the form request
    const char* xml;
    // The integer value returned by translateResult. The cases expect 0 for an accepted submit or
    // a usable form, and 1 for a refusal or a form with no usable content.
    int result;
    int condition;     // of the attached error; -1: none attached
    // Concatenated canonical child elements of the form's root element, in document order; empty
    // when no form is kept.
    const char* form;  // canonical form elements, for a form answer
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class OwnerAnswer : public ::testing::TestWithParam<AnswerCase>
{
};

TEST_P(OwnerAnswer, GivesResultErrorAndForm)
{
    const AnswerCase& c = GetParam();
    // The factory's commands are held as transactions here, because translateResult records the
    // error and the form on the transaction itself.
    std::shared_ptr<Transaction> transaction;
    std::shared_ptr<TranslatorBase> translator;
    if (c.submit) {
        transaction = factory()->createSetChatroomConfiguration(jid(ROOM), submittedFields);
        translator = std::make_shared<SetChatroomConfigurationTranslator>();
    } else {
        transaction = factory()->createConfigureChatroomRequest(jid(ROOM));
        translator = std::make_shared<ConfigureChatroomRequestTranslator>();
    }
    EXPECT_EQ(static_cast<int>(translator->translateResult(transaction, stanzaOf(c.xml))), c.result);
    if (c.condition < 0) {
        EXPECT_FALSE(transaction->getError());
    } else {
        // ASSERT here keeps the getCondition call below from dereferencing a null error.
        ASSERT_TRUE(transaction->getError());
        EXPECT_EQ(static_cast<int>(transaction->getError()->getCondition().getValue()), c.condition);
    }
    // A submit answer carries no form, so only form requests go on to the form checks.
    if (c.submit)
        return;
    const auto request = std::dynamic_pointer_cast<ConfigureChatroomRequest>(transaction);
    QString elements;
    // Walks the stored form's root children and canonicalizes each. So var='c' type='boolean' in
    // the answer is expected as type="boolean" var="c" with double quotes.
    if (request->getForm())
        for (QDomElement e = request->getForm()->documentElement().firstChildElement(); !e.isNull();
             e = e.nextSiblingElement())
            elements += canonical(e);
    EXPECT_EQ(elements, QString::fromUtf8(c.form));
    // The description must be empty exactly when no form elements were kept.
    EXPECT_EQ(request->getDescription().isEmpty(), elements.isEmpty());
}

// Opens an iq result carrying an owner query; each case adds the payload and closes both elements.
#define FORM_ANSWER "<iq type='result' id='r1' from='" ROOM "'><query xmlns='http://jabber.org/protocol/muc#owner'>"

// EmptyForm gives result 1 with no error attached and no form. FirstXInOtherNamespace shows that a
// data form placed after an x in another namespace is not used. FormRefused expects condition 3
// for forbidden, and SubmitRefused expects 8 for not-acceptable.
INSTANTIATE_TEST_SUITE_P(
    Room, OwnerAnswer,
    ::testing::Values(
        AnswerCase{"Form", false,
                   FORM_ANSWER "<x xmlns='jabber:x:data' type='form'><title>T</title><instructions>I</instructions>"
                               "<field var='a'><value>1</value></field><field type='fixed'><value>f</value></field>"
                               "<field var='c' type='boolean'><value>0</value></field></x></query></iq>",
                   0, -1,
                   "<title>T</title><instructions>I</instructions><field var=\"a\"><value>1</value></field>"
                   "<field type=\"fixed\"><value>f</value></field>"
                   "<field type=\"boolean\" var=\"c\"><value>0</value></field>"},
        AnswerCase{"EmptyForm", false, FORM_ANSWER "<x xmlns='jabber:x:data' type='form'/></query></iq>", 1, -1, ""},
        AnswerCase{"FirstXInOtherNamespace", false,
                   FORM_ANSWER "<x xmlns='urn:other'/><x xmlns='jabber:x:data'><field var='a'/></x></query></iq>", 1, -1,
                   ""},
        AnswerCase{"FormRefused", false,
                   "<iq type='error' id='r1' from='" ROOM "'><query xmlns='http://jabber.org/protocol/muc#owner'/>"
                   "<error type='auth'><forbidden xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>",
                   1, 3, ""},
        AnswerCase{"SubmitAccepted", true, "<iq type='result' id='r2' from='" ROOM "'/>", 0, -1, ""},
        AnswerCase{"SubmitRefused", true,
                   "<iq type='error' id='r2' from='" ROOM "'><error type='modify'>"
                   "<not-acceptable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>",
                   1, 8, ""}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// --- the log -------------------------------------------------------------

TEST(ChatroomTranslatorLog, HoldsNeitherJoinPasswordNorRoomSecret)
{
    // This plain test has no fixture, so it installs the identity itself and clears it at the end.
    SessionIdentity::setProviders([] { return QStringLiteral("velmora.test"); },
                                  [] { return jid(QStringLiteral("alice@velmora.test/desk")); });
    // The directory and the log file inside it are removed when the folder goes out of scope at
    // the end of the test.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("log.txt"));
    logging::LogManager* logs = logging::LogManager::getInstance();
    // The current level is saved so it can be restored after the test.
    const logging::LogLevelEnum threshold = logs->getCurrentLevel();
    // ENABLE_ALL lets every message through, so the checks cover the most verbose output.
    logs->setCurrentLevel(logging::ENABLE_ALL);
    logs->addDestination(logging::FILE_DESTINATION, path);

    // Each of the four steps carries one distinct secret: the join password sent on entry, the
    // submitted text-private room secret, the secret in a received form, and the password in a
    // received invitation. A failure therefore names the path that leaked.
    MultiUserChatPresenceTranslator enter;
    enter.translateCommand(
        factory()->createMultiUserChatPresence(jid(ROOM "/alice"), jid("alice@velmora.test/desk"), "Join-Pw-1"));
    SetChatroomConfigurationTranslator submit;
    submit.translateCommand(factory()->createSetChatroomConfiguration(
        jid(ROOM), {{QStringLiteral("muc#roomconfig_roomsecret"), QStringLiteral("text-private"), {"Room-Secret-2"}},
                    {QStringLiteral("muc#roomconfig_passwordprotectedroom"), QStringLiteral("boolean"), {"1"}}}));
    ConfigureChatroomRequestTranslator form;
    form.translateResult(factory()->createConfigureChatroomRequest(jid(ROOM)),
                         stanzaOf(FORM_ANSWER "<x xmlns='jabber:x:data' type='form'><field "
                                              "var='muc#roomconfig_roomsecret'><value>Old-Secret-3</value></field>"
                                              "</x></query></iq>"));
    GroupChatInvitationTranslator invitation;
    invitation.translateXmppStanza(GROUPCHAT_INVITATION,
                                   stanzaOf("<message from='" ROOM "'><x xmlns='" MUC_USER
                                            "'><invite from='bob@velmora.test'/><password>Invite-Pw-4</password>"
                                            "</x></message>"));

    // The destination is removed and the shared level and providers restored before reading, so
    // later tests start from the previous settings.
    logs->removeDestination(logging::FILE_DESTINATION, path);
    logs->setCurrentLevel(threshold);
    SessionIdentity::setProviders(nullptr, nullptr);
    const QByteArray log = test_support::readFile(path);
    // These checks show the file really captured translator output; without them, an empty log
    // would pass the secret checks trivially.
    EXPECT_TRUE(log.contains("MultiUserChatPresenceTranslator::translateCommand")) << log.toStdString();
    EXPECT_TRUE(log.contains("SetChatroomConfigurationTranslator::translateCommand")) << log.toStdString();
    // Each secret is checked separately, and a failure prints the secret and the whole log.
    for (const char* secret : {"Join-Pw-1", "Room-Secret-2", "Old-Secret-3", "Invite-Pw-4"})
        EXPECT_FALSE(log.contains(secret)) << secret << "\n" << log.toStdString();
}

} // namespace
