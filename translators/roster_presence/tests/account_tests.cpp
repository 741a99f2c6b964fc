// The service account's registration data and the user's phone number.
#include "command_library/accountcommands.h"
#include "object_library/jabberid.h"
#include "object_library/phonenumbersettings.h"
#include "object_library/velmoralogindata.h"
#include "roster_presence/accounttranslators.h"
#include "stanzatesting.h"
#include "testsupport.h"
#include "translator/vocabulary.h"

using namespace translator_testing;
using namespace command_library;
using object_library::JabberId;
using object_library::PhoneNumberSettings;
using object_library::VelmoraLoginData;

namespace {

// Wraps the text in a shared JabberId, because every command constructor here takes its addresses
// as shared pointers.
std::shared_ptr<JabberId> jid(const QString& text)
{
    return std::make_shared<JabberId>(text);
}

// The argument order is username, password, email, full name. The set tests below depend on the
// password being second when they compare old and new logins.
std::shared_ptr<VelmoraLoginData> login(const QString& user, const QString& password, const QString& email,
                                        const QString& name)
{
    return std::make_shared<VelmoraLoginData>(user, password, email, name);
}

// Signs a user in through SignedInTest so the translators can find the current user. Each test
// reuses one get translator and one set translator for all of its steps.
class RegistrationSettings : public SignedInTest
{
protected:
    translator::GetRegistrationSettingsTranslator get;
    translator::SetRegistrationSettingsTranslator set;
};

TEST_F(RegistrationSettings, TheAccountsDataAreAskedOfTheServerDomain)
{
    const auto request = std::make_shared<GetRegistrationSettings>(jid("alice@velmora.test/desk"));
    EXPECT_TRUE(producesXml(get.translateCommand(request),
                            "<iq xmlns='jabber:client' type='get' id='" + request->getTransactionId()
                                + "' to='velmora.test'><query xmlns='jabber:iq:register'/></iq>"));
}

// A bare gateway domain has no user part to strip, so it is used as the target exactly as given:
// to='icq.velmora.test'.
TEST_F(RegistrationSettings, AGatewaysDataAreAskedOfTheGateway)
{
    const auto request = std::make_shared<GetRegistrationSettings>(jid("icq.velmora.test"));
    EXPECT_TRUE(producesXml(get.translateCommand(request),
                            "<iq xmlns='jabber:client' type='get' id='" + request->getTransactionId()
                                + "' to='icq.velmora.test'><query xmlns='jabber:iq:register'/></iq>"));
}

// A null address makes both translators return nullptr instead of a stanza. Handing the get
// translator a GetPhoneNumber, a command of another type, also gives nullptr.
TEST_F(RegistrationSettings, WithoutAddressOrWithAnotherCommandNothingIsSent)
{
    EXPECT_EQ(get.translateCommand(std::make_shared<GetRegistrationSettings>(nullptr)), nullptr);
    EXPECT_EQ(set.translateCommand(std::make_shared<SetRegistrationSettings>(login("a", "", "", ""), nullptr)),
              nullptr);
    EXPECT_EQ(get.translateCommand(std::make_shared<GetPhoneNumber>(jid("a@velmora.test"))), nullptr);
}

// One row of the reply table. userPasswordEmailName holds the four expected fields in that order
// and is compared as a single QStringList, so any field in the wrong place fails the row.
struct ReplyCase {
    const char* name;
    QString xml;
    Transaction::TransactionResult result;
    QStringList userPasswordEmailName;
};

// Makes gtest print only the row's name when a case fails, instead of the struct's raw bytes.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

// Replies with no xmlns on query are still read, and a missing element empties its field instead
// of keeping the old value. A field is read only when its element's first child is text, so
// <username><b>x</b></username> gives "". The name is taken from the first <name> in document
// order, even a nested one: "Deep" comes before "Later". In row three that first <name> has an
// element child, so it gives "". The type check is exact: 'Error' counts as an ordinary success,
// and only 'error' returns TRANSACTION_ERROR and leaves the old data alone.
const ReplyCase replyCases[] = {
    {"AllFourAreRead",
     "<iq type='result'><query xmlns='jabber:iq:register'><username>alice</username><password>pw</password>"
     "<email>a@mail.test</email><name>Alice A</name></query></iq>",
     Transaction::TRANSACTION_SUCCESS, {"alice", "pw", "a@mail.test", "Alice A"}},
    {"MissingElementsEmptyTheirFields",
     "<iq type='result'><query xmlns='jabber:iq:register'><username>alice</username></query></iq>",
     Transaction::TRANSACTION_SUCCESS, {"alice", "", "", ""}},
    {"ElementFirstChildGivesEmpty",
     "<iq type='result'><query><username><b>x</b></username><name><x><name>Deep</name></x></name></query></iq>",
     Transaction::TRANSACTION_SUCCESS, {"", "", "", ""}},
    {"DeeperNameIsRead", "<iq type='result'><query><x><name>Deep</name></x><name>Later</name></query></iq>",
     Transaction::TRANSACTION_SUCCESS, {"", "", "", "Deep"}},
    {"CapitalErrorIsAnOrdinaryReply", "<iq type='Error'><query/></iq>", Transaction::TRANSACTION_SUCCESS,
     {"", "", "", ""}},
    {"ErrorKeepsTheData", "<iq type='error'><query><username>x</username></query></iq>",
     Transaction::TRANSACTION_ERROR, {"old", "oldpw", "old@mail.test", "Old"}},
};

// Holds no state. Each row builds its own request and translator inside the test body.
class RegistrationReply : public ::testing::TestWithParam<ReplyCase>
{
};

// The request is preset with old values for two reasons. The error row can then show that nothing
// is overwritten. The success rows can show that absent fields are emptied rather than kept.
TEST_P(RegistrationReply, FillsTheLoginData)
{
    const ReplyCase& c = GetParam();
    // A bare JID is enough here, because only the parsing of the reply is exercised.
    const auto request = std::make_shared<GetRegistrationSettings>(jid("alice@velmora.test"));
    *request->getLoginData() = VelmoraLoginData("old", "oldpw", "old@mail.test", "Old");
    translator::GetRegistrationSettingsTranslator translator;
    EXPECT_EQ(translator.translateResult(request, stanzaFrom(c.xml)), c.result);
    const auto data = request->getLoginData();
    EXPECT_EQ((QStringList{data->getUsername(), data->getPassword(), data->getEmail(), data->getFullName()}),
              c.userPasswordEmailName);
}

// The row name becomes the test's suffix, so row names must be unique and usable as identifiers.
INSTANTIATE_TEST_SUITE_P(Table, RegistrationReply, ::testing::ValuesIn(replyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistrationSettings, SetWithAChangedPasswordSendsItMarkedSecret)
{
    const auto request = std::make_shared<SetRegistrationSettings>(
        login("alice", "old", "", ""), login("alice", "n3w-secret", "  a@mail.test ", " Alice "),
        jid("alice@velmora.test/desk"));
    const auto stanza = set.translateCommand(request);
    EXPECT_TRUE(producesXml(stanza, "<iq xmlns='jabber:client' id='" + request->getTransactionId()
                                        + "' type='set' to='velmora.test'><query xmlns='jabber:iq:register'>"
                                          "<username>alice</username><password>n3w-secret</password>"
                                          "<name> Alice </name><email>a@mail.test</email></query></iq>"));
    // This ASSERT stops the test before the stanza is dereferenced, in case producesXml failed on
    // a null result.
    ASSERT_TRUE(stanza);
    EXPECT_TRUE(stanza->isSecret());
    EXPECT_FALSE(stanza->toLogString().contains("n3w-secret"));
    EXPECT_FALSE(request->toString().contains("n3w-secret"));
}

// The old and new passwords are both "pw", so no password element is sent. A name of only spaces
// leaves out <name>. An empty email is still sent, as <email/>.
TEST_F(RegistrationSettings, SetWithoutPasswordChangeOrBlankNameLeavesThemOut)
{
    const auto unchanged = std::make_shared<SetRegistrationSettings>(login("alice", "pw", "", ""),
                                                                     login("alice", "pw", "", "   "),
                                                                     jid("alice@velmora.test"));
    EXPECT_TRUE(producesXml(set.translateCommand(unchanged),
                            "<iq xmlns='jabber:client' id='" + unchanged->getTransactionId()
                                + "' type='set' to='velmora.test'><query xmlns='jabber:iq:register'>"
                                  "<username>alice</username><email/></query></iq>"));
    // With the two-argument constructor there is no previous login, and no password element is
    // sent even though the new password "pw" is not empty.
    const auto noPrevious =
        std::make_shared<SetRegistrationSettings>(login("alice", "pw", "", ""), jid("alice@velmora.test"));
    // The stanza is parsed back into a DOM, so single elements can be checked without matching the
    // whole text.
    const QDomDocument sent = readBack(set.translateCommand(noPrevious));
    EXPECT_TRUE(sent.elementsByTagName("password").isEmpty());
}

// The previous password "x" differs from HOSTILE + "pw", so the password element is present.
// xmllint must report nothing. Each field read back through the DOM must equal its input, which
// proves the escaping round-trips for text content.
TEST_F(RegistrationSettings, HostileValuesArriveAsTheirCharacters)
{
    const auto request = std::make_shared<SetRegistrationSettings>(
        login(HOSTILE, "x", "", ""), login(HOSTILE, HOSTILE + "pw", HOSTILE, HOSTILE), jid("alice@velmora.test"));
    const auto stanza = set.translateCommand(request);
    ASSERT_TRUE(stanza);
    EXPECT_EQ(xmllintComplaint(stanza->toString()), QString());
    const QDomDocument sent = readBack(stanza);
    EXPECT_EQ(sent.elementsByTagName("username").at(0).toElement().text(), HOSTILE);
    EXPECT_EQ(sent.elementsByTagName("password").at(0).toElement().text(), HOSTILE + "pw");
    EXPECT_EQ(sent.elementsByTagName("name").at(0).toElement().text(), HOSTILE);
    EXPECT_EQ(sent.elementsByTagName("email").at(0).toElement().text(), HOSTILE);
}

// Any reply that is not an error succeeds, whatever it contains, such as <odd/>. An 'error' reply
// fails and fills the request's error, with the condition taken from the xmpp-stanzas child:
// not-authorized becomes NOT_AUTHORIZED. A command of the wrong type fails even when the reply is
// a plain result.
TEST_F(RegistrationSettings, SetResultIsSuccessUnlessError)
{
    const auto request = std::make_shared<SetRegistrationSettings>(login("a", "b", "", ""), jid("a@velmora.test"));
    EXPECT_EQ(set.translateResult(request, stanzaFrom("<iq type='result'><odd/></iq>")),
              Transaction::TRANSACTION_SUCCESS);
    EXPECT_EQ(set.translateResult(request, stanzaFrom("<iq type='error'><error type='auth'>"
                                                      "<not-authorized xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
                                                      "</error></iq>")),
              Transaction::TRANSACTION_ERROR);
    // Guards the dereference of getError() on the next line.
    ASSERT_TRUE(request->getError());
    EXPECT_EQ(request->getError()->getCondition().getValue(), NOT_AUTHORIZED);
    EXPECT_EQ(set.translateResult(std::make_shared<GetPhoneNumber>(jid("a@velmora.test")),
                                  stanzaFrom("<iq type='result'/>")),
              Transaction::TRANSACTION_ERROR);
}

// The namespaces are built from serviceNamespaceBase(), so the expected XML follows whatever that
// base returns. settings() takes the country first and the number second.
class PhoneNumber : public SignedInTest
{
protected:
    std::shared_ptr<PhoneNumberSettings> settings(const QString& country, const QString& number)
    {
        return std::make_shared<PhoneNumberSettings>(country, number);
    }
    const QString validateNs = translator::serviceNamespaceBase() + "/protocol/validate";
    const QString correctNs = translator::serviceNamespaceBase() + "/protocol/correct";
};

TEST_F(PhoneNumber, GetAsksTheValidateComponent)
{
    const auto request = std::make_shared<GetPhoneNumber>(jid("alice@velmora.test/desk"));
    translator::GetPhoneNumberTranslator translator;
    EXPECT_TRUE(producesXml(translator.translateCommand(request),
                            "<iq xmlns='jabber:client' id='" + request->getTransactionId()
                                + "' to='validate.velmora.test' type='get'><validate xmlns='" + validateNs
                                + "'><p/><c/></validate></iq>"));
}

// Set sends the number as the text of <p> and the country as its cc attribute, to validate.
// Correct goes to iplocation with type get and sends the number in <n cc>. Its expected XML has no
// jabber:client xmlns, unlike the others.
TEST_F(PhoneNumber, SetAndCorrectCarryTheNumberWithItsCountry)
{
    const auto setRequest = std::make_shared<SetPhoneNumber>(settings("DE", "+49 30 1234"), jid("alice@velmora.test"));
    translator::SetPhoneNumberTranslator setTranslator;
    EXPECT_TRUE(producesXml(setTranslator.translateCommand(setRequest),
                            "<iq xmlns='jabber:client' id='" + setRequest->getTransactionId()
                                + "' to='validate.velmora.test' type='set'><validate xmlns='" + validateNs
                                + "'><p cc='DE'>+49 30 1234</p></validate></iq>"));
    const auto correct = std::make_shared<CorrectPhoneNumber>(settings("ES", "612"), jid("alice@velmora.test"));
    translator::CorrectPhoneNumberTranslator correctTranslator;
    EXPECT_TRUE(producesXml(correctTranslator.translateCommand(correct),
                            "<iq id='" + correct->getTransactionId()
                                + "' to='iplocation.velmora.test' type='get'><correct xmlns='" + correctNs
                                + "'><n cc='ES'>612</n></correct></iq>"));
}

// The same HOSTILE text is placed in an attribute and in element text. Each place needs its own
// escaping: attributes must handle quotes, and text must handle < and &.
TEST_F(PhoneNumber, HostileValuesArriveAsTheirCharacters)
{
    const auto request = std::make_shared<SetPhoneNumber>(settings(HOSTILE, HOSTILE), jid("alice@velmora.test"));
    translator::SetPhoneNumberTranslator translator;
    const auto stanza = translator.translateCommand(request);
    ASSERT_TRUE(stanza);
    EXPECT_EQ(xmllintComplaint(stanza->toString()), QString());
    const QDomElement p = readBack(stanza).elementsByTagName("p").at(0).toElement();
    EXPECT_EQ(p.attribute("cc"), HOSTILE);
    EXPECT_EQ(p.text(), HOSTILE);
}

// Each of the three phone translators gives nullptr when its address is null.
TEST_F(PhoneNumber, WithoutAddressNothingIsSent)
{
    translator::SetPhoneNumberTranslator setTranslator;
    translator::CorrectPhoneNumberTranslator correctTranslator;
    translator::GetPhoneNumberTranslator getTranslator;
    EXPECT_EQ(setTranslator.translateCommand(std::make_shared<SetPhoneNumber>(settings("DE", "1"), nullptr)), nullptr);
    EXPECT_EQ(correctTranslator.translateCommand(std::make_shared<CorrectPhoneNumber>(settings("DE", "1"), nullptr)),
              nullptr);
    EXPECT_EQ(getTranslator.translateCommand(std::make_shared<GetPhoneNumber>(nullptr)), nullptr);
}

// A row holds the country and number the settings should hold after the reply, together with the
// expected result.
struct PhoneReplyCase {
    const char* name;
    QString xml;
    Transaction::TransactionResult result;
    QString country;
    QString number;
};

void PrintTo(const PhoneReplyCase& c, std::ostream* os) { *os << c.name; }

// A success needs a <p>. The country comes from <c cc> and is kept when <c> is absent. In the
// country-without-number row the country is already set to "ES" when the missing <p> causes the
// failure, so the country is applied before the number is checked. A present but empty cc is taken
// as "". An 'error' reply changes neither field.
const PhoneReplyCase getPhoneCases[] = {
    {"NumberAndCountry", "<iq type='result'><validate><p>+34 600</p><c cc='ES'/></validate></iq>",
     Transaction::TRANSACTION_SUCCESS, "ES", "+34 600"},
    {"NumberWithoutCountryKeepsTheCountry", "<iq type='result'><validate><p>+34 600</p></validate></iq>",
     Transaction::TRANSACTION_SUCCESS, "old-cc", "+34 600"},
    {"CountryWithoutNumberFails", "<iq type='result'><validate><c cc='ES'/></validate></iq>",
     Transaction::TRANSACTION_ERROR, "ES", "old-number"},
    {"EmptyCountryIsTaken", "<iq type='result'><validate><p>1</p><c cc=''/></validate></iq>",
     Transaction::TRANSACTION_SUCCESS, "", "1"},
    {"ErrorKeepsBoth", "<iq type='error'><validate><p>1</p><c cc='ES'/></validate></iq>",
     Transaction::TRANSACTION_ERROR, "old-cc", "old-number"},
};

// Holds no state. Each row creates its own request and translator.
class GetPhoneReply : public ::testing::TestWithParam<PhoneReplyCase>
{
};

// Old values are preset so each row can show which fields the reply overwrites.
TEST_P(GetPhoneReply, FillsTheSettings)
{
    const PhoneReplyCase& c = GetParam();
    const auto request = std::make_shared<GetPhoneNumber>(jid("alice@velmora.test"));
    request->getSettings()->setCountry("old-cc");
    request->getSettings()->setPhoneNumber("old-number");
    translator::GetPhoneNumberTranslator translator;
    EXPECT_EQ(translator.translateResult(request, stanzaFrom(c.xml)), c.result);
    EXPECT_EQ(request->getSettings()->getCountry(), c.country);
    EXPECT_EQ(request->getSettings()->getPhoneNumber(), c.number);
}

INSTANTIATE_TEST_SUITE_P(Table, GetPhoneReply, ::testing::ValuesIn(getPhoneCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The country stays "DE" in every row, none of which carries a country. An empty <n/> empties the
// number. A missing <n> fails and keeps "030 1234", as does an 'error' reply.
const PhoneReplyCase correctCases[] = {
    {"CorrectedNumberIsTaken", "<iq type='result'><correct><n>+49 30 1234</n></correct></iq>",
     Transaction::TRANSACTION_SUCCESS, "DE", "+49 30 1234"},
    {"EmptyAnswerEmptiesTheNumber", "<iq type='result'><correct><n/></correct></iq>",
     Transaction::TRANSACTION_SUCCESS, "DE", ""},
    {"WithoutAnswerElementTheNumberIsKept", "<iq type='result'><correct/></iq>", Transaction::TRANSACTION_ERROR, "DE",
     "030 1234"},
    {"ErrorKeepsTheNumber", "<iq type='error'><correct><n>1</n></correct></iq>", Transaction::TRANSACTION_ERROR, "DE",
     "030 1234"},
};

class CorrectPhoneReply : public ::testing::TestWithParam<PhoneReplyCase>
{
};

// Each row starts from the country "DE" and the number "030 1234".
TEST_P(CorrectPhoneReply, FillsTheNumber)
{
    const PhoneReplyCase& c = GetParam();
    const auto request = std::make_shared<CorrectPhoneNumber>(std::make_shared<PhoneNumberSettings>("DE", "030 1234"),
                                                              jid("alice@velmora.test"));
    translator::CorrectPhoneNumberTranslator translator;
    EXPECT_EQ(translator.translateResult(request, stanzaFrom(c.xml)), c.result);
    EXPECT_EQ(request->getSettings()->getCountry(), c.country);
    EXPECT_EQ(request->getSettings()->getPhoneNumber(), c.number);
}

// Names each instance after its row.
INSTANTIATE_TEST_SUITE_P(Table, CorrectPhoneReply, ::testing::ValuesIn(correctCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
