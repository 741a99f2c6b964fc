// The paid-call queries, their translator and the manager, driven through
// the command processor on a fake channel with the component's answers
// delivered as the server would: the stanzas each query sends, what each
// answer leaves in the request, the balance cache with its schedule and the
// pushed balances that may or may not replace it.
#include "chat_translators/normalmessagetranslator.h"
#include "command_library/velmoraoutcommands.h"
#include "command_processor/commandprocessor.h"
#include "fakechannel.h"
#include "object_library/jabberid.h"
#include "object_library/phonebooknumber.h"
#include "service_domains/serviceenums.h"
#include "services_manager/servicesmanager.h"
#include "session_translators/sessiontranslators.h"
#include "canonicalxml.h"
#include "testsupport.h"
#include "translator/sessionidentity.h"
#include "velmora_out/velmoraoutmanager.h"
#include "velmora_out/velmoraoutrequests.h"
#include "velmora_out/velmoraouttranslator.h"

#include <QDomDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmora_out;
using command_processor::CommandProcessor;
using translator::VelmoraOutTranslator;

namespace {

// The service address is "voutservice." followed by this domain, which is how the translator
// builds its target, so the two constants must change together.
const QString DOMAIN_NAME = QStringLiteral("velmora.test");
const QString SERVICE = QStringLiteral("voutservice.velmora.test");
// The full address the identity provider gives as the signed-in user; every answer and push is
// addressed to it.
const QString USER = QStringLiteral("alice@velmora.test/desk");

using test_support::canonical;

class VelmoraOut : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto user = std::make_shared<object_library::JabberId>(USER);
        // The translator takes the server domain and the user from these providers; TearDown
        // resets both to null.
        translator::SessionIdentity::setProviders([] { return DOMAIN_NAME; }, [user] { return user; });
        shared::ServiceEnums::getInstance()->setServerDomain(DOMAIN_NAME);
        translator::registerSessionTranslators();
        translator::registerVelmoraOutTranslators();
        translator::registerNormalMessageTranslators();
        processor()->setChannel(channel);
        processor()->startup();
        // The service is offered among two other components so the push cases have foreign
        // component addresses that discovery also knows.
        discover({SERVICE, QStringLiteral("token.velmora.test"), QStringLiteral("avatar.velmora.test")});
        // Cleared so each case starts with no stanzas recorded.
        channel->sent.clear();
        VelmoraOutRequestBase::setRequestTimeout(0);
        manager()->setSecondLength(1000);
    }

    void TearDown() override
    {
        // Managers stop first, then the processor, then the channel and identity are unset, so no
        // case sees another's user or queue.
        manager()->shutdown();
        services_manager::ServicesManager::getInstance()->shutdown();
        VelmoraOutRequestBase::setRequestTimeout(0);
        processor()->shutdown();
        processor()->setChannel(nullptr);
        translator::SessionIdentity::setProviders(nullptr, nullptr);
    }

    static CommandProcessor* processor() { return CommandProcessor::getInstance(); }
    static VelmoraOutManager* manager() { return VelmoraOutManager::getInstance(); }

    // Lets the services manager learn the server's items as at sign-in.
    void discover(const QStringList& items)
    {
        channel->sent.clear();
        services_manager::ServicesManager::getInstance()->startup();
        // Startup must send exactly one stanza, the items query, whose id the delivered reply
        // reuses.
        ASSERT_EQ(channel->sent.size(), 1);
        QString list;
        for (const QString& item : items)
            list += QStringLiteral("<item jid='%1'/>").arg(item);
        channel->deliver(QStringLiteral("<iq type='result' id='%1' from='%2'><query "
                                        "xmlns='http://jabber.org/protocol/disco#items'>%3</query></iq>")
                             .arg(channel->sent.first()->getStanzaId(), DOMAIN_NAME, list));
        // Done once the services manager has taken the service's address from the reply.
        ASSERT_TRUE(test_support::waitUntil([] {
            return static_cast<bool>(services_manager::ServicesManager::getInstance()->getServiceJabberId(
                shared::ServiceEnums::VOUTSERVICE_SERVICE));
        }));
    }

    // The last query sent, answered with the given inner XML: a result
    // carrying `payload`, or, when `error` is set, an error with that
    // content.
    void answer(const QString& payload, bool error = false, int index = -1)
    {
        ASSERT_FALSE(channel->sent.isEmpty());
        // A negative index answers the last query sent; index 0 answers the first, as the push
        // cases do for the start's pending balance request.
        const auto query = channel->sent.at(index < 0 ? channel->sent.size() - 1 : index);
        // The namespace is copied from the sent query, so a result carries the namespace the
        // translator expects for that kind of query.
        const QString ns = query->getStanza()->documentElement().firstChildElement().attribute("xmlns");
        // For an error the payload is the whole error element, placed straight in the iq with no
        // query around it.
        const QString body = error ? payload
                                   : QStringLiteral("<query xmlns='%1'>%2</query>").arg(ns, payload);
        channel->deliver(QStringLiteral("<iq type='%1' id='%2' from='%3' to='%4'>%5</iq>")
                             .arg(error ? QStringLiteral("error") : QStringLiteral("result"), query->getStanzaId(),
                                  SERVICE, USER, body));
    }

    // Defaults to EUR 777; the balance travels in the cur and bal attributes of a voutbalance
    // element.
    void push(const QString& from, const QString& balance = QStringLiteral("cur='EUR' bal='777'"))
    {
        channel->deliver(QStringLiteral("<message from='%1' to='%2'><voutbalance %3/></message>")
                             .arg(from, USER, balance));
    }

    // A fresh channel for each case.
    std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
};

// ---- the query stanzas ---------------------------------------------------

struct QueryCase {
    const char* name;
    std::function<std::shared_ptr<VelmoraOutRequestBase>()> make;
    const char* type;
    // Held by address so the static array does not read a string that another file initialises.
    const QString* ns;
    const char* children;
};

void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }

class QueryStanza : public VelmoraOut, public ::testing::WithParamInterface<QueryCase>
{
};

TEST_P(QueryStanza, GoesToTheComponentInItsShape)
{
    // Startup sends the balance request; clearing afterwards leaves only this case's stanza.
    manager()->startup();
    channel->sent.clear();
    const auto request = GetParam().make();
    ASSERT_TRUE(request);
    ASSERT_EQ(channel->sent.size(), 1);
    const auto sent = channel->sent.first();
    // The stanza as the client writes it: the root carries jabber:client and has no "from", which
    // only the server adds.
    EXPECT_EQ(canonical(sent->toString()),
              canonical(QStringLiteral("<iq xmlns='jabber:client' type='%1' to='%2' id='%3'><query "
                                       "xmlns='%4'>%5</query></iq>")
                            .arg(QLatin1String(GetParam().type), SERVICE, request->getCommand()->getTransactionId(),
                                 *GetParam().ns, QLatin1String(GetParam().children))));
}

// The case lambdas have no captures and cannot reach the fixture's protected manager(), so they
// use this function instead.
VelmoraOutManager* out()
{
    return VelmoraOutManager::getInstance();
}

using RequestPtr = std::shared_ptr<VelmoraOutRequestBase>;

// The message holds <, >, & and an apostrophe; canonical compares the parsed text, so any valid
// escaping passes as long as the text comes through unchanged.
const QueryCase queryCases[] = {
    {"SendSms", []() -> RequestPtr { return out()->sendSMS("+34600111222", "Hi <there> & 'you'"); }, "set",
     &VelmoraOutTranslator::NS_SEND_SMS,
     "<to>+34600111222</to><message>Hi &lt;there&gt; &amp; &apos;you&apos;</message>"},
    {"CallRate", []() -> RequestPtr { return out()->requestCallRate("+4930123"); }, "get",
     &VelmoraOutTranslator::NS_CALL_RATE, "<to>+4930123</to>"},
    {"SmsRate", []() -> RequestPtr { return out()->requestSMSRate("+4930123"); }, "get",
     &VelmoraOutTranslator::NS_SMS_RATE, "<to>+4930123</to>"},
    {"AccountBalance", []() -> RequestPtr { return out()->requestAccountBalance(); }, "get",
     &VelmoraOutTranslator::NS_ACCOUNT_BALANCE, ""},
    {"RefillUrl", []() -> RequestPtr { return out()->requestRefillURL(); }, "get",
     &VelmoraOutTranslator::NS_REFILL_URL, ""},
};

INSTANTIATE_TEST_SUITE_P(Queries, QueryStanza, ::testing::ValuesIn(queryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- what an answer leaves in the request ---------------------------------

struct AnswerCase {
    // The fields are the case name, the answer's inner XML, whether it is an error, the code
    // signalled, the code stored, and the currency and amount left in the request.
    const char* name;
    const char* payload;
    bool error;
    int signalled;
    int stored;
    const char* currency;
    int amount;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class BalanceAnswer : public VelmoraOut, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(BalanceAnswer, GivesItsCodeAndFields)
{
    manager()->startup();
    const auto request = manager()->requestAccountBalance();
    ASSERT_TRUE(request);
    QSignalSpy arrived(request.get(), &VelmoraOutRequestBase::notifyResponseArrived);
    answer(QLatin1String(GetParam().payload), GetParam().error);
    ASSERT_TRUE(test_support::waitUntil([&] { return arrived.count() > 0; }));
    EXPECT_EQ(arrived.first().first().value<VelmoraOutResponseCodes>(), GetParam().signalled);
    EXPECT_EQ(request->getResponseCode(), GetParam().stored);
    EXPECT_EQ(request->getCurrency(), QLatin1String(GetParam().currency));
    EXPECT_EQ(request->getAmount(), GetParam().amount);
}

// " EUR " is trimmed to "EUR"; a missing currency still succeeds with an empty one; -300 is kept;
// 12.5 and 12a give -2 and leave both currency and amount at their defaults; 503 and an error
// without a code give -2.
const AnswerCase answerCases[] = {
    {"Result", "<currency> EUR </currency><amount>1250</amount>", false, 0, 0, "EUR", 1250},
    {"AmountWithoutCurrency", "<amount>250</amount>", false, 0, 0, "", 250},
    {"NegativeAmount", "<currency>USD</currency><amount>-300</amount>", false, 0, 0, "USD", -300},
    {"FractionIsAnError", "<currency>EUR</currency><amount>12.5</amount>", false, -2, -2, "", 0},
    {"LettersAreAnError", "<currency>EUR</currency><amount>12a</amount>", false, -2, -2, "", 0},
    {"Error400", "<error code='400' type='modify'/>", true, 400, 400, "", 0},
    {"Error404", "<error code='404' type='cancel'/>", true, 404, 404, "", 0},
    {"Error406", "<error code='406' type='modify'/>", true, 406, 406, "", 0},
    {"Error500", "<error code='500' type='wait'/>", true, 500, 500, "", 0},
    {"Error503IsUnknown", "<error code='503' type='cancel'/>", true, -2, -2, "", 0},
    {"ErrorWithoutCode", "<error type='cancel'><service-unavailable "
                         "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>", true, -2, -2, "", 0},
};

INSTANTIATE_TEST_SUITE_P(Answers, BalanceAnswer, ::testing::ValuesIn(answerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VelmoraOut, RefillAnswerGivesItsAddress)
{
    manager()->startup();
    const auto request = manager()->requestRefillURL();
    QSignalSpy arrived(request.get(), &VelmoraOutRequestBase::notifyResponseArrived);
    // The address is trimmed and its &amp; read back as &.
    answer(QStringLiteral("<url> https://shop.velmora.test/refill?a=1&amp;b=2 </url>"));
    ASSERT_TRUE(test_support::waitUntil([&] { return arrived.count() > 0; }));
    EXPECT_EQ(arrived.first().first().value<VelmoraOutResponseCodes>(), RESPONSE_SUCCESS);
    EXPECT_EQ(request->getUrl(), QStringLiteral("https://shop.velmora.test/refill?a=1&b=2"));
}

TEST_F(VelmoraOut, TimeOutIsKeptAsTheResponseCode)
{
    manager()->startup();
    // No answer is ever delivered, so the 50 ms time-out gives the request its code.
    VelmoraOutRequestBase::setRequestTimeout(50);
    const auto request = manager()->requestCallRate(QStringLiteral("+4930123"));
    QSignalSpy arrived(request.get(), &VelmoraOutRequestBase::notifyResponseArrived);
    ASSERT_TRUE(test_support::waitUntil([&] { return arrived.count() > 0; }, 2000));
    EXPECT_EQ(arrived.first().first().value<VelmoraOutResponseCodes>(), RESPONSE_TIMEOUT);
    EXPECT_EQ(request->getResponseCode(), RESPONSE_TIMEOUT);
    EXPECT_EQ(request->getAmount(), 0);
    EXPECT_TRUE(request->getCurrency().isEmpty());
}

TEST_F(VelmoraOut, ReleasedRequestHearsNothingOfItsAnswer)
{
    manager()->startup();
    auto request = manager()->requestSMSRate(QStringLiteral("+4930123"));
    QSignalSpy arrived(request.get(), &VelmoraOutRequestBase::notifyResponseArrived);
    // The command is kept alive while the request is dropped: releasing the last reference to the
    // request clears the command's pointer to it.
    const auto command = request->getCommand();
    request.reset();
    EXPECT_EQ(command->getRequest(), nullptr);
    // The answer is still delivered for the command, yet no signal reaches the released request's
    // spy within 50 ms.
    answer(QStringLiteral("<currency>EUR</currency><amount>9</amount>"));
    test_support::waitPeriod(50);
    EXPECT_EQ(arrived.count(), 0);
}

TEST_F(VelmoraOut, NothingIsSentWithoutAFittingRequest)
{
    // A command whose request is of the wrong class gives no stanza; the
    // bus then ends it with an error at once.
    manager()->startup();
    const auto request = manager()->requestRefillURL();
    channel->sent.clear();
    // A call-rate command pointing at a refill request; the request is held by raw pointer while
    // the case keeps the refill request itself alive.
    auto wrong = std::make_shared<command_library::VelmoraOutCommand>(command_library::VelmoraOutCommand::CALL_RATE,
                                                                      request.get());
    QSignalSpy ready(wrong.get(), &command_library::Transaction::notifyResponseReady);
    processor()->addCommand(wrong);
    // The wait's result is not asserted, so the checks below report what arrived within 500 ms.
    test_support::waitUntil([&] { return ready.count() > 0; }, 500);
    EXPECT_TRUE(channel->sent.isEmpty());
    ASSERT_EQ(ready.count(), 1);
    EXPECT_EQ(ready.first().first().value<command_library::Transaction::TransactionResult>(),
              command_library::Transaction::TRANSACTION_ERROR);
}

// ---- the manager -----------------------------------------------------------

TEST_F(VelmoraOut, RefusesQueriesWhileStopped)
{
    // The manager was never started here, so all five queries give null and nothing is sent.
    EXPECT_FALSE(manager()->sendSMS("1", "x"));
    EXPECT_FALSE(manager()->requestCallRate("1"));
    EXPECT_FALSE(manager()->requestSMSRate("1"));
    EXPECT_FALSE(manager()->requestAccountBalance());
    EXPECT_FALSE(manager()->requestRefillURL());
    EXPECT_TRUE(channel->sent.isEmpty());
}

TEST_F(VelmoraOut, FirstBalanceAnswerAnnouncesOnceAndASameAmountDoesNot)
{
    QSignalSpy updated(manager(), &VelmoraOutManager::notifyCacheUpdated);
    QSignalSpy started(manager(), &VelmoraOutManager::notifyStartupSuccess);
    manager()->startup();
    // Startup announces success once and sends one balance request, which the cache holds until
    // answered: empty currency, amount 0.
    EXPECT_EQ(started.count(), 1);
    ASSERT_EQ(channel->sent.size(), 1);
    auto cached = manager()->getCachedAccountBalance();
    ASSERT_TRUE(cached);
    EXPECT_TRUE(cached->getCurrency().isEmpty());
    EXPECT_EQ(cached->getAmount(), 0);

    answer(QStringLiteral("<currency>EUR</currency><amount>1250</amount>"));
    ASSERT_TRUE(test_support::waitUntil([&] { return updated.count() == 1; }));
    EXPECT_EQ(manager()->getCachedAccountBalance()->getAmount(), 1250);
    EXPECT_EQ(manager()->getCachedAccountBalance()->getCurrency(), QStringLiteral("EUR"));

    // Zero rounds and zero seconds: one more balance query is sent at once; its answer carries the
    // same 1250, and no second announcement follows.
    manager()->updateAccountBalanceCache(0, 0);
    answer(QStringLiteral("<currency>EUR</currency><amount>1250</amount>"));
    test_support::waitPeriod(50);
    EXPECT_EQ(updated.count(), 1);

    // A push announces even an unchanged amount.
    push(SERVICE, QStringLiteral("cur='EUR' bal='1250'"));
    ASSERT_TRUE(test_support::waitUntil([&] { return updated.count() == 2; }));
}

TEST_F(VelmoraOut, TimedOutFirstBalanceStillAnnounces)
{
    // The start's balance request times out after 50 ms, and that time-out alone is announced
    // once, with its code stored in the cached request.
    VelmoraOutRequestBase::setRequestTimeout(50);
    QSignalSpy updated(manager(), &VelmoraOutManager::notifyCacheUpdated);
    manager()->startup();
    ASSERT_TRUE(test_support::waitUntil([&] { return updated.count() == 1; }, 2000));
    EXPECT_EQ(manager()->getCachedAccountBalance()->getResponseCode(), RESPONSE_TIMEOUT);
}

struct PushCase {
    // The fields are the sender, the balance attributes, whether the push replaces the cache, and
    // the currency and amount expected when it does.
    const char* name;
    const char* from;
    const char* balance;
    bool taken;
    const char* currency;
    int amount;
};

void PrintTo(const PushCase& c, std::ostream* os) { *os << c.name; }

class BalancePush : public VelmoraOut, public ::testing::WithParamInterface<PushCase>
{
};

TEST_P(BalancePush, ReplacesTheCacheOnlyFromTheComponent)
{
    manager()->startup();
    // The start's pending request, compared by identity with what the cache holds afterwards.
    const auto pending = manager()->getCachedAccountBalance();
    QSignalSpy updated(manager(), &VelmoraOutManager::notifyCacheUpdated);
    push(QLatin1String(GetParam().from), QLatin1String(GetParam().balance));
    // Refused pushes get a short wait, since no announcement should arrive at all.
    test_support::waitUntil([&] { return updated.count() > 0; }, GetParam().taken ? 2000 : 200);
    EXPECT_EQ(updated.count(), GetParam().taken ? 1 : 0);
    const auto cached = manager()->getCachedAccountBalance();
    if (!GetParam().taken) {
        EXPECT_EQ(cached, pending);
        return;
    }
    ASSERT_NE(cached, pending);
    EXPECT_EQ(cached->getCurrency(), QLatin1String(GetParam().currency));
    EXPECT_EQ(cached->getAmount(), GetParam().amount);
    EXPECT_EQ(cached->getResponseCode(), RESPONSE_SUCCESS);
    // The pending request's late answer is dropped.
    answer(QStringLiteral("<currency>USD</currency><amount>5</amount>"), false, 0);
    test_support::waitPeriod(50);
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(manager()->getCachedAccountBalance()->getAmount(), GetParam().amount);
}

// The service's address is accepted with or without a resource, with " EUR " trimmed and -3 kept;
// a user, another known component, the service's name on another domain, a fractional balance and
// a missing currency are all refused.
const PushCase pushCases[] = {
    {"FromTheComponent", "voutservice.velmora.test", "cur=' EUR ' bal='250'", true, "EUR", 250},
    {"FromTheComponentWithAResource", "voutservice.velmora.test/billing", "cur='USD' bal='-3'", true, "USD", -3},
    {"FromAnotherUser", "bob@velmora.test/home", "cur='EUR' bal='250'", false, "", 0},
    {"FromAnotherComponent", "token.velmora.test", "cur='EUR' bal='250'", false, "", 0},
    {"FromAForeignComponent", "voutservice.attacker.example", "cur='EUR' bal='250'", false, "", 0},
    {"WithAFraction", "voutservice.velmora.test", "cur='EUR' bal='2.5'", false, "", 0},
    {"WithoutCurrency", "voutservice.velmora.test", "bal='250'", false, "", 0},
};

INSTANTIATE_TEST_SUITE_P(Pushes, BalancePush, ::testing::ValuesIn(pushCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VelmoraOut, ReceiverRefusesAPushFromAnotherComponentOrWithoutSender)
{
    // Straight to the receiver, past the translator's own check.
    manager()->startup();
    const auto pending = manager()->getCachedAccountBalance();
    // Called directly, past the translator's sender check: a component other than the service and
    // a null sender each leave the pending request in place, and only the service's own address
    // replaces it.
    VelmoraOutManager::PushBalanceMessageReceived receiver;
    receiver(std::make_shared<command_library::VelmoraOutPushBalanceCommand>(
        std::make_shared<object_library::JabberId>(QStringLiteral("avatar.velmora.test")), "EUR", 1));
    receiver(std::make_shared<command_library::VelmoraOutPushBalanceCommand>(nullptr, "EUR", 2));
    EXPECT_EQ(manager()->getCachedAccountBalance(), pending);
    receiver(std::make_shared<command_library::VelmoraOutPushBalanceCommand>(
        std::make_shared<object_library::JabberId>(SERVICE), "EUR", 3));
    EXPECT_EQ(manager()->getCachedAccountBalance()->getAmount(), 3);
}

TEST_F(VelmoraOut, ScheduleAsksSixTimesThenStops)
{
    // A 10 ms second makes rounds 5 × 10 = 50 ms apart: one immediate query plus five rounds gives
    // six stanzas.
    manager()->setSecondLength(10);
    manager()->startup();
    channel->sent.clear();
    manager()->updateAccountBalanceCache(5, 5);
    EXPECT_EQ(channel->sent.size(), 1);
    // The immediate query is sent synchronously and all five rounds are still left.
    EXPECT_EQ(manager()->getRoundsLeft(), 5);
    ASSERT_TRUE(test_support::waitUntil([&] { return manager()->getRoundsLeft() == 0; }, 3000));
    // The tick after the last round stops the timer: no seventh request.
    test_support::waitPeriod(200);
    EXPECT_EQ(channel->sent.size(), 6);
}

TEST_F(VelmoraOut, FewerRoundsThanLeftKeepTheSchedule)
{
    manager()->setSecondLength(1000);
    manager()->startup();
    // Three rounds start; asking for two, fewer than left, keeps three; asking for five replaces
    // the count; a zero interval only sends one query at once and leaves the five rounds alone.
    manager()->updateAccountBalanceCache(3, 5);
    manager()->updateAccountBalanceCache(2, 5);
    EXPECT_EQ(manager()->getRoundsLeft(), 3);
    manager()->updateAccountBalanceCache(5, 5);
    EXPECT_EQ(manager()->getRoundsLeft(), 5);
    channel->sent.clear();
    manager()->updateAccountBalanceCache(3, 0);
    EXPECT_EQ(channel->sent.size(), 1);
    EXPECT_EQ(manager()->getRoundsLeft(), 5);
}

TEST_F(VelmoraOut, ScheduleRunsAgainAfterASignOutInItsMiddle)
{
    manager()->setSecondLength(1000);
    manager()->startup();
    manager()->updateAccountBalanceCache(5, 5);
    // Shutdown resets the rounds left to 0, so the next schedule starts from nothing.
    manager()->shutdown();
    EXPECT_EQ(manager()->getRoundsLeft(), 0);
    manager()->setSecondLength(10);
    manager()->startup();
    channel->sent.clear();
    // After restart the full schedule runs again with 10 ms seconds: six queries in all.
    manager()->updateAccountBalanceCache(5, 5);
    EXPECT_EQ(manager()->getRoundsLeft(), 5);
    ASSERT_TRUE(test_support::waitUntil([&] { return manager()->getRoundsLeft() == 0; }, 3000));
    test_support::waitPeriod(100);
    EXPECT_EQ(channel->sent.size(), 6);
}

TEST_F(VelmoraOut, PhoneBookNumbersAskTheirRateWhileStarted)
{
    object_library::PhonebookNumber number(object_library::PhonebookNumber::MOBILE, QStringLiteral("+4930123"));
    // Before startup a phonebook number's rate request sends nothing.
    number.retrieveRate();
    EXPECT_TRUE(channel->sent.isEmpty());

    manager()->startup();
    channel->sent.clear();
    QSignalSpy updated(&number, &object_library::PhonebookNumber::notifyRateUpdated);
    number.retrieveRate();
    ASSERT_EQ(channel->sent.size(), 1);
    // The rate answer reaches the number as its call rate 19 and currency EUR, with one
    // rateUpdated signal.
    answer(QStringLiteral("<currency>EUR</currency><amount>19</amount>"));
    ASSERT_TRUE(test_support::waitUntil([&] { return updated.count() == 1; }));
    EXPECT_EQ(number.getCallRate(), 19);
    EXPECT_EQ(number.getCurrency(), QStringLiteral("EUR"));

    manager()->shutdown();
    channel->sent.clear();
    object_library::PhonebookNumber other(object_library::PhonebookNumber::HOME, QStringLiteral("+4930124"));
    // After shutdown a new number's rate request sends nothing again.
    other.retrieveRate();
    EXPECT_TRUE(channel->sent.isEmpty());
}

} // namespace
