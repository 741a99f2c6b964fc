/*
 * Tests for the session translators. Each test either builds a command and compares the stanza it
 * becomes with expected XML, or feeds a parsed reply or query back through a translator and checks
 * the command it changes or creates. The fixture installs the identity providers before each test
 * and clears them afterwards. Tests that read the server domain or this client's own address
 * therefore depend on that order. The parameterised ClientAnswers suite runs both client-answer
 * translators over one query whose sender and id hold quotes, markup, slashes or nothing at all.
 */
#include "session_translators/sessiontranslators.h"

#include "command_library/sessioncommands.h"
#include "object_library/jabberid.h"
#include "translator/sessionidentity.h"
#include "translator/translatormanager.h"
#include "translator/vocabulary.h"
#include "xmpp_connection/xmppstanza.h"

#include <QStringList>

#include <gtest/gtest.h>
#include "canonicalxml.h"
#include "testsupport.h"

using command_library::Transaction;
using namespace translator;

namespace {

using test_support::canonical;

// The stanza as it goes on the wire, parsed again: proves it well formed.
QString wireCanonical(const TranslatorBase::StanzaPtr& stanza)
{
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void. The null check returns an empty string so the comparison fails instead of
    // dereferencing null.
    EXPECT_TRUE(stanza);
    if (!stanza)
        return {};
    return canonical(stanza->toString());
}

// Wraps raw XML as an incoming stanza, the form that translateResult and translateXmppStanza take.
TranslatorBase::StanzaPtr stanzaOf(const QString& xml)
{
    return std::make_shared<xmpp_connection::XMPPStanza>(xml);
}

class SessionTranslators : public testing::Test
{
protected:
    void SetUp() override
    {
        // The first provider gives the server domain, which becomes the "to" of the session and
        // service-list requests. The second gives this client's own address, which becomes the
        // "from" of every answer.
        SessionIdentity::setProviders([] { return QStringLiteral("example.org"); },
                                      [] { return std::make_shared<object_library::JabberId>(QStringLiteral("alice@example.org/velmoramac7")); });
    }
    // Clearing both providers keeps one test's identity, including the odd domain set in the
    // quoting test, from leaking into the next.
    void TearDown() override { SessionIdentity::setProviders(nullptr, nullptr); }
};

TEST_F(SessionTranslators, BindRequestsTheResourceOrLetsTheServerChoose)
{
    BindResourceTranslator translator;
    auto bind = std::make_shared<command_library::BindResource>(QStringLiteral("velmoramac7"));
    EXPECT_EQ(wireCanonical(translator.translateCommand(bind)),
              canonical(QStringLiteral("<iq xmlns='jabber:client' type='set' id='%1'><bind "
                                       "xmlns='urn:ietf:params:xml:ns:xmpp-bind'><resource>velmoramac7</resource>"
                                       "</bind></iq>").arg(bind->getTransactionId())));
    // With an empty resource the request keeps an empty bind element, so the server chooses the
    // resource.
    bind->setResourceId(QString());
    EXPECT_EQ(wireCanonical(translator.translateCommand(bind)),
              canonical(QStringLiteral("<iq xmlns='jabber:client' type='set' id='%1'><bind "
                                       "xmlns='urn:ietf:params:xml:ns:xmpp-bind'/></iq>").arg(bind->getTransactionId())));
    // A command of another class yields a null stanza rather than a wrong request.
    EXPECT_FALSE(translator.translateCommand(std::make_shared<command_library::SetSessionId>()));
}

TEST_F(SessionTranslators, BindTakesTheResourceTheServerBound)
{
    BindResourceTranslator translator;
    auto bind = std::make_shared<command_library::BindResource>(QString());
    const auto reply = stanzaOf(QStringLiteral(
        "<iq type='result' id='x'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
        "<jid>alice@example.org/server-chose-1</jid></bind></iq>"));
    // The resource after the slash of the bound jid, "server-chose-1", replaces the empty one
    // asked for.
    EXPECT_EQ(translator.translateResult(bind, reply), Transaction::TRANSACTION_SUCCESS);
    EXPECT_EQ(bind->getResourceId(), QStringLiteral("server-chose-1"));

    auto keep = std::make_shared<command_library::BindResource>(QStringLiteral("mine"));
    // A result with no bind element leaves the requested resource "mine" as it was.
    EXPECT_EQ(translator.translateResult(keep, stanzaOf(QStringLiteral("<iq type='result' id='x'/>"))),
              Transaction::TRANSACTION_SUCCESS);
    EXPECT_EQ(keep->getResourceId(), QStringLiteral("mine"));
}

TEST_F(SessionTranslators, ARefusedBindCarriesTheServersCondition)
{
    BindResourceTranslator translator;
    auto bind = std::make_shared<command_library::BindResource>(QStringLiteral("r"));
    // The condition is read from the error element's child, so "conflict" becomes CONFLICT on the
    // command.
    const auto reply = stanzaOf(QStringLiteral(
        "<iq type='error' id='x'><error type='cancel'><conflict xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
        "</error></iq>"));
    EXPECT_EQ(translator.translateResult(bind, reply), Transaction::TRANSACTION_ERROR);
    ASSERT_TRUE(bind->getError());
    EXPECT_EQ(bind->getError()->getCondition(), command_library::CONFLICT);
}

TEST_F(SessionTranslators, SessionGoesToTheServerAndAnyReplyCounts)
{
    SetSessionIdTranslator translator;
    auto session = std::make_shared<command_library::SetSessionId>();
    EXPECT_EQ(wireCanonical(translator.translateCommand(session)),
              canonical(QStringLiteral("<iq xmlns='jabber:client' type='set' id='%1' to='example.org'><session "
                                       "xmlns='urn:ietf:params:xml:ns:xmpp-session'/></iq>").arg(session->getTransactionId())));
    // Even a bare error reply counts as success for the session request.
    EXPECT_EQ(translator.translateResult(session, stanzaOf(QStringLiteral("<iq type='error' id='x'/>"))),
              Transaction::TRANSACTION_SUCCESS);
}

TEST_F(SessionTranslators, TheServiceListTakesEveryItemWithAJid)
{
    ListServicesTranslator translator;
    auto list = std::make_shared<command_library::ListServices>();
    EXPECT_EQ(wireCanonical(translator.translateCommand(list)),
              canonical(QStringLiteral("<iq xmlns='jabber:client' type='get' id='%1' to='example.org'><query "
                                       "xmlns='http://jabber.org/protocol/disco#items'/></iq>").arg(list->getTransactionId())));
    // Three items arrive. The second has no jid and is dropped. The third sits inside a "group"
    // element and is still taken, so the search is not limited to direct children. An item with no
    // name gives an empty name, which is why the result holds two services: ("Rooms", conference)
    // and ("", icq).
    const auto reply = stanzaOf(QStringLiteral(
        "<iq type='result' id='x'><query xmlns='http://jabber.org/protocol/disco#items'>"
        "<item jid='conference.example.org' name='Rooms'/><item name='no address'/>"
        "<group><item jid='icq.example.org'/></group></query></iq>"));
    EXPECT_EQ(translator.translateResult(list, reply), Transaction::TRANSACTION_SUCCESS);
    const auto services = list->getServices();
    ASSERT_EQ(services.size(), 2);
    EXPECT_EQ(services.at(0).first, QStringLiteral("Rooms"));
    EXPECT_EQ(services.at(0).second->toString(), QStringLiteral("conference.example.org"));
    EXPECT_EQ(services.at(1).first, QString());
    EXPECT_EQ(services.at(1).second->toString(), QStringLiteral("icq.example.org"));

    // A fresh command keeps the services of the earlier reply apart from this error case.
    auto refused = std::make_shared<command_library::ListServices>();
    EXPECT_EQ(translator.translateResult(refused, stanzaOf(QStringLiteral(
                                                       "<iq type='error' id='x'><error type='cancel'><bad-request "
                                                       "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>"))),
              Transaction::TRANSACTION_ERROR);
    EXPECT_TRUE(refused->getError());
}

TEST_F(SessionTranslators, AServerDomainWithQuotesStaysAnAttributeValue)
{
    // Only the domain provider is set: building the service-list request needs no own address. The
    // attribute read back after parsing equals the raw string, so the DOM did the escaping.
    SessionIdentity::setProviders([] { return QStringLiteral("ex'am\"<ple"); }, nullptr);
    ListServicesTranslator translator;
    const auto stanza = translator.translateCommand(std::make_shared<command_library::ListServices>());
    QDomDocument parsed;
    ASSERT_TRUE(parsed.setContent(stanza->toString()));
    EXPECT_EQ(parsed.documentElement().attribute(QStringLiteral("to")), QStringLiteral("ex'am\"<ple"));
}

// ---- answers about this client --------------------------------------------------------

struct AnswerCase {
    const char* name;
    // The test checks the first character, so an empty string means the query carries no "from".
    const char* from;  // empty: no "from" attribute
    const char* id;
};

// Gives gtest the case name to print on failure instead of a dump of the struct's bytes.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class ClientAnswers : public SessionTranslators, public testing::WithParamInterface<AnswerCase> {};

// Fills the fields that both answers read. The same values serve the version answer and the data
// form.
std::shared_ptr<command_library::GetClientInformation> filled(const TranslatorBase::CommandPtr& command)
{
    auto information = std::dynamic_pointer_cast<command_library::GetClientInformation>(command);
    EXPECT_TRUE(information);
    information->setClientName(QStringLiteral("RE Duvoro"));
    information->setOs(QStringLiteral("Linux"), QStringLiteral("debian"), QStringLiteral("Debian GNU/Linux 12"));
    information->setClientVersion(QStringLiteral("1.7.0"));
    information->setLanguage(QStringLiteral("en"));
    return information;
}

TEST_P(ClientAnswers, AreWellFormedAndAddressedToTheAsker)
{
    const AnswerCase& c = GetParam();
    QDomDocument query;
    // The query is built with QDom so that hostile ids and senders are escaped on the way in, just
    // as the answers must escape them on the way out.
    QDomElement iq = query.createElement(QStringLiteral("iq"));
    iq.setAttribute(QStringLiteral("type"), QStringLiteral("get"));
    iq.setAttribute(QStringLiteral("id"), QString::fromUtf8(c.id));
    if (*c.from)
        iq.setAttribute(QStringLiteral("from"), QString::fromUtf8(c.from));
    query.appendChild(iq);
    QDomElement payload = query.createElement(QStringLiteral("query"));
    payload.setAttribute(QStringLiteral("xmlns"), QStringLiteral("jabber:iq:version"));
    iq.appendChild(payload);
    const auto stanza = stanzaOf(query.toString(-1));

    GetClientVersionTranslator versions;
    GetClientInfoTranslator infos;
    for (TranslatorBase* translator : {static_cast<TranslatorBase*>(&versions), static_cast<TranslatorBase*>(&infos)}) {
        // Both translators get GET_CLIENT_INFO and the same version query. The tests at the end
        // show that the created command takes the translator's own kind, whatever kind is passed.
        const auto command = translator->translateXmppStanza(command_library::GET_CLIENT_INFO, stanza);
        ASSERT_TRUE(command);
        // An incoming query becomes a command to answer, not a transaction waiting for a reply.
        EXPECT_FALSE(command->isATransaction());
        const auto answer = translator->translateCommand(filled(command));
        ASSERT_TRUE(answer);
        QDomDocument parsed;
        // Parsing the answer again proves that the quoting cases still give well-formed XML. The
        // raw text is printed if they do not.
        ASSERT_TRUE(parsed.setContent(answer->toString())) << answer->toString().toStdString();
        const QDomElement root = parsed.documentElement();
        EXPECT_EQ(root.attribute(QStringLiteral("id")), QString::fromUtf8(c.id));
        EXPECT_EQ(root.attribute(QStringLiteral("type")), QStringLiteral("result"));
        // "from" is always this client's address from the provider. "to" echoes the asker's "from"
        // and is absent when the query had none.
        EXPECT_EQ(root.attribute(QStringLiteral("from")), QStringLiteral("alice@example.org/velmoramac7"));
        if (*c.from)
            EXPECT_EQ(root.attribute(QStringLiteral("to")), QString::fromUtf8(c.from));
        else
            EXPECT_FALSE(root.hasAttribute(QStringLiteral("to")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Queries, ClientAnswers,
    testing::Values(AnswerCase{"plain", "server.example", "v1"},
                    AnswerCase{"quotes_and_markup", "bob@example.org/a\"b'<c>&", "id\"'<&>"},
                    AnswerCase{"resource_with_slash_and_at", "bob@example.org/x/y@z", "2"},
                    AnswerCase{"no_sender", "", "v3"}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST_F(SessionTranslators, TheVersionAnswerNamesTheClientAndItsSystem)
{
    GetClientVersionTranslator translator;
    const auto command = translator.translateXmppStanza(
        command_library::GET_CLIENT_VERSION,
        stanzaOf(QStringLiteral("<iq type='get' id='v' from='example.org'><query xmlns='jabber:iq:version'/></iq>")));
    // The version translator creates GET_CLIENT_VERSION here. In the next test the info translator
    // turns the same argument into GET_CLIENT_INFO.
    EXPECT_EQ(command->getType(), command_library::GET_CLIENT_VERSION);
    // The "os" text joins the second, first and third arguments of setOs with spaces: "debian
    // Linux Debian GNU/Linux 12".
    EXPECT_EQ(wireCanonical(translator.translateCommand(filled(command))),
              canonical(QStringLiteral(
                  "<iq xmlns='jabber:client' type='result' id='v' to='example.org' from='alice@example.org/velmoramac7'>"
                  "<query xmlns='jabber:iq:version'><name>RE Duvoro</name><version>1.7.0</version>"
                  "<os>debian Linux Debian GNU/Linux 12</os></query></iq>")));
}

TEST_F(SessionTranslators, TheInformationAnswerIsADataFormWithTheVersionSplit)
{
    GetClientInfoTranslator translator;
    const auto command = translator.translateXmppStanza(
        command_library::GET_CLIENT_VERSION,
        stanzaOf(QStringLiteral("<iq type='get' id='i' from='example.org'>"
                                "<query xmlns='http://jabber.org/protocol/disco#info'/></iq>")));
    // GET_CLIENT_VERSION was passed, yet the command is GET_CLIENT_INFO: the translator's own kind
    // wins.
    EXPECT_EQ(command->getType(), command_library::GET_CLIENT_INFO);
    auto information = filled(command);
    // "2..5" splits on dots into major "2", an empty minor and build "5". The empty part stays as
    // an empty value, so each field keeps its position.
    information->setClientVersion(QStringLiteral("2..5"));
    // FORM_TYPE is serviceNamespaceBase() followed by the language and "/protocol/clientversion".
    // branch, brand and model take setOs's first, second and third arguments in that order.
    EXPECT_EQ(wireCanonical(translator.translateCommand(information)),
              canonical(QStringLiteral(
                  "<iq xmlns='jabber:client' type='result' id='i' to='example.org' from='alice@example.org/velmoramac7'>"
                  "<query xmlns='http://jabber.org/protocol/disco#info'><x xmlns='jabber:x:data' type='result'>"
                  "<field label='FORM_TYPE' type='hidden'><value>%1/en/protocol/clientversion</value></field>"
                  "<field label='branch'><value>Linux</value></field>"
                  "<field label='brand'><value>debian</value></field>"
                  "<field label='model'><value>Debian GNU/Linux 12</value></field>"
                  "<field label='language'><value>en</value></field>"
                  "<field label='major'><value>2</value></field><field label='minor'><value/></field>"
                  "<field label='build'><value>5</value></field></x></query></iq>").arg(serviceNamespaceBase())));
}

TEST_F(SessionTranslators, AnswerOnlyTheirOwnCommandClass)
{
    GetClientVersionTranslator translator;
    // createAnswer gives a null element for a command of another class, so no stanza is built.
    EXPECT_FALSE(translator.translateCommand(std::make_shared<command_library::SetSessionId>()));
}

TEST_F(SessionTranslators, RegisterAsTheSessionAndServicesGroups)
{
    // Registration goes into the process-wide manager, so these entries stay in place after the
    // test. Each of the five kinds must map to its own translator class.
    registerSessionTranslators();
    TranslatorManager* manager = TranslatorManager::getInstance();
    EXPECT_TRUE(std::dynamic_pointer_cast<BindResourceTranslator>(manager->getTranslator(command_library::BIND_RESOURCE)));
    EXPECT_TRUE(std::dynamic_pointer_cast<SetSessionIdTranslator>(manager->getTranslator(command_library::SET_SESSION_ID)));
    EXPECT_TRUE(std::dynamic_pointer_cast<GetClientInfoTranslator>(manager->getTranslator(command_library::GET_CLIENT_INFO)));
    EXPECT_TRUE(std::dynamic_pointer_cast<GetClientVersionTranslator>(
        manager->getTranslator(command_library::GET_CLIENT_VERSION)));
    EXPECT_TRUE(std::dynamic_pointer_cast<ListServicesTranslator>(manager->getTranslator(command_library::LIST_SERVICES)));
}

} // namespace
