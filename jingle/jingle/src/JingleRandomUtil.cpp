/*
 * Builds random strings by drawing each character from charMap's 62 letters and digits with Qt's
 * system generator; the caller owns the returned string.
 */
#include "jingle/JingleRandomUtil.h"

#include <QRandomGenerator>

#include <new>

const char CJingleRandomUtil::charMap[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

QString* CJingleRandomUtil::GenerateRandomString(unsigned short length)
{
    auto* text = new (std::nothrow) QString();
    if (!text)
        return nullptr;
    text->reserve(length);
    QRandomGenerator* generator = QRandomGenerator::system();
    for (unsigned short i = 0; i < length; ++i)
        text->append(QLatin1Char(charMap[generator->bounded(62)]));
    return text;
}
