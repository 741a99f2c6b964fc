// Random identifier strings for ICE credentials and candidate ids.
#pragma once

#include <QString>

class CJingleRandomUtil
{
public:
    static const char charMap[];

    // A new string of exactly that many letters and digits, drawn from the
    // system's generator; null without memory.
    static QString* GenerateRandomString(unsigned short length);
};
