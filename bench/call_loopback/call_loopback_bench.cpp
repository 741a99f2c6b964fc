// A full call between two clients of ours, each a velmora-callpeer process
// signed in at the test Prosody (alice calls bob, bob accepts, ICE chooses
// the host pair on loopback), carrying a click train through a private
// PulseAudio: the clicks are played into the sink "mouth", whose monitor
// source "mouth_mic" is alice's microphone, and recorded from the monitor of
// "ear", bob's speaker (bob's microphone and alice's speaker are "spare").
// The baseline, in the same run, is the voice_media benchmark's GStreamer
// pipeline (pulsesrc ! mulawenc ! rtppcmupay ! udpsink, and udpsrc !
// rtpjitterbuffer latency=60 ! rtppcmudepay ! mulawdec ! pulsesink) through
// the same PulseAudio; our callpeers use their default jitter delay (60 ms).
//
// One loop plays 20 ms and records 20 ms on one stream clock; the same loop
// straight from "ear" to its monitor gives the measurement's own floor,
// subtracted from every latency. Reported:
// - OursCall: one call; the set-up time from call() (alice prints "placing"
//   right before it) to the first click heard at bob's end, with a
//   click each 100 ms until 3 s after the answer; after a quiet second, a
//   click each 500 ms for the measured seconds: mouth-to-ear latency (median, 95th
//   percentile) and CPU seconds per call-minute of each process;
// - OursSuccessiveCalls: 20 calls of 3 s in a row, a click each 100 ms all
//   along: the median set-up time and each process's RSS after the first
//   and after the last call;
// - Ratios: latency and CPU against the baseline, RSS growth.
//
// VELMORA_CALL_BENCH_SECONDS sets the measured length of a call (60) and of
// the baseline; VELMORA_CALL_BENCH_CALLS the number of successive calls (20).
// VELMORA_CALL_BENCH_SMOKE=1 runs one call of 10 s and two successive calls,
// without the baseline, and fails when a call carried no sound or was not
// released. A Prosody is started from the test fixture unless
// VELMORA_PEERS_ENV names a running one.
#include <benchmark/benchmark.h>

#include "peers.h"
#include "pulsefixture.h"
#include "testsupport.h"

#include <pulse/simple.h>

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>
#include <unistd.h>

namespace {

constexpr int kRate = 8000;
constexpr int kFrame = 160; // 20 ms
constexpr int kFramesPerSecond = kRate / kFrame;

bool smoke()
{
    return qEnvironmentVariableIsSet("VELMORA_CALL_BENCH_SMOKE");
}

int setting(const char* variable, int fallback, int smokeValue)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(variable, &ok);
    return smoke() ? smokeValue : (ok && value > 0 ? value : fallback);
}

voice_testing::PulseServer& pulse()
{
    static voice_testing::PulseServer server({QStringLiteral("mouth"), QStringLiteral("ear"), QStringLiteral("spare")});
    return server;
}

double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

double rssMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

// Plays into one sink and records one source on one stream clock, a frame
// at a time; `eachFrame(f)` runs after frame f and says whether frame f + 1
// starts with a click (5 ms of 1 kHz) and whether to go on.
struct ClickLoop {
    std::vector<int16_t> recorded;
    std::vector<long> clicks; // sample positions of the clicks played
    bool ok = false;
};

struct FrameDecision {
    bool click = false;
    bool goOn = true;
};

ClickLoop playAndRecord(const char* sink, const char* source, int maxSeconds,
                        const std::function<FrameDecision(int)>& eachFrame)
{
    ClickLoop loop;
    pa_sample_spec format{PA_SAMPLE_S16LE, kRate, 1};
    pa_buffer_attr playAttr{uint32_t(-1), 4 * kFrame * 2, uint32_t(-1), uint32_t(-1), uint32_t(-1)};
    pa_buffer_attr recordAttr{uint32_t(-1), uint32_t(-1), uint32_t(-1), uint32_t(-1), kFrame * 2};
    int error = 0;
    pa_simple* recorder = pa_simple_new(nullptr, "call bench", PA_STREAM_RECORD, source, "ear", &format, nullptr,
                                        &recordAttr, &error);
    pa_simple* player = pa_simple_new(nullptr, "call bench", PA_STREAM_PLAYBACK, sink, "mouth", &format, nullptr,
                                      &playAttr, &error);
    if (!recorder || !player) {
        if (recorder)
            pa_simple_free(recorder);
        if (player)
            pa_simple_free(player);
        return loop;
    }
    bool click = false;
    const int frames = maxSeconds * kFramesPerSecond;
    loop.recorded.reserve(size_t(frames) * kFrame);
    for (int f = 0; f < frames; ++f) {
        int16_t out[kFrame] = {};
        if (click) {
            loop.clicks.push_back(long(f) * kFrame);
            for (int i = 0; i < 40; ++i)
                out[i] = int16_t(26000 * std::sin(2 * M_PI * 1000 * i / double(kRate)));
        }
        int16_t in[kFrame] = {};
        pa_simple_write(player, out, sizeof out, &error);
        pa_simple_read(recorder, in, sizeof in, &error);
        loop.recorded.insert(loop.recorded.end(), in, in + kFrame);
        const FrameDecision next = eachFrame(f);
        click = next.click;
        if (!next.goOn)
            break;
    }
    pa_simple_free(player);
    pa_simple_free(recorder);
    loop.ok = true;
    return loop;
}

// Onsets: the first loud sample after `quietSamples` of quiet, from `from`.
std::vector<long> onsets(const std::vector<int16_t>& recorded, long from, long quietSamples)
{
    std::vector<long> out;
    long quiet = quietSamples + 1;
    for (size_t i = size_t(std::max(0L, from)); i < recorded.size(); ++i) {
        if (std::abs(int(recorded[i])) > 3000) {
            if (quiet > quietSamples)
                out.push_back(long(i));
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return out;
}

// Each click from `from` pairs with the first onset after it within 450 ms;
// the latencies in ms.
std::vector<double> clickLatencies(const ClickLoop& loop, long from)
{
    const std::vector<long> found = onsets(loop.recorded, from, 1600);
    std::vector<double> latencies;
    size_t next = 0;
    for (long played : loop.clicks) {
        if (played < from)
            continue;
        while (next < found.size() && found[next] < played)
            ++next;
        if (next < found.size() && found[next] - played < 450 * 8) {
            latencies.push_back(double(found[next] - played) / 8.0);
            ++next;
        }
    }
    return latencies;
}

// The first loud sample at or after `from`, in samples; -1 when none.
long firstSound(const std::vector<int16_t>& recorded, long from)
{
    for (size_t i = size_t(std::max(0L, from)); i < recorded.size(); ++i)
        if (std::abs(int(recorded[i])) > 3000)
            return long(i);
    return -1;
}

double floorMs()
{
    static double floor = -1;
    if (floor < 0) {
        const ClickLoop loop = playAndRecord("ear", "ear.monitor", 5, [](int f) {
            return FrameDecision{f % 25 == 4, true};
        });
        floor = percentile(clickLatencies(loop, 0), 0.5);
    }
    return floor;
}

QString peersDir()
{
    return peers::prosodyDir();
}

// A Prosody for the callpeers: the one VELMORA_PEERS_ENV names when it
// answers, otherwise one started here (and stopped at the end).
bool ensureProsody(bool& started)
{
    return peers::ensureProsody(test_support::sourcePath(QStringLiteral(VELMORA_BENCH_FIXTURE)), started);
}

// One callpeer process; its output goes to a file that is read a frame at a
// time, never blocking (no event loop runs inside the click loop).
class CallPeer
{
public:
    ~CallPeer() { stop(); }
    void start(const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VELMORA_PEERS_ENV"), peersDir() + QStringLiteral("/prosody.env"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_log.open();
        m_out.open();
        m_process.setStandardErrorFile(m_log.fileName());
        m_process.setStandardOutputFile(m_out.fileName());
        m_reader.setFileName(m_out.fileName());
        m_reader.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        m_process.start(test_support::buildPath(QStringLiteral(VELMORA_CALLPEER)), arguments);
    }
    const QString& output()
    {
        const QByteArray more = m_reader.readAll();
        // Lines are taken whole only.
        m_pending += more;
        const int end = m_pending.lastIndexOf('\n');
        if (end >= 0) {
            m_output += QString::fromUtf8(m_pending.left(end + 1));
            m_pending.remove(0, end + 1);
        }
        return m_output;
    }
    bool waitFor(const QString& text, int timeoutMs)
    {
        return test_support::waitUntil(
            [&] { return output().contains(text) || m_process.state() == QProcess::NotRunning; }, timeoutMs) &&
               output().contains(text);
    }
    int count(const QString& text) { return output().count(text); }
    qint64 pid() const { return m_process.processId(); }
    // Asks the process itself: no event loop updates the state meanwhile.
    bool running() { return m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(0); }
    bool finish(int timeoutMs)
    {
        const bool ended = m_process.waitForFinished(test_support::scaled(timeoutMs));
        output();
        return ended && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(test_support::scaled(5000));
    }

    // The end of its log (standard error), for a failed run's message.
    QString logTail()
    {
        QFile file(m_log.fileName());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll().right(600)) : QString();
    }

private:
    QTemporaryFile m_log;
    QTemporaryFile m_out;
    QFile m_reader;
    QByteArray m_pending;
    QProcess m_process;
    QString m_output;
};

struct Result {
    bool ok = false;
    QString error;
    double medianMs = 0, p95Ms = 0;
    int clicks = 0;
    double cpuA = 0, cpuB = 0;     // seconds per call-minute
    double setupMs = 0;            // call() to the first click at the far end (median over the calls)
    double answeredMs = 0;         // call() to the established call at alice's end
    double firstSetupMs = 0;       // the first of the successive calls
    double rssFirstMb = 0, rssLastMb = 0; // the larger of the two processes
    int calls = 0;
};

QMap<QString, Result>& results()
{
    static QMap<QString, Result> r;
    return r;
}

void printResult(const QString& name, const Result& r)
{
    std::fprintf(stderr,
                 "%s: %s%d clicks, median %.1f ms, p95 %.1f ms, CPU %.3f / %.3f s per call-minute, set-up %.0f ms "
                 "(answered after %.0f ms, first of the calls %.0f ms), RSS %.1f -> %.1f MB over %d calls\n",
                 qPrintable(name), r.ok ? "" : qPrintable(QStringLiteral("FAILED (%1) ").arg(r.error)), r.clicks,
                 r.medianMs, r.p95Ms, r.cpuA, r.cpuB, r.setupMs, r.answeredMs, r.firstSetupMs, r.rssFirstMb,
                 r.rssLastMb, r.calls);
}

// alice and bob signed in on the benchmark's devices; bob takes `calls`
// calls, alice places them, each hung up `callMs` after it is answered.
struct Call {
    CallPeer alice;
    CallPeer bob;
    QString error;

    bool start(int calls, int callMs)
    {
        const QString count = QString::number(calls);
        const QString wait = QString::number(calls * (callMs + 20000) + 60000);
        bob.start({QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--accept"),
                   QStringLiteral("--mic-device"), QStringLiteral("spare_mic"), QStringLiteral("--speaker-device"),
                   QStringLiteral("ear"), QStringLiteral("--calls"), count, QStringLiteral("--wait"), wait});
        if (!bob.waitFor(QStringLiteral("ready "), 60000)) {
            error = QStringLiteral("bob: ") + bob.output().right(300);
            return false;
        }
        const QString bobJid = QRegularExpression(QStringLiteral("ready (\\S+)")).match(bob.output()).captured(1);
        alice.start({QStringLiteral("--user"), QStringLiteral("alice"), QStringLiteral("--call"), bobJid,
                     QStringLiteral("--mic-device"), QStringLiteral("mouth_mic"), QStringLiteral("--speaker-device"),
                     QStringLiteral("spare"), QStringLiteral("--calls"), count, QStringLiteral("--hangup-after"),
                     QString::number(callMs), QStringLiteral("--wait"), wait});
        return true;
    }
};

Result runOurCall(int seconds)
{
    Result result;
    if (!pulse().ready()) {
        result.error = QStringLiteral("no PulseAudio");
        return result;
    }
    const double floor = floorMs();
    Call call;
    // Hung up well after the measured seconds (which start 4 s after the
    // answer); the loop stops first.
    if (!call.start(1, (seconds + 30) * 1000)) {
        result.error = call.error;
        return result;
    }
    long calledAt = -1, measureFrom = -1, measureUntil = -1;
    double cpuStartA = 0, cpuStartB = 0;
    const ClickLoop loop = playAndRecord("mouth", "ear.monitor", seconds + 60, [&](int f) {
        const QString& said = call.alice.output();
        if (calledAt < 0 && said.contains(QStringLiteral("placing\n")))
            calledAt = long(f + 1) * kFrame;
        if (measureFrom < 0 && said.contains(QStringLiteral(" lastiq "))) {
            result.answeredMs = calledAt < 0 ? 0 : double(long(f + 1) * kFrame - calledAt) / 8.0;
            // 3 s more of the set-up clicks (the media starts after the
            // answer), a quiet second, then the measured part.
            measureFrom = long(f + 1 + 4 * kFramesPerSecond) * kFrame;
            measureUntil = measureFrom + long(seconds) * kRate;
        }
        const long next = long(f + 1) * kFrame;
        if (measureFrom >= 0 && next == measureFrom) {
            cpuStartA = cpuSeconds(call.alice.pid());
            cpuStartB = cpuSeconds(call.bob.pid());
        }
        if (measureFrom >= 0 && next >= measureUntil) {
            result.cpuA = (cpuSeconds(call.alice.pid()) - cpuStartA) / (seconds / 60.0);
            result.cpuB = (cpuSeconds(call.bob.pid()) - cpuStartB) / (seconds / 60.0);
            return FrameDecision{false, false};
        }
        // A click each 100 ms until 3 s after the answer, none in the quiet
        // second, then one each 500 ms.
        const bool settingUp = measureFrom < 0 || next < measureFrom - kRate;
        const bool click = settingUp ? (f + 1) % 5 == 0 : next >= measureFrom && (f + 1) % 25 == 0;
        return FrameDecision{click, call.alice.running() && call.bob.running()};
    });
    if (!loop.ok || calledAt < 0 || measureFrom < 0 || long(loop.recorded.size()) < measureUntil) {
        result.error = QStringLiteral("the call did not run: alice said %1 / %2")
                           .arg(call.alice.output().right(300), call.alice.logTail());
        return result;
    }
    const long heard = firstSound(loop.recorded, calledAt);
    result.setupMs = heard < 0 ? 0 : double(heard - calledAt) / 8.0;
    const std::vector<double> latencies = clickLatencies(loop, measureFrom);
    result.medianMs = percentile(latencies, 0.5) - floor;
    result.p95Ms = percentile(latencies, 0.95) - floor;
    result.clicks = int(latencies.size());
    result.rssFirstMb = result.rssLastMb = std::max(rssMb(call.alice.pid()), rssMb(call.bob.pid()));
    result.calls = 1;
    // At least half the clicks heard; the short run under ctest, on a machine
    // that may be loaded, asks only that the call carried sound (a starved
    // two-core machine can stretch the delay past the clicks' spacing, so
    // the measured clicks may not pair up there).
    result.ok = heard >= 0 && (smoke() || result.clicks >= seconds);
    if (!result.ok)
        result.error = QStringLiteral("%1 clicks heard").arg(result.clicks);
    return result;
}

Result runSuccessiveCalls(int calls, int callMs)
{
    Result result;
    if (!pulse().ready()) {
        result.error = QStringLiteral("no PulseAudio");
        return result;
    }
    Call call;
    if (!call.start(calls, callMs)) {
        result.error = call.error;
        return result;
    }
    std::vector<long> calledAt;
    int released = 0; // established calls released
    const ClickLoop loop = playAndRecord("mouth", "ear.monitor", calls * (callMs / 1000 + 20) + 60, [&](int f) {
        const QString& said = call.alice.output();
        if (said.count(QStringLiteral("placing\n")) > int(calledAt.size()))
            calledAt.push_back(long(f + 1) * kFrame);
        // Every call placed has ended, and `calls` of them were answered (a
        // call the callee could not take yet is placed again).
        const int answered = said.count(QStringLiteral(" lastiq "));
        const int nowReleased =
            said.count(QStringLiteral("state 4 ")) >= said.count(QStringLiteral("placing\n")) ? answered : released;
        if (nowReleased != released) {
            released = nowReleased;
            if (released == 1)
                result.rssFirstMb = std::max(rssMb(call.alice.pid()), rssMb(call.bob.pid()));
            if (released == calls)
                result.rssLastMb = std::max(rssMb(call.alice.pid()), rssMb(call.bob.pid()));
        }
        return FrameDecision{(f + 1) % 5 == 0, released < calls && call.alice.running()};
    });
    std::vector<double> setups;
    for (size_t i = 0; i < calledAt.size(); ++i) {
        const long heard = firstSound(loop.recorded, calledAt[i]);
        if (heard >= 0 && (i + 1 == calledAt.size() || heard < calledAt[i + 1]))
            setups.push_back(double(heard - calledAt[i]) / 8.0);
    }
    result.setupMs = percentile(setups, 0.5);
    result.firstSetupMs = setups.empty() ? 0 : setups.front();
    result.calls = released;
    result.ok = loop.ok && released == calls && int(setups.size()) >= (smoke() ? 1 : calls);
    if (!result.ok)
        result.error = QStringLiteral("%1 of %2 calls released, %3 heard; alice %4 said %5 / %6; bob %7 said %8")
                           .arg(released)
                           .arg(calls)
                           .arg(setups.size())
                           .arg(call.alice.running() ? QStringLiteral("(running)") : QString())
                           .arg(call.alice.output().right(600), call.alice.logTail())
                           .arg(call.bob.running() ? QStringLiteral("(running)") : QString())
                           .arg(call.bob.output().right(600));
    call.alice.finish(30000);
    call.bob.finish(30000);
    return result;
}

Result runBaseline(int seconds)
{
    Result result;
    if (!pulse().ready()) {
        result.error = QStringLiteral("no PulseAudio");
        return result;
    }
    const double floor = floorMs();
    QProcess sender, receiver;
    const int port = 43000 + int(QCoreApplication::applicationPid() % 1000) * 2;
    sender.start(QStringLiteral("gst-launch-1.0"),
                 {QStringLiteral("-q"), QStringLiteral("pulsesrc"), QStringLiteral("device=mouth_mic"), QStringLiteral("!"),
                  QStringLiteral("audio/x-raw,rate=8000,channels=1"), QStringLiteral("!"), QStringLiteral("mulawenc"),
                  QStringLiteral("!"), QStringLiteral("rtppcmupay"), QStringLiteral("!"), QStringLiteral("udpsink"),
                  QStringLiteral("host=127.0.0.1"), QStringLiteral("port=%1").arg(port)});
    receiver.start(QStringLiteral("gst-launch-1.0"),
                   {QStringLiteral("-q"), QStringLiteral("udpsrc"), QStringLiteral("address=127.0.0.1"),
                    QStringLiteral("port=%1").arg(port),
                    QStringLiteral("caps=application/x-rtp,media=audio,clock-rate=8000,encoding-name=PCMU,payload=0"),
                    QStringLiteral("!"), QStringLiteral("rtpjitterbuffer"), QStringLiteral("latency=60"),
                    QStringLiteral("!"), QStringLiteral("rtppcmudepay"), QStringLiteral("!"), QStringLiteral("mulawdec"),
                    QStringLiteral("!"), QStringLiteral("pulsesink"), QStringLiteral("device=ear")});
    if (!sender.waitForStarted(test_support::scaled(5000)) || !receiver.waitForStarted(test_support::scaled(5000))) {
        result.error = QStringLiteral("gst-launch-1.0 did not start");
        return result;
    }
    // The pipelines reach PLAYING: wait for the receiver's first sound.
    const ClickLoop warmUp = playAndRecord("mouth", "ear.monitor", 10, [](int f) {
        return FrameDecision{f % 5 == 4, true};
    });
    const double cpuStartA = cpuSeconds(sender.processId()), cpuStartB = cpuSeconds(receiver.processId());
    const ClickLoop loop = playAndRecord("mouth", "ear.monitor", seconds, [](int f) {
        return FrameDecision{(f + 1) % 25 == 0, true};
    });
    result.cpuA = (cpuSeconds(sender.processId()) - cpuStartA) / (seconds / 60.0);
    result.cpuB = (cpuSeconds(receiver.processId()) - cpuStartB) / (seconds / 60.0);
    result.rssFirstMb = result.rssLastMb = std::max(rssMb(sender.processId()), rssMb(receiver.processId()));
    sender.kill();
    receiver.kill();
    sender.waitForFinished(test_support::scaled(3000));
    receiver.waitForFinished(test_support::scaled(3000));
    const std::vector<double> latencies = clickLatencies(loop, 0);
    result.medianMs = percentile(latencies, 0.5) - floor;
    result.p95Ms = percentile(latencies, 0.95) - floor;
    result.clicks = int(latencies.size());
    result.ok = warmUp.ok && result.clicks >= seconds;
    if (!result.ok)
        result.error = QStringLiteral("%1 clicks heard").arg(result.clicks);
    return result;
}

void report(benchmark::State& state, const QString& name, const Result& r)
{
    results()[name] = r;
    printResult(name, r);
    if (!r.ok)
        state.SkipWithError(qPrintable(r.error));
    state.counters["latency_median_ms"] = r.medianMs;
    state.counters["latency_p95_ms"] = r.p95Ms;
    state.counters["clicks"] = r.clicks;
    state.counters["cpu_s_per_call_min_a"] = r.cpuA;
    state.counters["cpu_s_per_call_min_b"] = r.cpuB;
    state.counters["setup_ms"] = r.setupMs;
    state.counters["answered_ms"] = r.answeredMs;
    state.counters["first_setup_ms"] = r.firstSetupMs;
    state.counters["rss_first_mb"] = r.rssFirstMb;
    state.counters["rss_last_mb"] = r.rssLastMb;
    state.counters["calls"] = r.calls;
}

void BM_GStreamerPcmuBaseline(benchmark::State& state)
{
    for (auto _ : state) {
        const Result r = runBaseline(setting("VELMORA_CALL_BENCH_SECONDS", 60, 10));
        state.SetIterationTime(std::max(0.001, r.medianMs / 1000.0));
        report(state, QStringLiteral("baseline"), r);
    }
}

void BM_OursCall(benchmark::State& state)
{
    for (auto _ : state) {
        const Result r = runOurCall(setting("VELMORA_CALL_BENCH_SECONDS", 60, 10));
        state.SetIterationTime(std::max(0.001, r.medianMs / 1000.0));
        report(state, QStringLiteral("call"), r);
    }
}

void BM_OursSuccessiveCalls(benchmark::State& state)
{
    for (auto _ : state) {
        const Result r = runSuccessiveCalls(setting("VELMORA_CALL_BENCH_CALLS", 20, 2), 3000);
        state.SetIterationTime(std::max(0.001, r.setupMs / 1000.0));
        report(state, QStringLiteral("successive"), r);
    }
}

// Targets: latency <= 1.3 x the baseline's, CPU <= 2 x, RSS flat over the
// successive calls.
void BM_Ratios(benchmark::State& state)
{
    for (auto _ : state) {
        const auto& r = results();
        if (!r.value(QStringLiteral("baseline")).ok || !r.value(QStringLiteral("call")).ok) {
            state.SkipWithError("no baseline or no call in this run");
            continue;
        }
        const Result base = r.value(QStringLiteral("baseline"));
        const Result call = r.value(QStringLiteral("call"));
        const double baseCpu = std::max(1e-3, (base.cpuA + base.cpuB) / 2);
        const double latencyRatio = call.medianMs / std::max(1.0, base.medianMs);
        const double cpuRatio = (call.cpuA + call.cpuB) / 2 / baseCpu;
        state.counters["latency_ratio"] = latencyRatio;
        state.counters["cpu_ratio"] = cpuRatio;
        state.counters["setup_ms"] = call.setupMs;
        std::printf("call_loopback ratios: latency %.2f (target <= 1.3), CPU %.2f (target <= 2), set-up %.0f ms",
                    latencyRatio, cpuRatio, call.setupMs);
        if (r.value(QStringLiteral("successive")).ok) {
            const Result successive = r.value(QStringLiteral("successive"));
            state.counters["rss_growth_mb"] = successive.rssLastMb - successive.rssFirstMb;
            state.counters["setup_median_ms"] = successive.setupMs;
            std::printf(", RSS growth %.1f MB over %d calls (target flat), median set-up %.0f ms",
                        successive.rssLastMb - successive.rssFirstMb, successive.calls, successive.setupMs);
        }
        std::printf("\n");
        state.SetIterationTime(0.001);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool startedProsody = false;
    if (!ensureProsody(startedProsody)) {
        std::fprintf(stderr, "call_loopback: no Prosody\n");
        return 1;
    }
    if (!smoke())
        benchmark::RegisterBenchmark("GStreamerPcmuBaseline", BM_GStreamerPcmuBaseline)
            ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OursCall", BM_OursCall)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OursSuccessiveCalls", BM_OursSuccessiveCalls)
        ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    if (!smoke())
        benchmark::RegisterBenchmark("Ratios", BM_Ratios)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (startedProsody)
        QProcess::execute(QStringLiteral("bash"),
                          {test_support::sourcePath(QStringLiteral(VELMORA_BENCH_FIXTURE)), QStringLiteral("stop"), peersDir()});
    // The short run under ctest fails when a call did not carry the clicks.
    bool allOk = true;
    for (const Result& r : results())
        allOk = allOk && r.ok;
    return smoke() && !allOk ? 1 : 0;
}
