// Gateway registration, removal, the connect address and the user's
// settings at a gateway.
#include "command_library/gatewaycommands.h"
#include "object_library/jabberid.h"
#include "object_library/logindata.h"
#include "roster_presence/gatewaytranslators.h"
#include "roster_presence/gatewayusersettingstranslators.h"
#include "stanzatesting.h"
#include "testsupport.h"

using namespace translator_testing;
using namespace command_library;
using object_library::JabberId;
using object_library::LoginData;

namespace {

// Wraps the text in a shared JabberId for the gateway commands.
std::shared_ptr<JabberId> gatewayJid(const QString& text)
{
    return std::make_shared<JabberId>(text);
}

// The signed-in user lets the translators stamp a sender. The three translators are shared by the
// steps of each test.
class GatewayRequests : public SignedInTest
{
protected:
    translator::GatewayRegistrationTranslator registration;
    translator::GatewayUnregistrationTranslator unregistration;
    translator::GatewayUrlRequestTranslator url;
};

// The login goes to the gateway as username and password. The stanza must be marked secret, and
// neither its log string nor the command's toString may show the password.
TEST_F(GatewayRequests, RegistrationCarriesTheLoginMarkedSecret)
{
    const auto request = std::make_shared<GatewayRegistration>(std::make_shared<LoginData>("12345", "icq-secret"),
                                                               gatewayJid("icq.velmora.test"));
    const auto stanza = registration.translateCommand(request);
    EXPECT_TRUE(producesXml(stanza, "<iq type='set' to='icq.velmora.test' id='" + request->getTransactionId()
                                        + "'><query xmlns='jabber:iq:register'><username>12345</username>"
                                          "<password>icq-secret</password></query></iq>"));
    ASSERT_TRUE(stanza);
    EXPECT_TRUE(stanza->isSecret());
    EXPECT_FALSE(stanza->toLogString().contains("icq-secret"));
    EXPECT_FALSE(request->toString().contains("icq-secret"));
}

// A null login still yields a stanza, with empty <username/> and <password/>. The resource stays
// in to; account registration, by contrast, reduces its target to the domain.
TEST_F(GatewayRequests, RegistrationWithoutLoginSendsEmptyElements)
{
    const auto request = std::make_shared<GatewayRegistration>(nullptr, gatewayJid("msn.velmora.test/res"));
    EXPECT_TRUE(producesXml(registration.translateCommand(request),
                            "<iq type='set' to='msn.velmora.test/res' id='" + request->getTransactionId()
                                + "'><query xmlns='jabber:iq:register'><username/><password/></query></iq>"));
}

// The username and password read back through the DOM must equal their HOSTILE inputs, and xmllint
// must accept the text.
TEST_F(GatewayRequests, HostileLoginArrivesAsItsCharacters)
{
    const auto request =
        std::make_shared<GatewayRegistration>(std::make_shared<LoginData>(HOSTILE, HOSTILE + "2"), gatewayJid("icq.velmora.test"));
    const auto stanza = registration.translateCommand(request);
    ASSERT_TRUE(stanza);
    EXPECT_EQ(xmllintComplaint(stanza->toString()), QString());
    const QDomDocument sent = readBack(stanza);
    EXPECT_EQ(sent.elementsByTagName("username").at(0).toElement().text(), HOSTILE);
    EXPECT_EQ(sent.elementsByTagName("password").at(0).toElement().text(), HOSTILE + "2");
}

// Unregistration sends a set with an empty <remove/>. The URL request is a get with the
// velmora:facebook:connect namespace.
TEST_F(GatewayRequests, UnregistrationAndUrlRequest)
{
    const auto removal = std::make_shared<GatewayUnregistration>(gatewayJid("icq.velmora.test"));
    EXPECT_TRUE(producesXml(unregistration.translateCommand(removal),
                            "<iq type='set' to='icq.velmora.test' id='" + removal->getTransactionId()
                                + "'><query xmlns='jabber:iq:register'><remove/></query></iq>"));
    const auto connect = std::make_shared<GatewayUrlRequest>(gatewayJid("facebook.velmora.test"));
    EXPECT_TRUE(producesXml(url.translateCommand(connect),
                            "<iq type='get' to='facebook.velmora.test' id='" + connect->getTransactionId()
                                + "'><query xmlns='velmora:facebook:connect'/></iq>"));
}

// A null gateway gives nullptr from each translator. The URL translator also returns nullptr when
// given an unregistration command.
TEST_F(GatewayRequests, WithoutGatewayOrWithAnotherCommandNothingIsSent)
{
    EXPECT_EQ(registration.translateCommand(std::make_shared<GatewayRegistration>(nullptr, nullptr)), nullptr);
    EXPECT_EQ(unregistration.translateCommand(std::make_shared<GatewayUnregistration>(nullptr)), nullptr);
    EXPECT_EQ(url.translateCommand(std::make_shared<GatewayUrlRequest>(nullptr)), nullptr);
    EXPECT_EQ(url.translateCommand(std::make_shared<GatewayUnregistration>(gatewayJid("icq.velmora.test"))), nullptr);
}

// The type check is exact and lower-case: 'ERROR' counts as success. 'error' with a conflict child
// fails and records CONFLICT. A null stanza fails. The unregistration translator fails a
// registration command even on a plain result.
TEST_F(GatewayRequests, RepliesAreErrorsOnlyForTheExactType)
{
    const auto request = std::make_shared<GatewayRegistration>(nullptr, gatewayJid("icq.velmora.test"));
    EXPECT_EQ(registration.translateResult(request, stanzaFrom("<iq type='ERROR'/>")), Transaction::TRANSACTION_SUCCESS);
    EXPECT_EQ(registration.translateResult(request, stanzaFrom("<iq type='error'><error type='cancel'>"
                                                               "<conflict xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
                                                               "</error></iq>")),
              Transaction::TRANSACTION_ERROR);
    ASSERT_TRUE(request->getError());
    EXPECT_EQ(request->getError()->getCondition().getValue(), CONFLICT);
    EXPECT_EQ(registration.translateResult(request, nullptr), Transaction::TRANSACTION_ERROR);
    const auto removal = std::make_shared<GatewayUnregistration>(gatewayJid("icq.velmora.test"));
    EXPECT_EQ(unregistration.translateResult(removal, stanzaFrom("<iq type='result'/>")),
              Transaction::TRANSACTION_SUCCESS);
    EXPECT_EQ(unregistration.translateResult(request, stanzaFrom("<iq type='result'/>")),
              Transaction::TRANSACTION_ERROR);
}

// A row holds the URL the request should hold after the reply.
struct UrlCase {
    const char* name;
    QString xml;
    Transaction::TransactionResult result;
    QString url;
};

void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name; }

// The URL is the query's text with entities decoded, so &amp; becomes &. Text inside a nested
// element is read as well. With no query at all the URL becomes "" and the reply still succeeds.
// An 'error' reply leaves the preset "unchanged".
const UrlCase urlCases[] = {
    {"TextOfTheQuery", "<iq type='result'><query xmlns='velmora:facebook:connect'>https://fb.test/c?a=1&amp;b=2</query></iq>",
     Transaction::TRANSACTION_SUCCESS, "https://fb.test/c?a=1&b=2"},
    {"TextInsideAnElementOfTheQuery", "<iq type='result'><query><url>https://fb.test/c</url></query></iq>",
     Transaction::TRANSACTION_SUCCESS, "https://fb.test/c"},
    {"NoChildGivesEmpty", "<iq type='result'/>", Transaction::TRANSACTION_SUCCESS, ""},
    {"ErrorLeavesTheUrl", "<iq type='error'><query>https://x.test</query></iq>", Transaction::TRANSACTION_ERROR,
     "unchanged"},
};

class GatewayUrlReply : public ::testing::TestWithParam<UrlCase>
{
};

// The URL is preset to "unchanged" so each row shows whether the reply overwrote it.
TEST_P(GatewayUrlReply, GivesTheUrl)
{
    const auto request = std::make_shared<GatewayUrlRequest>(gatewayJid("facebook.velmora.test"));
    request->setUrl("unchanged");
    translator::GatewayUrlRequestTranslator translator;
    EXPECT_EQ(translator.translateResult(request, stanzaFrom(GetParam().xml)), GetParam().result);
    EXPECT_EQ(request->getUrl(), GetParam().url);
}

INSTANTIATE_TEST_SUITE_P(Table, GatewayUrlReply, ::testing::ValuesIn(urlCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Signs a user in, because both settings translators stamp that user as the sender.
class GatewaySettings : public SignedInTest
{
protected:
    translator::GetGatewayUserSettingsTranslator get;
    translator::SetGatewayUserSettingsTranslator set;
};

// from is the signed-in user's full JID and to is the gateway.
TEST_F(GatewaySettings, GetIsSentFromTheUserToTheGateway)
{
    const auto request = std::make_shared<GetGatewayUserSettings>(gatewayJid("twitter.velmora.test"));
    EXPECT_TRUE(producesXml(get.translateCommand(request),
                            "<iq id='" + request->getTransactionId()
                                + "' from='alice@velmora.test/desk' to='twitter.velmora.test' type='get'>"
                                  "<settings xmlns='velmora:settings'/></iq>"));
}

// The settings are added as post.nickname and then appear.offline, but they come out in name
// order, with values written as 'true' or 'false'. With no settings the element is sent empty.
TEST_F(GatewaySettings, SetListsTheSettingsByName)
{
    const auto request = std::make_shared<SetGatewayUserSettings>(gatewayJid("twitter.velmora.test"));
    request->addSetting("post.nickname", true);
    request->addSetting("appear.offline", false);
    EXPECT_TRUE(producesXml(set.translateCommand(request),
                            "<iq id='" + request->getTransactionId()
                                + "' from='alice@velmora.test/desk' to='twitter.velmora.test' type='set'>"
                                  "<settings xmlns='velmora:settings'><property name='appear.offline' value='false'/>"
                                  "<property name='post.nickname' value='true'/></settings></iq>"));
    const auto empty = std::make_shared<SetGatewayUserSettings>(gatewayJid("twitter.velmora.test"));
    EXPECT_TRUE(producesXml(set.translateCommand(empty),
                            "<iq id='" + empty->getTransactionId()
                                + "' from='alice@velmora.test/desk' to='twitter.velmora.test' type='set'>"
                                  "<settings xmlns='velmora:settings'/></iq>"));
}

// The escaped name in the reply decodes to HOSTILE. Sent again, it must yield exactly one property
// whose name parses back to HOSTILE, in text xmllint accepts.
TEST_F(GatewaySettings, SettingNamesFromRepliesTravelEscaped)
{
    const auto read = std::make_shared<GetGatewayUserSettings>(gatewayJid("twitter.velmora.test"));
    ASSERT_EQ(get.translateResult(read, stanzaFrom("<iq type='result'><settings><property name=\"a'b&quot;c&amp;d&lt;e>f%1g\" "
                                                   "value='TRUE'/></settings></iq>")),
              Transaction::TRANSACTION_SUCCESS);
    ASSERT_EQ(read->getUserSettings().keys(), QList<QString>{HOSTILE});
    const auto request = std::make_shared<SetGatewayUserSettings>(gatewayJid("twitter.velmora.test"));
    request->addSetting(read->getUserSettings().firstKey(), true);
    const auto stanza = set.translateCommand(request);
    ASSERT_TRUE(stanza);
    EXPECT_EQ(xmllintComplaint(stanza->toString()), QString());
    const QDomElement property = readBack(stanza).elementsByTagName("property").at(0).toElement();
    EXPECT_EQ(property.attribute("name"), HOSTILE);
    EXPECT_EQ(readBack(stanza).elementsByTagName("property").size(), 1);
}

// A null gateway or a command of the wrong type gives nullptr. After signing out with an empty
// string, both translators give nullptr even with a valid gateway.
TEST_F(GatewaySettings, WithoutUserOrGatewayNothingIsSent)
{
    EXPECT_EQ(get.translateCommand(std::make_shared<GetGatewayUserSettings>(nullptr)), nullptr);
    EXPECT_EQ(set.translateCommand(std::make_shared<SetGatewayUserSettings>(nullptr)), nullptr);
    EXPECT_EQ(get.translateCommand(std::make_shared<SetGatewayUserSettings>(gatewayJid("twitter.velmora.test"))), nullptr);
    signIn(QString());
    EXPECT_EQ(get.translateCommand(std::make_shared<GetGatewayUserSettings>(gatewayJid("twitter.velmora.test"))), nullptr);
    EXPECT_EQ(set.translateCommand(std::make_shared<SetGatewayUserSettings>(gatewayJid("twitter.velmora.test"))), nullptr);
}

// A row holds the settings map the request should hold after the reply.
struct SettingsCase {
    const char* name;
    QString xml;
    Transaction::TransactionResult result;
    QMap<QString, bool> settings;
};

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

// "true" is read in any letter case; "1", "yes" and a missing value are all false. A later
// property with the same name overwrites an earlier one, even when nested. Properties with no name
// or an empty name are skipped. Only the first settings element is read, and properties outside it
// are ignored. A missing settings element fails, and so does 'ERROR' in any case, leaving the map
// empty.
const SettingsCase settingsCases[] = {
    {"ValuesAreOnOnlyForTrue",
     "<iq type='result'><settings xmlns='velmora:settings'><property name='a' value='TrUe'/>"
     "<property name='b' value='1'/><property name='c'/><property name='d' value='yes'/></settings></iq>",
     Transaction::TRANSACTION_SUCCESS, {{"a", true}, {"b", false}, {"c", false}, {"d", false}}},
    {"LaterPropertyWins",
     "<iq type='result'><settings><property name='a' value='true'/><x><property name='a' value='false'/></x>"
     "</settings></iq>",
     Transaction::TRANSACTION_SUCCESS, {{"a", false}}},
    {"EmptyNameIsSkipped", "<iq type='result'><settings><property value='true'/><property name='' value='true'/>"
                           "</settings></iq>",
     Transaction::TRANSACTION_SUCCESS, {}},
    {"OnlyTheFirstSettingsElementCounts",
     "<iq type='result'><settings><property name='a' value='true'/></settings>"
     "<settings><property name='b' value='true'/></settings><property name='c' value='true'/></iq>",
     Transaction::TRANSACTION_SUCCESS, {{"a", true}}},
    {"EmptySettingsSucceeds", "<iq type='result'><settings/></iq>", Transaction::TRANSACTION_SUCCESS, {}},
    {"NoSettingsFails", "<iq type='result'><property name='a' value='true'/></iq>", Transaction::TRANSACTION_ERROR, {}},
    {"CapitalErrorIsAnError", "<iq type='ERROR'><settings><property name='a' value='true'/></settings></iq>",
     Transaction::TRANSACTION_ERROR, {}},
};

class GatewaySettingsReply : public ::testing::TestWithParam<SettingsCase>
{
};

// Each row starts from a fresh request with no settings.
TEST_P(GatewaySettingsReply, FillsTheSettings)
{
    const auto request = std::make_shared<GetGatewayUserSettings>(gatewayJid("twitter.velmora.test"));
    translator::GetGatewayUserSettingsTranslator translator;
    EXPECT_EQ(translator.translateResult(request, stanzaFrom(GetParam().xml)), GetParam().result);
    EXPECT_EQ(request->getUserSettings(), GetParam().settings);
}

INSTANTIATE_TEST_SUITE_P(Table, GatewaySettingsReply, ::testing::ValuesIn(settingsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Any reply that is not an error succeeds, whatever it contains. 'Error' in any letter case fails,
// and so does a null stanza.
TEST_F(GatewaySettings, SetReplyIsSuccessUnlessAnErrorInAnyCase)
{
    const auto request = std::make_shared<SetGatewayUserSettings>(gatewayJid("twitter.velmora.test"));
    EXPECT_EQ(set.translateResult(request, stanzaFrom("<iq type='result'><odd/></iq>")),
              Transaction::TRANSACTION_SUCCESS);
    EXPECT_EQ(set.translateResult(request, stanzaFrom("<iq type='Error'/>")), Transaction::TRANSACTION_ERROR);
    EXPECT_EQ(set.translateResult(request, nullptr), Transaction::TRANSACTION_ERROR);
}

} // namespace
