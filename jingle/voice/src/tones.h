// Tone generation: the DTMF pairs of ITU-T Q.23 for telephone events 0-15.
#pragma once

#include <cstdint>

namespace voice {

// Low and high frequency of a telephone event 0-15 (0-9, *, #, A-D);
// false for any other event.
bool dtmfFrequencies(int event, int& low, int& high);

class ToneGenerator
{
public:
    // A tone of `durationMs` (0: until stopped) at `attenuationDb` below full scale.
    void start(int event, int durationMs, int attenuationDb);
    void stop() { m_remaining = 0; }
    bool active() const { return m_remaining != 0; }
    // Adds the tone's next samples to out (saturating); silent when idle.
    void mixInto(int16_t* out, int count);

private:
    double m_phaseLow = 0, m_phaseHigh = 0, m_stepLow = 0, m_stepHigh = 0, m_amplitude = 0;
    long m_remaining = 0; // samples; -1 endless
};

} // namespace voice
