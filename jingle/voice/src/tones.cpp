/*
 * Produces DTMF tones at 8 kHz. dtmfFrequencies looks up an event's two frequencies in parallel
 * tables. start() turns them into per-sample phase steps, a level and a sample count, and
 * mixInto() adds the averaged sines into a buffer while counting down. Phases and count persist
 * between calls, so one tone runs across many frames.
 */
#include "voice/tones.h"

#include <algorithm>
#include <cmath>

namespace voice {

bool dtmfFrequencies(int event, int& low, int& high)
{
    static const int lows[] = {941, 697, 697, 697, 770, 770, 770, 852, 852, 852, 941, 941, 697, 770, 852, 941};
    static const int highs[] = {1336, 1209, 1336, 1477, 1209, 1336, 1477, 1209, 1336, 1477,
                                1209, 1477, 1633, 1633, 1633, 1633};
    if (event < 0 || event > 15)
        return false;
    low = lows[event];
    high = highs[event];
    return true;
}

void ToneGenerator::start(int event, int durationMs, int attenuationDb)
{
    int low = 0, high = 0;
    if (!dtmfFrequencies(event, low, high)) {
        m_remaining = 0;
        return;
    }
    const double twoPi = 2 * M_PI;
    m_stepLow = twoPi * low / 8000.0;
    m_stepHigh = twoPi * high / 8000.0;
    m_phaseLow = m_phaseHigh = 0;
    // Each of the two tones at half of the level asked for.
    m_amplitude = 16000.0 * std::pow(10.0, -std::clamp(attenuationDb, 0, 60) / 20.0);
    // At 8 samples per ms, 100 ms gives 800 samples; a duration of 0 or less gives -1, which
    // mixInto never counts down to 0.
    m_remaining = durationMs > 0 ? long(durationMs) * 8 : -1;
}

void ToneGenerator::mixInto(int16_t* out, int count)
{
    for (int i = 0; i < count && m_remaining != 0; ++i) {
        const double v = m_amplitude * (std::sin(m_phaseLow) + std::sin(m_phaseHigh)) / 2;
        m_phaseLow = std::fmod(m_phaseLow + m_stepLow, 2 * M_PI);
        m_phaseHigh = std::fmod(m_phaseHigh + m_stepHigh, 2 * M_PI);
        out[i] = int16_t(std::clamp(int(out[i]) + int(v), -32768, 32767));
        if (m_remaining > 0)
            --m_remaining;
    }
}

} // namespace voice
