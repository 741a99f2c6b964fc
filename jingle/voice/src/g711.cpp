/*
 * Converts between 16-bit linear samples and 8-bit G.711 codes, both mu-law and A-law. The segment
 * exponent and the 4-bit mantissa are computed arithmetically rather than looked up.
 */
#include "voice/g711.h"

namespace voice {

uint8_t linearToUlaw(int16_t sample)
{
    constexpr int bias = 0x84;
    constexpr int clip = 32635;
    // Works on the magnitude and keeps the sign apart. Clipping keeps the biased value at or below
    // 0x7FFF. Example: sample 0 biases to 132, with exponent 0 and mantissa 0. The inverted code
    // is 0xFF, which ulawToLinear decodes back to 0.
    int value = sample;
    const int sign = value < 0 ? 0x80 : 0;
    if (value < 0)
        value = -value;
    if (value > clip)
        value = clip;
    value += bias;
    int exponent = 7;
    for (int mask = 0x4000; (value & mask) == 0 && exponent > 0; mask >>= 1)
        --exponent;
    const int mantissa = (value >> (exponent + 3)) & 0x0F;
    return uint8_t(~(sign | (exponent << 4) | mantissa));
}

int16_t ulawToLinear(uint8_t code)
{
    const int value = ~code & 0xFF;
    const int exponent = (value >> 4) & 0x07;
    const int mantissa = value & 0x0F;
    const int magnitude = (((mantissa << 3) + 0x84) << exponent) - 0x84;
    return int16_t((value & 0x80) ? -magnitude : magnitude);
}

uint8_t linearToAlaw(int16_t sample)
{
    int value = sample >> 3; // 13 significant bits
    int sign = 0x80;
    // Negative samples take sign 0 and a one's-complement magnitude, so -1 maps to magnitude 0
    // just as 0 does. Example: sample 0 gives exponent 0, mantissa 0 and code 0x80 ^ 0x55 = 0xD5,
    // which alawToLinear decodes to 8.
    if (value < 0) {
        sign = 0;
        value = -value - 1;
    }
    int exponent = 0;
    if (value >= 32) {
        exponent = 1;
        for (int v = value >> 5; v > 1 && exponent < 7; v >>= 1)
            ++exponent;
    }
    if (value > 4095)
        value = 4095;
    const int mantissa = exponent == 0 ? (value >> 1) & 0x0F : (value >> exponent) & 0x0F;
    return uint8_t((sign | (exponent << 4) | mantissa) ^ 0x55);
}

int16_t alawToLinear(uint8_t code)
{
    const int value = code ^ 0x55;
    const int exponent = (value >> 4) & 0x07;
    const int mantissa = value & 0x0F;
    int magnitude = exponent == 0 ? (mantissa << 4) + 8 : ((mantissa << 4) + 0x108) << (exponent - 1);
    return int16_t((value & 0x80) ? magnitude : -magnitude);
}

} // namespace voice
