#include "voice/vqe.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

#include <algorithm>
#include <cstring>

namespace voice {

struct Vqe::Impl {
    std::unique_ptr<webrtc::AudioProcessing> apm{webrtc::AudioProcessing::Create()};
    webrtc::AudioFrame frame;

    void load(const int16_t* samples)
    {
        frame.sample_rate_hz_ = 8000;
        frame.num_channels_ = 1;
        frame.samples_per_channel_ = 80;
        std::memcpy(frame.data_, samples, 80 * sizeof(int16_t));
    }
};

Vqe::Vqe() : m_impl(std::make_unique<Impl>()) {}
Vqe::~Vqe() = default;

bool Vqe::setEchoCancellation(bool on)
{
    if (!m_impl->apm)
        return false;
    m_ec = on;
    auto* ec = m_impl->apm->echo_cancellation();
    if (on)
        ec->set_suppression_level(webrtc::EchoCancellation::kModerateSuppression);
    return ec->Enable(on) == 0;
}

bool Vqe::setNoiseSuppression(bool on, int mode)
{
    if (!m_impl->apm)
        return false;
    m_ns = on;
    auto* ns = m_impl->apm->noise_suppression();
    ns->set_level(webrtc::NoiseSuppression::Level(std::clamp(mode, 0, 3)));
    return ns->Enable(on) == 0;
}

bool Vqe::setGainControl(bool on, int mode)
{
    if (!m_impl->apm)
        return false;
    m_agc = on;
    auto* agc = m_impl->apm->gain_control();
    // Mode 0 is the engine's adaptive digital control; the analog forms need
    // a mixer the engine does not drive.
    agc->set_mode(mode == 2 ? webrtc::GainControl::kFixedDigital : webrtc::GainControl::kAdaptiveDigital);
    return agc->Enable(on) == 0;
}

void Vqe::analyzePlayout(const int16_t* frame)
{
    if (!active())
        return;
    for (int half = 0; half < 2; ++half) {
        m_impl->load(frame + half * 80);
        m_impl->apm->ProcessReverseStream(&m_impl->frame);
    }
}

void Vqe::processCapture(int16_t* frame, int delayMs)
{
    if (!active())
        return;
    for (int half = 0; half < 2; ++half) {
        m_impl->load(frame + half * 80);
        m_impl->apm->set_stream_delay_ms(delayMs);
        if (m_agc)
            m_impl->apm->gain_control()->set_stream_analog_level(0);
        if (m_impl->apm->ProcessStream(&m_impl->frame) == 0)
            std::memcpy(frame + half * 80, m_impl->frame.data_, 80 * sizeof(int16_t));
    }
}

} // namespace voice
