/*
 * Chooses the encoder or decoder for a codec name. PCMU and PCMA are coded here with the G.711
 * routines, while G729 and AMR are requested from the sound module's instance. Any other name
 * returns null without consulting the module, and a missing module also gives null.
 */
#include "voice/audiocodecs.h"

#include "voice/g711.h"
#include "voice/rtppacket.h"
#include "voice/soundmodule.h"

#include <algorithm>
#include <cstring>

namespace voice {

namespace {

class G711Encoder : public AudioEncoder
{
public:
    explicit G711Encoder(bool ulaw) : m_ulaw(ulaw) {}
    QByteArray encode(const int16_t* samples) override
    {
        // G.711 maps one sample to one byte, so each 160-sample frame becomes a 160-byte payload.
        QByteArray out(kFrameSamples, Qt::Uninitialized);
        for (int i = 0; i < kFrameSamples; ++i)
            out[i] = char(m_ulaw ? linearToUlaw(samples[i]) : linearToAlaw(samples[i]));
        return out;
    }

private:
    bool m_ulaw;
};

class G711Decoder : public AudioDecoder
{
public:
    explicit G711Decoder(bool ulaw) : m_ulaw(ulaw) {}
    int decode(const QByteArray& payload, int16_t* out, int capacity) override
    {
        // One byte decodes to one sample. Example: a 200-byte payload with capacity 160 yields 160
        // samples, and an empty payload yields 0.
        const int count = std::min(int(payload.size()), capacity);
        const auto* p = reinterpret_cast<const uint8_t*>(payload.constData());
        for (int i = 0; i < count; ++i)
            out[i] = m_ulaw ? ulawToLinear(p[i]) : alawToLinear(p[i]);
        return count;
    }

private:
    bool m_ulaw;
};

} // namespace

// G.711 is ours; G.729 and AMR are the sound module's codec libraries.
std::unique_ptr<AudioEncoder> createEncoder(const QString& name)
{
    const QString upper = name.toUpper();
    if (upper == QLatin1String("PCMU") || upper == QLatin1String("PCMA"))
        return std::make_unique<G711Encoder>(upper == QLatin1String("PCMU"));
    if (upper != QLatin1String("G729") && upper != QLatin1String("AMR"))
        return nullptr;
    SoundModule* module = SoundModule::instance();
    return module ? module->createEncoder(upper) : nullptr;
}

std::unique_ptr<AudioDecoder> createDecoder(const QString& name)
{
    const QString upper = name.toUpper();
    if (upper == QLatin1String("PCMU") || upper == QLatin1String("PCMA"))
        return std::make_unique<G711Decoder>(upper == QLatin1String("PCMU"));
    if (upper != QLatin1String("G729") && upper != QLatin1String("AMR"))
        return nullptr;
    SoundModule* module = SoundModule::instance();
    return module ? module->createDecoder(upper) : nullptr;
}

} // namespace voice
