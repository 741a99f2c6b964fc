/*
 * Table-driven checks of domain classification before sign-in, after sign-in and with a
 * server-listed domain list, plus gateway display names and prefixes. Every test shares the one
 * process-wide ServiceEnums instance. Each therefore sets the server domain and listing in SetUp
 * or in its body and ends with an empty server domain; a test that left one set would change the
 * later cases. Expected kinds are plain ints compared with enum values, with -1 for none.
 */
#include "service_domains/serviceenums.h"

#include <gtest/gtest.h>
#include "testsupport.h"

using shared::ServiceEnums;
using shared::VelmoraGateways;
using shared::VelmoraGatewaysEnum;

namespace {

// gateway and service hold the expected kinds as ints, -1 meaning none. A blank listed splits,
// with empty parts skipped, into an empty list.
struct DomainCase {
    const char* name;
    const char* serverDomain;  // empty: not signed in yet
    const char* domain;
    int gateway;
    int service;
    const char* listed = "";  // the server's own list, blank-separated
};

// Failure messages show only the case name instead of the struct's raw bytes.
void PrintTo(const DomainCase& c, std::ostream* os) { *os << c.name; }

std::string caseName(const ::testing::TestParamInfo<DomainCase>& info) { return info.param.name; }

// Every case starts from and returns to a process without a server domain.
class DomainClassification : public ::testing::TestWithParam<DomainCase>
{
protected:
    // The server domain is set first because setting it clears the listed domains; the other order
    // would drop the list.
    void SetUp() override
    {
        ServiceEnums::getInstance()->setServerDomain(GetParam().serverDomain);
        ServiceEnums::getInstance()->setDiscoveredDomains(
            QString::fromUtf8(GetParam().listed).split(QLatin1Char(' '), Qt::SkipEmptyParts));
    }
    // Resetting the server domain also clears the list, so the next test starts in the
    // before-sign-in state.
    void TearDown() override { ServiceEnums::getInstance()->setServerDomain(QString()); }
};

TEST_P(DomainClassification, GivesGatewayAndServiceKinds)
{
    const DomainCase& c = GetParam();
    const ServiceEnums* domains = ServiceEnums::getInstance();
    const QString domain = QString::fromUtf8(c.domain);
    // Each pair also checks that the boolean query agrees with the kind query.
    EXPECT_EQ(domains->getGatewayFromDomain(domain), c.gateway);
    EXPECT_EQ(domains->isDomainGateway(domain), c.gateway != -1);
    EXPECT_EQ(domains->getServiceFromDomain(domain), c.service);
    EXPECT_EQ(domains->isDomainService(domain), c.service != -1);
}

INSTANTIATE_TEST_SUITE_P(
    BeforeSignIn, DomainClassification,
    ::testing::Values(
        DomainCase{"LabelAlone", "", "icq", 0, -1},
        DomainCase{"LabelAndTwoCharacterEnding", "", "icq.de", 0, -1},
        DomainCase{"LabelAndThreeCharacterEnding", "", "icq.com", 0, -1},
        DomainCase{"LabelAndServerDomain", "", "icq.velmora.com", 0, -1},
        DomainCase{"LabelAndThreeFurtherLabels", "", "icq.a.velmora.com", -1, -1},
        DomainCase{"LabelAndLongSingleLabel", "", "icq.info", -1, -1},
        DomainCase{"UpperCaseLabel", "", "ICQ.velmora.com", -1, -1},
        DomainCase{"LabelOnlyAsPrefixOfFirstLabel", "", "icqx.velmora.com", -1, -1},
        DomainCase{"LabelAndTrailingLineFeed", "", "icq\n", -1, -1},
        DomainCase{"EmptyDomain", "", "", -1, -1},
        DomainCase{"GoogleTalkLabelAlone", "", "gtalk", -1, -1},
        DomainCase{"GoogleTalkWithEnding", "", "gtalk.velmora.com", 2, -1},
        DomainCase{"GoogleTalkOneCharacterEnding", "", "gtalk.x", -1, -1},
        DomainCase{"GmailLabel", "", "gmail.com", 2, -1},
        DomainCase{"GoogleTalkOwnDomainWithEnding", "", "google.com.br", 2, -1},
        DomainCase{"GoogleTalkOwnDomainAnyCharacterForItsDot", "", "google-com.br", 2, -1},
        DomainCase{"GoogleTalkOwnDomainAlone", "", "google.com", -1, -1},
        DomainCase{"ServiceOwnNameWithoutEnding", "", "velmoramail", -1, -1},
        DomainCase{"ServiceOwnDomain", "", "velmora.com", 14, -1},
        DomainCase{"ServiceOwnDomainWithLabelInFront", "", "www.velmora.com", -1, -1},
        DomainCase{"ServiceOwnDomainSecondName", "", "velmoramail.com", 14, -1},
        DomainCase{"FacebookShortLabel", "", "fb.velmora.com", 19, -1},
        DomainCase{"OviWithoutStartOption", "", "ovi.velmora.com", -1, -1},
        DomainCase{"SipGateway", "", "sip.velmora.com", 13, -1},
        DomainCase{"SearchComponent", "", "search.velmora.com", -1, 0},
        DomainCase{"ConferenceComponent", "", "conference.velmora.com", -1, 3},
        DomainCase{"PaidCallComponent", "", "voutservice.velmora.com", -1, 14},
        DomainCase{"ForeignLookAlikeBeforeSignIn", "", "icq.attacker.example", 0, -1}),
    caseName);

// Once signed in, only "<label>.<server domain>" counts, or a text equal to the server domain.
// "icq.sub.velmora.com" yields the label "icq.sub", which no kind has, and "icq.evilvelmora.com"
// has no dot right before the server domain. The own kind's pattern still applies, so
// "velmoramail.com" stays 14.
INSTANTIATE_TEST_SUITE_P(
    SignedIn, DomainClassification,
    ::testing::Values(
        DomainCase{"GatewayUnderServerDomain", "velmora.com", "icq.velmora.com", 0, -1},
        DomainCase{"ForeignGatewayLookAlike", "velmora.com", "icq.attacker.example", -1, -1},
        DomainCase{"LabelAloneIsForeign", "velmora.com", "icq", -1, -1},
        DomainCase{"LabelWithEndingIsForeign", "velmora.com", "icq.de", -1, -1},
        DomainCase{"LabelUnderSubdomainOfServer", "velmora.com", "icq.sub.velmora.com", -1, -1},
        DomainCase{"ServerDomainOnlyAsTextSuffix", "velmora.com", "icq.evilvelmora.com", -1, -1},
        DomainCase{"UpperCaseLabelUnderServer", "velmora.com", "ICQ.velmora.com", -1, -1},
        DomainCase{"GmailUnderServerDomain", "velmora.com", "gmail.velmora.com", 2, -1},
        DomainCase{"GmailForeign", "velmora.com", "gmail.com", -1, -1},
        DomainCase{"ServerDomainItself", "velmora.com", "velmora.com", 14, -1},
        DomainCase{"OtherOwnNameStaysTheService", "velmora.com", "velmoramail.com", 14, -1},
        DomainCase{"ComponentUnderServerDomain", "velmora.com", "search.velmora.com", -1, 0},
        DomainCase{"ForeignComponentLookAlike", "velmora.com", "search.attacker.example", -1, -1},
        DomainCase{"SelfHostedServerItself", "localhost", "localhost", 14, -1},
        DomainCase{"SelfHostedConference", "localhost", "conference.localhost", -1, 3},
        DomainCase{"SelfHostedGateway", "localhost", "xmpp.localhost", 5, -1},
        DomainCase{"SelfHostedOviWithoutStartOption", "localhost", "ovi.localhost", -1, -1},
        DomainCase{"EmptyDomainSignedIn", "localhost", "", -1, -1}),
    caseName);

// What the server's own service discovery lists counts by its label pattern,
// wherever it is hosted; nothing else does.
INSTANTIATE_TEST_SUITE_P(
    ListedByTheServer, DomainClassification,
    ::testing::Values(
        DomainCase{"ListedGatewayElsewhere", "velmora.com", "icq.partner.example", 0, -1, "icq.partner.example"},
        DomainCase{"ListedComponentElsewhere", "velmora.com", "conference.partner.example", -1, 3,
                   "icq.partner.example conference.partner.example"},
        DomainCase{"UnlistedLookAlike", "velmora.com", "icq.attacker.example", -1, -1, "icq.partner.example"},
        DomainCase{"ListingIsExact", "velmora.com", "ICQ.partner.example", -1, -1, "icq.partner.example"},
        DomainCase{"ListedButNoPatternMatches", "velmora.com", "icq.a.b.partner.example", -1, -1,
                   "icq.a.b.partner.example"},
        DomainCase{"ListedUnknownLabel", "velmora.com", "nothing.partner.example", -1, -1, "nothing.partner.example"},
        DomainCase{"ListedUnderServerDomain", "velmora.com", "icq.velmora.com", 0, -1, "icq.velmora.com"},
        DomainCase{"UnderServerDomainUnlisted", "velmora.com", "search.velmora.com", -1, 0, "icq.partner.example"}),
    caseName);

// A new sign-in starts without the list of the previous server.
TEST(ListedDomains, ANewServerDomainForgetsThem)
{
    // Walks one listing through a change of server and then an emptied list. All steps share the
    // singleton, so the final reset is needed for the tests that follow.
    ServiceEnums* domains = ServiceEnums::getInstance();
    domains->setServerDomain("velmora.com");
    domains->setDiscoveredDomains({"icq.partner.example"});
    EXPECT_TRUE(domains->isDiscoveredDomain("icq.partner.example"));
    EXPECT_EQ(domains->getGatewayFromDomain("icq.partner.example"), shared::ICQ_GATEWAY);
    // A new server domain drops the list, even though the listed domain itself has not changed.
    domains->setServerDomain("example.org");
    EXPECT_FALSE(domains->isDiscoveredDomain("icq.partner.example"));
    EXPECT_EQ(domains->getGatewayFromDomain("icq.partner.example"), shared::NO_GATEWAY);
    domains->setDiscoveredDomains({"icq.partner.example"});
    // An empty list replaces the earlier one rather than being ignored.
    domains->setDiscoveredDomains({});
    EXPECT_EQ(domains->getGatewayFromDomain("icq.partner.example"), shared::NO_GATEWAY);
    domains->setServerDomain(QString());
}

// prefix is the expected getGatewayDomainPrefix text, with "" where there is none.
struct GatewayCase {
    const char* name;
    int gateway;
    const char* displayName;
    const char* prefix;
};

void PrintTo(const GatewayCase& c, std::ostream* os) { *os << c.name; }

// Sets no server domain, since neither display names nor prefixes depend on one.
class GatewayKinds : public ::testing::TestWithParam<GatewayCase> {};

TEST_P(GatewayKinds, DisplayNameAndPrefix)
{
    const GatewayCase& c = GetParam();
    const auto gateway = static_cast<VelmoraGateways>(c.gateway);
    EXPECT_EQ(VelmoraGatewaysEnum(gateway).getDescription(), QString(c.displayName));
    EXPECT_EQ(ServiceEnums::getInstance()->getGatewayDomainPrefix(gateway), QString(c.prefix));
}

// SIP (13) has a prefix but no display name. The service itself (14) has a name but no prefix.
// Kind 18 has neither, since this program never sets the flag, and 42 lies outside the enum and
// gets only the defaults.
INSTANTIATE_TEST_SUITE_P(
    Kinds, GatewayKinds,
    ::testing::Values(GatewayCase{"None", -1, "no gateway", ""}, GatewayCase{"Icq", 0, "ICQ", "icq."},
                      GatewayCase{"Msn", 1, "Msn", "live."}, GatewayCase{"GoogleTalk", 2, "GTalk", "gtalk."},
                      GatewayCase{"Aim", 3, "AIM", "aim."}, GatewayCase{"Hyves", 4, "Hyves", "hyves."},
                      GatewayCase{"Jabber", 5, "Jabber", "xmpp."}, GatewayCase{"Skype", 6, "Skype", "skype."},
                      GatewayCase{"Yahoo", 7, "Yahoo", "yahoo."},
                      GatewayCase{"GaduGadu", 8, "GaduGadu", "gadugadu."},
                      GatewayCase{"Facebook", 9, "Facebook", "facebook."},
                      GatewayCase{"MySpace", 10, "MySpace", "myspace."},
                      GatewayCase{"StudiVZ", 11, "StudiVZ", "studivz."},
                      GatewayCase{"SchuelerVZ", 12, "SchuelerVZ", "schuelervz."},
                      GatewayCase{"SipHasNoDisplayName", 13, "Unknown gateway", "sip."},
                      GatewayCase{"ServiceItself", 14, "Velmora", ""},
                      GatewayCase{"Twitter", 15, "Twitter", "twitter."},
                      GatewayCase{"Gayet", 16, "Gayet", "gayet."}, GatewayCase{"Azbuz", 17, "Azbuz", "azbuz."},
                      GatewayCase{"OviWithoutStartOption", 18, "Unknown gateway", ""},
                      GatewayCase{"FacebookShort", 19, "Facebook", "fb."}, GatewayCase{"Bot", 20, "bot", "bot."},
                      GatewayCase{"OutsideTheTable", 42, "Unknown gateway", ""}),
    [](const ::testing::TestParamInfo<GatewayCase>& info) { return std::string(info.param.name); });

// Text lookups are expected to be exact: "icq" is not "ICQ", so it gives NO_GATEWAY. That value's
// own name, "no gateway", comes from the map, not from the default description.
TEST(GatewayDisplayNames, TextRoundTripAndDefaults)
{
    EXPECT_EQ(VelmoraGatewaysEnum::GetEnumFromDescription("ICQ").getValue(), shared::ICQ_GATEWAY);
    // Two kinds share "Facebook": the larger one is what the text gives.
    EXPECT_EQ(VelmoraGatewaysEnum::GetEnumFromDescription("Facebook").getValue(), shared::FB_GATEWAY);
    const VelmoraGatewaysEnum unknown = VelmoraGatewaysEnum::GetEnumFromDescription("icq");
    EXPECT_EQ(unknown.getValue(), shared::NO_GATEWAY);
    EXPECT_EQ(unknown.getDescription(), QString("no gateway"));
    EXPECT_EQ(VelmoraGatewaysEnum().getValue(), shared::NO_GATEWAY);
    // Wrapped values are expected to order by kind value, so -1 comes before 0.
    EXPECT_LT(VelmoraGatewaysEnum(shared::NO_GATEWAY), VelmoraGatewaysEnum(shared::ICQ_GATEWAY));
    EXPECT_FALSE(VelmoraGatewaysEnum::GetDescriptionList().contains("Ovi"));
}

// A domain made of a kind's prefix and a server domain is that kind, before
// and after sign-in, and no kind under another server once signed in.
TEST(GatewayKindsByPrefix, PrefixAndServerDomainGiveTheKindBack)
{
    // For kinds 0 to 20 that have a prefix, each must classify back to itself in three ways.
    // Before sign-in it matches through the two-label ending, and under a signed-in server through
    // its label. Under any other server it gives no kind.
    ServiceEnums* domains = ServiceEnums::getInstance();
    int withPrefix = 0;
    for (int kind = shared::ICQ_GATEWAY; kind <= shared::BOT_GATEWAY; ++kind) {
        const QString prefix = domains->getGatewayDomainPrefix(static_cast<VelmoraGateways>(kind));
        if (prefix.isEmpty())
            continue;
        ++withPrefix;
        EXPECT_EQ(domains->getGatewayFromDomain(prefix + "velmora.com"), kind) << kind;
        domains->setServerDomain("example.org");
        EXPECT_EQ(domains->getGatewayFromDomain(prefix + "example.org"), kind) << kind;
        EXPECT_EQ(domains->getGatewayFromDomain(prefix + "example.net"), -1) << kind;
        domains->setServerDomain(QString());
    }
    // 21 kinds from 0 to 20, less two without a prefix, leave 19.
    EXPECT_EQ(withPrefix, 19);  // all but the service itself and Ovi
}

// The kind is the array index, so the labels must follow VelmoraServices order. After sign-in to
// "example.org", "<label>.velmora.com" is neither under the server nor listed, so it gives -1.
TEST(ServiceKinds, EveryLabelUnderAServerDomain)
{
    const char* const labels[] = {"search", "validate", "iplocation", "conference", "saf",
                                  "update", "rp", "pubsub", "uprofile", "clp",
                                  "nudge", "jingle", "avatar", "phonebook", "voutservice"};
    ServiceEnums* domains = ServiceEnums::getInstance();
    for (int kind = 0; kind < 15; ++kind) {
        const QString label = QString::fromLatin1(labels[kind]);
        EXPECT_EQ(domains->getServiceFromDomain(label + ".velmora.com"), kind) << labels[kind];
        // No service label is also a gateway label.
        EXPECT_FALSE(domains->isDomainGateway(label + ".velmora.com")) << labels[kind];
        domains->setServerDomain("example.org");
        EXPECT_EQ(domains->getServiceFromDomain(label + ".example.org"), kind) << labels[kind];
        EXPECT_EQ(domains->getServiceFromDomain(label + ".velmora.com"), -1) << labels[kind];
        domains->setServerDomain(QString());
    }
}

} // namespace
