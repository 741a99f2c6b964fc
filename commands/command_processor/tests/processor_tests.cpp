/*
 * Drives the process-wide CommandProcessor through a fake channel. Requests go out as Ask
 * transactions written by a test translator, and server XML comes back through the fake's signal.
 * Table cases check which replies answer a transaction and which stanzas are refused. The other
 * cases check timeouts, shutdown and restart, the release of answered documents, handlers that
 * re-enter the processor, the cache for late receivers and the order in which receivers are
 * called. SetUp starts the processor, and TearDown stops it, removes its channel and unregisters
 * its receivers, since the singleton outlives every test.
 */
#include "fakechannel.h"

#include "command_library/rostercommands.h"
#include "command_processor/commandprocessor.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "translator/sessionidentity.h"
#include "translator/translatormanager.h"

#include <QSignalSpy>

#include <gtest/gtest.h>
#include "testsupport.h"

using namespace command_library;
using command_processor::CommandProcessor;

namespace {

// A request that names the address it goes to.
class Ask : public Transaction
{
public:
    // The test translator writes only Ask commands; an Ask's to becomes the iq's to attribute,
    // which is left out when empty.
    explicit Ask(QString to, int timeout = 60000) : Transaction(GET_LAST_SEEN, timeout, true), to(std::move(to)) {}
    QString to;
};

// A received command that names its sender, as every real one does.
class Received : public Command
{
public:
    // The sender returned here decides which sender kind the dispatcher matches on.
    Received(CommandType type, std::shared_ptr<object_library::JabberId> from) : Command(type), from(std::move(from)) {}
    std::shared_ptr<object_library::JabberId> getFromJid() const override { return from; }
    std::shared_ptr<object_library::JabberId> from;
};

// Writes an Ask as an iq get and reads result and error replies; reads
// roster pushes into plain commands that carry the stanza's sender.
class TestTranslator : public translator::TranslatorBase
{
public:
    // Any other command yields null, which the processor treats as untranslatable.
    StanzaPtr translateCommand(CommandPtr command) override
    {
        const auto ask = std::dynamic_pointer_cast<Ask>(command);
        if (!ask)
            return nullptr;
        // The id and the address are escaped before they go into the attribute text.
        QString xml = QStringLiteral("<iq type='get' id='%1'").arg(escapeString(ask->getTransactionId()));
        if (!ask->to.isEmpty())
            xml += QStringLiteral(" to='%1'").arg(escapeString(ask->to));
        xml += QStringLiteral("><query xmlns='jabber:iq:last'/></iq>");
        return std::make_shared<xmpp_connection::XMPPStanza>(xml);
    }
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override
    {
        // Any reply other than result counts as an error and carries a description read from the
        // stanza.
        if (reply->getType() == QLatin1String("result"))
            return Transaction::TRANSACTION_SUCCESS;
        std::dynamic_pointer_cast<Transaction>(command)->setError(createErrorDescription(reply));
        return Transaction::TRANSACTION_ERROR;
    }
    CommandPtr translateXmppStanza(CommandType type, StanzaPtr stanza) override
    {
        // Every identified stanza becomes a Received of the identified kind, so unsolicited
        // routing depends only on the kind and the sender.
        return std::make_shared<Received>(type, getFrom(stanza));
    }
};

class Recorder : public command_processor::ProcessCommandFunctor
{
public:
    explicit Recorder(std::function<void(std::shared_ptr<Command>)> action = {}) : action(std::move(action)) {}
    void operator()(std::shared_ptr<Command> command) override
    {
        // Keeps every command in arrival order, then runs the optional action with it.
        received.append(command);
        if (action)
            action(command);
    }
    QList<std::shared_ptr<Command>> received;
    std::function<void(std::shared_ptr<Command>)> action;
};

const int PROCESSOR_ANY_JID = -1;

class ProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        translator::SessionIdentity::setProviders(
            [] { return QStringLiteral("velmora.test"); },
            [] { return std::make_shared<object_library::JabberId>(QStringLiteral("ana@velmora.test/desk")); });
        auto* manager = translator::TranslatorManager::getInstance();
        // GET_LAST_SEEN writes the Ask requests, and CHANGE_ROSTER_ITEM reads the roster queries
        // that the tests deliver.
        manager->subscribeTranslator(GET_LAST_SEEN, std::make_shared<TestTranslator>());
        manager->subscribeTranslator(CHANGE_ROSTER_ITEM, std::make_shared<TestTranslator>());
        // Set before startup so that startup connects the fake's signal.
        processor()->setChannel(channel);
        // Scaled: an untaken command must still be there for a late receiver.
        processor()->getCommandCache().setTiming(20, test_support::scaled(150));
        processor()->startup();
    }
    void TearDown() override
    {
        // Shutdown disconnects, forgets pending transactions and empties the cache, so none of
        // them leak into the next test.
        processor()->shutdown();
        processor()->setChannel(nullptr);
        // Registrations live in the singleton, so each one made through listen is taken out again;
        // an (any, any) one finds nothing to remove.
        for (const auto& registration : registrations)
            processor()->unregisterFunctor(registration.functor, registration.type, registration.jidType);
        translator::SessionIdentity::setProviders(nullptr, nullptr);
    }
    static CommandProcessor* processor() { return CommandProcessor::getInstance(); }

    std::shared_ptr<Recorder> listen(CommandType type, int jidType = PROCESSOR_ANY_JID,
                                     std::function<void(std::shared_ptr<Command>)> action = {})
    {
        auto recorder = std::make_shared<Recorder>(std::move(action));
        processor()->registerFunctor(recorder, type, jidType);
        // Recorded even when the processor refused the registration, so TearDown handles every
        // call alike.
        registrations.append({recorder, type, jidType});
        return recorder;
    }

    // The request is added at once, so it has been sent and is pending before this returns.
    std::shared_ptr<Ask> ask(const QString& to, int timeout = 60000)
    {
        auto request = std::make_shared<Ask>(to, timeout);
        processor()->addCommand(request);
        return request;
    }

    struct Registration {
        std::shared_ptr<Recorder> functor;
        CommandType type;
        int jidType;
    };
    QList<Registration> registrations;
    // Each test gets a fresh fake, and TearDown detaches it before the next test.
    std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
};

TEST_F(ProcessorTest, SendsTheTranslatedStanzaAndKeepsTheTransactionPending)
{
    const auto request = ask("bob@velmora.test/home");
    // Exactly one stanza went out, and it carries the transaction's id.
    ASSERT_EQ(channel->sent.size(), 1);
    EXPECT_EQ(channel->sent.first()->getStanzaId(), request->getTransactionId());
    EXPECT_EQ(channel->sent.first()->getPriority(), shared::STANZA_PRIORITY_LOW);
    // transactionSent moved the request to the sent state and started its timer.
    EXPECT_EQ(request->getState(), Transaction::STATE_SENT);
    EXPECT_TRUE(request->isTimerRunning());
    EXPECT_TRUE(processor()->isPending(request->getTransactionId()));
}

TEST_F(ProcessorTest, UntranslatableTransactionFailsAtOnceAndSendsNothing)
{
    // No translator is subscribed for this kind, so the request cannot be written.
    auto request = std::make_shared<Transaction>(GET_SIP_SERVER_SETTINGS, 60000, true);
    QSignalSpy spy(request.get(), &Transaction::notifyResponseReady);
    processor()->addCommand(request);
    // The error arrives synchronously, before addCommand returns.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<Transaction::TransactionResult>(), Transaction::TRANSACTION_ERROR);
    EXPECT_TRUE(channel->sent.isEmpty());
    EXPECT_FALSE(request->isTimerRunning());
    EXPECT_FALSE(processor()->isPending(request->getTransactionId()));
    // A plain command of the same kind is only logged.
    processor()->addCommand(std::make_shared<Command>(GET_SIP_SERVER_SETTINGS));
    EXPECT_TRUE(channel->sent.isEmpty());
}

struct ReplyCase {
    const char* name;
    const char* requestTo;
    const char* replyAttributes;  // placed in the reply's root tag
    bool answers;
    // Not an answer: what the receivers of any kind get on the unsolicited
    // road, by the kind of the sender.
    int toUserReceiver = 0;
    int toNoneReceiver = 0;
};

// Prints only the case name in failure messages.
void PrintTo(const ReplyCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReplyMatching : public ProcessorTest, public ::testing::WithParamInterface<ReplyCase>
{
};

TEST_P(ReplyMatching, OnlyTheAddressAskedMayAnswer)
{
    const ReplyCase& c = GetParam();
    const auto request = ask(QString::fromLatin1(c.requestTo));
    QSignalSpy spy(request.get(), &Transaction::notifyResponseReady);
    // Two receivers of any kind, split by sender kind, and one of the roster kind from any sender;
    // the roster one takes every delivery that is not an answer.
    const auto unsolicited = listen(ANY, object_library::JabberId::JID_USER_WITH_RESOURCE);
    const auto anonymous = listen(ANY, object_library::JabberId::JID_NONE);
    const auto roster = listen(CHANGE_ROSTER_ITEM);
    // Cleared so the checks below see only what the reply caused.
    channel->sent.clear();
    // The roster query child makes a delivery that is not an answer identify as
    // CHANGE_ROSTER_ITEM.
    channel->deliver(QStringLiteral("<iq id='%1' %2><query xmlns='jabber:iq:roster'/></iq>")
                         .arg(request->getTransactionId(), QString::fromLatin1(c.replyAttributes)));
    EXPECT_EQ(spy.count(), c.answers ? 1 : 0);
    EXPECT_EQ(processor()->isPending(request->getTransactionId()), !c.answers);
    // An answer goes to its transaction only; anything else takes the
    // unsolicited road: identified, translated and handed to the receivers.
    EXPECT_EQ(unsolicited->received.size(), c.toUserReceiver);
    EXPECT_EQ(anonymous->received.size(), c.toNoneReceiver);
    EXPECT_EQ(roster->received.size(), c.answers ? 0 : 1);
    // The roster receiver always takes a stanza that is not an answer, so the cache stays empty.
    EXPECT_EQ(processor()->getCommandCache().count(), 0);
    // A rejected reply leaves the request sent and waiting.
    if (!c.answers)
        EXPECT_EQ(request->getState(), Transaction::STATE_SENT);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReplyMatching,
    ::testing::Values(
        ReplyCase{"FromTheAddressAsked", "bob@velmora.test/home", "type='result' from='bob@velmora.test/home'", true},
        ReplyCase{"AddressCaseIgnoredButNotResource", "bob@velmora.test/home",
                  "type='result' from='BOB@Velmora.TEST/home'", true},
        ReplyCase{"ErrorFromTheAddressAsked", "bob@velmora.test/home", "type='error' from='bob@velmora.test/home'",
                  true},
        ReplyCase{"ForeignSender", "bob@velmora.test/home", "type='result' from='eve@evil.example/x'", false, 1, 0},
        ReplyCase{"OtherResource", "bob@velmora.test/home", "type='result' from='bob@velmora.test/work'", false, 1, 0},
        ReplyCase{"NoSenderForAContactRequest", "bob@velmora.test/home", "type='result'", false},
        ReplyCase{"ServerAnswersWithoutFrom", "", "type='result'", true},
        ReplyCase{"ServerAnswersAsItsDomain", "", "type='result' from='velmora.test'", true},
        ReplyCase{"ServerAnswersForTheAccount", "", "type='result' from='ana@velmora.test'", true},
        ReplyCase{"ForeignSenderForAServerRequest", "", "type='result' from='velmora.test.evil.example'", false, 0, 1},
        ReplyCase{"OwnOtherResourceIsNotTheServer", "", "type='result' from='ana@velmora.test/phone'", false, 1, 0},
        ReplyCase{"RequestToTheDomain", "velmora.test", "type='result'", true},
        ReplyCase{"AGetIsNoReply", "bob@velmora.test/home", "type='get' from='bob@velmora.test/home'", false, 1, 0},
        ReplyCase{"ASetIsNoReply", "", "type='set'", false}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

// A server request answered with an error that has no from.
TEST_F(ProcessorTest, ErrorReplyCarriesItsDescription)
{
    const auto request = ask("");
    QSignalSpy spy(request.get(), &Transaction::notifyResponseReady);
    channel->deliver(QStringLiteral("<iq type='error' id='%1'><error type='cancel'><item-not-found "
                                    "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>")
                         .arg(request->getTransactionId()));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<Transaction::TransactionResult>(), Transaction::TRANSACTION_ERROR);
    // The test translator's error description carries the condition item-not-found.
    ASSERT_TRUE(request->getError());
    EXPECT_EQ(request->getError()->getCondition().getValue(), ITEM_NOT_FOUND);
    // The answer stopped the request's timeout.
    EXPECT_FALSE(request->isTimerRunning());
}

struct RefusalCase {
    const char* name;
    const char* xml;
    bool refused;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class Refusals : public ProcessorTest, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(Refusals, OnlyUnservedQuestionsGetServiceUnavailable)
{
    const RefusalCase& c = GetParam();
    // Delivery is synchronous, so any refusal has already been sent when this returns.
    channel->deliver(QString::fromLatin1(c.xml));
    if (!c.refused) {
        // When nothing is refused, no stanza of any kind was sent.
        EXPECT_TRUE(channel->sent.isEmpty());
        return;
    }
    ASSERT_EQ(channel->sent.size(), 1);
    const auto answer = channel->sent.first();
    EXPECT_EQ(answer->getStanzaType(), QStringLiteral("iq"));
    EXPECT_EQ(answer->getType(), QStringLiteral("error"));
    // The refusal copies the request's id and is addressed to the request's sender.
    EXPECT_EQ(answer->getStanzaId(), QStringLiteral("q1"));
    const QDomElement root = answer->getStanza()->documentElement();
    EXPECT_EQ(root.attribute("to"), QStringLiteral("bob@velmora.test/home"));
    EXPECT_EQ(answer->getTagNameContainingNamespace("urn:ietf:params:xml:ns:xmpp-stanzas"),
              QStringLiteral("service-unavailable"));
    EXPECT_EQ(root.firstChildElement("error").attribute("type"), QStringLiteral("cancel"));
}

// A get or set that is unidentified, or identified but without a translator, is refused. A result,
// an error, a message and an unknown root are not refused, whatever their content.
INSTANTIATE_TEST_SUITE_P(
    Table, Refusals,
    ::testing::Values(
        RefusalCase{"UnknownGet", "<iq type='get' id='q1' from='bob@velmora.test/home'><ping xmlns='urn:xmpp:ping'/></iq>",
                    true},
        RefusalCase{"UnknownSet", "<iq type='set' id='q1' from='bob@velmora.test/home'><x xmlns='urn:x'/></iq>", true},
        RefusalCase{"IdentifiedGetWithoutTranslator",
                    "<iq type='get' id='q1' from='bob@velmora.test/home'><query "
                    "xmlns='http://jabber.org/protocol/disco#info'/></iq>",
                    true},
        RefusalCase{"DiscoInfoResultIsNeverAnswered",
                    "<iq type='result' id='q1' from='bob@velmora.test/home'><query "
                    "xmlns='http://jabber.org/protocol/disco#info'/></iq>",
                    false},
        RefusalCase{"UnknownErrorIsNeverAnswered",
                    "<iq type='error' id='q1' from='bob@velmora.test/home'><ping xmlns='urn:xmpp:ping'/></iq>", false},
        RefusalCase{"UnknownResultIsNeverAnswered", "<iq type='result' id='q1' from='bob@velmora.test/home'/>", false},
        RefusalCase{"UnidentifiedMessageDropped",
                    "<message from='bob@velmora.test/home'><event xmlns='http://jabber.org/protocol/pubsub#event'/></message>",
                    false},
        RefusalCase{"UnknownRootDropped", "<handshake/>", false}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(ProcessorTest, ReplyAfterTheTimeoutTakesTheUnsolicitedRoad)
{
    // A 10 ms timeout ends the request long before the reply comes.
    const auto request = ask("", 10);
    QSignalSpy spy(request.get(), &Transaction::notifyResponseReady);
    ASSERT_TRUE(test_support::waitUntil([&] { return spy.count() == 1; }, 2000));
    // The timeout observer took the request out of the pending map.
    EXPECT_FALSE(processor()->isPending(request->getTransactionId()));
    const auto late = listen(CHANGE_ROSTER_ITEM);
    channel->deliver(QStringLiteral("<iq type='result' id='%1'><query xmlns='jabber:iq:roster'/></iq>")
                         .arg(request->getTransactionId()));
    // The timed-out transaction hears nothing more; the reply reaches the roster receiver instead.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(late->received.size(), 1);
}

TEST_F(ProcessorTest, ShutdownForgetsPendingTransactionsWithoutAnsweringThem)
{
    const auto request = ask("");
    QSignalSpy spy(request.get(), &Transaction::notifyResponseReady);
    processor()->shutdown();
    EXPECT_EQ(processor()->pendingCount(), 0);
    // Its timer was stopped as well, so no timeout arrives later.
    EXPECT_FALSE(request->isTimerRunning());
    // Started again so that the late reply can be delivered.
    processor()->startup();
    const auto late = listen(CHANGE_ROSTER_ITEM);
    channel->deliver(QStringLiteral("<iq type='result' id='%1'><query xmlns='jabber:iq:roster'/></iq>")
                         .arg(request->getTransactionId()));
    // A forgotten transaction is never answered, even by a reply that carries its id.
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(late->received.size(), 1);
}

TEST_F(ProcessorTest, AnAnswersDocumentIsLetGoOnceTranslatedAndAnUnaskedStanzasIsKept)
{
    auto request = ask("");
    auto reply = std::make_shared<xmpp_connection::XMPPStanza>(
        QStringLiteral("<iq type='result' id='%1'><query xmlns='jabber:iq:last' seconds='5'/></iq>")
            .arg(request->getTransactionId()));
    // Held weakly: only the stanza owns the document, so the pointer expires as soon as the
    // processor releases it.
    const std::weak_ptr<QDomDocument> document = reply->getStanza();
    int answers = 0;
    bool letGoBeforeTheListener = false;
    QObject::connect(request.get(), &Transaction::notifyResponseReady, [&](Transaction::TransactionResult result) {
        ++answers;
        // Checked inside the listener, because the release must come before notifyResponse.
        letGoBeforeTheListener = document.expired();
        EXPECT_EQ(result, Transaction::TRANSACTION_SUCCESS);
    });
    // Emitted directly so the test keeps its own pointer to the stanza.
    Q_EMIT channel->incoming(reply);
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(letGoBeforeTheListener);
    // The released stanza has no document left, and so no stanza type either.
    EXPECT_FALSE(reply->getStanza());
    EXPECT_EQ(reply->getStanzaType(), QString());

    // A stanza nobody asked for goes to its receivers whole and stays so.
    std::shared_ptr<QDomDocument> seen;
    auto push = std::make_shared<xmpp_connection::XMPPStanza>(
        QStringLiteral("<iq type='set' id='p1'><query xmlns='jabber:iq:roster'/></iq>"));
    // The receiver looks at the push's document while the push is being handled.
    const auto roster = listen(CHANGE_ROSTER_ITEM, PROCESSOR_ANY_JID, [&](std::shared_ptr<Command>) { seen = push->getStanza(); });
    Q_EMIT channel->incoming(push);
    EXPECT_EQ(roster->received.size(), 1);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(push->getStanza());
}

TEST_F(ProcessorTest, StartingTwiceDeliversOnce)
{
    // SetUp already started the processor, so this spy sees only the second start.
    QSignalSpy started(processor(), &shared::Manager::notifyStartupSuccess);
    processor()->startup();
    EXPECT_EQ(started.count(), 1);
    const auto roster = listen(CHANGE_ROSTER_ITEM);
    channel->deliver(QStringLiteral("<iq type='set' id='p1'><query xmlns='jabber:iq:roster'/></iq>"));
    // The second start added no second connection, so the push arrives only once.
    EXPECT_EQ(roster->received.size(), 1);
    processor()->shutdown();
    // After shutdown the fake's signal reaches nothing.
    channel->deliver(QStringLiteral("<iq type='set' id='p2'><query xmlns='jabber:iq:roster'/></iq>"));
    EXPECT_EQ(roster->received.size(), 1);
}

TEST_F(ProcessorTest, HandlerMaySendAndDropItsTransaction)
{
    auto request = ask("");
    const QString id = request->getTransactionId();
    std::weak_ptr<Transaction> watch = request;
    std::shared_ptr<Ask> followUp;
    // Inside the handler the owner lets go and sends a new request, so addCommand runs while the
    // reply is still being handled.
    QObject::connect(request.get(), &Transaction::notifyResponseReady, [&](Transaction::TransactionResult) {
        request.reset();  // the owner lets go inside its own handler
        followUp = ask("");
    });
    channel->deliver(QStringLiteral("<iq type='result' id='%1'/>").arg(id));
    // The processor let go of the transaction too, once handling was over.
    EXPECT_TRUE(watch.expired());
    ASSERT_TRUE(followUp);
    // The erase after the handler removed only the answered entry, not the follow-up.
    EXPECT_TRUE(processor()->isPending(followUp->getTransactionId()));
    EXPECT_FALSE(processor()->isPending(id));
}

TEST_F(ProcessorTest, OwnerMayDropItsTransactionInsideTheTimeoutHandler)
{
    auto request = ask("", 10);
    std::weak_ptr<Transaction> watch = request;
    bool called = false;
    QObject::connect(request.get(), &Transaction::notifyResponseReady, [&](Transaction::TransactionResult) {
        called = true;
        request.reset();
    });
    // The timeout has been handled, and the handler released the test's pointer.
    ASSERT_TRUE(test_support::waitUntil([&] { return called; }, 2000));
    EXPECT_TRUE(watch.expired());
    // The timeout observer emptied the pending map.
    EXPECT_EQ(processor()->pendingCount(), 0);
}

// A receiver of every kind from every sender would take every stanza, so
// nothing would ever wait in the cache for its real receiver: refused, while
// either half alone is a normal registration.
TEST_F(ProcessorTest, NoReceiverOfAnyKindFromAnySender)
{
    // The processor refuses this registration, so this receiver never gets anything.
    const auto everything = listen(ANY, PROCESSOR_ANY_JID);
    channel->deliver(QStringLiteral("<iq type='set' id='p1' from='bob@velmora.test/home'><query "
                                    "xmlns='jabber:iq:roster'/></iq>"));
    EXPECT_TRUE(everything->received.isEmpty());
    EXPECT_EQ(processor()->getCommandCache().count(), 1);  // nobody took it
    // Emptied so the next delivery starts from an empty cache.
    processor()->getCommandCache().emptyCache();

    const auto anyKindFromUsers = listen(ANY, object_library::JabberId::JID_USER_WITH_RESOURCE);
    const auto rosterFromAnyone = listen(CHANGE_ROSTER_ITEM, PROCESSOR_ANY_JID);
    channel->deliver(QStringLiteral("<iq type='set' id='p2' from='bob@velmora.test/home'><query "
                                    "xmlns='jabber:iq:roster'/></iq>"));
    EXPECT_TRUE(everything->received.isEmpty());
    // Each key's receiver gets the one command once.
    EXPECT_EQ(anyKindFromUsers->received.size(), 1);
    EXPECT_EQ(rosterFromAnyone->received.size(), 1);
    EXPECT_EQ(processor()->getCommandCache().count(), 0);
}

// An unsolicited command that no receiver takes waits in the cache and
// reaches a receiver registered later; one that was taken is not kept.
TEST_F(ProcessorTest, AnUntakenCommandWaitsInTheCacheForALateReceiver)
{
    // No receiver exists yet, so the roster push goes into the cache.
    channel->deliver(QStringLiteral("<iq type='set' id='p1' from='bob@velmora.test/home'><query "
                                    "xmlns='jabber:iq:roster'/></iq>"));
    ASSERT_EQ(processor()->getCommandCache().count(), 1);
    const auto late = listen(CHANGE_ROSTER_ITEM);
    // Offered again on a 20 ms tick, well within its time to live.
    ASSERT_TRUE(test_support::waitUntil([&] { return late->received.size() == 1; }, 2000));
    ASSERT_TRUE(late->received.first()->getFromJid());
    // The cached command still names its original sender.
    EXPECT_EQ(late->received.first()->getFromJid()->toString(), QStringLiteral("bob@velmora.test/home"));
    EXPECT_EQ(processor()->getCommandCache().count(), 0);

    // With a receiver present, the push is taken at once and never cached.
    channel->deliver(QStringLiteral("<iq type='set' id='p2'><query xmlns='jabber:iq:roster'/></iq>"));
    EXPECT_EQ(late->received.size(), 2);
    EXPECT_EQ(processor()->getCommandCache().count(), 0);
    // Three ticks pass without a second offer.
    test_support::waitPeriod(60);
    EXPECT_EQ(late->received.size(), 2);  // taken once, never offered again
}

TEST_F(ProcessorTest, ReceiversAreCalledByKeyInOrder)
{
    QStringList calls;
    // Each receiver appends its name, which records the order of calls.
    const auto log = [&](const char* name) { return [&calls, name](std::shared_ptr<Command>) { calls << name; }; };
    // A refused (any, any) registration, which must stay silent.
    const auto refused = listen(ANY, PROCESSOR_ANY_JID);
    listen(AVAILABILITY, PROCESSOR_ANY_JID, log("type-any"));
    listen(ANY, object_library::JabberId::JID_USER_WITH_RESOURCE, log("any-user"));
    listen(AVAILABILITY, object_library::JabberId::JID_USER_WITH_RESOURCE, log("type-user-old"));
    listen(AVAILABILITY, object_library::JabberId::JID_USER_WITH_RESOURCE, log("type-user-new"));
    // Subscribed so that the presence translates into a Received of kind AVAILABILITY from bob.
    translator::TranslatorManager::getInstance()->subscribeTranslator(AVAILABILITY, std::make_shared<TestTranslator>());
    channel->deliver(QStringLiteral("<presence from='bob@velmora.test/home'/>"));
    // The expected order: the (kind, user) key with the newest first, then (any, user), then
    // (kind, any).
    EXPECT_EQ(calls, QStringList({"type-user-new", "type-user-old", "any-user", "type-any"}));
    EXPECT_TRUE(refused->received.isEmpty());
    calls.clear();
    // The same registrations on a bare dispatcher, without the processor's refusal or any
    // translators.
    command_processor::CommandDispatcher dispatcher;
    auto recorder = [&](const char* name) { return std::make_shared<Recorder>(log(name)); };
    dispatcher.registerFunctor(recorder("type-any"), AVAILABILITY, PROCESSOR_ANY_JID);
    dispatcher.registerFunctor(recorder("any-user"), ANY, object_library::JabberId::JID_USER_WITH_RESOURCE);
    dispatcher.registerFunctor(recorder("type-user-old"), AVAILABILITY, object_library::JabberId::JID_USER_WITH_RESOURCE);
    dispatcher.registerFunctor(recorder("type-user-new"), AVAILABILITY, object_library::JabberId::JID_USER_WITH_RESOURCE);
    // The null receiver is skipped without disturbing the order.
    dispatcher.registerFunctor(nullptr, AVAILABILITY, object_library::JabberId::JID_USER_WITH_RESOURCE);
    auto presence = std::make_shared<object_library::AvailabilityData>(object_library::STATUS_AWAY, QString(), 0, 0, QString());
    presence->setFromJid(std::make_shared<object_library::JabberId>("bob@velmora.test/home"));
    // The sender set on the presence data must reach the command, or the two user keys would not
    // match.
    EXPECT_TRUE(dispatcher.dispatchCommand(std::make_shared<AvailabilityCommand>(presence)));
    EXPECT_EQ(calls, QStringList({"type-user-new", "type-user-old", "any-user", "type-any"}));
    // Nothing is registered under any key that a GET_ROSTER command tries.
    EXPECT_FALSE(dispatcher.dispatchCommand(std::make_shared<Command>(GET_ROSTER)));
}
} // namespace
