/*
 * Wraps the bcg729 and opencore-amrnb libraries as the engine's G.729 and AMR encoders and
 * decoders. Each object owns one library channel state, opened in its constructor and closed in
 * its destructor. Every call works on one 160-sample frame. G.729 codes that frame as two
 * 80-sample library frames. AMR codes it whole at 12.2 kbit/s and converts between the library's
 * storage format and the bandwidth-efficient RTP payload with the rtppacket helpers. The two
 * factories pick a class by case-insensitive name and return null for any other name.
 */
#include "module/soundmodulefactories.h"

#include "voice/rtppacket.h"

extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>
}

#include <algorithm>
#include <cstring>

namespace voice {

namespace {

class G729Encoder : public AudioEncoder
{
public:
    G729Encoder() : m_state(initBcg729EncoderChannel(0)) {}
    ~G729Encoder() override { closeBcg729EncoderChannel(m_state); }
    // Each 80-sample half is coded on its own, and whatever length the library reports is
    // appended, so two 10-byte outputs make one 20-byte payload.
    QByteArray encode(const int16_t* samples) override
    {
        QByteArray out;
        for (int half = 0; half < 2; ++half) {
            uint8_t bits[10];
            uint8_t length = 0;
            bcg729Encoder(m_state, samples + half * 80, bits, &length);
            out.append(reinterpret_cast<const char*>(bits), length);
        }
        return out;
    }

private:
    bcg729EncoderChannelContextStruct* m_state;
};

class G729Decoder : public AudioDecoder
{
public:
    G729Decoder() : m_state(initBcg729DecoderChannel()) {}
    ~G729Decoder() override { closeBcg729DecoderChannel(m_state); }
    int decode(const QByteArray& payload, int16_t* out, int capacity) override
    {
        // 10-byte speech frames, then at most one 2-byte comfort-noise frame.
        const auto* p = reinterpret_cast<const uint8_t*>(payload.constData());
        int offset = 0;
        int written = 0;
        const int size = int(payload.size());
        // Each accepted frame, of either size, yields 80 samples. Decoding stops when another 80
        // would pass capacity, or when the bytes left are neither at least 10 nor exactly 2.
        // Example: a 22-byte payload is two speech frames and one 2-byte frame, giving 240 samples
        // with capacity 240 but only 160 with capacity 160.
        while (offset < size && written + 80 <= capacity) {
            const int left = size - offset;
            if (left >= 10) {
                bcg729Decoder(m_state, p + offset, 10, 0, 0, 0, out + written);
                offset += 10;
            } else if (left == 2) {
                bcg729Decoder(m_state, p + offset, 2, 0, 1, 1, out + written);
                offset += 2;
            } else {
                break;
            }
            written += 80;
        }
        return written;
    }
    // Runs the library's erasure path, with no bit stream, once for each 80-sample half, so the
    // whole 160-sample frame is filled.
    void conceal(int16_t* out) override
    {
        bcg729Decoder(m_state, nullptr, 0, 1, 0, 0, out);
        bcg729Decoder(m_state, nullptr, 0, 1, 0, 0, out + 80);
    }

private:
    bcg729DecoderChannelContextStruct* m_state;
};

class AmrEncoder : public AudioEncoder
{
public:
    AmrEncoder() : m_state(Encoder_Interface_init(0)) {}
    ~AmrEncoder() override { Encoder_Interface_exit(m_state); }
    QByteArray encode(const int16_t* samples) override
    {
        unsigned char storage[64];
        // A zero or negative length from the library gives an empty payload instead of a frame.
        const int length = Encoder_Interface_Encode(m_state, MR122, samples, storage, 0);
        if (length <= 0)
            return {};
        return amrStorageToBandwidthEfficient(QByteArray(reinterpret_cast<const char*>(storage), length));
    }

private:
    void* m_state;
};

class AmrDecoder : public AudioDecoder
{
public:
    AmrDecoder() : m_state(Decoder_Interface_init()) {}
    ~AmrDecoder() override { Decoder_Interface_exit(m_state); }
    int decode(const QByteArray& payload, int16_t* out, int capacity) override
    {
        const auto frames = amrBandwidthEfficientToStorage(payload);
        if (!frames)
            return 0;
        int written = 0;
        // Each unpacked storage frame decodes to 160 samples, and frames that would pass capacity
        // are dropped. A payload that fails to unpack returns 0 before this loop.
        for (const QByteArray& frame : *frames) {
            if (written + kFrameSamples > capacity)
                break;
            // The library reads as many octets as the frame type needs: give
            // it a buffer of the largest size.
            unsigned char storage[64] = {};
            std::memcpy(storage, frame.constData(), std::min<size_t>(frame.size(), sizeof storage));
            Decoder_Interface_Decode(m_state, storage, out + written, 0);
            written += kFrameSamples;
        }
        return written;
    }
    void conceal(int16_t* out) override
    {
        // The header byte carries frame type 15, which the payload packing treats as no data, with
        // the quality bit set. The final argument 1 asks the library for a bad-frame decode.
        unsigned char noData[64] = {(15 << 3) | 0x04};
        Decoder_Interface_Decode(m_state, noData, out, 1);
    }

private:
    void* m_state;
};

} // namespace

std::unique_ptr<AudioEncoder> createSpeechEncoder(const QString& name)
{
    // The name is compared in upper case, so "amr" and "AMR" both select the AMR encoder.
    const QString upper = name.toUpper();
    if (upper == QLatin1String("G729"))
        return std::make_unique<G729Encoder>();
    if (upper == QLatin1String("AMR"))
        return std::make_unique<AmrEncoder>();
    return nullptr;
}

std::unique_ptr<AudioDecoder> createSpeechDecoder(const QString& name)
{
    const QString upper = name.toUpper();
    if (upper == QLatin1String("G729"))
        return std::make_unique<G729Decoder>();
    if (upper == QLatin1String("AMR"))
        return std::make_unique<AmrDecoder>();
    return nullptr;
}

} // namespace voice
