// The machine's speaker (Qt Multimedia on a private PulseAudio with a null
// sink) across its end: a speaker closed after running dry leaves the sound
// server no request that answers into the closed stream's objects, and a
// speaker that ran dry plays again when fed.
//
// The program defines two PulseAudio functions itself (it exports its
// symbols), so Qt Multimedia's calls come here first and go on to the
// library: pa_stream_drain counts the drain requests that name a callback
// target, pa_stream_set_underflow_callback counts the underruns the server
// reports.
#include "pulsefixture.h"
#include "testsupport.h"
#include "voice/audiodevices.h"

#include <gtest/gtest.h>

#include <pulse/pulseaudio.h>

#include <QProcess>

#include <atomic>
#include <cmath>
#include <dlfcn.h>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

namespace {

std::atomic<int> g_drainsWithTarget{0};
std::atomic<int> g_underruns{0};

// Qt's underflow callback and its data, called from ours.
struct UnderflowHook {
    pa_stream_notify_cb_t callback;
    void* userdata;
};
std::mutex g_hooksLock;
std::list<UnderflowHook> g_hooks;

void countedUnderflow(pa_stream* stream, void* data)
{
    const auto* hook = static_cast<const UnderflowHook*>(data);
    hook->callback(stream, hook->userdata);
    ++g_underruns;
}

// PulseAudio's own function: libpulse is loaded by the sound module, in a
// scope of its own, so it is asked for by its library's name.
template<typename Function>
Function libraryFunction(const char* name)
{
    static void* const pulse = dlopen("libpulse.so.0", RTLD_LAZY | RTLD_LOCAL);
    return reinterpret_cast<Function>(dlsym(pulse ? pulse : RTLD_NEXT, name));
}

} // namespace

extern "C" pa_operation* pa_stream_drain(pa_stream* stream, pa_stream_success_cb_t callback, void* userdata)
{
    static const auto next = libraryFunction<decltype(&pa_stream_drain)>("pa_stream_drain");
    if (callback && userdata)
        ++g_drainsWithTarget;
    return next(stream, callback, userdata);
}

extern "C" void pa_stream_set_underflow_callback(pa_stream* stream, pa_stream_notify_cb_t callback, void* userdata)
{
    static const auto next =
        libraryFunction<decltype(&pa_stream_set_underflow_callback)>("pa_stream_set_underflow_callback");
    if (!callback) {
        next(stream, nullptr, nullptr);
        return;
    }
    std::lock_guard<std::mutex> lock(g_hooksLock);
    g_hooks.push_back({callback, userdata});
    next(stream, &countedUnderflow, &g_hooks.back());
}

namespace {

// One PulseAudio for the program, started before Qt Multimedia first looks
// for devices.
class PulseEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { server = std::make_unique<voice_testing::PulseServer>(QStringList{QStringLiteral("speaker")}); }
    void TearDown() override { server.reset(); }
    static inline std::unique_ptr<voice_testing::PulseServer> server;
};

::testing::Environment* const g_pulse = ::testing::AddGlobalTestEnvironment(new PulseEnvironment);

class QtSpeaker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELMORA_REQUIRE_PEER(PulseEnvironment::server && PulseEnvironment::server->ready(),
                             "pulseaudio with a null sink");
        const QList<voice::DeviceInfo> speakers = devices.playoutDevices();
        for (int i = 0; i < speakers.size(); ++i)
            if (speakers.at(i).id == QLatin1String("speaker"))
                index = i;
        ASSERT_GE(index, 0);
    }

    // Feeds `seconds` of a 1 kHz tone as fast as the speaker takes it, at
    // most `piece` samples a write.
    static bool play(voice::PlayoutStream& stream, double seconds, int piece = 1 << 30, int timeoutMs = 20000)
    {
        const int total = int(seconds * 8000);
        int written = 0;
        return test_support::waitUntil(
            [&] {
                for (int room = stream.wanted(); room > 0 && written < total;) {
                    const int count = std::min({room, total - written, piece});
                    std::vector<int16_t> samples(static_cast<size_t>(count));
                    for (int i = 0; i < count; ++i)
                        samples[size_t(i)] = int16_t(16000 * std::sin(2 * M_PI * 1000 * (written + i) / 8000.0));
                    stream.write(samples.data(), count);
                    written += count;
                    room -= count;
                }
                return written >= total;
            },
            timeoutMs);
    }

    // Waits until the server has reported the speaker run dry.
    static bool runDry(int underrunsBefore)
    {
        return test_support::waitUntil([&] { return g_underruns > underrunsBefore; }, 20000);
    }

    voice::QtAudioDevices devices;
    int index = -1;
};

TEST_F(QtSpeaker, ClosedAfterRunningDryLeavesNoRequestThatAnswersIntoIt)
{
    for (int round = 0; round < 3; ++round) {
        const int underruns = g_underruns;
        std::unique_ptr<voice::PlayoutStream> stream = devices.openPlayout(index);
        ASSERT_TRUE(stream);
        ASSERT_TRUE(play(*stream, 0.3));
        ASSERT_TRUE(runDry(underruns)) << "round " << round;
        stream.reset();
        EXPECT_EQ(g_drainsWithTarget, 0) << "round " << round;
    }
}

TEST_F(QtSpeaker, PlaysAgainWhenFedAfterRunningDry)
{
    std::unique_ptr<voice::PlayoutStream> stream = devices.openPlayout(index);
    ASSERT_TRUE(stream);
    const int underruns = g_underruns;
    ASSERT_TRUE(play(*stream, 0.3));
    ASSERT_TRUE(runDry(underruns));

    QProcess parec;
    parec.start(QStringLiteral("parec"), {QStringLiteral("--device=speaker.monitor"), QStringLiteral("--format=s16le"),
                                          QStringLiteral("--rate=8000"), QStringLiteral("--channels=1"),
                                          QStringLiteral("--latency-msec=20")});
    ASSERT_TRUE(parec.waitForStarted(test_support::scaled(5000)));
    QByteArray recorded;
    double peak = 0;
    qsizetype quiet = 0; // samples since the last loud one
    const auto listen = [&] {
        parec.waitForReadyRead(20);
        recorded += parec.readAllStandardOutput();
        const auto* s = reinterpret_cast<const qint16*>(recorded.constData());
        for (qsizetype i = 0; i < recorded.size() / 2; ++i) {
            const double level = std::abs(double(s[i]));
            peak = std::max(peak, level);
            quiet = level < 1000 ? quiet + 1 : 0;
        }
        recorded.remove(0, recorded.size() / 2 * 2);
    };
    // A quarter of a second of silence while nothing is fed (the server may
    // still be playing the end of the first tone when the recording starts),
    // then the tone.
    ASSERT_TRUE(test_support::waitUntil([&] { listen(); return quiet >= 2000; }, 10000))
        << "the dry stream keeps sounding, peak " << peak;
    peak = 0;
    EXPECT_TRUE(play(*stream, 1.0));
    test_support::waitUntil([&] { listen(); return peak > 8000; }, 10000);
    parec.kill();
    parec.waitForFinished(test_support::scaled(2000));
    EXPECT_GT(peak, 8000);
    EXPECT_FALSE(stream->failed());
}

// A speaker that ran dry plays again however its next sound arrives: the
// sound server waits for a full start-up buffer before it plays again, and
// the speaker must not wait for room that the server only makes by playing.
TEST_F(QtSpeaker, TakesEverySoundAfterRunningDryWhateverThePieces)
{
    std::unique_ptr<voice::PlayoutStream> stream = devices.openPlayout(index);
    ASSERT_TRUE(stream);
    // After running dry: a first piece (in samples), a pause, a second piece,
    // a pause, then the rest as fast as the speaker takes it.
    struct Start {
        int first;
        int second;
    };
    for (const Start start : {Start{160, 50}, Start{160, 150}, Start{100, 100}, Start{200, 30}, Start{50, 0},
                              Start{1, 1}, Start{240, 10}}) {
        const std::string where = std::to_string(start.first) + "+" + std::to_string(start.second);
        const int underruns = g_underruns;
        ASSERT_TRUE(play(*stream, 0.12, 1 << 30, 3000)) << where;
        ASSERT_TRUE(runDry(underruns)) << where;
        for (const int piece : {start.first, start.second}) {
            if (piece > 0) {
                const std::vector<int16_t> samples(size_t(piece), 12000);
                stream->write(samples.data(), piece);
            }
            test_support::processEventsFor(100);  // a pause of the writer
        }
        ASSERT_TRUE(play(*stream, 0.3, 1 << 30, 3000)) << where;
    }
    EXPECT_FALSE(stream->failed());
}

} // namespace
