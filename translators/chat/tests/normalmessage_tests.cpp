// The normal-message translator's reading of a pushed balance: which
// messages become a balance command, with what currency and amount, and
// which are refused (wrong sender or recipient, malformed attributes, no or
// several balance elements, another message kind).
#include "chat_translators/normalmessagetranslator.h"
#include "command_library/velmoraoutcommands.h"
#include "command_processor/commandprocessor.h"
#include "fakechannel.h"
#include "object_library/jabberid.h"
#include "service_domains/serviceenums.h"
#include "services_manager/servicesmanager.h"
#include "session_translators/sessiontranslators.h"
#include "testsupport.h"
#include "translator/sessionidentity.h"
#include "xmpp_connection/xmppstanza.h"

#include <gtest/gtest.h>

using command_library::VelmoraOutPushBalanceCommand;
using translator::NormalMessageTranslator;

namespace {

// The signed-in server. The session identity and ServiceEnums both get it, and the component
// addresses in the cases are its subdomains.
const QString DOMAIN_NAME = QStringLiteral("velmora.test");

class BalancePushReading : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto user = std::make_shared<object_library::JabberId>(QStringLiteral("alice@velmora.test/desk"));
        // The user lambda captures the JabberId by value, which keeps it alive for as long as the
        // providers stay set.
        translator::SessionIdentity::setProviders([] { return DOMAIN_NAME; }, [user] { return user; });
        shared::ServiceEnums::getInstance()->setServerDomain(DOMAIN_NAME);
        translator::registerSessionTranslators();
        auto* processor = command_processor::CommandProcessor::getInstance();
        // The channel is set before startup, so the processor starts with it.
        processor->setChannel(channel);
        processor->startup();
    }
    // The processor and services manager are singletons. Shutting them down, dropping the channel
    // and clearing the providers keeps this test's session from reaching the next test.
    void TearDown() override
    {
        services_manager::ServicesManager::getInstance()->shutdown();
        command_processor::CommandProcessor::getInstance()->shutdown();
        command_processor::CommandProcessor::getInstance()->setChannel(nullptr);
        translator::SessionIdentity::setProviders(nullptr, nullptr);
    }

    // The server's item list, as at sign-in.
    void discover(const QString& items)
    {
        // Clearing first means the startup's single sent stanza is the discovery request, and the
        // assertion demands exactly one.
        channel->sent.clear();
        services_manager::ServicesManager::getInstance()->startup();
        ASSERT_EQ(channel->sent.size(), 1);
        // The result reuses the request's stanza id so it is matched to that request. The items
        // list holds the components the test names.
        channel->deliver(QStringLiteral("<iq type='result' id='%1' from='%2'><query "
                                        "xmlns='http://jabber.org/protocol/disco#items'>%3</query></iq>")
                             .arg(channel->sent.first()->getStanzaId(), DOMAIN_NAME, items));
        // Gives the event loop time to handle the delivered answer before any push is read.
        test_support::processEventsFor(20);
    }

    std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
};

// xml is the stanza. accepted says whether a balance command must come out. currency and amount
// are only checked when it does.
struct PushCase {
    const char* name;
    const char* xml;
    bool accepted;
    const char* currency;
    int amount;
};

void PrintTo(const PushCase& c, std::ostream* os) { *os << c.name; }

class BalancePushCases : public BalancePushReading, public ::testing::WithParamInterface<PushCase>
{
};

// Discovery lists both components, so only the sender decides between voutservice and token.
TEST_P(BalancePushCases, GiveTheCommandOrNone)
{
    discover(QStringLiteral("<item jid='voutservice.velmora.test'/><item jid='token.velmora.test'/>"));
    NormalMessageTranslator translator;
    const auto command = translator.translateXmppStanza(
        command_library::NORMAL_MESSAGE, std::make_shared<xmpp_connection::XMPPStanza>(QLatin1String(GetParam().xml)));
    // A NormalMessage, any other command, or none leaves push null.
    const auto push = std::dynamic_pointer_cast<VelmoraOutPushBalanceCommand>(command);
    // A refused push with a body goes on as an ordinary message.
    ASSERT_EQ(static_cast<bool>(push), GetParam().accepted);
    if (!GetParam().accepted)
        return;
    EXPECT_EQ(push->getType(), command_library::VELMORA_OUT_BALANCE);
    EXPECT_EQ(push->getCurrency(), QLatin1String(GetParam().currency));
    EXPECT_EQ(push->getAmount(), GetParam().amount);
    // The command keeps the component as its sender.
    ASSERT_TRUE(push->getFromJid());
    EXPECT_EQ(push->getFromJid()->getDomain(), QStringLiteral("voutservice.velmora.test"));
}

// What the cases trace. ' EUR ' is trimmed to EUR, and ' -3 ' reads as -3. A balance nested in x
// is still found. A push to the user's other resource counts. 2.5 is refused because the amount
// must be whole, and 4294967296 (2^32) is refused because it does not fit an int. A blank
// currency, no or empty bal, two balance elements, type chat, another user, a missing sender or
// recipient, and another component are all refused.
const PushCase pushCases[] = {
    {"Push", "<message from='voutservice.velmora.test' to='alice@velmora.test'><voutbalance cur=' EUR ' "
             "bal='250'/></message>", true, "EUR", 250},
    {"ToAnotherResourceOfTheUser", "<message from='voutservice.velmora.test' to='alice@velmora.test/other'>"
                                   "<voutbalance cur='EUR' bal='1'/></message>", true, "EUR", 1},
    {"NegativeAmount", "<message type='normal' from='voutservice.velmora.test' to='alice@velmora.test'>"
                       "<voutbalance cur='USD' bal=' -3 '/></message>", true, "USD", -3},
    {"NestedElement", "<message from='voutservice.velmora.test' to='alice@velmora.test'><x><voutbalance "
                      "cur='EUR' bal='7'/></x></message>", true, "EUR", 7},
    {"ToAnotherUser", "<message from='voutservice.velmora.test' to='bob@velmora.test'><voutbalance cur='EUR' "
                      "bal='250'/></message>", false, "", 0},
    {"WithoutRecipient", "<message from='voutservice.velmora.test'><voutbalance cur='EUR' bal='250'/></message>",
     false, "", 0},
    {"FromAUser", "<message from='bob@velmora.test/home' to='alice@velmora.test'><voutbalance cur='EUR' "
                  "bal='250'/></message>", false, "", 0},
    {"FromAnotherComponent", "<message from='token.velmora.test' to='alice@velmora.test'><voutbalance cur='EUR' "
                             "bal='250'/></message>", false, "", 0},
    {"WithoutSender", "<message to='alice@velmora.test'><voutbalance cur='EUR' bal='250'/></message>", false, "", 0},
    {"TwoElements", "<message from='voutservice.velmora.test' to='alice@velmora.test'><voutbalance cur='EUR' "
                    "bal='1'/><voutbalance cur='EUR' bal='2'/></message>", false, "", 0},
    {"NoElement", "<message from='voutservice.velmora.test' to='alice@velmora.test'><body>hi</body></message>",
     false, "", 0},
    {"Fraction", "<message from='voutservice.velmora.test' to='alice@velmora.test'><voutbalance cur='EUR' "
                 "bal='2.5'/></message>", false, "", 0},
    {"EmptyAmount", "<message from='voutservice.velmora.test' to='alice@velmora.test'><voutbalance cur='EUR' "
                    "bal=''/></message>", false, "", 0},
    {"NoAmount", "<message from='voutservice.velmora.test' to='alice@velmora.test'><voutbalance cur='EUR'/>"
                 "</message>", false, "", 0},
    {"BlankCurrency", "<message from='voutservice.velmora.test' to='alice@velmora.test'><voutbalance cur='  ' "
                      "bal='5'/></message>", false, "", 0},
    {"AmountBeyond32Bits", "<message from='voutservice.velmora.test' to='alice@velmora.test'><voutbalance "
                           "cur='EUR' bal='4294967296'/></message>", false, "", 0},
    {"ChatKind", "<message type='chat' from='voutservice.velmora.test' to='alice@velmora.test'><voutbalance "
                 "cur='EUR' bal='5'/></message>", false, "", 0},
};

INSTANTIATE_TEST_SUITE_P(Messages, BalancePushCases, ::testing::ValuesIn(pushCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without voutservice among the discovered items, the same push yields nothing at all. Having no
// body, it is not an ordinary message either.
TEST_F(BalancePushReading, NothingIsTakenWhileNoComponentIsKnown)
{
    discover(QStringLiteral("<item jid='token.velmora.test'/>"));
    NormalMessageTranslator translator;
    EXPECT_FALSE(translator.translateXmppStanza(
        command_library::NORMAL_MESSAGE,
        std::make_shared<xmpp_connection::XMPPStanza>(QStringLiteral(
            "<message from='voutservice.velmora.test' to='alice@velmora.test'><voutbalance cur='EUR' bal='5'/>"
            "</message>"))));
}

} // namespace
