// In-band transfers through a real Prosody, each figure beside slixmpp's
// time for the same bytes in the same run:
//   - PushedToClient: the avatar service (a slixmpp component) pushes random
//     bytes to the client, against the same push to a slixmpp client (Bob);
//   - SentByClient: the client's startSendStream to Bob, against Carol's
//     slixmpp client sending to Bob.
// Each run checks that the files arrive byte-identical and reports the ratio
// to slixmpp and how much the client's peak memory grew during the transfer.
// The program starts its own Prosody on free loopback ports (the test
// fixture's script) in a throw-away home and stops it at the end.
#include "command_library/transaction.h"
#include "ibb/transfermanager.h"
#include "ibb/transfersession.h"
#include "logging/logmanager.h"
#include "media_translators/transfertranslators.h"
#include "testsupport.h"
#include "object_library/jabberid.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "settings/settingsmanager.h"
#include "socket_manager/socketmanager.h"
#include "socket_manager/transportsettings.h"
#include "stream_manager/streammanager.h"
#include "xmpp_connection/xmppconnection.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <functional>
#include <map>

using ibb::TransferManager;
using ibb::TransferSession;
using session_manager::SessionManager;

namespace {

const QString SCRIPTS = test_support::sourcePath(QStringLiteral(VELMORA_PEERS_SCRIPTS));
// Three minutes before test_support::scaled is applied; every wait for a whole transfer, the
// client's and the baseline's, uses this bound.
const int TRANSFER_TIMEOUT_MS = 180000;

// Runs the event loop until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    // Everything runs on this thread, so between checks a nested event loop spins for about a
    // millisecond to let socket reads, signals and timers fire; without it the condition could
    // never change. The condition is tested before the deadline, so one that already holds returns
    // true even with a zero timeout.
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // The timeout is given unscaled and passes through test_support::scaled here.
        if (timer.elapsed() > test_support::scaled(timeoutMs))
            return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The peak resident size since the last reset, and the reset.
qint64 statusKiB(const char* key)
{
    // Returns the number after the first line that starts with the key, in KiB. For example
    // "VmHWM:   123456 kB" drops the key, trims to "123456 kB", splits on the space and gives
    // 123456. It returns 0 when the file cannot be opened or the key is absent. The callers read
    // "VmRSS:" for the current resident size and "VmHWM:" for its peak.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLongLong();
    return 0;
}

void resetPeak()
{
    // On Linux, writing 5 to clear_refs resets the peak resident size to the current one. Callers
    // read VmRSS first and reset next, so the VmHWM read afterwards covers only the transfer. If
    // the file cannot be opened, the reset is silently skipped.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

QByteArray sha256File(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (file.open(QIODevice::ReadOnly))
        hash.addData(&file);
    // A lower-case hex digest, compared as bytes with the hash a peer prints.
    return hash.result().toHex();
}

// A python peer that reads jobs on standard input and prints JSON lines.
class Peer
{
public:
    // Stopping here means an early return from World::start leaves no python process behind.
    ~Peer() { stop(); }
    bool start(const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PYTHONPATH"), SCRIPTS + QStringLiteral("/components"));
        // Without unbuffered output, the peer's lines would sit in its buffer and waitLine would
        // time out.
        environment.insert(QStringLiteral("PYTHONUNBUFFERED"), QStringLiteral("1"));
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
        // This only confirms that the process launched. Callers then wait for its READY line
        // before they send any jobs.
        return m_process.waitForStarted(test_support::scaled(10000));
    }
    // This does nothing once the process has exited, so an explicit stop followed by the
    // destructor is harmless. It escalates from terminate to kill after 3 seconds, then waits
    // again so the process is reaped.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(test_support::scaled(3000)))
            m_process.kill();
        m_process.waitForFinished(test_support::scaled(3000));
    }
    // One compact JSON object per line is the job protocol. QProcess buffers the write, and it
    // reaches the peer when the event loop next runs, which waitFor supplies.
    void send(const QJsonObject& job) { m_process.write(QJsonDocument(job).toJson(QJsonDocument::Compact) + '\n'); }
    // Waits for a printed line that holds the text; the line, or empty.
    QByteArray waitLine(const QByteArray& text, int timeoutMs)
    {
        // Output accumulates in m_pending across calls, so a partial line waits for its rest.
        // Complete lines that lack the text are dropped. Lines after the match stay for the next
        // call. The result is empty on timeout or when the process exits.
        QByteArray found;
        waitFor(
            [&] {
                m_pending += m_process.readAllStandardOutput();
                int newline;
                // Testing found first stops consuming as soon as a line matches.
                while (found.isEmpty() && (newline = m_pending.indexOf('\n')) >= 0) {
                    const QByteArray line = m_pending.left(newline);
                    m_pending.remove(0, newline + 1);
                    if (line.contains(text))
                        found = line;
                }
                return !found.isEmpty() || m_process.state() == QProcess::NotRunning;
            },
            timeoutMs);
        return found;
    }
    QByteArray errors() { return m_process.readAllStandardError(); }

private:
    QProcess m_process;
    QByteArray m_pending;
};

// An empty line, invalid JSON or a non-object all give an empty object, which the callers test
// with isEmpty.
QJsonObject lineObject(const QByteArray& line)
{
    return QJsonDocument::fromJson(line).object();
}

// Prosody, the avatar service, Bob receiving, Carol sending, Alice signed in.
class World
{
public:
    // The steps run in order: start the server fixture, read its environment file, start the three
    // peers and wait for each READY, configure the client, then sign in. Any failure stores a
    // message in m_error and returns false.
    bool start()
    {
        // The fixture lives inside the temporary directory, so it is deleted along with World.
        m_fixtureDir = m_fixture.path() + QStringLiteral("/prosody");
        QProcess fixture;
        fixture.start(QStringLiteral("bash"),
                      {SCRIPTS + QStringLiteral("/prosody-fixture.sh"), QStringLiteral("start"), m_fixtureDir});
        if (!fixture.waitForFinished(test_support::scaled(120000)) || fixture.exitCode() != 0) {
            m_error = QStringLiteral("the Prosody fixture did not start: ") + QString::fromUtf8(fixture.readAll());
            return false;
        }
        // This is set as soon as the fixture script succeeds, so stop() shuts the server down even
        // if a later step fails.
        m_started = true;
        QFile envFile(m_fixtureDir + QStringLiteral("/prosody.env"));
        if (!envFile.open(QIODevice::ReadOnly))
            return fail("no prosody.env");
        for (const QByteArray& line : envFile.readAll().split('\n')) {
            // A line with no '=' or with '=' first is skipped. The value keeps any later '=', so
            // "A=b=c" gives key A and value "b=c". Missing keys later read as empty strings.
            const int equals = line.indexOf('=');
            if (equals > 0)
                m_env.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
        }
        const QString domain = m_env.value("VELMORA_TEST_DOMAIN");
        const QString host = m_env.value("VELMORA_TEST_HOST");
        const QString port = m_env.value("VELMORA_TEST_C2S_PORT");
        const QString ca = m_env.value("VELMORA_TEST_CA");
        // The receiving peer's full JID includes the /bench resource, which the jobs below
        // address.
        bob = QStringLiteral("bob@") + domain + QStringLiteral("/bench");
        alice = QStringLiteral("alice@") + domain + QStringLiteral("/velmoramac1");

        if (!service.start({SCRIPTS + "/components/avatar_service.py", "--env", m_fixtureDir + "/prosody.env",
                            "--label", "avatar", "--ready-file", m_fixture.path() + "/ready"})
            || service.waitLine("READY", 20000).isEmpty())
            return fail("the avatar service did not start: " + QString::fromUtf8(service.errors()));
        if (!receiver.start({SCRIPTS + "/ibb-client.py", "--jid", bob, "--password", "bob-secret-2", "--host", host,
                             "--port", port, "--ca", ca, "--receive"})
            || receiver.waitLine("READY", 20000).isEmpty())
            return fail("Bob's client did not start: " + QString::fromUtf8(receiver.errors()));
        if (!sender.start({SCRIPTS + "/ibb-client.py", "--jid", "carol@" + domain + "/bench", "--password",
                           "carol-secret-3", "--host", host, "--port", port, "--ca", ca})
            || sender.waitLine("READY", 20000).isEmpty())
            return fail("Carol's client did not start: " + QString::fromUtf8(sender.errors()));

        // The fixture's CA becomes the trust anchor so TLS to the local server verifies. BOSH is
        // turned off so the client connects straight to host:port.
        settings::SettingsManager::userSettings().setValue(QStringLiteral("Behavior/TrustAnchors"), ca);
        socket_manager::SocketManager::getInstance()->setBosh(false);
        socket_manager::SocketManager::getInstance()->setActivateBosh(false);
        translator::registerSessionTranslators();
        translator::registerTransferTranslators();
        ibb::TransferManager::registerTranslators();
        // Registered login steps are cleared, and the transfer manager's step is registered after
        // the clear.
        session_manager::LoginSequenceController::clearStepManagers();
        TransferManager::registerLoginStep();
        stream_manager::StreamManager::getInstance()->setTlsEnabled(true);
        stream_manager::StreamManager::getInstance()->setCustomServer(host + QLatin1Char(':') + port);
        auto* session = SessionManager::getInstance();
        // The lambdas capture these locals by reference. Disconnecting after sign-in keeps later
        // signals from writing to them.
        bool established = false;
        bool refused = false;
        QObject::connect(session, &SessionManager::notifySessionEstablished, [&] { established = true; });
        QObject::connect(session, &SessionManager::notifySignInError, [&] { refused = true; });
        session->signIn(std::make_shared<object_library::JabberId>(alice), QStringLiteral("alice-secret-1"));
        // A refusal ends the wait early, but only an established session counts as success.
        if (!waitFor([&] { return established || refused; }, 30000) || !established)
            return fail("Alice could not sign in");
        QObject::disconnect(session, nullptr, nullptr, nullptr);
        return true;
    }

    // This is callable after a failed start. It signs out if a session exists, waits up to 10 s
    // for the disconnect, stops the peers, and stops the server only if the fixture started.
    void stop()
    {
        auto* session = SessionManager::getInstance();
        if (session->getState() != SessionManager::ENDED)
            session->signOut();
        waitFor(
            [] {
                return xmpp_connection::XMPPConnection::getInstance()->getState()
                       == xmpp_connection::XMPP_DISCONNECTED;
            },
            10000);
        service.stop();
        receiver.stop();
        sender.stop();
        if (m_started)
            QProcess::execute(QStringLiteral("bash"),
                              {SCRIPTS + QStringLiteral("/prosody-fixture.sh"), QStringLiteral("stop"), m_fixtureDir});
    }

    QString error() const { return m_error; }

    Peer service;
    Peer receiver;
    Peer sender;
    QString alice;
    QString bob;

private:
    // It returns false so that start() can write return fail(...).
    bool fail(const QString& why)
    {
        m_error = why;
        return false;
    }

    QTemporaryDir m_fixture;
    QString m_fixtureDir;
    QMap<QString, QString> m_env;
    QString m_error;
    bool m_started = false;
};

// This is set only when World::start succeeds; otherwise every benchmark skips with an error.
World* world = nullptr;

// Peak growth (KiB) of the client per transfer size, to compare 10 MB with
// 1 MB.
std::map<int64_t, double> peakGrowth;

// The seconds cover one transfer each. peakKiB is the peak resident growth over the pre-transfer
// size. A non-empty error makes measure skip the benchmark.
struct Outcome {
    double clientSeconds = 0;
    double baselineSeconds = 0;
    double peakKiB = 0;
    QString error;
};

// Waits for Bob's report of one stream; its seconds and hash, or an error.
QJsonObject bobReceived(const QString& sid)
{
    // The match is on the substring "received": "<sid>", so only a peer line with a space after
    // the colon is found.
    return lineObject(world->receiver.waitLine(("\"received\": \"" + sid + "\"").toUtf8(), TRANSFER_TIMEOUT_MS));
}

Outcome pushedToClient(int64_t size)
{
    Outcome outcome;
    // The receive stream is registered under a fresh sid before the job is sent, so the client is
    // waiting when the service opens the stream with that sid.
    const QString sid = TransferManager::getInstance()->generateSID();
    const auto session = TransferManager::getInstance()->startReceiveStream(QString(), sid, QString());
    bool ended = false;
    bool ok = false;
    QObject::connect(session.get(), &TransferSession::notifySessionEnded, [&](QString, bool success) {
        ended = true;
        ok = success;
    });
    // Peak growth is VmHWM after the transfer minus the resident size before it. For example,
    // 80,000 KiB before and a peak of 92,500 gives 12,500 KiB.
    const qint64 before = statusKiB("VmRSS:");
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    // The job asks the service to send size random bytes to the client's JID under this sid, and
    // to report under the same id.
    world->service.send({{"to", world->alice}, {"sid", sid}, {"random", static_cast<qint64>(size)}, {"id", sid}});
    // A timeout and an unsuccessful end both abandon the run before anything is timed or checked.
    if (!waitFor([&] { return ended; }, TRANSFER_TIMEOUT_MS) || !ok) {
        outcome.error = "the pushed stream did not complete";
        return outcome;
    }
    // The clock stops at the session's end signal. The service's "pushed" report and the hash
    // check below are not timed.
    outcome.clientSeconds = timer.elapsed() / 1000.0;
    outcome.peakKiB = static_cast<double>(statusKiB("VmHWM:") - before);
    const QJsonObject pushed = lineObject(world->service.waitLine(("\"pushed\": \"" + sid + "\"").toUtf8(), 30000));
    const QString path = session->getFilePath() + QLatin1Char('/') + session->getFileName();
    // The file must match the service's hash and also be exactly size bytes long.
    if (pushed.value("sha256").toString().toLatin1() != sha256File(path) || QFileInfo(path).size() != size)
        outcome.error = "the received file differs from the pushed bytes";
    // The received file is removed so repeated runs do not fill the temporary home.
    QFile::remove(path);

    // A UUID gives the baseline a sid distinct from the client's.
    const QString baselineSid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    timer.restart();
    world->service.send({{"to", world->bob}, {"sid", baselineSid}, {"random", static_cast<qint64>(size)}, {"id", baselineSid}});
    const QJsonObject received = bobReceived(baselineSid);
    // The baseline is timed from the job write to the receiving peer's "received" line.
    outcome.baselineSeconds = timer.elapsed() / 1000.0;
    const QJsonObject baselinePushed =
        lineObject(world->service.waitLine(("\"pushed\": \"" + baselineSid + "\"").toUtf8(), 30000));
    if (received.isEmpty() || received.value("sha256") != baselinePushed.value("sha256")
        || received.value("bytes").toInteger() != size)
        outcome.error = "slixmpp's transfer did not arrive intact";
    return outcome;
}

Outcome sentByClient(int64_t size, const QString& folder)
{
    Outcome outcome;
    QFile file(folder + QStringLiteral("/out.bin"));
    if (!file.open(QIODevice::WriteOnly)) {
        outcome.error = "cannot write the file to send";
        return outcome;
    }
    // Random bytes are written in 64 KiB blocks, and the last write is cut to what remains. For
    // example, 10 MiB is exactly 160 blocks, while 100,000 bytes is 65,536 plus 34,464.
    QByteArray block(64 * 1024, '\0');
    for (int64_t written = 0; written < size; written += block.size()) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        file.write(block.constData(), qMin<int64_t>(block.size(), size - written));
    }
    file.close();
    // The expected hash is taken before the transfer, so it is not timed.
    const QByteArray expected = sha256File(file.fileName());

    const qint64 before = statusKiB("VmRSS:");
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    const auto session = TransferManager::getInstance()->startSendStream(
        QString(), folder, QStringLiteral("out.bin"), std::make_shared<object_library::JabberId>(world->bob),
        QStringLiteral("application/octet-stream"), 4096);
    // The client is timed up to the receiving peer's report, not up to its own session end.
    const QJsonObject received = bobReceived(session->getSid());
    outcome.clientSeconds = timer.elapsed() / 1000.0;
    outcome.peakKiB = static_cast<double>(statusKiB("VmHWM:") - before);
    if (received.isEmpty() || received.value("sha256").toString().toLatin1() != expected)
        outcome.error = "Bob did not receive the client's file intact";
    // The file is removed only after the send session signals its end, with a 30 s bound.
    waitFor([&] { return session->hasSignalledEnd(); }, 30000);
    QFile::remove(file.fileName());

    const QString baselineSid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    timer.restart();
    world->sender.send({{"to", world->bob}, {"sid", baselineSid}, {"random", static_cast<qint64>(size)}, {"id", baselineSid}});
    const QJsonObject baseline = bobReceived(baselineSid);
    outcome.baselineSeconds = timer.elapsed() / 1000.0;
    const QJsonObject pushed =
        lineObject(world->sender.waitLine(("\"pushed\": \"" + baselineSid + "\"").toUtf8(), 30000));
    // Only the hashes are compared here, unlike the push case, which also checks the byte count.
    if (baseline.isEmpty() || baseline.value("sha256") != pushed.value("sha256"))
        outcome.error = "slixmpp's transfer did not arrive intact";
    return outcome;
}

void report(benchmark::State& state, double client, double baseline, double peakKiB, int iterations)
{
    // Times are means per iteration. The ratio is total client time over total baseline time, so
    // 2.0 means the client took twice as long. It is 0 when no baseline time was recorded.
    state.counters["client_s"] = client / iterations;
    state.counters["slixmpp_s"] = baseline / iterations;
    state.counters["ratio_vs_slixmpp"] = baseline > 0 ? client / baseline : 0;
    state.counters["peak_growth_MiB"] = peakKiB / 1024.0;
    // Both benchmarks write to one map. In the registered order, each 10 MiB run finds the 1 MiB
    // entry its own benchmark has just written. For example, 20,480 KiB against 4,096 gives 16
    // MiB.
    peakGrowth[state.range(0)] = peakKiB;
    if (state.range(0) > (1 << 20) && peakGrowth.count(1 << 20))
        state.counters["peak_over_1MB_MiB"] = (peakKiB - peakGrowth[1 << 20]) / 1024.0;
}

template <typename Run>
void measure(benchmark::State& state, Run run)
{
    // Without a server, every size is skipped rather than timed.
    if (!world) {
        state.SkipWithError("no test server");
        return;
    }
    double client = 0;
    double baseline = 0;
    double peak = 0;
    int iterations = 0;
    for (auto _ : state) {
        const Outcome outcome = run(state.range(0));
        if (!outcome.error.isEmpty()) {
            // The first failed iteration ends the benchmark, and no counters are reported.
            state.SkipWithError(outcome.error.toStdString().c_str());
            return;
        }
        // With UseManualTime, only the client's transfer counts toward the benchmark time. The
        // baseline and the checks are excluded.
        state.SetIterationTime(outcome.clientSeconds);
        client += outcome.clientSeconds;
        baseline += outcome.baselineSeconds;
        peak = qMax(peak, outcome.peakKiB);
        ++iterations;
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    // The floor of 1 avoids dividing by zero when no iteration ran.
    report(state, client, baseline, peak, qMax(iterations, 1));
}

void BM_PushedToClient(benchmark::State& state)
{
    measure(state, [](int64_t size) { return pushedToClient(size); });
}

void BM_SentByClient(benchmark::State& state)
{
    // One temporary folder holds the file to send for every iteration of this size.
    QTemporaryDir folder;
    measure(state, [&](int64_t size) { return sentByClient(size, folder.path()); });
}

// Under 65,535 blocks of 4096 bytes: slixmpp wraps its sequence numbers
// after 65534.
BENCHMARK(BM_PushedToClient)->Arg(1 << 20)->Arg(10 << 20)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
// Sizes of 1 MiB and 10 MiB make 256 and 2,560 blocks of 4096 bytes. Iterations(1) makes each size
// a single transfer.
BENCHMARK(BM_SentByClient)->Arg(1 << 20)->Arg(10 << 20)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // Settings and received files live in a throw-away home.
    QTemporaryDir home;
    // The home variables are set before the application object and before any settings are read,
    // so nothing touches the real home.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    QCoreApplication app(argc, argv);
    logging::LogManager::getInstance()->setCurrentLevel(logging::ERROR);
    benchmark::Initialize(&argc, argv);

    World environment;
    // Benchmarks still run when the start fails, but they all skip and report the error.
    if (environment.start())
        world = &environment;
    else
        fprintf(stderr, "ibb_transfer_bench: %s\n", qPrintable(environment.error()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // This also runs after a failed start, to stop whatever did start.
    environment.stop();
    // The exit code is 1 when no server could be brought up.
    return world ? 0 : 1;
}
