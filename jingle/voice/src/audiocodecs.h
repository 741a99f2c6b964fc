// The speech codecs of the engine, 20 ms frames of 8 kHz mono 16-bit audio:
// PCMU and PCMA (G.711), G729 (bcg729) and AMR (opencore-amrnb, 12.2 kbit/s,
// bandwidth-efficient RTP payloads). G.711 is ours; G.729 and AMR are made by
// the sound module (voice/soundmodule.h), loaded with the first of them.
#pragma once

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace voice {

constexpr int kSampleRate = 8000;
constexpr int kFrameSamples = 160; // 20 ms

class AudioEncoder
{
public:
    virtual ~AudioEncoder() = default;
    // One RTP payload for 160 samples.
    virtual QByteArray encode(const int16_t* samples) = 0;
};

class AudioDecoder
{
public:
    virtual ~AudioDecoder() = default;
    // Decodes a payload into out (room for `capacity` samples); returns the
    // number of samples written, 0 for a payload that does not decode.
    virtual int decode(const QByteArray& payload, int16_t* out, int capacity) = 0;
    // 160 samples standing in for a lost packet: silence unless the codec
    // knows better. Defined here, so that the sound module's decoders do not
    // need the program's copy of this class.
    virtual void conceal(int16_t* out) { std::fill(out, out + kFrameSamples, int16_t(0)); }
};

// By the engine's codec name, compared without case; null for a name the
// engine does not code (telephone-event included).
std::unique_ptr<AudioEncoder> createEncoder(const QString& name);
std::unique_ptr<AudioDecoder> createDecoder(const QString& name);

} // namespace voice
