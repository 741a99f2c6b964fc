// How fast a file goes to the file store, and what it costs: an upload of
// 100 KiB and of 5 MiB by the client's Upload, against slixmpp's own
// XEP-0047 sender sending the same files to the same scripted file store
// through the same Prosody in the same run. Both send blocks of 4096 bytes
// and wait for each block's answer before the next.
//
// Besides the times, the client's upload reports the XML bytes it wrote per
// payload byte, and how far its peak resident memory rose during the
// upload; the summary at the end compares the 5 MiB and the 100 KiB cases.
//
// Prosody is the live tests' fixture: under ctest it is already running;
// run alone, the program starts it and stops it again.
#include "command_processor/commandprocessor.h"
#include "error_codes/errorcodes.h"
#include "filestore_manager/upload.h"
#include "media_translators/filestoretranslators.h"
#include "object_library/jabberid.h"
#include "peers.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "settings/settingsmanager.h"
#include "socket_manager/socketmanager.h"
#include "socket_manager/transportsettings.h"
#include "stream_manager/streammanager.h"
#include "testsupport.h"
#include "xmpp_connection/xmppconnection.h"
#include "xmpp_connection/xmppstanza.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

// Payload sizes in bytes, 102400 and 5242880. Each is also the benchmark argument and the key of
// the per-size maps below.
constexpr qint64 SMALL = 100 * 1024;
constexpr qint64 LARGE = 5 * 1024 * 1024;

// Counts the XML bytes of every stanza on its way to the connection.
class CountingChannel : public command_processor::StanzaChannel
{
public:
    // Wraps the processor's existing channel and forwards every call to it, so uploads behave as
    // they would without the wrapper.
    explicit CountingChannel(std::shared_ptr<command_processor::StanzaChannel> inner) : m_inner(std::move(inner)) {}
    void send(std::shared_ptr<xmpp_connection::XMPPStanza> stanza) override
    {
        // Measures the serialized stanza as UTF-8 before handing it on. The count is cumulative
        // for the whole process, so callers subtract a snapshot taken before each upload.
        bytes += stanza->toString().toUtf8().size();
        m_inner->send(std::move(stanza));
    }
    QMetaObject::Connection connectIncoming(command_processor::CommandProcessor* processor) override
    {
        return m_inner->connectIncoming(processor);
    }
    // Never reset. Any stanza sent through the processor's channel after prepare() installs this
    // wrapper is counted.
    qint64 bytes = 0;

private:
    std::shared_ptr<command_processor::StanzaChannel> m_inner;
};

// One field of /proc/self/status in KiB.
qint64 statusKiB(const char* field)
{
    // Returns 0 when the file cannot be read or the field is absent, so callers get a zero rather
    // than an error.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Starts the peak resident size anew from the current one.
bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 to clear_refs makes the kernel reset VmHWM to the current resident size. False
    // means the file could not be opened or the byte was not written; BM_ClientUpload then leaves
    // that run out of the growth sum.
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

struct Totals {
    double seconds = 0;
    int runs = 0;
    // Zero runs gives 0 rather than a division by zero, so summarize() prints 0 for a size that
    // never completed.
    double mean() const { return runs ? seconds / runs : 0; }
};

class Bench
{
public:
    // One process-wide instance, shared by main(), the benchmark functions and summarize(). The
    // tallies below accumulate across every iteration of every benchmark.
    static Bench& instance()
    {
        static Bench bench;
        return bench;
    }

    bool prepare();
    void finish();

    QString file(qint64 size) const { return m_files.value(size); }
    std::shared_ptr<CountingChannel> counter() const { return m_counter; }
    QJsonObject baselineSend(const QString& path);

    // Keyed by payload size. Entries are created on first use by operator[] in the benchmark
    // functions.
    std::map<qint64, Totals> client;
    std::map<qint64, Totals> baseline;
    // Mean rise of peak resident memory per upload, in MiB, written after each client benchmark
    // run that completed an upload.
    std::map<qint64, double> peakGrowthMiB;
    // Set only from the 5 MiB client run, and stays 0 if that run never completes an upload.
    double wirePerPayload = 0;
    // Set by prepare() to say why it returned false; main() prints it.
    QString failure;

private:
    bool ensureProsody();
    bool signIn();

    QTemporaryDir m_dir;
    QMap<qint64, QString> m_files;
    bool m_startedProsody = false;
    peers::Component m_store;
    QProcess m_baseline;
    std::shared_ptr<CountingChannel> m_counter;
};

QString peersDir()
{
    return peers::prosodyDir();
}

// m_startedProsody records whether this process launched the fixture; finish() reads it to decide
// whether to stop the fixture again.
bool Bench::ensureProsody()
{
    // Before peers::prosody() keeps what it first finds.
    return peers::ensureProsody(test_support::sourcePath(QStringLiteral(VELMORA_BENCH_FIXTURE)), m_startedProsody);
}

bool Bench::signIn()
{
    // The client takes the CA file, address and credentials from the fixture's environment, and
    // signs in directly over TLS with BOSH switched off.
    const peers::ProsodyEnvironment& env = peers::prosody();
    settings::SettingsManager::userSettings().setValue(QStringLiteral("Behavior/TrustAnchors"), env.caFile);
    socket_manager::SocketManager::getInstance()->setBosh(false);
    socket_manager::SocketManager::getInstance()->setActivateBosh(false);
    translator::registerSessionTranslators();
    translator::registerFilestoreTranslators();
    session_manager::LoginSequenceController::clearStepManagers();
    stream_manager::StreamManager::getInstance()->setTlsEnabled(true);
    stream_manager::StreamManager::getInstance()->setCustomServer(env.hostAndPort());
    auto* session = session_manager::SessionManager::getInstance();
    bool established = false;
    bool refused = false;
    // Either signal ends the wait below. A refused login and a 20 s timeout both make signIn()
    // return false.
    QObject::connect(session, &session_manager::SessionManager::notifySessionEstablished, [&] { established = true; });
    QObject::connect(session, &session_manager::SessionManager::notifySignInError, [&] { refused = true; });
    // False here means the sign-in request could not even be started, so there is nothing to wait
    // for.
    if (!session->signIn(std::make_shared<object_library::JabberId>(env.jid(QStringLiteral("alice"))
                                                                    + QStringLiteral("/velmoramac1")),
                         env.passwords.value(QStringLiteral("alice"))))
        return false;
    test_support::waitUntil([&] { return established || refused; }, 20000);
    return established;
}

bool Bench::prepare()
{
    // Each step depends on the one before it: the file store and sign-in need Prosody, and the
    // counter wraps the channel only after sign-in, so login stanzas are not counted.
    test_support::useThrowAwayHome();
    if (!ensureProsody()) {
        failure = QStringLiteral("the test Prosody could not be started");
        return false;
    }
    if (!m_store.start(QStringLiteral("filestore_service.py"), QStringLiteral("saf"), {QStringLiteral("--quiet")})) {
        failure = QStringLiteral("the scripted file store did not start");
        return false;
    }
    if (!signIn()) {
        failure = QStringLiteral("the client could not sign in");
        return false;
    }
    auto* processor = command_processor::CommandProcessor::getInstance();
    // Installed after sign-in and before any upload, so every upload stanza passes through the
    // counter.
    m_counter = std::make_shared<CountingChannel>(processor->getChannel());
    processor->setChannel(m_counter);

    // The slixmpp helper is driven line by line over stdin and stdout. Its stderr is kept separate
    // so it can be quoted if sign-in fails.
    m_baseline.setProcessChannelMode(QProcess::SeparateChannels);
    m_baseline.start(QStringLiteral("/usr/bin/python3"),
                     {test_support::sourcePath(QStringLiteral(VELMORA_BENCH_DIR)) + QStringLiteral("/slixmpp_sendfile.py"),
                      peers::prosody().envFile});
    QByteArray greeting;
    // Polls in 50 ms steps for up to 30 s and stops early if the helper exits. READY anywhere in
    // its output counts as signed in.
    test_support::waitUntil(
        [&] {
            m_baseline.waitForReadyRead(50);
            greeting += m_baseline.readAllStandardOutput();
            return greeting.contains("READY") || m_baseline.state() == QProcess::NotRunning;
        },
        30000);
    if (!greeting.contains("READY")) {
        failure = QStringLiteral("slixmpp did not sign in: ") + QString::fromUtf8(m_baseline.readAllStandardError());
        return false;
    }

    // Random content, written once and reused by every iteration of both benchmarks, so the client
    // and slixmpp send identical bytes.
    for (qint64 size : {SMALL, LARGE}) {
        const QString path = m_dir.filePath(QStringLiteral("payload-%1.bin").arg(size));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return false;
        QByteArray bytes(static_cast<int>(size), Qt::Uninitialized);
        // fillRange writes size/4 32-bit words. Both sizes are multiples of 4 (102400 / 4 = 25600
        // words), so every byte is filled.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        out.write(bytes);
        m_files.insert(size, path);
    }
    return true;
}

QJsonObject Bench::baselineSend(const QString& path)
{
    // One command per line, answered by one JSON line. An empty or unparsable answer yields an
    // empty object, which the caller treats as failure because it lacks "seconds".
    m_baseline.write("send " + path.toUtf8() + '\n');
    QByteArray line;
    // Reads until a newline arrives or the helper stops running.
    while (!line.contains('\n') && m_baseline.state() == QProcess::Running) {
        m_baseline.waitForReadyRead(test_support::scaled(1000));
        line += m_baseline.readAllStandardOutput();
    }
    return QJsonDocument::fromJson(line.trimmed()).object();
}

void Bench::finish()
{
    // Also runs after a failed prepare(), so each step checks what is actually running. The helper
    // is asked to quit and is killed if it lingers past the scaled 5 s.
    if (m_baseline.state() == QProcess::Running) {
        m_baseline.write("quit\n");
        if (!m_baseline.waitForFinished(test_support::scaled(5000)))
            m_baseline.kill();
    }
    auto* session = session_manager::SessionManager::getInstance();
    // Signs out unless the session has already ended, then waits up to 10 s for the connection to
    // drop before the file store is stopped.
    if (session->getState() != session_manager::SessionManager::ENDED)
        session->signOut();
    test_support::waitUntil(
        [] {
            return xmpp_connection::XMPPConnection::getInstance()->getState() == xmpp_connection::XMPP_DISCONNECTED;
        },
        10000);
    m_store.stop();
    // A Prosody that was already running, as under ctest, is left alone.
    if (m_startedProsody)
        QProcess::execute(QStringLiteral("bash"),
                          {test_support::sourcePath(QStringLiteral(VELMORA_BENCH_FIXTURE)), QStringLiteral("stop"), peersDir()});
}

void BM_ClientUpload(benchmark::State& state)
{
    Bench& bench = Bench::instance();
    // The size argument selects the matching file that prepare() wrote.
    const qint64 size = state.range(0);
    const QString path = bench.file(size);
    const filestore_manager::Upload::Recipients recipients = {
        std::make_shared<object_library::JabberId>(QStringLiteral("bob@velmora.test"))};
    qint64 wireBytes = 0;
    qint64 payloadBytes = 0;
    double growthMiB = 0;
    int runs = 0;
    // Each iteration builds a fresh Upload and runs a local event loop until the upload ends,
    // fails or 120 s pass.
    for (auto _ : state) {
        // The peak reset and the RSS snapshot come first, so VmHWM afterwards reflects only this
        // upload's rise.
        const bool peakReset = resetPeak();
        const qint64 before = statusKiB("VmRSS");
        const qint64 wireBefore = bench.counter()->bytes;
        filestore_manager::Upload upload(path, recipients, QString(), QString(), false);
        QEventLoop loop;
        bool ended = false;
        QObject::connect(&upload, &filestore_manager::Upload::notifyUploadEnded, [&] {
            ended = true;
            loop.quit();
        });
        // An error or the timeout quits the loop without setting ended, which skips the benchmark
        // with an error.
        QObject::connect(&upload, &filestore_manager::Upload::notifyUploadError, &loop, &QEventLoop::quit);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        upload.startUpload();
        loop.exec();
        // With manual timing, the reported time is the elapsed time from startUpload() to the loop
        // ending.
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        if (!ended) {
            state.SkipWithError("the upload did not end");
            // Returning here leaves the failed run out of this size's tallies.
            return;
        }
        bench.client[size].seconds += clock.nsecsElapsed() / 1e9;
        ++bench.client[size].runs;
        // Example: a 5 MiB payload that adds 7340032 counter bytes gives 7340032 / 5242880 = 1.4
        // XML bytes per payload byte.
        wireBytes += bench.counter()->bytes - wireBefore;
        payloadBytes += size;
        if (peakReset)
            growthMiB += (statusKiB("VmHWM") - before) / 1024.0;
        ++runs;
    }
    state.SetBytesProcessed(payloadBytes);
    state.counters["wire_per_payload"] = payloadBytes ? double(wireBytes) / payloadBytes : 0;
    state.counters["peak_growth_MiB"] = runs ? growthMiB / runs : 0;
    if (runs) {
        bench.peakGrowthMiB[size] = growthMiB / runs;
        // Only the large case feeds the summary's bytes-per-byte line.
        if (size == LARGE)
            bench.wirePerPayload = double(wireBytes) / payloadBytes;
    }
}

void BM_SlixmppSendfile(benchmark::State& state)
{
    Bench& bench = Bench::instance();
    const qint64 size = state.range(0);
    qint64 payloadBytes = 0;
    for (auto _ : state) {
        // The time comes from the helper's own "seconds" field, so the pipe round trip to this
        // process is not in the figure.
        const QJsonObject answer = bench.baselineSend(bench.file(size));
        if (!answer.contains(QStringLiteral("seconds"))) {
            state.SkipWithError("slixmpp did not send the file");
            return;
        }
        const double seconds = answer.value(QStringLiteral("seconds")).toDouble();
        state.SetIterationTime(seconds);
        bench.baseline[size].seconds += seconds;
        ++bench.baseline[size].runs;
        payloadBytes += size;
    }
    state.SetBytesProcessed(payloadBytes);
}

// Each benchmark runs once per size, in registration order. Times are set by SetIterationTime and
// shown in milliseconds.
BENCHMARK(BM_ClientUpload)->Arg(SMALL)->Arg(LARGE)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SlixmppSendfile)->Arg(SMALL)->Arg(LARGE)->UseManualTime()->Unit(benchmark::kMillisecond);

void summarize(const Bench& bench)
{
    // A missing size gives 0.0, so a failed run prints zeros instead of stopping the summary.
    const auto mean = [](const std::map<qint64, Totals>& totals, qint64 size) {
        const auto it = totals.find(size);
        return it == totals.end() ? 0.0 : it->second.mean();
    };
    const double client = mean(bench.client, LARGE);
    const double baseline = mean(bench.baseline, LARGE);
    // The ratio is 0 when slixmpp has no 5 MiB time, which avoids a division by zero.
    std::printf("\n5 MiB upload: client %.3f s, slixmpp %.3f s, ratio %.2f (target: at most 1.5)\n", client, baseline,
                baseline > 0 ? client / baseline : 0.0);
    std::printf("XML bytes written per payload byte: %.3f (about 1.4 expected)\n", bench.wirePerPayload);
    const auto growth = [&](qint64 size) {
        const auto it = bench.peakGrowthMiB.find(size);
        return it == bench.peakGrowthMiB.end() ? 0.0 : it->second;
    };
    std::printf("peak memory rise: 100 KiB %.2f MiB, 5 MiB %.2f MiB, difference %.2f MiB (target: under 8)\n",
                growth(SMALL), growth(LARGE), growth(LARGE) - growth(SMALL));
}

} // namespace


int main(int argc, char** argv)
{
    // The QCoreApplication must exist before prepare() uses Qt processes, sockets and event loops.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Bench& bench = Bench::instance();
    // On failure, the partial setup is still torn down and the benchmarks never run.
    if (!bench.prepare()) {
        std::fprintf(stderr, "upload bench: %s\n", qPrintable(bench.failure));
        bench.finish();
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    // summarize() runs after all benchmarks, so the maps hold every size's totals.
    summarize(bench);
    bench.finish();
    benchmark::Shutdown();
    return 0;
}
