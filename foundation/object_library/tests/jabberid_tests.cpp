/*
 * Checks how JabberId splits an address text into node, domain and resource, fixes its kind, forms
 * its bare and full texts, shows a gateway node's foreign address, compares addresses and copies
 * them. The kind depends on the server domain kept in the shared ServiceEnums instance when the
 * address is parsed. The JabberIdSignedIn fixture sets that domain before each test and clears it
 * afterwards, so the other tests parse with no server domain set.
 */
#include "object_library/jabberid.h"
#include "service_domains/serviceenums.h"

#include <gtest/gtest.h>
#include "testsupport.h"

using object_library::JabberId;
using shared::ServiceEnums;

namespace {

// One address text and every part expected from parsing it; name becomes the test name's suffix
// through the lambda given to INSTANTIATE_TEST_SUITE_P.
struct ParseCase {
    const char* name;
    const char* text;
    const char* node;
    const char* domain;
    const char* resource;
    // The expected kind as a plain number compared with getType, so it must equal the value of the
    // JabberId kind enumerator.
    int type;
    // Expected getBareJabberId: node@domain, or the domain alone when the node is empty.
    const char* bare;
    // Expected toString: the bare form followed by "/resource" only when the resource is not
    // empty.
    const char* full;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

// Kind cases in the table: a domain holding "conference" anywhere, case-sensitively, takes the
// room kind, and a domain beginning "announcements" takes the announcement kind even without a
// dot. A user or room address takes another kind with a non-empty resource (1, 3) than without (7,
// 2). An address without a domain, an empty one and an unrelated domain all get 0.
class JabberIdParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(JabberIdParsing, SplitsClassifiesAndFormats)
{
    const ParseCase& c = GetParam();
    // Built from UTF-8, so a non-ASCII node reaches the parser as decoded characters.
    const JabberId jid{QString::fromUtf8(c.text)};
    EXPECT_EQ(jid.getNode(), QString::fromUtf8(c.node));
    EXPECT_EQ(jid.getDomain(), QString::fromUtf8(c.domain));
    EXPECT_EQ(jid.getResource(), QString::fromUtf8(c.resource));
    EXPECT_EQ(jid.getType(), c.type);
    EXPECT_EQ(jid.getBareJabberId(), QString::fromUtf8(c.bare));
    EXPECT_EQ(jid.toString(), QString::fromUtf8(c.full));
    // The instance check follows the kind fixed at parsing, so it must agree with getType in every
    // case.
    EXPECT_EQ(jid.isAnnouncement(), c.type == JabberId::JID_ANNOUNCEMENT);

    // An address parsed again into a holder that held another one.
    JabberId reused{QStringLiteral("other@elsewhere/desk")};
    // initialize must replace every part; a node, resource or kind left over from
    // other@elsewhere/desk would show in the bare form, the full form or the kind.
    reused.initialize(QString::fromUtf8(c.text));
    EXPECT_EQ(reused.getBareJabberId(), QString::fromUtf8(c.bare));
    EXPECT_EQ(reused.toString(), QString::fromUtf8(c.full));
    EXPECT_EQ(reused.getType(), c.type);
}

// The node ends at the first "@". The domain ends at a second "@" or at the first "/", and text
// between a second "@" and the "/" is dropped, so a@b@c/r keeps resource r. The resource is
// everything after the first "/", "/" and "@" included. An "@" found only after the "/" leaves the
// node empty. A trailing "/" gives an empty resource. A leading "@" is dropped. Texts are never
// trimmed or case-folded.
INSTANTIATE_TEST_SUITE_P(
    Addresses, JabberIdParsing,
    ::testing::Values(
        ParseCase{"FullUser", "user@host/home", "user", "host", "home", 1, "user@host", "user@host/home"},
        ParseCase{"BareUser", "user@host", "user", "host", "", 7, "user@host", "user@host"},
        ParseCase{"EmptyResourceAfterSlash", "user@host/", "user", "host", "", 7, "user@host", "user@host"},
        ParseCase{"Room", "room@conference", "room", "conference", "", 2, "room@conference", "room@conference"},
        ParseCase{"RoomParticipant", "room@conference.velmora.com/Nick", "room", "conference.velmora.com", "Nick",
                  3, "room@conference.velmora.com", "room@conference.velmora.com/Nick"},
        ParseCase{"ConferenceAnywhereInDomain", "user@myconferencehost", "user", "myconferencehost", "", 2,
                  "user@myconferencehost", "user@myconferencehost"},
        ParseCase{"ConferenceTestIsCaseSensitive", "room@CONFERENCE", "room", "CONFERENCE", "", 7,
                  "room@CONFERENCE", "room@CONFERENCE"},
        ParseCase{"Widget", "clock@widget.velmora.com", "clock", "widget.velmora.com", "", 8,
                  "clock@widget.velmora.com", "clock@widget.velmora.com"},
        ParseCase{"Announcement", "news@announcements.velmora.com", "news", "announcements.velmora.com", "", 9,
                  "news@announcements.velmora.com", "news@announcements.velmora.com"},
        ParseCase{"AnnouncementWithResource", "news@announcements.velmora.com/x", "news",
                  "announcements.velmora.com", "x", 9, "news@announcements.velmora.com",
                  "news@announcements.velmora.com/x"},
        ParseCase{"AnnouncementWithoutDot", "news@announcementsfeed", "news", "announcementsfeed", "", 9,
                  "news@announcementsfeed", "news@announcementsfeed"},
        ParseCase{"SecondAtDropsTheRest", "a@b@c", "a", "b", "", 7, "a@b", "a@b"},
        ParseCase{"SecondAtDropsTheRestBeforeTheResource", "a@b@c/r", "a", "b", "r", 1, "a@b", "a@b/r"},
        // RFC 7622: the resource is everything after the first "/".
        ParseCase{"ResourceKeepsSlashes", "a@b/c/d", "a", "b", "c/d", 1, "a@b", "a@b/c/d"},
        ParseCase{"RoomNicknameWithSlash", "room@conference.velmora.com/a/b", "room", "conference.velmora.com",
                  "a/b", 3, "room@conference.velmora.com", "room@conference.velmora.com/a/b"},
        ParseCase{"ResourceKeepsAt", "room@conference.velmora.com/nick@home", "room", "conference.velmora.com",
                  "nick@home", 3, "room@conference.velmora.com", "room@conference.velmora.com/nick@home"},
        ParseCase{"AtOnlyInResource", "host/res@x", "", "host", "res@x", 0, "host", "host/res@x"},
        ParseCase{"TextIsKeptAsIs", " User@Host/ Home ", " User", "Host", " Home ", 1, " User@Host",
                  " User@Host/ Home "},
        ParseCase{"NonAsciiNode", "jürgen@host", "jürgen", "host", "", 7, "jürgen@host", "jürgen@host"},
        ParseCase{"ServiceOwnDomain", "velmora.com", "", "velmora.com", "", 6, "velmora.com", "velmora.com"},
        ParseCase{"ServiceOwnDomainWithAt", "@velmora.com", "", "velmora.com", "", 6, "velmora.com",
                  "velmora.com"},
        ParseCase{"DomainKindIgnoresResource", "velmora.com/desk", "", "velmora.com", "desk", 6, "velmora.com",
                  "velmora.com/desk"},
        ParseCase{"Gateway", "icq.velmora.com", "", "icq.velmora.com", "", 5, "icq.velmora.com",
                  "icq.velmora.com"},
        ParseCase{"Component", "search.velmora.com", "", "search.velmora.com", "", 4, "search.velmora.com",
                  "search.velmora.com"},
        ParseCase{"ConferenceComponent", "conference.velmora.com", "", "conference.velmora.com", "", 4,
                  "conference.velmora.com", "conference.velmora.com"},
        ParseCase{"OtherDomain", "example.org", "", "example.org", "", 0, "example.org", "example.org"},
        ParseCase{"OtherDomainWithAt", "@example.org", "", "example.org", "", 0, "example.org", "example.org"},
        ParseCase{"NodeWithoutDomain", "user@", "user", "", "", 0, "user@", "user@"},
        ParseCase{"NodeAndResourceWithoutDomain", "user@/res", "user", "", "res", 0, "user@", "user@/res"},
        ParseCase{"ResourceAlone", "/res", "", "", "res", 0, "", "/res"},
        ParseCase{"Empty", "", "", "", "", 0, "", ""}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// Once signed in, only "<label>.<server domain>" is a gateway or component.
class JabberIdSignedIn : public ::testing::Test
{
protected:
    // The domain lives in the ServiceEnums singleton, so without TearDown it would stay set for
    // every later test.
    void SetUp() override { ServiceEnums::getInstance()->setServerDomain("velmora.com"); }
    // Runs even after a test set another domain itself, so later tests parse with no server
    // domain.
    void TearDown() override { ServiceEnums::getInstance()->setServerDomain(QString()); }
};

TEST_F(JabberIdSignedIn, ForeignLookAlikesAreNoGatewaysOrComponents)
{
    EXPECT_EQ(JabberId("icq.velmora.com").getType(), JabberId::JID_GATEWAY);
    // A gateway or component label counts only under the signed-in server domain; the same label
    // under another domain falls to JID_NONE.
    EXPECT_EQ(JabberId("icq.attacker.example").getType(), JabberId::JID_NONE);
    EXPECT_EQ(JabberId("search.velmora.com").getType(), JabberId::JID_SERVICE_COMPONENT);
    EXPECT_EQ(JabberId("search.attacker.example").getType(), JabberId::JID_NONE);
    EXPECT_EQ(JabberId("velmora.com").getType(), JabberId::JID_SERVICE_DOMAIN);
}

TEST_F(JabberIdSignedIn, SelfHostedServerIsTheServiceDomain)
{
    // Overrides the fixture's domain for this test; TearDown clears it just the same.
    ServiceEnums::getInstance()->setServerDomain("localhost");
    EXPECT_EQ(JabberId("localhost").getType(), JabberId::JID_SERVICE_DOMAIN);
    // The bare "conference.localhost" is a component, while a node and resource under it make a
    // room participant.
    EXPECT_EQ(JabberId("conference.localhost").getType(), JabberId::JID_SERVICE_COMPONENT);
    EXPECT_EQ(JabberId("room@conference.localhost/me").getType(), JabberId::JID_ROOM_PARTICIPANT);
}

TEST_F(JabberIdSignedIn, KindIsDecidedOnceAtParsing)
{
    const JabberId gateway("icq.velmora.com");
    // The domain changes after construction, so keeping JID_GATEWAY shows the kind is stored when
    // parsed, and the copy carries it over without classifying again.
    ServiceEnums::getInstance()->setServerDomain("example.org");
    EXPECT_EQ(gateway.getType(), JabberId::JID_GATEWAY);
    JabberId copy(gateway);
    EXPECT_EQ(copy.getType(), JabberId::JID_GATEWAY);
}

// An address text and what getFriendlyJid must show for it.
struct DisplayCase {
    const char* name;
    const char* text;
    const char* display;
};

void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }

class JabberIdDisplayForm : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(JabberIdDisplayForm, ShowsTheForeignAddressOfAGatewayNode)
{
    EXPECT_EQ(JabberId(QString::fromUtf8(GetParam().text)).getFriendlyJid(), QString::fromUtf8(GetParam().display));
}

// A node of the form local%host becomes local@host, dropping the gateway domain and the resource.
// This happens only with exactly one "%", text on both sides of it and no "_" in the host; dots
// and dashes are allowed. Otherwise the bare address is shown, so user@host/res gives user@host.
INSTANTIATE_TEST_SUITE_P(
    Nodes, JabberIdDisplayForm,
    ::testing::Values(
        DisplayCase{"EscapedAddress", "john_doe%mailhost@live.velmora.com/res", "john_doe@mailhost"},
        DisplayCase{"DotsAndDashes", "john.doe%mail-host.de@icq.velmora.com", "john.doe@mail-host.de"},
        DisplayCase{"UnderscoreInHost", "john%mail_host@live.velmora.com", "john%mail_host@live.velmora.com"},
        DisplayCase{"TwoPercentSigns", "a%b%c@live.velmora.com", "a%b%c@live.velmora.com"},
        DisplayCase{"NothingBeforePercent", "%host@live.velmora.com", "%host@live.velmora.com"},
        DisplayCase{"NothingAfterPercent", "john%@live.velmora.com", "john%@live.velmora.com"},
        DisplayCase{"PlainUser", "user@host/res", "user@host"},
        DisplayCase{"DomainOnly", "velmora.com", "velmora.com"},
        DisplayCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

// The two compareTo results expected for one pair, with resources ignored and with resources
// required to match.
struct CompareCase {
    const char* name;
    const char* left;
    const char* right;
    bool withoutResource;
    bool withResource;
};

void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.name; }

class JabberIdComparison : public ::testing::TestWithParam<CompareCase> {};

TEST_P(JabberIdComparison, ComparesPartsExactly)
{
    const CompareCase& c = GetParam();
    const JabberId left(QString::fromUtf8(c.left));
    const auto right = std::make_shared<JabberId>(QString::fromUtf8(c.right));
    // Both overloads, pointer and text, must give the same answers for each flag.
    EXPECT_EQ(left.compareTo(right, false), c.withoutResource);
    EXPECT_EQ(left.compareTo(right, true), c.withResource);
    EXPECT_EQ(left.compareTo(QString::fromUtf8(c.right), false), c.withoutResource);
    EXPECT_EQ(left.compareTo(QString::fromUtf8(c.right), true), c.withResource);
}

// Parts are compared exactly and case-sensitively; without resources a bare address equals its
// full form, and two empty addresses are equal.
INSTANTIATE_TEST_SUITE_P(
    Pairs, JabberIdComparison,
    ::testing::Values(CompareCase{"Same", "a@b/x", "a@b/x", true, true},
                      CompareCase{"OtherResource", "a@b/x", "a@b/y", true, false},
                      CompareCase{"NodeCaseDiffers", "User@host", "user@host", false, false},
                      CompareCase{"OtherDomain", "a@b", "a@c", false, false},
                      CompareCase{"BareAndFull", "a@b", "a@b/x", true, false},
                      CompareCase{"BothEmpty", "", "", true, true}),
    [](const ::testing::TestParamInfo<CompareCase>& info) { return std::string(info.param.name); });

// A null pointer never compares equal, even to an empty address, whichever flag is given.
TEST(JabberIdComparisonWithNothing, IsFalse)
{
    EXPECT_FALSE(JabberId("a@b").compareTo(std::shared_ptr<JabberId>(), false));
    EXPECT_FALSE(JabberId("").compareTo(std::shared_ptr<JabberId>(), true));
}

// A text and whether the static isAnnouncement accepts it.
struct AnnouncementCase {
    const char* text;
    bool announcement;
};

void PrintTo(const AnnouncementCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class AnnouncementText : public ::testing::TestWithParam<AnnouncementCase> {};

TEST_P(AnnouncementText, NeedsSenderAtAnnouncementsDotSomething)
{
    EXPECT_EQ(JabberId::isAnnouncement(QString::fromUtf8(GetParam().text)), GetParam().announcement);
}

// A match needs a non-empty node, a domain starting with the lowercase "announcements.", text
// after that dot, and optionally a resource. This is stricter than parsing: news@announcementsfeed
// gets the announcement kind in the parsing table, yet its text fails here.
INSTANTIATE_TEST_SUITE_P(Texts, AnnouncementText,
                         ::testing::Values(AnnouncementCase{"news@announcements.velmora.com", true},
                                           AnnouncementCase{"n@announcements.x", true},
                                           AnnouncementCase{"news@announcements.velmora.com/res", true},
                                           AnnouncementCase{"news@announcementsfeed", false},
                                           AnnouncementCase{"news@announcements.", false},
                                           AnnouncementCase{"@announcements.velmora.com", false},
                                           AnnouncementCase{"news@Announcements.velmora.com", false},
                                           AnnouncementCase{"announcements.velmora.com", false},
                                           AnnouncementCase{"", false}));

// Copy construction and assignment over a holder that held another address must both carry every
// part, including a resource that holds a slash and the participant kind.
TEST(JabberIdCopy, CopiesEveryPart)
{
    const JabberId original("room@conference.velmora.com/a/b");
    JabberId assigned("other@host");
    assigned = original;
    // The braced list holds one copy made by the copy constructor and one of the assigned holder,
    // so each pass checks one path.
    for (const JabberId& copy : {JabberId(original), assigned}) {
        EXPECT_EQ(copy.getNode(), original.getNode());
        EXPECT_EQ(copy.getDomain(), original.getDomain());
        EXPECT_EQ(copy.getResource(), QString("a/b"));
        EXPECT_EQ(copy.getType(), JabberId::JID_ROOM_PARTICIPANT);
    }
}

} // namespace
