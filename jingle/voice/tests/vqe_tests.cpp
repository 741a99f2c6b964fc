// Echo cancellation with the playout as reverse stream: a far-end voice-like
// signal played out and heard back by the microphone is taken out of what
// the microphone sends, once the canceller has settled.
#include <gtest/gtest.h>

#include "voice/vqe.h"

#include <QRandomGenerator>

#include <cmath>
#include <vector>

namespace {

double vqeRms(const std::vector<int16_t>& s, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(to - from));
}

// Far-end signal: noise shaped into syllables, as echo cancellers expect speech.
std::vector<int16_t> farEnd(int frames)
{
    QRandomGenerator random(42);
    std::vector<int16_t> s(static_cast<size_t>(frames) * 160);
    for (size_t i = 0; i < s.size(); ++i) {
        const double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 3 * double(i) / 8000.0);
        s[i] = int16_t(envelope * (random.bounded(16000) - 8000));
    }
    return s;
}

TEST(Vqe, EchoOfThePlayoutIsTakenOut)
{
    constexpr int frames = 500; // 10 s
    const auto played = farEnd(frames);
    constexpr int echoDelay = 240; // 30 ms
    std::vector<int16_t> heard(played.size(), 0);
    for (size_t i = echoDelay; i < played.size(); ++i)
        heard[i] = int16_t(played[i - echoDelay] * 0.5);
    std::vector<int16_t> sent = heard;
    voice::Vqe vqe;
    ASSERT_TRUE(vqe.setEchoCancellation(true));
    for (int f = 0; f < frames; ++f) {
        vqe.analyzePlayout(played.data() + f * 160);
        vqe.processCapture(sent.data() + f * 160, 30);
    }
    const size_t from = 7 * 8000, to = played.size();
    EXPECT_LT(vqeRms(sent, from, to), vqeRms(heard, from, to) / 4);
}

TEST(Vqe, OffLeavesTheMicrophoneAlone)
{
    const auto played = farEnd(50);
    std::vector<int16_t> sent = played;
    voice::Vqe vqe;
    for (int f = 0; f < 50; ++f) {
        vqe.analyzePlayout(played.data() + f * 160);
        vqe.processCapture(sent.data() + f * 160, 30);
    }
    EXPECT_EQ(sent, played);
}

} // namespace
