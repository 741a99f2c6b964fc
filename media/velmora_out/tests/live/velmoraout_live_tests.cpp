// The paid-call service through the fixture's Prosody, with its component
// played by a scripted component at "voutservice.<domain>" that the
// services manager finds by service discovery: the five queries arrive in
// their shape and their answers, errors and silences reach the caller as
// codes; the balance the component pushes reaches the cache while the same
// message from a user or from another component does not; the refresh
// schedule sends its requests and runs again after a sign-out.
#include "chat_translators/normalmessagetranslator.h"
#include "object_library/jabberid.h"
#include "liveclient.h"
#include "peers.h"
#include "services_manager/servicesmanager.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "testhome.h"
#include "testsupport.h"
#include "velmora_out/velmoraoutmanager.h"
#include "velmora_out/velmoraouttranslator.h"
#include "xmpp_connection/xmppconnection.h"

#include <QDomDocument>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace velmora_out;
using session_manager::SessionManager;
using translator::VelmoraOutTranslator;

namespace {

// The resource every case signs in with: the expected "from" of each query and the target of each
// push is the user's bare address followed by "/" and this resource, so both change together.
const QString RESOURCE = QStringLiteral("velmoramac7");

// An element as text with its attributes sorted and blank text dropped; the
// root's own "xmlns" and "xml:lang" (the component protocol's, added on the
// component's side) are left out.
QString canonical(const QDomElement& element, bool root = true)
{
    // Attributes are collected as name="value" strings so that sorting yields one text whatever
    // order the sender or the parser used, e.g. to='x' type='get' and type="get" to="x" both
    // become <iq to="x" type="get">.
    QStringList attributes;
    const QDomNamedNodeMap map = element.attributes();
    for (int i = 0; i < map.count(); ++i) {
        const QDomAttr attribute = map.item(i).toAttr();
        // Only the root drops these two; a nested element keeps its xmlns, so the query's
        // namespace is still part of every comparison.
        if (root && (attribute.name() == QLatin1String("xmlns") || attribute.name() == QLatin1String("xml:lang")))
            continue;
        attributes << attribute.name() + QLatin1String("=\"") + attribute.value() + QLatin1Char('"');
    }
    attributes.sort();
    QString text = QLatin1Char('<') + element.tagName();
    for (const QString& attribute : attributes)
        text += QLatin1Char(' ') + attribute;
    text += QLatin1Char('>');
    // Children are walked in document order, so the order of child elements still matters;
    // whitespace-only text is dropped, while other text is kept untrimmed and unescaped, as the
    // DOM holds it.
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement())
            text += canonical(child.toElement(), false);
        else if (child.isText() && !child.nodeValue().trimmed().isEmpty())
            text += child.nodeValue();
    }
    return text + QLatin1String("</") + element.tagName() + QLatin1Char('>');
}

// Both sides are parsed before being written out, so entity escapes and quote style never decide a
// comparison, only the parsed content.
QString canonical(const QString& xml)
{
    QDomDocument document;
    // A parse failure is recorded with the offending text and the case then fails on the
    // comparison that follows.
    EXPECT_TRUE(document.setContent(xml)) << xml.toStdString();
    return canonical(document.documentElement());
}

class VelmoraOutLive : public ::testing::Test
{
protected:
    // Runs once per suite: a failed or slower-than-two-scaled-seconds connection to the server's
    // client port leaves running false, and every case then fails at its first line instead of
    // waiting out sign-in time-outs.
    static void SetUpTestSuite()
    {
        ASSERT_FALSE(settings_test::testHome().isEmpty());
        QTcpSocket probe;
        probe.connectToHost(peers::prosody().host, static_cast<quint16>(peers::prosody().c2sPort));
        running = peers::prosody().valid && probe.waitForConnected(test_support::scaled(2000));
    }

    void SetUp() override
    {
        ASSERT_TRUE(running) << "the prosody fixture is not running";
        peers::pointClientAtProsody();

        // Translators and login steps are registered again in each case; the step list is cleared
        // first, and the services manager's discovery step is registered before the manager's own
        // step.
        translator::registerSessionTranslators();
        translator::registerNormalMessageTranslators();
        session_manager::LoginSequenceController::clearStepManagers();
        services_manager::ServicesManager::registerLoginStep();
        VelmoraOutManager::registerLoginStep();
        // Zero here; only the cases that test a time-out set another value, and TearDown sets it
        // back so none leaks into the next case.
        VelmoraOutRequestBase::setRequestTimeout(0);
        // A round of the balance schedule comes a scaled second after the
        // last: a sign-out in the schedule's middle must come before it.
        manager()->setSecondLength(test_support::scaled(1000));
        session = SessionManager::getInstance();
    }

    void TearDown() override
    {
        // The sign-out is waited for before the scripted components stop; other.stop() is called
        // even in cases that never started it.
        peers::signOutAndWait(session);
        service.stop();
        other.stop();
        session_manager::LoginSequenceController::clearStepManagers();
        VelmoraOutRequestBase::setRequestTimeout(0);
    }

    static VelmoraOutManager* manager() { return VelmoraOutManager::getInstance(); }

    void startService(const QStringList& options = {})
    {
        // The options go to the scripted component and choose its behaviour: a currency and amount
        // for answers, an error code, or silence.
        ASSERT_TRUE(service.start(QStringLiteral("voutservice.py"), QStringLiteral("voutservice"), options));
    }

    // Signs alice in; the manager starts in step 6 and asks for the balance.
    void signIn()
    {
        ASSERT_TRUE(peers::signInAndWait(session, QStringLiteral("alice"), RESOURCE, 20000));
        ASSERT_TRUE(manager()->isStarted());
        // The service address must come from discovery during sign-in; without it the manager has
        // nowhere to send its queries.
        ASSERT_TRUE(services_manager::ServicesManager::getInstance()->getServiceJabberId(
            shared::ServiceEnums::VOUTSERVICE_SERVICE));
    }

    void signOut()
    {
        session->signOut();
        // Waits on the connection's own state, not the session's, for up to ten seconds.
        ASSERT_TRUE(test_support::waitUntil(
            [] {
                return xmpp_connection::XMPPConnection::getInstance()->getState()
                       == xmpp_connection::XMPP_DISCONNECTED;
            },
            10000));
    }

    // The queries the component recorded so far, after a quiet moment.
    QList<QJsonObject> queries(int settleMs = 200)
    {
        // The pause lets stanzas still in flight reach the component; lines whose event is not
        // "query" are skipped, and each call reads only lines written since the previous read, as
        // forgetBalanceQueries relies on.
        test_support::waitPeriod(settleMs);
        QList<QJsonObject> list;
        for (const QByteArray& line : service.lines()) {
            const QJsonObject event = QJsonDocument::fromJson(line).object();
            if (event.value(QStringLiteral("event")).toString() == QLatin1String("query"))
                list.append(event);
        }
        return list;
    }

    // Waits until the component has recorded `count` balance queries (the
    // sign-in sends one) and forgets every query recorded so far, so that
    // those recorded from here on are the case's own.
    void forgetBalanceQueries(int count = 1)
    {
        // Accumulated across polls because each read returns only the lines new since the last
        // one.
        QList<QJsonObject> seen;
        ASSERT_TRUE(test_support::waitUntil(
            [&] {
                seen += queries(0);
                return balanceQueries(seen) >= count;
            },
            10000))
            << balanceQueries(seen) << " balance queries recorded";
    }

    static int balanceQueries(const QList<QJsonObject>& seen)
    {
        // Each record whose kind is "accountbalance" adds one (the comparison's bool counts as 0
        // or 1).
        int count = 0;
        for (const QJsonObject& query : seen)
            count += query.value("kind").toString() == QLatin1String("accountbalance");
        return count;
    }

    // The schedule of five rounds at 5 (test) seconds of 40 ms: its
    // immediate query and one a round, and none after the last round.
    void expectSixBalanceQueries()
    {
        // After six queries have arrived, one more read after five rounds' worth of test time (5 ×
        // 40 ms = 200 ms) makes a seventh query visible if the schedule did not stop.
        QList<QJsonObject> seen;
        EXPECT_TRUE(test_support::waitUntil(
            [&] {
                seen += queries(0);
                return balanceQueries(seen) >= 6;
            },
            10000));
        seen += queries(5 * 40);
        EXPECT_EQ(balanceQueries(seen), 6);
    }

    // Waits for the request's answer and gives its code.
    static int outcome(const std::shared_ptr<VelmoraOutRequestBase>& request, int timeoutMs = 10000)
    {
        // A null request fails the expectation and returns 1, a code none of these cases expects,
        // so the caller's comparison fails as well.
        EXPECT_TRUE(request);
        if (!request)
            return 1;
        QSignalSpy arrived(request.get(), &VelmoraOutRequestBase::notifyResponseArrived);
        if (!test_support::waitUntil([&] { return arrived.count() > 0; }, timeoutMs))
            return 1;
        // The code is the first argument of the first emission.
        return arrived.first().first().value<VelmoraOutResponseCodes>();
    }

    void pushFrom(peers::Component& component, const QString& currency, int amount)
    {
        // The component reads "push <full user address> <currency> <amount>" on its input, sends
        // the balance message, and confirms with a "pushed" line, which is awaited so the push has
        // left before the case goes on.
        const QByteArray line = QStringLiteral("push %1 %2 %3\n")
                                    .arg(peers::prosody().jid(QStringLiteral("alice")) + QLatin1Char('/') + RESOURCE,
                                         currency, QString::number(amount))
                                    .toUtf8();
        component.peer().process().write(line);
        ASSERT_FALSE(component.waitForLine("pushed").isEmpty());
    }

    // Set once per suite by the probe and read by every SetUp.
    static bool running;
    SessionManager* session = nullptr;
    // The component at the service's own address; "other" is a second copy of the same script
    // under another component name, started only where a push from a foreign component is needed.
    peers::Component service;
    peers::Component other;
};

bool VelmoraOutLive::running = false;

// ---- the five queries ------------------------------------------------------

struct QueryCase {
    // The fields are the case's name, the call that makes the request, the kind the component
    // records, the iq type, the namespace, and the query's expected inner XML.
    const char* name;
    std::function<std::shared_ptr<VelmoraOutRequestBase>()> make;
    const char* kind;
    const char* type;
    // Held by address so this file's static array never reads a string initialised in another
    // file; it is dereferenced only when the case runs.
    const QString* ns;
    const char* children;
};

// Makes gtest print a case by its name instead of its bytes.
void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }

using RequestPtr = std::shared_ptr<VelmoraOutRequestBase>;

// The SMS text holds <, > and &, so its arrival as the same parsed text shows it was escaped on
// the way; the balance and refill queries carry an empty query element.
const QueryCase queryCases[] = {
    {"SendSms", []() -> RequestPtr { return VelmoraOutManager::getInstance()->sendSMS("+34600111222", "Hi <b>&"); },
     "sendsms", "set", &VelmoraOutTranslator::NS_SEND_SMS,
     "<to>+34600111222</to><message>Hi &lt;b&gt;&amp;</message>"},
    {"CallRate", []() -> RequestPtr { return VelmoraOutManager::getInstance()->requestCallRate("+4930123"); },
     "callrate", "get", &VelmoraOutTranslator::NS_CALL_RATE, "<to>+4930123</to>"},
    {"SmsRate", []() -> RequestPtr { return VelmoraOutManager::getInstance()->requestSMSRate("+4930124"); },
     "smsrate", "get", &VelmoraOutTranslator::NS_SMS_RATE, "<to>+4930124</to>"},
    {"AccountBalance", []() -> RequestPtr { return VelmoraOutManager::getInstance()->requestAccountBalance(); },
     "accountbalance", "get", &VelmoraOutTranslator::NS_ACCOUNT_BALANCE, ""},
    {"RefillUrl", []() -> RequestPtr { return VelmoraOutManager::getInstance()->requestRefillURL(); }, "refillurl",
     "get", &VelmoraOutTranslator::NS_REFILL_URL, ""},
};

class VelmoraOutQuery : public VelmoraOutLive, public ::testing::WithParamInterface<QueryCase>
{
};

TEST_P(VelmoraOutQuery, ReachesTheComponentAndBringsItsAnswer)
{
    startService({QStringLiteral("--currency"), QStringLiteral("GBP"), QStringLiteral("--amount"),
                  QStringLiteral("1975")});
    signIn();
    // The sign-in's balance query is awaited and dropped, so the single query recorded after this
    // request is the case's own.
    forgetBalanceQueries();
    const auto request = GetParam().make();
    ASSERT_EQ(outcome(request), RESPONSE_SUCCESS);

    const QList<QJsonObject> seen = queries();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.first().value("kind").toString(), QLatin1String(GetParam().kind));
    // The "from" is the full address the server stamps on the way to the component; quote style is
    // irrelevant because both sides pass through canonical.
    const QString expected = QStringLiteral("<iq type='%1' to='%2' id='%3' from='%4'><query xmlns='%5'>%6</query></iq>")
                                 .arg(QLatin1String(GetParam().type),
                                      peers::prosody().componentDomain(QStringLiteral("voutservice")),
                                      request->getCommand()->getTransactionId(),
                                      peers::prosody().jid(QStringLiteral("alice")) + QLatin1Char('/') + RESOURCE,
                                      *GetParam().ns, QLatin1String(GetParam().children));
    EXPECT_EQ(canonical(seen.first().value("xml").toString()), canonical(expected));

    // Whichever cast succeeds decides which fields are checked; a request of neither kind is
    // checked by its code and stanza shape only.
    if (const auto amount = std::dynamic_pointer_cast<AmountRequestBase>(request)) {
        EXPECT_EQ(amount->getCurrency(), QStringLiteral("GBP"));
        EXPECT_EQ(amount->getAmount(), 1975);
    }
    if (const auto refill = std::dynamic_pointer_cast<RefillURLRequest>(request))
        EXPECT_EQ(refill->getUrl(), QStringLiteral("https://shop.velmora.test/refill?user=alice"));
}

INSTANTIATE_TEST_SUITE_P(Queries, VelmoraOutQuery, ::testing::ValuesIn(queryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- errors, silence and amounts that are no whole number ----------------

struct FailureCase {
    const char* name;
    QStringList options;
    int code;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class VelmoraOutFailure : public VelmoraOutLive, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(VelmoraOutFailure, ReachesTheCallerAsItsCode)
{
    // The options make the component answer every query with the case's error, a fractional
    // amount, or nothing at all.
    startService(GetParam().options);
    // Fires only for the silent component; every answer beats it.
    VelmoraOutRequestBase::setRequestTimeout(test_support::scaled(3000));
    signIn();
    // A rate and the balance are both asked, so every failure is shown to reach two kinds of
    // request with the same code.
    const auto rate = manager()->requestCallRate(QStringLiteral("+4930123"));
    const auto balance = manager()->requestAccountBalance();
    QSignalSpy rateArrived(rate.get(), &VelmoraOutRequestBase::notifyResponseArrived);
    QSignalSpy balanceArrived(balance.get(), &VelmoraOutRequestBase::notifyResponseArrived);
    ASSERT_TRUE(test_support::waitUntil([&] { return rateArrived.count() > 0 && balanceArrived.count() > 0; }, 10000));
    EXPECT_EQ(rateArrived.first().first().value<VelmoraOutResponseCodes>(), GetParam().code);
    EXPECT_EQ(balanceArrived.first().first().value<VelmoraOutResponseCodes>(), GetParam().code);
    // The stored code must match the signalled one.
    EXPECT_EQ(rate->getResponseCode(), GetParam().code);
    EXPECT_EQ(balance->getResponseCode(), GetParam().code);
    // A failed balance keeps amount 0 and an empty currency; for the fractional case this shows
    // 12.5 never becomes a value.
    EXPECT_EQ(balance->getAmount(), 0);
    EXPECT_TRUE(balance->getCurrency().isEmpty());
}

// 400, 404, 406 and 500 pass through unchanged; 503 and an error without a code become -2; silence
// becomes -1 once the three scaled seconds pass; an amount of 12.5 also becomes -2.
const FailureCase failureCases[] = {
    {"Error400", {"--error", "400"}, 400},
    {"Error404", {"--error", "404"}, 404},
    {"Error406", {"--error", "406"}, 406},
    {"Error500", {"--error", "500"}, 500},
    {"Error503IsUnknown", {"--error", "503"}, -2},
    {"ErrorWithoutCodeIsUnknown", {"--error", "nocode"}, -2},
    {"NoAnswerIsATimeOut", {"--silent"}, -1},
    {"FractionalAmountIsUnknown", {"--amount", "12.5"}, -2},
};

INSTANTIATE_TEST_SUITE_P(Failures, VelmoraOutFailure, ::testing::ValuesIn(failureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the balance ------------------------------------------------------------

TEST_F(VelmoraOutLive, PushedBalanceReachesTheCacheAndARateAnswersWithItsAmount)
{
    startService({QStringLiteral("--amount"), QStringLiteral("42")});
    QSignalSpy updated(manager(), &VelmoraOutManager::notifyCacheUpdated);
    signIn();
    // The first answer after the start announces its amount.
    ASSERT_TRUE(test_support::waitUntil([&] { return updated.count() == 1; }, 10000));
    EXPECT_EQ(manager()->getCachedAccountBalance()->getAmount(), 42);

    pushFrom(service, QStringLiteral("EUR"), 4321);
    ASSERT_TRUE(test_support::waitUntil([&] { return updated.count() == 2; }, 10000));
    const auto cached = manager()->getCachedAccountBalance();
    EXPECT_EQ(cached->getCurrency(), QStringLiteral("EUR"));
    EXPECT_EQ(cached->getAmount(), 4321);
    // The cache now holds the push's own object rather than a request.
    EXPECT_TRUE(std::dynamic_pointer_cast<AccountBalancePush>(cached));

    const auto rate = manager()->requestCallRate(QStringLiteral("+4930123"));
    ASSERT_EQ(outcome(rate), RESPONSE_SUCCESS);
    // The component still answers rates with its configured 42, not the pushed 4321: the push
    // changes the cache only.
    EXPECT_EQ(rate->getAmount(), 42);
}

TEST_F(VelmoraOutLive, SameBalanceFromAUserOrAnotherComponentIsRefused)
{
    startService();
    // The same script running under the name "token", so its messages come from a different
    // component address.
    ASSERT_TRUE(other.start(QStringLiteral("voutservice.py"), QStringLiteral("token")));
    QSignalSpy updated(manager(), &VelmoraOutManager::notifyCacheUpdated);
    signIn();
    ASSERT_TRUE(test_support::waitUntil([&] { return updated.count() == 1; }, 10000));
    const auto before = manager()->getCachedAccountBalance();

    // Refused: the sender is a component, but not the service.
    pushFrom(other, QStringLiteral("EUR"), 999);

    const peers::ProsodyEnvironment& env = peers::prosody();
    peers::ScriptedPeer bob;
    // The client script is found through PYTHONPATH; it signs in as a second user and sends the
    // same balance element to this resource.
    bob.process().setProcessEnvironment([] {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PYTHONPATH"), peers::scriptsDir() + QStringLiteral("/components"));
        return environment;
    }());
    bob.start(QStringLiteral("/usr/bin/python3"),
              {peers::scriptsDir() + QStringLiteral("/components/client_message.py"), QStringLiteral("--env"),
               env.envFile, QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--password"),
               env.passwords.value(QStringLiteral("bob")), QStringLiteral("--stanza"),
               QStringLiteral("<message to='%1/%2'><voutbalance cur='EUR' bal='888'/></message>")
                   .arg(env.jid(QStringLiteral("alice")), RESOURCE)});
    QByteArray said;
    // "SENT" means the message has left the second user's client; it says nothing of whether it
    // was taken.
    ASSERT_TRUE(test_support::waitUntil([&] { return (said += bob.output()).contains("SENT"); }, 15000))
        << said.constData();

    // Then the component's own push, so the refused ones have surely passed.
    pushFrom(service, QStringLiteral("EUR"), 1001);
    ASSERT_TRUE(test_support::waitUntil([&] { return updated.count() == 2; }, 10000));
    test_support::waitPeriod(200);
    // Exactly two: the start's answer and the service's own push; the waited 200 ms would show a
    // late third from either refused message.
    EXPECT_EQ(updated.count(), 2);
    EXPECT_NE(manager()->getCachedAccountBalance(), before);
    EXPECT_EQ(manager()->getCachedAccountBalance()->getAmount(), 1001);
}

TEST_F(VelmoraOutLive, PushReplacesAPendingRequest)
{
    // Silent, so the sign-in's balance request stays pending and is what the cache holds when the
    // push arrives.
    startService({QStringLiteral("--silent")});
    // The push must come before the pending request's time-out.
    const int timeoutMs = test_support::scaled(1000);
    VelmoraOutRequestBase::setRequestTimeout(timeoutMs);
    QSignalSpy updated(manager(), &VelmoraOutManager::notifyCacheUpdated);
    signIn();
    const auto pending = manager()->getCachedAccountBalance();
    // Before the push the cache is the pending request itself.
    ASSERT_TRUE(std::dynamic_pointer_cast<AccountBalanceRequest>(pending));
    pushFrom(service, QStringLiteral("CHF"), 500);
    ASSERT_TRUE(test_support::waitUntil([&] { return updated.count() == 1; }, 10000));
    EXPECT_EQ(manager()->getCachedAccountBalance()->getAmount(), 500);
    // The replaced request's time-out announces nothing.
    test_support::processEventsFor(timeoutMs + test_support::scaled(500));
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(manager()->getCachedAccountBalance()->getCurrency(), QStringLiteral("CHF"));
}

TEST_F(VelmoraOutLive, ScheduleSendsSixRequests)
{
    startService();
    signIn();
    forgetBalanceQueries();
    // Set after sign-in, so only this schedule runs with 40 ms seconds: five rounds at 5 seconds
    // come 200 ms apart.
    manager()->setSecondLength(40);
    manager()->updateAccountBalanceCache(5, 5);
    ASSERT_TRUE(test_support::waitUntil([&] { return manager()->getRoundsLeft() == 0; }, 10000));
    expectSixBalanceQueries();
}

TEST_F(VelmoraOutLive, ScheduleRunsAgainAfterASignOutInItsMiddle)
{
    startService();
    signIn();
    forgetBalanceQueries();
    // With the scaled second length from SetUp, this schedule's rounds lie beyond the sign-out, so
    // only its immediate query is ever sent.
    manager()->updateAccountBalanceCache(5, 5);
    // The first schedule's immediate query reaches the component before the
    // sign-out; its rounds are a scaled five seconds apart, so none comes.
    forgetBalanceQueries();
    signOut();
    // Sign-out stops the manager.
    EXPECT_FALSE(manager()->isStarted());
    signIn();
    forgetBalanceQueries();
    manager()->setSecondLength(40);
    // The second schedule must run its full six queries even though the first was cut off mid-way.
    manager()->updateAccountBalanceCache(5, 5);
    ASSERT_TRUE(test_support::waitUntil([&] { return manager()->getRoundsLeft() == 0; }, 10000));
    expectSixBalanceQueries();
}

} // namespace
