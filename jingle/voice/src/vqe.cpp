#include "voice/vqe.h"

#include "voice/soundmodule.h"

namespace voice {

Vqe::Vqe() = default;
Vqe::~Vqe() = default;

// The processor is the sound module's, made when a control is first turned
// on: turning one off before that has nothing to change.
VqeProcessor* Vqe::processor(bool on)
{
    if (!m_processor && on)
        if (SoundModule* module = SoundModule::instance())
            m_processor = module->createVqe();
    return m_processor.get();
}

bool Vqe::setEchoCancellation(bool on)
{
    VqeProcessor* vqe = processor(on);
    if (!vqe)
        return !on;
    m_ec = on;
    return vqe->setEchoCancellation(on);
}

bool Vqe::setNoiseSuppression(bool on, int mode)
{
    VqeProcessor* vqe = processor(on);
    if (!vqe)
        return !on;
    m_ns = on;
    return vqe->setNoiseSuppression(on, mode);
}

bool Vqe::setGainControl(bool on, int mode)
{
    VqeProcessor* vqe = processor(on);
    if (!vqe)
        return !on;
    m_agc = on;
    return vqe->setGainControl(on, mode);
}

void Vqe::analyzePlayout(const int16_t* frame)
{
    if (active())
        m_processor->analyzePlayout(frame);
}

void Vqe::processCapture(int16_t* frame, int delayMs)
{
    if (active())
        m_processor->processCapture(frame, delayMs, m_agc);
}

} // namespace voice
