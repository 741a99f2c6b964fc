// How fast the command bus moves stanzas and commands, each figure beside
// the bare cost of parsing the same stanzas in the same run:
//   - incoming stanzas, already parsed, through identification, translation
//     and dispatch to a receiver;
//   - addCommand with 10,000 transactions pending;
//   - answering a transaction by its reply with 10 and with 10,000 pending,
//     which must cost the same.
#include "command_library/chatcommands.h"
#include "command_library/rostercommands.h"
#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "object_library/messagedata.h"
#include "translator/sessionidentity.h"
#include "translator/translatormanager.h"
#include "xmpp_connection/xmppstanza.h"

#include <QCoreApplication>
#include <QDomDocument>

#include <benchmark/benchmark.h>

using namespace command_library;
using command_processor::CommandProcessor;

namespace {

// Passed as the last argument of registerFunctor for each of the four incoming types that the
// receiver is registered for.
const int ANY_JID = -1;

// Reads presences, chat messages and roster pushes the way the real
// translators do: a record with its sender.
class BenchTranslator : public translator::TranslatorBase
{
public:
    // Chooses the record by command type. AVAILABILITY and CHAT_MESSAGE get their own records;
    // every other subscribed type, PARTICIPANT_INFORMATION and GET_LAST_SEEN included, falls
    // through to a roster push that carries only the sender.
    CommandPtr translateXmppStanza(CommandType type, StanzaPtr stanza) override
    {
        // Read once before the branches, since all three records carry the sender.
        const auto from = getFrom(stanza);
        if (type == AVAILABILITY) {
            // The show is fixed at "away" whatever the stanza says. The status text comes from the
            // status child of the root element, and the type from the stanza's own type.
            auto presence = std::make_shared<object_library::AvailabilityData>(
                QStringLiteral("away"), getElement(QStringLiteral("status"), stanza->getStanza()->documentElement()), 0,
                0, stanza->getType());
            presence->setFromJid(from);
            return std::make_shared<AvailabilityCommand>(presence);
        }
        if (type == CHAT_MESSAGE) {
            auto message = std::make_shared<object_library::MessageData>(object_library::MESSAGE_CHAT);
            message->setBody(getElement(QStringLiteral("body"), stanza->getStanza()->documentElement()));
            message->setFrom(from);
            return std::make_shared<ChatMessage>(CHAT_MESSAGE, message);
        }
        // No roster item is built from the query, so a roster push costs only reading the sender
        // and making the command.
        return std::make_shared<ChangeRosterItem>(nullptr, from, ChangeRosterItem::SERVER_PUSH);
    }
    // Builds an iq get with a last-activity query whose id is the command's transaction id, so a
    // reply carrying that id can be matched back to its transaction.
    StanzaPtr translateCommand(CommandPtr command) override
    {
        auto document = std::make_shared<QDomDocument>();
        QDomElement iq = document->createElement(QStringLiteral("iq"));
        iq.setAttribute(QStringLiteral("type"), QStringLiteral("get"));
        iq.setAttribute(QStringLiteral("id"), command->getTransactionId());
        QDomElement query = document->createElement(QStringLiteral("query"));
        query.setAttribute(QStringLiteral("xmlns"), QStringLiteral("jabber:iq:last"));
        iq.appendChild(query);
        document->appendChild(iq);
        return std::make_shared<xmpp_connection::XMPPStanza>(document);
    }
    // A reply of type "result" succeeds, and any other type is an error. The command itself is not
    // consulted.
    Transaction::TransactionResult translateResult(CommandPtr, StanzaPtr reply) override
    {
        return reply->getType() == QLatin1String("result") ? Transaction::TRANSACTION_SUCCESS
                                                           : Transaction::TRANSACTION_ERROR;
    }
};

// Outgoing stanzas are only kept from the optimiser. The empty connection means nothing arrives
// through the channel, so the benchmarks hand each incoming stanza to onIncomingXMPP themselves.
class NullChannel : public command_processor::StanzaChannel
{
public:
    void send(std::shared_ptr<xmpp_connection::XMPPStanza> stanza) override { benchmark::DoNotOptimize(stanza); }
    QMetaObject::Connection connectIncoming(CommandProcessor*) override { return {}; }
};

// Counts each command dispatched to it, for the four incoming types that setUpProcessor registers.
class CountingReceiver : public command_processor::ProcessCommandFunctor
{
public:
    void operator()(std::shared_ptr<Command> command) override
    {
        ++count;
        benchmark::DoNotOptimize(command);
    }
    long count = 0;
};

// Built on the first call and shared by the parse baseline and the dispatch benchmark, so both
// work on the same four stanzas: a presence with status, a chat message, a roster push and a
// group-chat presence.
const QStringList& incomingTexts()
{
    static const QStringList texts = {
        QStringLiteral("<presence from='bob@velmora.test/home'><show>away</show><status>out for lunch</status>"
                       "<c xmlns='http://jabber.org/protocol/caps' node='n' ver='v'/></presence>"),
        QStringLiteral("<message type='chat' from='bob@velmora.test/home' to='ana@velmora.test/desk'>"
                       "<body>Are we still on for tonight?</body>"
                       "<active xmlns='http://jabber.org/protocol/chatstates'/></message>"),
        QStringLiteral("<iq type='set' id='push1'><query xmlns='jabber:iq:roster'>"
                       "<item jid='carl@velmora.test' name='Carl' subscription='both'><group>Friends</group></item>"
                       "</query></iq>"),
        QStringLiteral("<presence from='room@conference.velmora.test/carl'>"
                       "<c xmlns='http://jabber.org/protocol/caps'/><x xmlns='http://jabber.org/protocol/muc#user'>"
                       "<item affiliation='member' role='participant'/></x></presence>"),
    };
    return texts;
}

// The first call wires logging, the session identity, the translators, the receiver and the
// channel; the static receiver marks that as done, so later calls skip it. Every call, the first
// included, ends with shutdown, so each benchmark starts from the state shutdown leaves.
CommandProcessor* setUpProcessor()
{
    static std::shared_ptr<CountingReceiver> receiver;
    auto* processor = CommandProcessor::getInstance();
    if (!receiver) {
        logging::LogManager::getInstance()->setCurrentLevel(logging::FATAL);
        // The lambdas supply the server domain and the own full JID whenever the translator side
        // asks for them.
        translator::SessionIdentity::setProviders(
            [] { return QStringLiteral("velmora.test"); },
            [] { return std::make_shared<object_library::JabberId>(QStringLiteral("ana@velmora.test/desk")); });
        auto translator = std::make_shared<BenchTranslator>();
        // GET_LAST_SEEN is subscribed for translation, which carries outgoing requests through
        // translateCommand and replies through translateResult, but it gets no receiver below.
        for (CommandType type : {AVAILABILITY, CHAT_MESSAGE, CHANGE_ROSTER_ITEM, PARTICIPANT_INFORMATION, GET_LAST_SEEN})
            translator::TranslatorManager::getInstance()->subscribeTranslator(type, translator);
        receiver = std::make_shared<CountingReceiver>();
        // Replies to GET_LAST_SEEN go to their transactions, not to this receiver.
        for (CommandType type : {AVAILABILITY, CHAT_MESSAGE, CHANGE_ROSTER_ITEM, PARTICIPANT_INFORMATION})
            processor->registerFunctor(receiver, type, ANY_JID);
        processor->setChannel(std::make_shared<NullChannel>());
    }
    processor->shutdown();
    return processor;
}

// Baseline: parsing the stanzas that the next benchmark receives parsed.
void BM_ParseIncomingStanzas(benchmark::State& state)
{
    const QStringList& texts = incomingTexts();
    for (auto _ : state) {
        for (const QString& text : texts)
            benchmark::DoNotOptimize(std::make_shared<xmpp_connection::XMPPStanza>(text));
    }
    // Four items per iteration, one per stanza: the same unit as the dispatch benchmark.
    state.SetItemsProcessed(state.iterations() * texts.size());
}
BENCHMARK(BM_ParseIncomingStanzas);

void BM_IncomingIdentifyTranslateDispatch(benchmark::State& state)
{
    auto* processor = setUpProcessor();
    // Parsed once outside the timing, so the loop times only identification, translation and
    // dispatch. Its figure beside BM_ParseIncomingStanzas shows that cost against parsing.
    QList<std::shared_ptr<xmpp_connection::XMPPStanza>> stanzas;
    for (const QString& text : incomingTexts())
        stanzas.append(std::make_shared<xmpp_connection::XMPPStanza>(text));
    for (auto _ : state) {
        for (const auto& stanza : stanzas)
            processor->onIncomingXMPP(stanza);
    }
    state.SetItemsProcessed(state.iterations() * stanzas.size());
    processor->shutdown();
}
BENCHMARK(BM_IncomingIdentifyTranslateDispatch);

// Adds count GetLastSeen transactions and keeps a shared pointer to each in the returned list, so
// they stay alive while the caller holds it.
QList<std::shared_ptr<Transaction>> fillPending(CommandProcessor* processor, int count)
{
    QList<std::shared_ptr<Transaction>> pending;
    for (int i = 0; i < count; ++i) {
        auto transaction = std::make_shared<GetLastSeen>(nullptr);
        processor->addCommand(transaction);
        pending.append(transaction);
    }
    return pending;
}

// Baseline: parsing one reply stanza.
void BM_ParseReply(benchmark::State& state)
{
    // Its id matches no transaction; only parsing is timed.
    const QString text = QStringLiteral("<iq type='result' id='reDuvoro-1'><query xmlns='jabber:iq:last' seconds='903'/></iq>");
    for (auto _ : state)
        benchmark::DoNotOptimize(std::make_shared<xmpp_connection::XMPPStanza>(text));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseReply);

void BM_AddCommandWithPending(benchmark::State& state)
{
    auto* processor = setUpProcessor();
    // Held until the function returns, so the pending transactions stay alive through every
    // iteration.
    const auto pending = fillPending(processor, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto transaction = std::make_shared<GetLastSeen>(nullptr);
        processor->addCommand(transaction);
        // Removal and release are outside the timing, so the figure is addCommand alone. Removing
        // the new transaction keeps the next addCommand facing the same pending set, not one more
        // each time.
        state.PauseTiming();
        processor->removeTransaction(transaction->getTransactionId());
        // Released here, under the pause, so destroying the transaction is not counted.
        transaction.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
    processor->shutdown();
}
BENCHMARK(BM_AddCommandWithPending)->Arg(10000);

// Sends one request and answers it, with a given number of others pending.
// Each reply is a stanza of its own, parsed outside the timing, as the
// connection hands over each one it reads: the processor lets a reply's
// document go once its transaction has read it.
void BM_MatchReplyWithPending(benchmark::State& state)
{
    auto* processor = setUpProcessor();
    const auto pending = fillPending(processor, static_cast<int>(state.range(0)));
    const QString replyText =
        QStringLiteral("<iq type='result' from='velmora.test' id='%1'><query xmlns='jabber:iq:last' seconds='903'/></iq>");
    // Raised by each notifyResponseReady and compared against the iteration count once the loop
    // ends.
    long answered = 0;
    for (auto _ : state) {
        // Making, connecting, adding and parsing all happen paused, so the timed step is only the
        // processor matching the reply and answering the transaction.
        state.PauseTiming();
        auto transaction = std::make_shared<GetLastSeen>(nullptr);
        QObject::connect(transaction.get(), &Transaction::notifyResponseReady,
                         [&answered](Transaction::TransactionResult) { ++answered; });
        processor->addCommand(transaction);
        // The reply's id is this transaction's own, filled into %1, so this transaction is the one
        // it answers.
        auto reply = std::make_shared<xmpp_connection::XMPPStanza>(replyText.arg(transaction->getTransactionId()));
        state.ResumeTiming();
        processor->onIncomingXMPP(reply);
    }
    // If even one of, say, 1,000 iterations left its transaction unanswered, the run is reported
    // as an error instead of as a time.
    if (answered != state.iterations())
        state.SkipWithError("a reply did not answer its transaction");
    state.SetItemsProcessed(state.iterations());
    // Shown beside the time: how many transactions the processor still counts as pending after the
    // run, with the fillPending set still alive.
    state.counters["pending"] = static_cast<double>(processor->pendingCount());
    processor->shutdown();
}
BENCHMARK(BM_MatchReplyWithPending)->Arg(10)->Arg(10000);

} // namespace

int main(int argc, char** argv)
{
    // The application object exists before any benchmark runs and lives through the whole run.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    // An argument Google Benchmark does not know ends the program with 1 before any benchmark
    // runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
