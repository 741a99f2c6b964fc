// The sound player against a PulseAudio of its own whose only sink is a
// null sink (the voice engine's test PulseAudio): what reaches the sink's
// monitor is recorded with parec.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

#include "pulsefixture.h"
#include "testsupport.h"
#include "ui/toolkit/soundplayer.h"

using desktop_ui::SoundPlayer;

namespace {

class SoundServer : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The sink is named velmora_test, and parec records from velmora_test.monitor, so the two
        // names must stay in step.
        m_server = std::make_unique<voice_testing::PulseServer>(QStringList{QStringLiteral("velmora_test")});
        s_ready = m_server->ready();
        // A short sine tone as the sound file.
        s_wav = m_folder.filePath(QStringLiteral("tone.wav"));
        QProcess sox;
        // Writes 0.3 s of a 440 Hz sine from sox's null input, as 2 channels of 16-bit samples at
        // 44100 Hz; the endless-ring test waits against that 0.3 s length.
        sox.start(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                          QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                                          QStringLiteral("16"), s_wav, QStringLiteral("synth"),
                                          QStringLiteral("0.3"), QStringLiteral("sine"), QStringLiteral("440")});
        // A failed server start, a sox run longer than the scaled 5 s, or a nonzero exit leaves
        // s_ready false, and the tests that need it stop at VELMORA_REQUIRE_PEER.
        s_ready = s_ready && sox.waitForFinished(test_support::scaled(5000)) && sox.exitCode() == 0;
    }
    // Only the server is released here; m_folder and the files in it stay until the environment
    // object itself is destroyed.
    void TearDown() override { m_server.reset(); }
    static bool s_ready;
    static QString s_wav;
    // Temporary folder that holds the tone and each test's recording, removed together with the
    // environment.
    QTemporaryDir m_folder;

private:
    std::unique_ptr<voice_testing::PulseServer> m_server;
};

bool SoundServer::s_ready = false;
QString SoundServer::s_wav;

// Registered during static initialisation, so the environment exists before any test runs; gtest
// owns the object, and the pointer is kept only to reach m_folder.
SoundServer* const g_server = static_cast<SoundServer*>(::testing::AddGlobalTestEnvironment(new SoundServer));

// Reads the bytes as signed 16-bit samples, both channels alike, and returns their root mean
// square scaled so that full scale is about 1.0; two samples 16384 and -16384 give
// sqrt(16384²)/32768 = 0.5.
double rmsOf(const QByteArray& raw)
{
    const auto* samples = reinterpret_cast<const qint16*>(raw.constData());
    // An odd trailing byte is dropped, and an empty or one-byte buffer returns 0 instead of
    // dividing by zero.
    const qsizetype count = raw.size() / 2;
    if (count == 0)
        return 0;
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / count) / 32768.0;
}

} // namespace

TEST(SoundPlayerTest, PlayedSoundReachesTheSink)
{
    VELMORA_REQUIRE_PEER(SoundServer::s_ready, "pulseaudio with a null sink, and sox");
    ASSERT_TRUE(SoundPlayer::isAvailable());
    const QString recording = g_server->m_folder.filePath(QStringLiteral("recorded.raw"));
    QProcess parec;
    parec.setStandardOutputFile(recording);
    parec.start(QStringLiteral("parec"), {QStringLiteral("--device=velmora_test.monitor"), QStringLiteral("--raw"),
                                          QStringLiteral("--format=s16le"), QStringLiteral("--channels=2"),
                                          QStringLiteral("--rate=44100")});
    ASSERT_TRUE(parec.waitForStarted(test_support::scaled(5000)));
    // Recording (silence) before the sound starts.
    ASSERT_TRUE(test_support::waitUntil([&] { return QFileInfo(recording).size() > 0; }));
    SoundPlayer player(SoundPlayer::NOTIFICATION_SOUND, SoundServer::s_wav);
    EXPECT_EQ(player.fileName(), SoundServer::s_wav);
    player.play();
    // The first wait sees playback begin and the second sees it end, so a player that never starts
    // cannot pass by being finished all along.
    EXPECT_TRUE(test_support::waitUntil([&] { return !player.isFinished(); }, 5000));
    EXPECT_TRUE(test_support::waitUntil([&] { return player.isFinished(); }, 5000));
    // Lets the tail of the tone reach the monitor before parec is stopped.
    test_support::waitPeriod(300);
    parec.terminate();
    parec.waitForFinished(test_support::scaled(3000));
    // The RMS covers the whole recording, silence included, and silence alone gives 0, so the
    // value rises above 0.01 only when the tone reached the sink.
    EXPECT_GT(rmsOf(test_support::readFile(recording)), 0.01);
}

TEST(SoundPlayerTest, EndlessRingPlaysUntilStopped)
{
    VELMORA_REQUIRE_PEER(SoundServer::s_ready, "pulseaudio with a null sink, and sox");
    SoundPlayer ring(SoundPlayer::CALL_RING_TONE, SoundServer::s_wav);
    ring.setLoops(-1);
    EXPECT_EQ(ring.loops(), -1);
    ring.play();
    ASSERT_TRUE(test_support::waitUntil([&] { return !ring.isFinished(); }, 5000));
    // Well past the length of the tone (0.3 s).
    test_support::waitPeriod(1200);
    EXPECT_FALSE(ring.isFinished());
    ring.stop();
    // stop() also resets the loop count from -1 to 0.
    EXPECT_EQ(ring.loops(), 0);
    EXPECT_TRUE(test_support::waitUntil([&] { return ring.isFinished(); }, 3000));
}

TEST(SoundPlayerTest, StopWhenIdleLeavesItStoppedWithNoRepetitions)
{
    // No server is needed here: the file does not exist and play() is never called.
    SoundPlayer player(SoundPlayer::NOTIFICATION_SOUND, QStringLiteral("/nonexistent.wav"));
    player.stop();
    EXPECT_TRUE(player.isFinished());
    EXPECT_EQ(player.loops(), 0);
}
