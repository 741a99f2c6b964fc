// The codecs and the packet readers on their own: G.711 against the values
// of the ITU tables, AMR through every frame type and back, the RTP header,
// the jitter buffer's bounds and the WAV reader's bounds.
#include <gtest/gtest.h>

#include "voice/audiocodecs.h"
#include "voice/g711.h"
#include "voice/jitterbuffer.h"
#include "voice/rtppacket.h"
#include "voice/wavfile.h"

extern "C" {
#include <opencore-amrnb/interf_enc.h>
}

#include <QtEndian>

#include <cmath>

namespace {

struct G711Case {
    const char* law;
    int16_t linear;
    uint8_t code;
};

class G711Table : public ::testing::TestWithParam<G711Case>
{
};

// Codes of G.711 Tables 1a/1b and 2a/2b (the encoded character after
// inversion of the even bits for A-law, all bits for mu-law), taken at the
// decision values scaled to 16 bits.
TEST_P(G711Table, EncodesAndDecodesAsTheRecommendation)
{
    const G711Case c = GetParam();
    if (std::string(c.law) == "mu") {
        EXPECT_EQ(voice::linearToUlaw(c.linear), c.code);
    } else {
        EXPECT_EQ(voice::linearToAlaw(c.linear), c.code);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, G711Table,
                         ::testing::Values(G711Case{"mu", 0, 0xFF}, G711Case{"mu", -1, 0x7F},
                                           G711Case{"mu", 32767, 0x80}, G711Case{"mu", -32768, 0x00},
                                           G711Case{"mu", 1000, 0xCE}, G711Case{"mu", -1000, 0x4E},
                                           G711Case{"a", 0, 0xD5}, G711Case{"a", -1, 0x55},
                                           G711Case{"a", 32767, 0xAA}, G711Case{"a", -32768, 0x2A},
                                           G711Case{"a", 1000, 0xFA}, G711Case{"a", -1000, 0x7A}));

TEST(G711, DecodedValuesAreTheTableOutputs)
{
    EXPECT_EQ(voice::ulawToLinear(0x00), -32124);
    EXPECT_EQ(voice::ulawToLinear(0x80), 32124);
    EXPECT_EQ(voice::ulawToLinear(0xFF), 0);
    EXPECT_EQ(voice::ulawToLinear(0x7F), 0);
    EXPECT_EQ(voice::alawToLinear(0xD5), 8);
    EXPECT_EQ(voice::alawToLinear(0x55), -8);
    EXPECT_EQ(voice::alawToLinear(0xAA), 32256);
    EXPECT_EQ(voice::alawToLinear(0x2A), -32256);
    // Every code decodes to a value that encodes back to it (mu-law's two
    // zeros both come back as the positive one).
    for (int code = 0; code < 256; ++code) {
        EXPECT_EQ(voice::linearToAlaw(voice::alawToLinear(uint8_t(code))), code) << code;
        if (code != 0x7F)
            EXPECT_EQ(voice::linearToUlaw(voice::ulawToLinear(uint8_t(code))), code) << code;
    }
}

double sineRms(const std::vector<int16_t>& s, size_t from)
{
    double sum = 0;
    for (size_t i = from; i < s.size(); ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(s.size() - from)) / 32768.0;
}

std::vector<int16_t> sine(int frequency, int samples, double amplitude = 0.5)
{
    std::vector<int16_t> out(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i)
        out[size_t(i)] = int16_t(amplitude * 32767 * std::sin(2 * M_PI * frequency * i / 8000.0));
    return out;
}

class AmrFrameType : public ::testing::TestWithParam<int>
{
};

// Each mode's storage frame packs into a bandwidth-efficient payload of the
// RFC's size and unpacks to the same bits; the decoder hears the tone.
TEST_P(AmrFrameType, RoundTripsThroughTheBandwidthEfficientForm)
{
    const int mode = GetParam();
    void* encoder = Encoder_Interface_init(0);
    const auto input = sine(440, 160 * 25);
    std::vector<int16_t> output;
    auto decoder = voice::createDecoder(QStringLiteral("AMR"));
    for (int frame = 0; frame < 25; ++frame) {
        unsigned char storage[64];
        const int length = Encoder_Interface_Encode(encoder, Mode(mode), input.data() + frame * 160, storage, 0);
        ASSERT_GT(length, 0);
        const QByteArray stored(reinterpret_cast<const char*>(storage), length);
        EXPECT_EQ((storage[0] >> 3) & 0x0F, mode);
        const QByteArray payload = voice::amrStorageToBandwidthEfficient(stored);
        EXPECT_EQ(payload.size(), (10 + voice::amrFrameBits(mode) + 7) / 8);
        const auto frames = voice::amrBandwidthEfficientToStorage(payload);
        ASSERT_TRUE(frames.has_value());
        ASSERT_EQ(frames->size(), 1u);
        EXPECT_EQ(frames->front(), stored);
        int16_t pcm[320];
        ASSERT_EQ(decoder->decode(payload, pcm, 320), 160);
        output.insert(output.end(), pcm, pcm + 160);
    }
    Encoder_Interface_exit(encoder);
    EXPECT_GT(sineRms(output, 160 * 5), 0.15);
}

INSTANTIATE_TEST_SUITE_P(Modes, AmrFrameType, ::testing::Range(0, 8));

TEST(Amr, ComfortNoiseAndEmptyFramesAndBrokenTables)
{
    // A SID frame: 39 bits.
    QByteArray sid(6, '\0');
    sid[0] = char((8 << 3) | 0x04);
    sid[1] = char(0xA5);
    const QByteArray payload = voice::amrStorageToBandwidthEfficient(sid);
    EXPECT_EQ(payload.size(), (10 + 39 + 7) / 8);
    const auto back = voice::amrBandwidthEfficientToStorage(payload);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->front().left(2), sid.left(2));
    // Two frames in one table of contents, the second one missing its bits.
    EXPECT_FALSE(voice::amrBandwidthEfficientToStorage(QByteArray::fromHex("f3c0")).has_value());
    EXPECT_FALSE(voice::amrBandwidthEfficientToStorage(QByteArray()).has_value());
    // Frame types 9 to 14 are refused.
    EXPECT_FALSE(voice::amrBandwidthEfficientToStorage(QByteArray::fromHex("f4c0")).has_value());
    // A table that never ends.
    EXPECT_FALSE(voice::amrBandwidthEfficientToStorage(QByteArray(64, char(0xFF))).has_value());
}

TEST(Rtp, HeaderRoundTripAndRefusals)
{
    voice::RtpHeader h;
    h.payloadType = 97;
    h.marker = true;
    h.sequence = 65535;
    h.timestamp = 0xDEADBEEF;
    h.ssrc = 0x01020304;
    const QByteArray packet = voice::buildRtp(h, "abc");
    const auto parsed = voice::parseRtp(packet);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->header.payloadType, 97);
    EXPECT_TRUE(parsed->header.marker);
    EXPECT_EQ(parsed->header.sequence, 65535);
    EXPECT_EQ(parsed->header.timestamp, 0xDEADBEEFu);
    EXPECT_EQ(parsed->header.ssrc, 0x01020304u);
    EXPECT_EQ(parsed->payload, QByteArray("abc"));
    EXPECT_FALSE(voice::parseRtp(packet.left(11)).has_value());
    QByteArray csrc = packet;
    csrc[0] = char(0x8F); // fifteen CSRCs that are not there
    EXPECT_FALSE(voice::parseRtp(csrc).has_value());
    QByteArray padded = packet;
    padded[0] = char(0xA0);
    padded[padded.size() - 1] = char(100); // more padding than packet
    EXPECT_FALSE(voice::parseRtp(padded).has_value());
    QByteArray extension = packet.left(12) + QByteArray::fromHex("bede00ff");
    extension[0] = char(0x90);
    EXPECT_FALSE(voice::parseRtp(extension).has_value());
    QByteArray version1 = packet;
    version1[0] = char(0x40);
    EXPECT_FALSE(voice::parseRtp(version1).has_value());
    const QByteArray rtcp = voice::buildRtcpReport(7, true, 1, 2, 3, "x");
    EXPECT_TRUE(voice::isRtcp(rtcp));
    EXPECT_FALSE(voice::parseRtp(rtcp).has_value());
    const auto report = voice::parseRtcp(rtcp);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->ssrc, 7u);
    EXPECT_EQ(report->packetCount, 2u);
}

voice::RtpPacket packetWithSequence(int sequence)
{
    voice::RtpPacket p;
    p.header.sequence = uint16_t(sequence);
    p.payload = QByteArray::number(sequence);
    return p;
}

TEST(JitterBuffer, ReordersAndConcealsLosses)
{
    voice::JitterBuffer buffer(3);
    for (int s : {10, 12, 11, 14})
        buffer.put(packetWithSequence(s));
    bool filling = false;
    std::vector<int> out;
    for (int i = 0; i < 5; ++i) {
        const auto p = buffer.take(filling);
        out.push_back(p ? p->header.sequence : -1);
    }
    EXPECT_EQ(out, (std::vector<int>{10, 11, 12, -1, 14}));
    EXPECT_FALSE(filling);
}

TEST(JitterBuffer, HoldsAtMostTwoSecondsWhateverArrives)
{
    voice::JitterBuffer buffer(3);
    // Sequence numbers from everywhere, and a run that never plays out.
    for (int i = 0; i < 5000; ++i)
        buffer.put(packetWithSequence((i * 7919) & 0xFFFF));
    EXPECT_LE(buffer.size(), voice::JitterBuffer::kMaxPackets);
    voice::JitterBuffer steady(3);
    for (int i = 0; i < 1000; ++i)
        steady.put(packetWithSequence(i));
    EXPECT_LE(steady.size(), voice::JitterBuffer::kMaxPackets);
}

// Once playing, a packet older than the play-out point is too late to be
// heard: it is dropped on arrival, so late packets never take the room of
// those still to play.
TEST(JitterBuffer, PacketsOlderThanThePlayoutPointAreDropped)
{
    voice::JitterBuffer buffer(3);
    for (int s : {200, 201, 202})
        buffer.put(packetWithSequence(s));
    bool filling = false;
    const auto first = buffer.take(filling);
    ASSERT_TRUE(first.has_value());
    ASSERT_EQ(first->header.sequence, 200);
    // The one just played and 99 older ones, all within reach of the
    // play-out point (no restart).
    for (int s = 200; s >= 101; --s)
        buffer.put(packetWithSequence(s));
    EXPECT_EQ(buffer.size(), 2) << "only 201 and 202 wait";
    buffer.put(packetWithSequence(203));
    std::vector<int> out;
    for (int i = 0; i < 3; ++i) {
        const auto p = buffer.take(filling);
        out.push_back(p ? p->header.sequence : -1);
    }
    EXPECT_EQ(out, (std::vector<int>{201, 202, 203}));
}

TEST(JitterBuffer, FollowsSequenceWrapAndRestartsOnAJump)
{
    voice::JitterBuffer buffer(2);
    for (int s : {65534, 65535, 0, 1})
        buffer.put(packetWithSequence(s));
    bool filling = false;
    std::vector<int> out;
    for (int i = 0; i < 4; ++i) {
        const auto p = buffer.take(filling);
        out.push_back(p ? p->header.sequence : -1);
    }
    EXPECT_EQ(out, (std::vector<int>{65534, 65535, 0, 1}));
    buffer.put(packetWithSequence(30000));
    buffer.put(packetWithSequence(30001));
    const auto p = buffer.take(filling);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->header.sequence, 30000);
}

QByteArray wavBytes(int rate, int channels, const std::vector<int16_t>& samples, qint64 claimedData = -1)
{
    QByteArray h(44, '\0');
    char* p = h.data();
    memcpy(p, "RIFF", 4);
    memcpy(p + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, p + 16);
    qToLittleEndian<quint16>(1, p + 20);
    qToLittleEndian<quint16>(quint16(channels), p + 22);
    qToLittleEndian<quint32>(quint32(rate), p + 24);
    qToLittleEndian<quint16>(16, p + 34);
    memcpy(p + 36, "data", 4);
    qToLittleEndian<quint32>(quint32(claimedData < 0 ? samples.size() * 2 : size_t(claimedData)), p + 40);
    h.append(reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size() * 2));
    return h;
}

TEST(WavReader, ChecksItsBounds)
{
    const std::vector<int16_t> samples{1, 2, 3, 4};
    auto ok = voice::parseWav(wavBytes(8000, 1, samples));
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->samples, samples);
    // A data length past the end reads what is there, no more.
    auto cut = voice::parseWav(wavBytes(8000, 1, samples, 1 << 30));
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->samples.size(), 4u);
    // A format chunk that claims more than the file holds, a truncated
    // header, 8-bit audio and a zero channel count are refused.
    QByteArray longFormat = wavBytes(8000, 1, samples);
    qToLittleEndian<quint32>(0x7FFFFFF0, longFormat.data() + 16);
    EXPECT_FALSE(voice::parseWav(longFormat).has_value());
    EXPECT_FALSE(voice::parseWav(wavBytes(8000, 1, samples).left(20)).has_value());
    QByteArray eightBit = wavBytes(8000, 1, samples);
    qToLittleEndian<quint16>(8, eightBit.data() + 34);
    EXPECT_FALSE(voice::parseWav(eightBit).has_value());
    EXPECT_FALSE(voice::parseWav(wavBytes(8000, 0, samples)).has_value());
}

} // namespace
