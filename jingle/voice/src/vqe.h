// Echo cancellation, noise suppression and gain control of the microphone
// signal through webrtc-audio-processing, on 10 ms frames of 8 kHz audio. The
// processing is the sound module's (voice/soundmodule.h), loaded when a
// control is first turned on; without the module none can be.
// The playout is its reverse stream: what the speaker plays is what the echo
// canceller takes out of the microphone signal.
#pragma once

#include <cstdint>
#include <memory>

namespace voice {

class VqeProcessor;

class Vqe
{
public:
    Vqe();
    ~Vqe();
    Vqe(const Vqe&) = delete;
    Vqe& operator=(const Vqe&) = delete;

    bool setEchoCancellation(bool on);
    bool setNoiseSuppression(bool on, int mode);
    bool setGainControl(bool on, int mode);
    bool active() const { return m_processor && (m_ec || m_ns || m_agc); }

    // 160 samples each (two 10 ms frames).
    void analyzePlayout(const int16_t* frame);
    void processCapture(int16_t* frame, int delayMs);

private:
    VqeProcessor* processor(bool on);
    std::unique_ptr<VqeProcessor> m_processor;
    bool m_ec = false, m_ns = false, m_agc = false;
};

} // namespace voice
