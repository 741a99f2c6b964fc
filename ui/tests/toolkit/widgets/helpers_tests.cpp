// The country and gender tables, the input rules and the community helper.
#include <gtest/gtest.h>

#include <QDate>
#include <QTemporaryDir>

#include "gateway_manager/gateway.h"
#include "object_library/jabberid.h"
#include "testsupport.h"
#include "ui/toolkit/communityhelper.h"
#include "ui/toolkit/countrycodelist.h"
#include "ui/toolkit/validator.h"

using namespace desktop_ui;

// --- Countries ------------------------------------------------------------

TEST(CountryCodeList, ShippedListLoadsSortedWithoutGaps)
{
    // Checks the desktop_ui helper singletons and Validator against their shipped data and rules.
    // CountryCodeList is read from an XML list, sorted by name and looked up exactly by name, code
    // or dial prefix; GenderList maps codes and display names; a table of Validator predicates
    // probes each rule at its boundaries; CommunityHelper answers are taken for gateways of chosen
    // kinds. The table-driven suites are value-parameterised, each with a PrintTo and a name
    // generator so a failure shows its case name. A FixedGateway stub supplies a fixed kind, state
    // and last error, so the helper's answers depend on those alone.
    const QList<CountryCodeList::Country> countries = CountryCodeList::getInstance()->getCountries();
    // More than 200 entries, the first Afghanistan; the loop checks that no name is less than the
    // one before, so equal neighbours are allowed.
    ASSERT_GT(countries.size(), 200);
    EXPECT_EQ(countries.first().name, QStringLiteral("Afghanistan"));
    for (int i = 1; i < countries.size(); ++i)
        EXPECT_FALSE(countries.at(i).name < countries.at(i - 1).name) << countries.at(i).name.toStdString();
    // Every country has a two-letter code and a non-empty dial prefix stored without a leading
    // plus.
    for (const CountryCodeList::Country& country : countries) {
        EXPECT_EQ(country.code.size(), 2);
        EXPECT_FALSE(country.prefix.isEmpty());
        EXPECT_FALSE(country.prefix.startsWith(QLatin1Char('+')));
    }
}

// One lookup row, run by the test below through the getter its field selects.
struct LookupCase {
    const char* name;
    char field;  // n(ame), c(ode), d(ial)
    QString argument;
    QString expectedCode;  // empty: the empty record
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class CountryLookupTable : public ::testing::TestWithParam<LookupCase>
{
};

TEST_P(CountryLookupTable, FirstByNameExactMatch)
{
    const LookupCase& c = GetParam();
    CountryCodeList* list = CountryCodeList::getInstance();
    // Any field other than 'n' or 'c' falls through to getCountryByDial.
    const CountryCodeList::Country found = c.field == 'n'   ? list->getCountryByName(c.argument)
                                           : c.field == 'c' ? list->getCountryByCode(c.argument)
                                                            : list->getCountryByDial(c.argument);
    EXPECT_EQ(found.code, c.expectedCode);
    // A miss must return a default record: empty name and prefix and a null areas pointer, not
    // just an empty code.
    if (c.expectedCode.isEmpty()) {
        EXPECT_TRUE(found.name.isEmpty());
        EXPECT_TRUE(found.prefix.isEmpty());
        EXPECT_EQ(found.areas, nullptr);
    }
}

// Matches are exact: a dial prefix is bare digits with no plus or leading zeros, codes and names
// are case-sensitive, and when countries share a prefix the first by name wins, so 44 gives GG and
// 7 gives KZ. KV is absent from the shipped list.
INSTANTIATE_TEST_SUITE_P(
    Lookups, CountryLookupTable,
    ::testing::Values(LookupCase{"DialOneIsCanada", 'd', QStringLiteral("1"), QStringLiteral("CA")},
                      LookupCase{"DialWithPlusIsNothing", 'd', QStringLiteral("+1"), QString()},
                      LookupCase{"DialWithZerosIsNothing", 'd', QStringLiteral("001"), QString()},
                      LookupCase{"Dial44IsGuernseyFirstByName", 'd', QStringLiteral("44"), QStringLiteral("GG")},
                      LookupCase{"Dial7IsKazakhstan", 'd', QStringLiteral("7"), QStringLiteral("KZ")},
                      LookupCase{"CodeUS", 'c', QStringLiteral("US"), QStringLiteral("US")},
                      LookupCase{"CodeLowerCaseIsNothing", 'c', QStringLiteral("us"), QString()},
                      LookupCase{"KosovoAbsent", 'c', QStringLiteral("KV"), QString()},
                      LookupCase{"ByName", 'n', QStringLiteral("Germany"), QStringLiteral("DE")},
                      LookupCase{"ByNameOtherCase", 'n', QStringLiteral("germany"), QString()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CountryCodeList, AreasOfTheShippedList)
{
    // Canada's areas start with Alberta, whose comma-separated prefixes include 403.
    const CountryCodeList::Country canada = CountryCodeList::getInstance()->getCountryByCode(QStringLiteral("CA"));
    ASSERT_NE(canada.areas, nullptr);
    EXPECT_EQ(canada.areas->first().name, QStringLiteral("Alberta"));
    EXPECT_TRUE(canada.areas->first().prefixes.split(QLatin1Char(',')).contains(QStringLiteral("403")));
    // AX keeps a single area whose name is empty and whose prefixes are 18, so an area without a
    // name is still read.
    const CountryCodeList::Country aland = CountryCodeList::getInstance()->getCountryByCode(QStringLiteral("AX"));
    ASSERT_NE(aland.areas, nullptr);
    ASSERT_EQ(aland.areas->size(), 1);
    EXPECT_EQ(aland.areas->first().name, QString());
    EXPECT_EQ(aland.areas->first().prefixes, QStringLiteral("18"));
    // Copies share the one area list.
    EXPECT_EQ(CountryCodeList::getInstance()->getCountryByCode(QStringLiteral("CA")).areas, canada.areas);
}

// The reading rules on a small list of its own.
TEST(CountryCodeList, IncompleteRowsAndAreasAreLeftOut)
{
    // Writes a list of its own into a temporary folder, so the reading rules can be seen on rows
    // whose contents are known.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("countries.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<LIST><Group>
  <Country code="ZZ" name="Zeta" prefix="999"/>
  <Country code="KV" name="Kosovo" prefix=""><Area name="Mobile phones" prefixes="37744"/></Country>
  <Country code="" name="Nowhere" prefix="1"/>
  <Country code="AX" name="Åland Islands" prefix="358"><Area name="" prefixes="18"/><Area name="Empty" prefixes=""/></Country>
  <Country code="AA" name="Alpha" prefix="999"/>
</Group></LIST>)");
    file.close();
    // Three rows survive: Kosovo is dropped for its empty prefix and Nowhere for its empty code.
    // AX keeps its nameless area but loses the one with empty prefixes, and the rest come out
    // sorted by name.
    const CountryCodeList list(path);
    const QList<CountryCodeList::Country> countries = list.getCountries();
    ASSERT_EQ(countries.size(), 3);
    EXPECT_EQ(countries.at(0).name, QStringLiteral("Alpha"));
    EXPECT_EQ(countries.at(1).name, QStringLiteral("Zeta"));
    // Compared by UTF-16 code units: "Å" sorts after "Z".
    EXPECT_EQ(countries.at(2).name, QStringLiteral("Åland Islands"));
    EXPECT_EQ(countries.at(2).areas->size(), 1);
    // Zeta and Alpha share prefix 999, and the dial lookup gives AA because Alpha comes first by
    // name.
    EXPECT_EQ(list.getCountryByDial(QStringLiteral("999")).code, QStringLiteral("AA"));
    // A country with no Area children gets a null areas pointer rather than an empty list.
    EXPECT_EQ(countries.at(0).areas, nullptr);

    // A missing file gives an empty list, and lookups on it return the empty record.
    const CountryCodeList missing(folder.filePath(QStringLiteral("none.xml")));
    EXPECT_TRUE(missing.getCountries().isEmpty());
    EXPECT_TRUE(missing.getCountryByCode(QStringLiteral("AA")).code.isEmpty());
}

// --- Genders --------------------------------------------------------------

struct GenderCase {
    // byCode chooses getGenderName, which takes a stored code, or getGenderTranslated, which takes
    // a display name; code is the stored code expected back.
    const char* name;
    bool byCode;
    QString argument;
    QString code;
};

void PrintTo(const GenderCase& c, std::ostream* os) { *os << c.name; }

class GenderTable : public ::testing::TestWithParam<GenderCase>
{
};

TEST_P(GenderTable, MapsBack)
{
    const GenderCase& c = GetParam();
    const GenderList::Gender gender = c.byCode ? GenderList::getInstance()->getGenderName(c.argument)
                                               : GenderList::getInstance()->getGenderTranslated(c.argument);
    EXPECT_EQ(gender.code, c.code);
}

// Stored codes map back from the words or from 1 for female and 0 for male. Display names are
// accepted only by the translated lookup, which is case-sensitive, so "Male" as a code and
// "female" as a display name both give nothing, as does empty input.
INSTANTIATE_TEST_SUITE_P(
    Genders, GenderTable,
    ::testing::Values(GenderCase{"StoredMale", true, QStringLiteral("male"), QStringLiteral("male")},
                      GenderCase{"OneIsFemale", true, QStringLiteral("1"), QStringLiteral("female")},
                      GenderCase{"ZeroIsMale", true, QStringLiteral("0"), QStringLiteral("male")},
                      GenderCase{"DisplayNameIsNoCode", true, QStringLiteral("Male"), QString()},
                      GenderCase{"EmptyCode", true, QString(), QString()},
                      GenderCase{"TranslatedFemale", false, QStringLiteral("Female"), QStringLiteral("female")},
                      GenderCase{"TranslatedEmpty", false, QString(), QString()},
                      GenderCase{"TranslatedUnknown", false, QStringLiteral("female"), QString()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GenderList, ThreeEntriesInOrder)
{
    // Exactly three entries, fixed in the order Unspecified, Male, Female.
    const QList<GenderList::Gender> genders = GenderList::getInstance()->getGenders();
    ASSERT_EQ(genders.size(), 3);
    EXPECT_EQ(genders.at(0).name, QStringLiteral("Unspecified"));
    EXPECT_EQ(genders.at(1).name, QStringLiteral("Male"));
    EXPECT_EQ(genders.at(2).name, QStringLiteral("Female"));
}

// --- Validator ------------------------------------------------------------

struct RuleCase {
    // check calls one Validator method with fixed arguments, and expected is the answer it must
    // give.
    const char* name;
    std::function<bool(const Validator&)> check;
    bool expected;
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class ValidatorTable : public ::testing::TestWithParam<RuleCase>
{
};

TEST_P(ValidatorTable, Answers)
{
    // A fresh default-constructed Validator for each row, so no row can depend on an earlier one.
    const Validator validator;
    EXPECT_EQ(GetParam().check(validator), GetParam().expected);
}

namespace {

// A string of n copies of the letter a, for the length boundaries.
QString repeated(int n)
{
    return QString(n, QLatin1Char('a'));
}
// Worked out from today's date so the date rows keep their meaning as years pass: last year is
// valid, the current year is not.
QString lastYear()
{
    return QString::number(QDate::currentDate().year() - 1);
}

// Pastes the expression after "v." inside a capture-less lambda, so each row reads like a direct
// call on the validator.
#define RULE(name, expression, expected) \
    RuleCase { name, [](const Validator& v) { return v.expression; }, expected }

} // namespace

// Boundaries: user names of 3 to 64 characters with no blank, @ or trailing newline; passwords of
// 5 to 32 without blanks; group names of 1 to 64; e-mail top-level domains of four letters pass,
// one or six fail. Phone numbers take + and 6 to 15 digits, Arabic-Indic ones included, but not
// 00; the Out rule also accepts 00 and 01 leads but not those digits; validatePhoneCountry wants
// the + form. Dates run from 1861 up to last year, and a five-digit year or a three-digit month
// fails.
INSTANTIATE_TEST_SUITE_P(
    Rules, ValidatorTable,
    ::testing::Values(
        RULE("UsernameTwoShort", validateUsername(repeated(2)), false),
        RULE("UsernameThree", validateUsername(repeated(3)), true),
        RULE("Username64", validateUsername(repeated(64)), true),
        RULE("Username65", validateUsername(repeated(65)), false),
        RULE("UsernameBlank", validateUsername(QStringLiteral("ann smith")), false),
        RULE("UsernameUpperAndSigns", validateUsername(QStringLiteral("Ann.Smith-1_!~*()=+$,")), true),
        RULE("UsernameAt", validateUsername(QStringLiteral("ann@x")), false),
        RULE("UsernameNewlineAtEnd", validateUsername(QStringLiteral("annie\n")), false),
        RULE("PasswordFour", validatePassword(repeated(4)), false),
        RULE("PasswordFive", validatePassword(repeated(5)), true),
        RULE("Password32", validatePassword(repeated(32)), true),
        RULE("Password33", validatePassword(repeated(33)), false),
        RULE("PasswordBlank", validatePassword(QStringLiteral("abc def")), false),
        RULE("PasswordsEqual", validateRegistrationPasswords(QStringLiteral("Secret1"), QStringLiteral("Secret1")), true),
        RULE("PasswordsCase", validateRegistrationPasswords(QStringLiteral("Secret1"), QStringLiteral("secret1")), false),
        RULE("GroupWords", validateGroupname(QStringLiteral("Friends & Family's")), true),
        RULE("GroupEmpty", validateGroupname(QString()), false),
        RULE("Group64", validateGroupname(repeated(64)), true),
        RULE("Group65", validateGroupname(repeated(65)), false),
        RULE("EmailMixedCase", validateEmail(QStringLiteral("Ann.Smith@Example.COM")), true),
        RULE("EmailFourLetterDomain", validateEmail(QStringLiteral("a@b.info")), true),
        RULE("EmailSixLetterDomain", validateEmail(QStringLiteral("a@b.museum")), false),
        RULE("EmailOneLetterDomain", validateEmail(QStringLiteral("a@b.c")), false),
        RULE("EmailNoAt", validateEmail(QStringLiteral("ab.com")), false),
        RULE("PhonePlusSix", validatePhoneNumber(QStringLiteral("+123456")), true),
        RULE("PhonePlusFive", validatePhoneNumber(QStringLiteral("+12345")), false),
        RULE("PhonePlusFifteen", validatePhoneNumber(QStringLiteral("+123456789012345")), true),
        RULE("PhonePlusSixteen", validatePhoneNumber(QStringLiteral("+1234567890123456")), false),
        RULE("PhoneDoubleZero", validatePhoneNumber(QStringLiteral("00123456")), false),
        RULE("PhoneArabicIndicDigits", validatePhoneNumber(QStringLiteral("+١٢٣٤٥٦")), true),
        RULE("PhoneInternationalSame", validatePhoneNumberInternational(QStringLiteral("+491701234")), true),
        RULE("OutPlus", validateVelmoraOutPhoneNumber(QStringLiteral("+491701234")), true),
        RULE("OutZeroZero", validateVelmoraOutPhoneNumber(QStringLiteral("00491701234")), true),
        RULE("OutZeroOne", validateVelmoraOutPhoneNumber(QStringLiteral("01491701234")), true),
        RULE("OutNoLead", validateVelmoraOutPhoneNumber(QStringLiteral("491701234")), false),
        RULE("OutArabicIndic", validateVelmoraOutPhoneNumber(QStringLiteral("+١٢٣٤٥٦")), false),
        RULE("PartEmpty", validatePhoneNumberPart(QString()), true),
        RULE("PartPlus", validatePhoneNumberPart(QStringLiteral("+")), true),
        RULE("PartZeros", validatePhoneNumberPart(QStringLiteral("00")), true),
        RULE("PartPunctuated", validatePhoneNumberPart(QStringLiteral("(030) 12-34 5")), true),
        RULE("PartLetter", validatePhoneNumberPart(QStringLiteral("030a")), false),
        RULE("IntlPartLonePlus", validateInternationalPhoneNumberPart(QStringLiteral("+")), false),
        RULE("IntlPartNoLead", validateInternationalPhoneNumberPart(QStringLiteral("030 123")), false),
        RULE("IntlPartOk", validateInternationalPhoneNumberPart(QStringLiteral("+49 (30) 123")), true),
        RULE("NumberDigits", validateNumber(QStringLiteral("0815")), true),
        RULE("NumberEmpty", validateNumber(QString()), false),
        RULE("NumberSign", validateNumber(QStringLiteral("-1")), false),
        RULE("CountryPlusPrefix", validatePhoneCountry(QStringLiteral("49"), QStringLiteral("+491701234")), true),
        RULE("CountryZeros", validatePhoneCountry(QStringLiteral("49"), QStringLiteral("00491701234")), false),
        RULE("CountryOther", validatePhoneCountry(QStringLiteral("49"), QStringLiteral("+441701234")), false),
        RULE("DateLeapDay", validateDate(QStringLiteral("2"), QStringLiteral("29"), QStringLiteral("2000")), true),
        RULE("DateNotLeap1900", validateDate(QStringLiteral("02"), QStringLiteral("29"), QStringLiteral("1900")), false),
        RULE("Date1860", validateDate(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1860")), false),
        RULE("Date1861", validateDate(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1861")), true),
        RULE("DateLastYear", validateDate(QStringLiteral("12"), QStringLiteral("31"), lastYear()), true),
        RULE("DateThisYear",
             validateDate(QStringLiteral("1"), QStringLiteral("1"), QString::number(QDate::currentDate().year())), false),
        RULE("DateFiveDigitYear", validateDate(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("01990")), false),
        RULE("DateThreeDigitMonth", validateDate(QStringLiteral("001"), QStringLiteral("1"), QStringLiteral("1990")), false),
        RULE("UserIdMailOnIcqKindWithBothBits", validateUserID(QStringLiteral("ann@example.com"), shared::MSN_GATEWAY), true),
        RULE("UserIdNameOnMailOnlyKind", validateUserID(QStringLiteral("annsmith"), shared::FACEBOOK_GATEWAY), false),
        RULE("UserIdMailOnMailOnlyKind", validateUserID(QStringLiteral("ann@example.com"), shared::FACEBOOK_GATEWAY), true),
        RULE("UserIdNameOnNameKind", validateUserID(QStringLiteral("annsmith"), shared::GADUGADU_GATEWAY), true),
        RULE("UserIdOnKindWithoutBits", validateUserID(QStringLiteral("annsmith"), shared::JABBER_GATEWAY), false)),
    [](const auto& info) { return std::string(info.param.name); });

// --- Community helper -----------------------------------------------------

namespace {

// A gateway whose state and last error the test sets.
class FixedGateway : public gateway_manager::Gateway
{
public:
    // Passes a fixed name and JabberId to the base Gateway and writes the inherited error message
    // and code directly, so the helper's error getters read them; code defaults to -1.
    FixedGateway(shared::VelmoraGateways kind, gateway_manager::GatewayState state, QString error = QString(),
                 int code = -1)
        : Gateway(QStringLiteral("gw"), std::make_shared<object_library::JabberId>(QStringLiteral("gw.example.test")),
                  kind)
        , m_state(state)
    {
        m_errorMessage = std::move(error);
        m_errorCode = code;
    }
    // The registration and roster hooks are no-ops that exist only to satisfy the overrides.
    void registerGateway(QString, QString) override {}
    void unregisterGateway() override {}
    // Returns the state given to the constructor, so a test chooses connected or disconnected
    // freely.
    gateway_manager::GatewayState getState() const override { return m_state; }
    void rosterItemArrived() override {}

private:
    gateway_manager::GatewayState m_state;
};

// Wraps FixedGateway in a shared_ptr of the base type, the form CommunityHelper takes; state
// defaults to available.
std::shared_ptr<gateway_manager::Gateway> gateway(shared::VelmoraGateways kind,
                                                 gateway_manager::GatewayState state = gateway_manager::GATEWAY_AVAILABLE,
                                                 QString error = QString(), int code = -1)
{
    return std::make_shared<FixedGateway>(kind, state, std::move(error), code);
}

} // namespace

// exactResource, when not empty, names the resource whose pixels the icon must equal exactly; left
// empty, only the size is checked.
struct IconCase {
    const char* name;
    shared::VelmoraGateways kind;
    int size;
    QSize expected;  // null: no icon
    QString exactResource;
};

void PrintTo(const IconCase& c, std::ostream* os) { *os << c.name; }

class CommunityIconTable : public ::testing::TestWithParam<IconCase>
{
};

TEST_P(CommunityIconTable, FindsOrScales)
{
    const IconCase& c = GetParam();
    const QPixmap icon = CommunityHelper::getInstance()->getCommunityIcon(gateway(c.kind), c.size);
    if (!c.expected.isValid()) {
        EXPECT_TRUE(icon.isNull());
        return;
    }
    EXPECT_EQ(icon.size(), c.expected);
    if (!c.exactResource.isEmpty())
        EXPECT_EQ(icon.toImage(), QPixmap(c.exactResource).toImage());
}

// A 12-pixel request is served by the 12-pixel resource as it is; for another kind a request of 10
// comes back 10×10, scaled rather than read from a resource, while a size of 0 returns that kind's
// 32-pixel resource unscaled.
INSTANTIATE_TEST_SUITE_P(
    Icons, CommunityIconTable,
    ::testing::Values(
        IconCase{"IcqTwelve", shared::ICQ_GATEWAY, 12, QSize(12, 12), QStringLiteral(":/communities/icq-community-12.png")},
        IconCase{"TwitterTenScaledFrom32", shared::TWITTER_GATEWAY, 10, QSize(10, 10), QString()},
        IconCase{"TwitterZeroUnscaled", shared::TWITTER_GATEWAY, 0, QSize(32, 32),
                 QStringLiteral(":/communities/twitter-community-32.png")},
        IconCase{"BotHasNone", shared::BOT_GATEWAY, 16, QSize(), QString()}),
    [](const auto& info) { return std::string(info.param.name); });

// With a null gateway every call answers with a default rather than failing: empty strings, false,
// error code -2, the user id type "username", and a user name example with or without an
// example.com domain.
TEST(CommunityHelper, NullGatewayAnswers)
{
    CommunityHelper* helper = CommunityHelper::getInstance();
    EXPECT_TRUE(helper->getCommunityIcon(nullptr, 16).isNull());
    EXPECT_EQ(helper->getGatewayName(nullptr), QString());
    EXPECT_EQ(helper->getUserIdType(nullptr), QStringLiteral("username"));
    EXPECT_EQ(helper->getGatewayError(nullptr), QString());
    EXPECT_EQ(helper->getGatewayErrorCode(nullptr), -2);
    EXPECT_FALSE(helper->isConnected(nullptr));
    EXPECT_EQ(helper->getGatewayNameStatus(nullptr), QString());
    EXPECT_FALSE(helper->providesContacts(nullptr));
    EXPECT_FALSE(helper->supportsAddingContacts(nullptr));
    EXPECT_EQ(helper->userNameExample(nullptr, false), QStringLiteral("firstname.lastname"));
    EXPECT_EQ(helper->userNameExample(nullptr, true), QStringLiteral("firstname.lastname@example.com"));
}

TEST(CommunityHelper, NamesStatesAndErrors)
{
    CommunityHelper* helper = CommunityHelper::getInstance();
    // This kind has an empty name, so its status string is only the connected suffix with its
    // surrounding spaces.
    const auto sip = gateway(shared::SIP_GATEWAY, gateway_manager::GATEWAY_CONNECTED);
    EXPECT_EQ(helper->getGatewayName(sip), QString());
    EXPECT_EQ(helper->getGatewayNameStatus(sip), QStringLiteral(" (connected) "));
    EXPECT_EQ(helper->getUserIdType(sip), QStringLiteral("username"));

    // The own kind counts as connected and gets the suffix even when its state is disconnected.
    const auto own = gateway(shared::VELMORA_GATEWAY, gateway_manager::GATEWAY_DISCONNECTED);
    EXPECT_TRUE(helper->isConnected(own));
    EXPECT_TRUE(helper->getGatewayNameStatus(own).endsWith(QStringLiteral(" (connected) ")));

    // Every {userid} and {community} placeholder in the stored error text is replaced, and here
    // both become the gateway's name.
    const auto msn = gateway(shared::MSN_GATEWAY, gateway_manager::GATEWAY_DISCONNECTED,
                             QStringLiteral("Wrong {userid} or password for {community}. {userid}?"), 401);
    EXPECT_FALSE(helper->isConnected(msn));
    // A disconnected gateway's status string is its name alone, with no suffix.
    EXPECT_EQ(helper->getGatewayNameStatus(msn), QStringLiteral("Msn"));
    EXPECT_EQ(helper->getGatewayError(msn), QStringLiteral("Wrong Msn or password for Msn. Msn?"));
    EXPECT_EQ(helper->getGatewayErrorCode(msn), 401);

    // Capabilities: Facebook (5) brings contacts, cannot add; AIM (31) both.
    EXPECT_TRUE(helper->providesContacts(gateway(shared::FACEBOOK_GATEWAY)));
    EXPECT_FALSE(helper->supportsAddingContacts(gateway(shared::FACEBOOK_GATEWAY)));
    EXPECT_TRUE(helper->supportsAddingContacts(gateway(shared::AIM_GATEWAY)));

    // A kind without the user-name bit gets the mail form even when asked
    // for the plain name; one with it gets the name alone.
    EXPECT_EQ(helper->userNameExample(gateway(shared::FACEBOOK_GATEWAY), false),
              QStringLiteral("firstname.lastname@Facebook"));
    // With the user-name bit, the plain form is the name alone, while asking for the mail form
    // appends @ and the gateway's display name.
    EXPECT_EQ(helper->userNameExample(gateway(shared::ICQ_GATEWAY), false), QStringLiteral("firstname.lastname"));
    EXPECT_EQ(helper->userNameExample(gateway(shared::ICQ_GATEWAY), true), QStringLiteral("firstname.lastname@ICQ"));
}
