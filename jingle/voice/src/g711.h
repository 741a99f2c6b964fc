// G.711 companding (ITU-T G.711): mu-law for PCMU, A-law for PCMA. Linear
// samples are 16-bit; the tables of the recommendation work on 14 and 13
// significant bits, which these functions take from the top of the sample.
#pragma once

#include <cstdint>

namespace voice {

uint8_t linearToUlaw(int16_t sample);
int16_t ulawToLinear(uint8_t code);
uint8_t linearToAlaw(int16_t sample);
int16_t alawToLinear(uint8_t code);

} // namespace voice
