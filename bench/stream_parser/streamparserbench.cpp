// Speed and memory of the stream parser.
//
// A corpus of varied stanzas (messages, presences with capabilities, roster
// results, group-chat traffic) is fed in random chunks of 1 to 4096 bytes,
// once to the full parser (stanza documents included) and once to a bare
// QXmlStreamReader token scan of the same bytes, the baseline. The program
// ends by printing the ratio of the two speeds (target: at least 0.4) and
// the peak memory growth for 10k and 1M stanzas (target: the same).
//
// A short --benchmark_min_time (as the smoke run under ctest uses) or
// --smoke compares 1k and 10k stanzas instead, so the smoke run takes a
// moment.
#include "xmpp_connection/connectionxmlhandler.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Fed once at the start of every stream so that both the parser and the bare scan see an open
// stream; nothing ever closes it.
const QByteArray streamHeader = QByteArrayLiteral(
    "<?xml version='1.0'?><stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams' "
    "id='bench' from='velmora.test' version='1.0'>");

// Cycles through six kinds of stanza by i % 6, and puts the index into names and ids so that no
// two stanzas of one corpus are byte-identical.
QByteArray stanza(int i)
{
    const QByteArray n = QByteArray::number(i);
    switch (i % 6) {
    case 0:
        return "<message from='user" + n + "@velmora.test/pc' to='alice@velmora.test' type='chat' id='m" + n
            + "'><body>Hello number " + n + ", how are you? \xc3\xa9\xe2\x82\xac &amp; &lt;tags&gt;</body>"
              "<active xmlns='http://jabber.org/protocol/chatstates'/><request xmlns='urn:xmpp:receipts'/></message>";
    case 1:
        return "<presence from='user" + n + "@velmora.test/mobile'><show>away</show><status>Out for lunch " + n
            + "</status><priority>5</priority><c xmlns='http://jabber.org/protocol/caps' hash='sha-1' "
              "node='http://velmora.test/caps' ver='QgayPKawpkPSDYmwT/WM94uAlu0='/>"
              "<x xmlns='vcard-temp:x:update'><photo>01b87fcd030b72895ff8e88db57ec525450f000d</photo></x></presence>";
    // Item numbers run from i * 8 to i * 8 + 7, so roster items never repeat across stanzas: i = 2
    // gives contact16 to contact23.
    case 2: {
        QByteArray items;
        for (int k = 0; k < 8; ++k) {
            const QByteArray m = QByteArray::number(i * 8 + k);
            items += "<item jid='contact" + m + "@velmora.test' name='Contact " + m
                + "' subscription='both'><group>Friends</group><group>Work</group></item>";
        }
        return "<iq type='result' id='roster" + n + "' to='alice@velmora.test/pc'><query xmlns='jabber:iq:roster' "
               "ver='ver" + n + "'>" + items + "</query></iq>";
    }
    case 3:
        // i % 17 makes the same 17 rooms recur throughout the corpus while nicknames and ids stay
        // unique.
        return "<message from='room" + QByteArray::number(i % 17) + "@conference.velmora.test/nick" + n
            + "' to='alice@velmora.test/pc' type='groupchat' id='g" + n + "'><body>Group line " + n
            + " with some longer text to look like real chat traffic in a busy room.</body>"
              "<stanza-id xmlns='urn:xmpp:sid:0' id='sid" + n + "' by='room@conference.velmora.test'/></message>";
    case 4:
        return "<presence from='room" + QByteArray::number(i % 17) + "@conference.velmora.test/nick" + n
            + "' to='alice@velmora.test/pc'><x xmlns='http://jabber.org/protocol/muc#user'><item affiliation='member' "
              "role='participant' jid='user" + n + "@velmora.test/pc'/><status code='110'/></x>"
              "<c xmlns='http://jabber.org/protocol/caps' hash='sha-1' node='n' ver='v" + n + "='/></presence>";
    // Case 5 ends with a newline, so the corpus also carries whitespace text between stanzas.
    default:
        return "<iq type='get' id='ping" + n + "' from='velmora.test' to='alice@velmora.test/pc'>"
               "<ping xmlns='urn:xmpp:ping'/></iq>\n";
    }
}

// The corpus: 6000 stanzas, one stream's worth of bytes.
const QByteArray& corpus()
{
    // Built on the first call only, so the concatenation is never part of a timed loop.
    static const QByteArray bytes = [] {
        QByteArray all;
        for (int i = 0; i < 6000; ++i)
            all += stanza(i);
        return all;
    }();
    return bytes;
}
// Must equal the loop bound in corpus(); the stanza rates and the lost-stanza check both multiply
// by it.
const int corpusStanzas = 6000;

// Chunk boundaries: random sizes from 1 to 4096 bytes, fixed by the seed.
QList<QByteArray> chunks(const QByteArray& bytes)
{
    // The fixed seed gives every run and every benchmark the same chunk boundaries.
    QRandomGenerator random(20261213);
    QList<QByteArray> result;
    for (int at = 0; at < bytes.size();) {
        // The upper bound is exclusive, so sizes run from 1 to 4096; the last chunk may be shorter
        // because mid() stops at the end of the bytes.
        const int size = random.bounded(1, 4097);
        result << bytes.mid(at, size);
        at += size;
    }
    return result;
}

const QList<QByteArray>& corpusChunks()
{
    // Cut once and shared by all benchmarks, so chunking costs no benchmark time.
    static const QList<QByteArray> list = chunks(corpus());
    return list;
}

// Counts stanzas and records a refusal, which the benchmarks use to verify that the parser
// delivered every stanza.
class Counter : public xmpp_connection::ConnectionXmlHandler::Receiver
{
public:
    void incomingStanza(std::shared_ptr<xmpp_connection::XMPPStanza>) override { ++stanzas; }
    void incomingStreamXml(const QString&) override {}
    void streamFailed(const QString&, const QString& description) override
    {
        std::fprintf(stderr, "stream failed: %s\n", qPrintable(description));
        failed = true;
    }
    qint64 stanzas = 0;
    bool failed = false;
};

void BM_BareTokenScan(benchmark::State& state)
{
    qint64 tokens = 0;
    // A fresh reader each iteration, so every pass scans a whole new stream from the header.
    for (auto _ : state) {
        QXmlStreamReader reader;
        reader.setNamespaceProcessing(false);
        reader.addData(streamHeader);
        for (const QByteArray& chunk : corpusChunks()) {
            reader.addData(chunk);
            // readNext() returns Invalid when the reader has used up the data it holds (or hits an
            // error), which ends the token loop for this chunk.
            while (reader.readNext() != QXmlStreamReader::Invalid)
                ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
    }
    // The byte count leaves out the header, matching the full-parser benchmark.
    state.SetBytesProcessed(state.iterations() * corpus().size());
    state.counters["stanzas_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * corpusStanzas, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareTokenScan)->Unit(benchmark::kMillisecond);

void BM_StreamParser(benchmark::State& state)
{
    // Lives outside the loop, so stanzas accumulate over all iterations; the check below therefore
    // compares against iterations times the corpus size.
    Counter counter;
    for (auto _ : state) {
        // A new handler per iteration, each parsing its own stream from the header.
        xmpp_connection::ConnectionXmlHandler handler(counter);
        handler.feed(streamHeader);
        for (const QByteArray& chunk : corpusChunks())
            handler.feed(chunk);
    }
    if (counter.failed || counter.stanzas != state.iterations() * corpusStanzas)
        state.SkipWithError("the parser lost stanzas");
    state.SetBytesProcessed(state.iterations() * corpus().size());
    state.counters["stanzas_per_second"] =
        benchmark::Counter(static_cast<double>(counter.stanzas), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StreamParser)->Unit(benchmark::kMillisecond);

// Returns the first number after the label, in kB: a line "VmRSS:   12345 kB" gives 12345; -1 if
// the file cannot be read or has no such line.
long statusKilobytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(static_cast<int>(qstrlen(field))).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Filled by the memory benchmark, keyed by stanza count as text, and read by main after the runs.
std::map<std::string, double> peakGrowth;

// One long stream of the given number of stanzas, made by repeating the
// corpus chunks; the peak resident memory it adds is the figure.
void BM_StreamParserMemory(benchmark::State& state)
{
    const qint64 wanted = state.range(0);
    double growth = 0;
    for (auto _ : state) {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");  // resets the peak to the current size
        clear.close();
        // Read after the peak reset, so the growth measures only this stream.
        const long before = statusKilobytes("VmRSS:");
        Counter counter;
        xmpp_connection::ConnectionXmlHandler handler(counter);
        handler.feed(streamHeader);
        // Whole corpus passes are fed until enough stanzas arrive, so the count overshoots to a
        // multiple of 6000: 10000 wanted takes two passes (12000 stanzas), 1000 takes one. A
        // refusal also ends the loop.
        while (counter.stanzas < wanted && !counter.failed) {
            for (const QByteArray& chunk : corpusChunks())
                handler.feed(chunk);
        }
        // Peak resident size since the reset minus the size before the stream.
        growth = static_cast<double>(statusKilobytes("VmHWM:") - before);
    }
    state.counters["peak_growth_kB"] = growth;
    peakGrowth[std::to_string(wanted)] = growth;
}


// Keeps the time per iteration of every run to print the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Keeps only iteration runs that actually ran, skipping aggregates; a later run of the same
    // name overwrites the earlier one. Both speed benchmarks report in milliseconds, so their
    // figures compare directly.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        // The normal console output is still produced after the times are recorded.
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char** argv)
{
    bool smoke = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        // --smoke is taken out of the arguments so the benchmark library never sees an unknown
        // flag; index 0, the program name, is always kept.
        if (i > 0 && std::strcmp(argv[i], "--smoke") == 0) {
            smoke = true;
            continue;
        }
        // atof reads the leading number, so "0.05s" counts as 0.05 and selects the smoke sizes;
        // the flag itself stays for the library.
        if (std::strncmp(argv[i], "--benchmark_min_time=", 21) == 0)
            smoke = smoke || std::atof(argv[i] + 21) < 0.1;
        args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    // The application gets the unfiltered arguments; only the benchmark library gets the filtered
    // list.
    QCoreApplication application(argc, argv);
    // May remove the flags it recognises from args and lower count.
    benchmark::Initialize(&count, args.data());
    const long small = smoke ? 1000 : 10000;
    const long large = smoke ? 10000 : 1000000;
    // Registered at run time because its sizes depend on the smoke choice; one iteration per size
    // gives one stream each.
    benchmark::RegisterBenchmark("BM_StreamParserMemory", BM_StreamParserMemory)
        ->Arg(small)
        ->Arg(large)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto bare = reporter.seconds.find("BM_BareTokenScan");
    const auto full = reporter.seconds.find("BM_StreamParser");
    if (bare != reporter.seconds.end() && full != reporter.seconds.end() && full->second > 0) {
        // Times divided as bare over full give speed full over bare: bare 20 ms and full 50 ms
        // print 0.40.
        std::printf("\nfull parser speed / bare token scan speed: %.2f (target >= 0.40)%s\n", bare->second / full->second,
                    smoke ? " (smoke run: not a measurement)" : "");
    }
    // Match the keys BM_StreamParserMemory stores, since its range(0) is the Arg value.
    const std::string smallKey = std::to_string(small);
    const std::string largeKey = std::to_string(large);
    // Printed only when both sizes ran, which a --benchmark_filter may prevent.
    if (peakGrowth.count(smallKey) && peakGrowth.count(largeKey)) {
        std::printf("peak memory growth: %.0f kB for %ld stanzas, %.0f kB for %ld stanzas (target: the same)%s\n",
                    peakGrowth[smallKey], small, peakGrowth[largeKey], large, smoke ? " (smoke sizes)" : "");
    }
    benchmark::Shutdown();
    return 0;
}
