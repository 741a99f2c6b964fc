// The sound module is loaded with the first thing that needs it and not
// before: G.711, an 8 kHz tone and voice processing left off need none of
// it; G.729, a tone at another rate or echo control load it. Each case runs
// in a fresh copy of this program (a death test re-run), where nothing has
// loaded the module yet.
#include <gtest/gtest.h>

#include "voice/audiocodecs.h"
#include "voice/soundmodule.h"
#include "voice/vqe.h"
#include "voice/wavfile.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>

namespace {

// Whether Qt Multimedia, which only the module links, is in this process.
bool multimediaMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6Multimedia");
}

// Exit status 0 when the module was not loaded before `first` and was loaded
// by `second`; 1..4 tell which check failed.
void loadedOnlyBy(const std::function<void()>& first, const std::function<void()>& second)
{
    if (voice::SoundModule::isLoaded() || multimediaMapped())
        std::_Exit(1);
    first();
    if (voice::SoundModule::isLoaded() || multimediaMapped())
        std::_Exit(2);
    second();
    if (!voice::SoundModule::isLoaded())
        std::_Exit(3);
    if (!multimediaMapped())
        std::_Exit(4);
    std::_Exit(0);
}

// A 16-bit mono WAV file of silence at the rate.
QString silentWav(const QTemporaryDir& dir, int rate)
{
    const QString path = dir.filePath(QStringLiteral("tone-%1.wav").arg(rate));
    voice::WavWriter writer;
    if (!writer.open(path, rate))
        return {};
    std::vector<int16_t> samples(size_t(rate) / 10, 0);
    writer.write(samples.data(), int(samples.size()));
    writer.close();
    return path;
}

class SoundModuleLoading : public ::testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(SoundModuleLoading, G711LeavesItOutAndG729LoadsIt)
{
    EXPECT_EXIT(loadedOnlyBy(
                    [] {
                        if (!voice::createEncoder(QStringLiteral("PCMU")) || !voice::createDecoder(QStringLiteral("PCMA"))
                            || voice::createDecoder(QStringLiteral("telephone-event")))
                            std::_Exit(5);
                    },
                    [] {
                        if (!voice::createEncoder(QStringLiteral("G729")))
                            std::_Exit(5);
                    }),
                ::testing::ExitedWithCode(0), "");
}

TEST_F(SoundModuleLoading, VoiceProcessingLeftOffLeavesItOutAndTurnedOnLoadsIt)
{
    EXPECT_EXIT(loadedOnlyBy(
                    [] {
                        voice::Vqe vqe;
                        if (!vqe.setEchoCancellation(false) || !vqe.setNoiseSuppression(false, 0) || vqe.active())
                            std::_Exit(5);
                    },
                    [] {
                        voice::Vqe vqe;
                        if (!vqe.setEchoCancellation(true) || !vqe.active())
                            std::_Exit(6);
                    }),
                ::testing::ExitedWithCode(0), "");
}

TEST_F(SoundModuleLoading, AToneAt8kHzLeavesItOutAndOneAt16kHzLoadsIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString narrow = silentWav(dir, 8000);
    const QString wide = silentWav(dir, 16000);
    ASSERT_FALSE(narrow.isEmpty());
    ASSERT_FALSE(wide.isEmpty());
    EXPECT_EXIT(loadedOnlyBy(
                    [&] {
                        const auto tone = voice::readWavMono8k(narrow);
                        if (!tone || tone->size() != 800)
                            std::_Exit(5);
                    },
                    [&] {
                        const auto tone = voice::readWavMono8k(wide);
                        if (!tone || tone->size() < 700 || tone->size() > 900)
                            std::_Exit(6);
                    }),
                ::testing::ExitedWithCode(0), "");
}

} // namespace
