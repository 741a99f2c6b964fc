// Two voice engines of ours, one process each, carrying a click train over
// RTP on 127.0.0.1 through a private PulseAudio: the clicks are played into
// the sink "mouth", whose monitor is the sender's microphone, and recorded
// from the monitor of "ear", the receiver's speaker. The baseline is
// GStreamer (pulsesrc ! mulawenc ! rtppcmupay ! udpsink, and udpsrc !
// rtpjitterbuffer ! rtppcmudepay ! mulawdec ! pulsesink) through the same
// PulseAudio at the same jitter delay (60 ms).
//
// The clicks are played and recorded by this program on one stream clock
// (one loop writes 20 ms and reads 20 ms); the same loop straight from
// "ear" to its monitor gives the measurement's own floor, subtracted from
// every figure. Reported per run: mouth-to-ear latency (median and 95th
// percentile), CPU seconds per call-minute of each process, RSS of each
// process at the start and at the end; then the ratios to the baseline.
//
// VELMORA_VOICE_BENCH_SECONDS sets the length of a run (60); our PCMU run
// lasts VELMORA_VOICE_BENCH_RSS_SECONDS (600) for the RSS figure.
// VELMORA_VOICE_BENCH_SMOKE=1 runs 10 s of our PCMU alone.
#include <benchmark/benchmark.h>

#include "pulsefixture.h"
#include "testsupport.h"

#include <pulse/simple.h>

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// 8 kHz mono with 160 samples per frame gives 20 ms per frame, so 50 frames make one second.
constexpr int kRate = 8000;
constexpr int kFrame = 160;
constexpr int kClickEvery = 25; // frames: one click each 500 ms

// The default ok = false stands for a call that could not start or measure.
struct RunResult {
    double medianMs = 0, p95Ms = 0;
    int clicks = 0;
    double cpuSender = 0, cpuReceiver = 0; // seconds per call-minute
    double rssStartMb = 0, rssEndMb = 0;   // the larger of the two processes
    bool ok = false;
};

// Filled by runCall() under each run's name and read by BM_Ratios, which therefore has to run
// after the other benchmarks.
QMap<QString, RunResult>& results()
{
    static QMap<QString, RunResult> r;
    return r;
}

voice_testing::PulseServer& pulse()
{
    // Created once, on first use, with three sinks. The measurements use the monitors of "mouth"
    // and "ear", and "spare" takes the output that is not measured.
    static voice_testing::PulseServer server(
        {QStringLiteral("mouth"), QStringLiteral("ear"), QStringLiteral("spare")});
    return server;
}

bool smoke()
{
    return qEnvironmentVariableIsSet("VELMORA_VOICE_BENCH_SMOKE");
}

int seconds(const char* variable, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(variable, &ok);
    // Smoke mode forces 10 s. Otherwise a missing, unparsable or non-positive value falls back to
    // the default.
    return smoke() ? 10 : (ok && value > 0 ? value : fallback);
}

// Plays the click train into `sink` and records `source` for `secondsLong`;
// the latency of every click found, in ms, on the one stream clock.
std::vector<double> clickLatencies(const char* sink, const char* source, int secondsLong,
                                   const std::function<void()>& eachSecond = {})
{
    // Both streams use S16 mono at 8 kHz, matching the 20 ms frames written and read below.
    pa_sample_spec format{PA_SAMPLE_S16LE, kRate, 1};
    // tlength is 1280 bytes, which is 4 frames or 80 ms of playback buffer. uint32_t(-1) leaves
    // the other fields to the server.
    pa_buffer_attr playAttr{uint32_t(-1), 4 * kFrame * 2, uint32_t(-1), uint32_t(-1), uint32_t(-1)};
    // fragsize is 320 bytes, one 20 ms frame, so each read returns after about one frame.
    pa_buffer_attr recordAttr{uint32_t(-1), uint32_t(-1), uint32_t(-1), uint32_t(-1), kFrame * 2};
    int error = 0;
    pa_simple* recorder = pa_simple_new(nullptr, "voice bench", PA_STREAM_RECORD, source, "ear", &format, nullptr,
                                        &recordAttr, &error);
    pa_simple* player = pa_simple_new(nullptr, "voice bench", PA_STREAM_PLAYBACK, sink, "mouth", &format, nullptr,
                                      &playAttr, &error);
    std::vector<double> latencies;
    // If either stream fails, both are freed and an empty list is returned; percentile() then
    // gives 0.
    if (!recorder || !player) {
        if (recorder)
            pa_simple_free(recorder);
        if (player)
            pa_simple_free(player);
        return latencies;
    }
    // Example: 60 s gives 60 * 8000 / 160 = 3000 frames.
    const int frames = secondsLong * kRate / kFrame;
    std::vector<int16_t> recorded(size_t(frames) * kFrame);
    std::vector<long> played;
    // Each pass writes one frame and reads one frame, which ties playback and capture to the same
    // sample count. Positions in `recorded` and in `played` are therefore comparable.
    for (int f = 0; f < frames; ++f) {
        int16_t out[kFrame] = {};
        // Clicks start at frame 5 (100 ms) and repeat every 25 frames, giving 120 clicks in 60 s.
        if (f % kClickEvery == 5) {
            // Stored in samples from the start, the same unit as the indices into `recorded`.
            played.push_back(long(f) * kFrame);
            for (int i = 0; i < 40; ++i) // 5 ms of 1 kHz
                out[i] = int16_t(26000 * std::sin(2 * M_PI * 1000 * i / double(kRate)));
        }
        pa_simple_write(player, out, sizeof out, &error);
        pa_simple_read(recorder, recorded.data() + size_t(f) * kFrame, kFrame * 2, &error);
        // Called at frames 0, 50, 100 and so on, once per second of audio.
        if (eachSecond && f % 50 == 0)
            eachSecond();
    }
    pa_simple_free(player);
    pa_simple_free(recorder);
    // Onsets: the first loud sample after 200 ms of quiet.
    std::vector<long> onsets;
    long quiet = 0;
    for (size_t i = 0; i < recorded.size(); ++i) {
        // The 3000 threshold and the 1600-sample (200 ms) quiet gap keep the rest of a click from
        // counting as a new onset.
        if (std::abs(int(recorded[i])) > 3000) {
            if (quiet > 1600)
                onsets.push_back(long(i));
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    // Each click pairs with the first onset after it, within 450 ms.
    size_t next = 0;
    for (long p : played) {
        while (next < onsets.size() && onsets[next] < p)
            ++next;
        // 450 ms is 3600 samples. Example: a click at 800 and an onset at 1520 give 720 samples,
        // and 720 / 8 = 90 ms.
        if (next < onsets.size() && onsets[next] - p < 450 * 8) {
            latencies.push_back(double(onsets[next] - p) / 8.0);
            // Advancing past the used onset keeps one onset from pairing with two clicks.
            ++next;
        }
    }
    return latencies;
}

double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // Nearest rank on a sorted copy, at index round(q * (n - 1)). For 20 values, q = 0.95 gives
    // 18.05 + 0.5, which truncates to 18.
    return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

double floorMs()
{
    // -1 marks "not measured yet". The 5 s loop from "ear" to its own monitor runs once, and later
    // calls reuse its result, including a 0 from a failed loop.
    static double floor = -1;
    if (floor < 0)
        floor = percentile(clickLatencies("ear", "ear.monitor", 5), 0.5);
    return floor;
}

double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The line is split after the ")" that ends the command name, so index 0 is the state and
    // indices 11 and 12 are utime and stime, in clock ticks.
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

bool waitReady(QProcess& p)
{
    // Waits up to 100 reads of 100 ms (about 10 s, unscaled) for "ready", and fails early if the
    // peer exits.
    if (!p.waitForStarted(test_support::scaled(5000)))
        return false;
    QByteArray output;
    for (int i = 0; i < 100; ++i) {
        p.waitForReadyRead(100);
        output += p.readAllStandardOutput();
        if (output.contains("ready"))
            return true;
        if (p.state() != QProcess::Running)
            return false;
    }
    return false;
}

RunResult runCall(const QString& name, bool ours, const QString& codec, bool vqe, int secondsLong)
{
    RunResult result;
    if (!pulse().ready())
        return result;
    QProcess sender, receiver;
    // The ports are derived from the PID. Example: PID 12345 gives 41000 + 345 * 4 = 42380, and
    // 42382 for portB.
    const int portA = 41000 + int(QCoreApplication::applicationPid() % 1000) * 4;
    const int portB = portA + 2;
    if (ours) {
        const QString peer = QCoreApplication::applicationDirPath() + QStringLiteral("/voice_media_peer");
        // The sender captures mouth_mic and plays into "spare". The receiver captures spare_mic
        // and plays into "ear", so only the receiver's output reaches the recorded monitor.
        sender.start(peer, {QString::number(portA), QString::number(portB), codec, QStringLiteral("mouth_mic"),
                            QStringLiteral("spare"), QString::number(vqe ? 1 : 0)});
        receiver.start(peer, {QString::number(portB), QString::number(portA), codec, QStringLiteral("spare_mic"),
                              QStringLiteral("ear"), QString::number(vqe ? 1 : 0)});
        if (!waitReady(sender) || !waitReady(receiver)) {
            std::fprintf(stderr, "%s: a peer did not start: %s %s\n", qPrintable(name),
                         sender.readAllStandardError().constData(), receiver.readAllStandardError().constData());
            sender.kill();
            receiver.kill();
            sender.waitForFinished(test_support::scaled(3000));
            receiver.waitForFinished(test_support::scaled(3000));
            return result;
        }
    } else {
        // The baseline sends one way only, to portB, where the receiver pipeline listens.
        sender.start(QStringLiteral("gst-launch-1.0"),
                     {QStringLiteral("-q"), QStringLiteral("pulsesrc"), QStringLiteral("device=mouth_mic"),
                      QStringLiteral("!"), QStringLiteral("audio/x-raw,rate=8000,channels=1"), QStringLiteral("!"),
                      QStringLiteral("mulawenc"), QStringLiteral("!"), QStringLiteral("rtppcmupay"), QStringLiteral("!"),
                      QStringLiteral("udpsink"), QStringLiteral("host=127.0.0.1"),
                      QStringLiteral("port=%1").arg(portB)});
        receiver.start(QStringLiteral("gst-launch-1.0"),
                       {QStringLiteral("-q"), QStringLiteral("udpsrc"), QStringLiteral("address=127.0.0.1"),
                        QStringLiteral("port=%1").arg(portB),
                        QStringLiteral("caps=application/x-rtp,media=audio,clock-rate=8000,encoding-name=PCMU,payload=0"),
                        QStringLiteral("!"), QStringLiteral("rtpjitterbuffer"), QStringLiteral("latency=60"),
                        QStringLiteral("!"), QStringLiteral("rtppcmudepay"), QStringLiteral("!"),
                        QStringLiteral("mulawdec"), QStringLiteral("!"), QStringLiteral("pulsesink"),
                        QStringLiteral("device=ear")});
        // gst-launch prints no ready line, so the code waits a fixed second after start instead.
        if (!sender.waitForStarted(test_support::scaled(5000)) || !receiver.waitForStarted(test_support::scaled(5000)))
            return result;
        QThread::msleep(1000); // pipelines reach PLAYING
    }
    // CPU time is sampled right before and right after the click run, so startup is excluded.
    const qint64 senderPid = sender.processId(), receiverPid = receiver.processId();
    const double cpuStartS = cpuSeconds(senderPid), cpuStartR = cpuSeconds(receiverPid);
    int second = 0;
    const auto latencies = clickLatencies("mouth", "ear.monitor", secondsLong, [&] {
        // The tenth callback comes at frame 450, 9 s into the run, so the start RSS is taken after
        // warm-up.
        if (++second == 10)
            result.rssStartMb = std::max(rssMb(senderPid), rssMb(receiverPid));
    });
    result.rssEndMb = std::max(rssMb(senderPid), rssMb(receiverPid));
    // Example: 6 CPU seconds over a 600 s run gives 6 / 10 = 0.6 s per call-minute.
    const double minutes = secondsLong / 60.0;
    result.cpuSender = (cpuSeconds(senderPid) - cpuStartS) / minutes;
    result.cpuReceiver = (cpuSeconds(receiverPid) - cpuStartR) / minutes;
    sender.kill();
    receiver.kill();
    sender.waitForFinished(test_support::scaled(3000));
    receiver.waitForFinished(test_support::scaled(3000));
    // The floor is measured after the peers are killed, the first time any run reaches this line.
    const double floor = floorMs();
    result.medianMs = percentile(latencies, 0.5) - floor;
    result.p95Ms = percentile(latencies, 0.95) - floor;
    result.clicks = int(latencies.size());
    result.ok = result.clicks >= secondsLong; // at least half the clicks heard
    // Stored even when ok is false, so BM_Ratios also uses a run that heard few clicks.
    results()[name] = result;
    std::fprintf(stderr, "%s: %d clicks, median %.1f ms, p95 %.1f ms, CPU %.3f / %.3f s per call-minute, RSS %.1f -> %.1f MB\n",
                 qPrintable(name), result.clicks, result.medianMs, result.p95Ms, result.cpuSender, result.cpuReceiver,
                 result.rssStartMb, result.rssEndMb);
    return result;
}

// The counters are set even for a skipped run, so the figures stay visible.
void report(benchmark::State& state, const RunResult& r)
{
    if (!r.ok)
        state.SkipWithError("the call carried no clicks (no PulseAudio, or a peer failed)");
    state.counters["latency_median_ms"] = r.medianMs;
    state.counters["latency_p95_ms"] = r.p95Ms;
    state.counters["clicks"] = r.clicks;
    state.counters["cpu_s_per_call_min_sender"] = r.cpuSender;
    state.counters["cpu_s_per_call_min_receiver"] = r.cpuReceiver;
    state.counters["rss_start_mb"] = r.rssStartMb;
    state.counters["rss_end_mb"] = r.rssEndMb;
}

void BM_GStreamerPcmuBaseline(benchmark::State& state)
{
    for (auto _ : state) {
        const RunResult r = runCall(QStringLiteral("baseline"), false, QStringLiteral("PCMU"), false,
                                    seconds("VELMORA_VOICE_BENCH_SECONDS", 60));
        // The iteration time is the median latency in seconds, at least 1 ms, so the benchmark's
        // time column shows latency.
        state.SetIterationTime(std::max(0.001, r.medianMs / 1000.0));
        report(state, r);
    }
}

void BM_OursPcmu(benchmark::State& state)
{
    for (auto _ : state) {
        const RunResult r = runCall(QStringLiteral("pcmu"), true, QStringLiteral("PCMU"), false,
                                    seconds("VELMORA_VOICE_BENCH_RSS_SECONDS", 600));
        state.SetIterationTime(std::max(0.001, r.medianMs / 1000.0));
        report(state, r);
    }
}

void BM_OursAmr(benchmark::State& state)
{
    for (auto _ : state) {
        const RunResult r = runCall(QStringLiteral("amr"), true, QStringLiteral("AMR"), false,
                                    seconds("VELMORA_VOICE_BENCH_SECONDS", 60));
        state.SetIterationTime(std::max(0.001, r.medianMs / 1000.0));
        report(state, r);
    }
}

void BM_OursPcmuWithVqe(benchmark::State& state)
{
    for (auto _ : state) {
        const RunResult r = runCall(QStringLiteral("pcmu_vqe"), true, QStringLiteral("PCMU"), true,
                                    seconds("VELMORA_VOICE_BENCH_SECONDS", 60));
        state.SetIterationTime(std::max(0.001, r.medianMs / 1000.0));
        report(state, r);
    }
}

// Targets: latency <= 1.3 x the baseline's, CPU <= 2 x (VQE off), RSS flat.
void BM_Ratios(benchmark::State& state)
{
    for (auto _ : state) {
        const auto& r = results();
        if (!r.contains(QStringLiteral("baseline")) || !r.contains(QStringLiteral("pcmu"))) {
            state.SkipWithError("no baseline in this run");
            continue;
        }
        const RunResult base = r.value(QStringLiteral("baseline"));
        // A run's CPU figure is the mean of sender and receiver. The floors of 1e-3 s for CPU and
        // 1 ms for latency avoid dividing by zero.
        const double baseCpu = std::max(1e-3, (base.cpuSender + base.cpuReceiver) / 2);
        auto cpu = [](const RunResult& x) { return (x.cpuSender + x.cpuReceiver) / 2; };
        const RunResult pcmu = r.value(QStringLiteral("pcmu"));
        state.counters["latency_ratio_pcmu"] = pcmu.medianMs / std::max(1.0, base.medianMs);
        state.counters["cpu_ratio_pcmu"] = cpu(pcmu) / baseCpu;
        state.counters["rss_growth_pcmu_mb"] = pcmu.rssEndMb - pcmu.rssStartMb;
        // The AMR and VQE ratios appear only when those runs stored results.
        if (r.contains(QStringLiteral("amr"))) {
            const RunResult amr = r.value(QStringLiteral("amr"));
            state.counters["latency_ratio_amr"] = amr.medianMs / std::max(1.0, base.medianMs);
            state.counters["cpu_ratio_amr"] = cpu(amr) / baseCpu;
        }
        if (r.contains(QStringLiteral("pcmu_vqe")))
            state.counters["cpu_ratio_pcmu_vqe_on"] = cpu(r.value(QStringLiteral("pcmu_vqe"))) / baseCpu;
        std::printf("voice_media ratios: latency PCMU %.2f (target <= 1.3), CPU PCMU %.2f (target <= 2), "
                    "RSS growth %.1f MB\n",
                    pcmu.medianMs / std::max(1.0, base.medianMs), cpu(pcmu) / baseCpu,
                    pcmu.rssEndMb - pcmu.rssStartMb);
        // A token time, since the real figures are in the counters.
        state.SetIterationTime(0.001);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Benchmarks run in registration order, so Ratios comes last. Smoke mode registers only
    // OursPcmu.
    if (!smoke())
        benchmark::RegisterBenchmark("GStreamerPcmuBaseline", BM_GStreamerPcmuBaseline)
            ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OursPcmu", BM_OursPcmu)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    if (!smoke()) {
        benchmark::RegisterBenchmark("OursAmr", BM_OursAmr)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("OursPcmuWithVqe", BM_OursPcmuWithVqe)
            ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Ratios", BM_Ratios)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    }
    // Flags are parsed after the registrations, and RunSpecifiedBenchmarks then runs the
    // registered set.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
