/*
 * Adapts the WebRTC audio processing module to the engine's 20 ms frames at 8 kHz. Each frame is
 * split into two 80-sample halves and loaded into one reused AudioFrame. Playout halves feed the
 * far-end reference, and capture halves are processed and written back in place. The setters
 * switch echo cancellation, noise suppression and gain control, and return false when the module
 * could not be created or rejects the change.
 */
#include "module/soundmodulefactories.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

#include <algorithm>
#include <cstring>

namespace voice {

namespace {

class WebRtcVqe : public VqeProcessor
{
public:
    bool setEchoCancellation(bool on) override
    {
        if (!m_apm)
            return false;
        auto* ec = m_apm->echo_cancellation();
        if (on)
            ec->set_suppression_level(webrtc::EchoCancellation::kModerateSuppression);
        return ec->Enable(on) == 0;
    }

    bool setNoiseSuppression(bool on, int mode) override
    {
        if (!m_apm)
            return false;
        auto* ns = m_apm->noise_suppression();
        // Modes outside 0 to 3 are clamped before becoming a level, so mode 7 acts as 3 and mode
        // -1 acts as 0.
        ns->set_level(webrtc::NoiseSuppression::Level(std::clamp(mode, 0, 3)));
        return ns->Enable(on) == 0;
    }

    bool setGainControl(bool on, int mode) override
    {
        if (!m_apm)
            return false;
        auto* agc = m_apm->gain_control();
        // Mode 0 is the engine's adaptive digital control; the analog forms
        // need a mixer the engine does not drive.
        agc->set_mode(mode == 2 ? webrtc::GainControl::kFixedDigital : webrtc::GainControl::kAdaptiveDigital);
        return agc->Enable(on) == 0;
    }

    void analyzePlayout(const int16_t* frame) override
    {
        for (int half = 0; half < 2; ++half) {
            load(frame + half * 80);
            m_apm->ProcessReverseStream(&m_frame);
        }
    }

    void processCapture(int16_t* frame, int delayMs, bool gainControl) override
    {
        for (int half = 0; half < 2; ++half) {
            load(frame + half * 80);
            // The delay is set again before every ProcessStream call, once per 10 ms half. A half
            // whose processing fails keeps its original samples.
            m_apm->set_stream_delay_ms(delayMs);
            if (gainControl)
                m_apm->gain_control()->set_stream_analog_level(0);
            if (m_apm->ProcessStream(&m_frame) == 0)
                std::memcpy(frame + half * 80, m_frame.data_, 80 * sizeof(int16_t));
        }
    }

private:
    // Describes each half as 80 mono samples at 8000 Hz, which is 10 ms, before copying the
    // samples in.
    void load(const int16_t* samples)
    {
        m_frame.sample_rate_hz_ = 8000;
        m_frame.num_channels_ = 1;
        m_frame.samples_per_channel_ = 80;
        std::memcpy(m_frame.data_, samples, 80 * sizeof(int16_t));
    }

    std::unique_ptr<webrtc::AudioProcessing> m_apm{webrtc::AudioProcessing::Create()};
    webrtc::AudioFrame m_frame;
};

} // namespace

std::unique_ptr<VqeProcessor> createVqeProcessor()
{
    return std::make_unique<WebRtcVqe>();
}

} // namespace voice
