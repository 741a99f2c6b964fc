// The sound module's entry: the one symbol the program looks up.
#include "module/soundmodulefactories.h"

#include <speex/speex_resampler.h>

namespace voice {

namespace {

// Each factory method forwards to its free function. Only the resampler is implemented here.
class SoundModuleImplementation : public SoundModule
{
public:
    std::unique_ptr<AudioEncoder> createEncoder(const QString& name) override { return createSpeechEncoder(name); }
    std::unique_ptr<AudioDecoder> createDecoder(const QString& name) override { return createSpeechDecoder(name); }
    std::unique_ptr<VqeProcessor> createVqe() override { return createVqeProcessor(); }
    std::unique_ptr<AudioBackend> createQtAudioDevices() override { return createQtAudioDeviceBackend(); }
    std::unique_ptr<SoundEffect> createSoundEffect(const QString& fileName, QObject* parent) override
    {
        return createQtSoundEffect(fileName, parent);
    }
    bool hasAudioOutput() override { return qtHasAudioOutput(); }

    std::vector<int16_t> resampleTo8k(const std::vector<int16_t>& mono, int sampleRate) override
    {
        if (sampleRate <= 0)
            return {};
        int error = 0;
        // A fresh resampler is made and destroyed on every call, so nothing carries over between
        // calls. Each call must pass a whole clip.
        SpeexResamplerState* resampler = speex_resampler_init(1, spx_uint32_t(sampleRate), 8000, 5, &error);
        if (!resampler)
            return {};
        // Room for the converted length plus slack, trimmed to what speex actually wrote. For
        // example, 1600 samples at 16000 Hz give 800 + 64 = 864 slots.
        std::vector<int16_t> out(mono.size() * 8000 / size_t(sampleRate) + 64);
        spx_uint32_t inLength = spx_uint32_t(mono.size());
        spx_uint32_t outLength = spx_uint32_t(out.size());
        speex_resampler_process_int(resampler, 0, mono.data(), &inLength, out.data(), &outLength);
        speex_resampler_destroy(resampler);
        out.resize(outLength);
        return out;
    }
};

} // namespace

} // namespace voice

// The extern "C" linkage and default visibility keep the name unmangled and exported from the
// shared module. The static instance is built on the first call, and every later call returns the
// same pointer.
extern "C" __attribute__((visibility("default"))) voice::SoundModule* velmora_sound_module()
{
    static voice::SoundModuleImplementation module;
    return &module;
}
