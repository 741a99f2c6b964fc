/*
 * Constructors and nothrow factories for a codec: each New returns null instead of throwing when
 * allocation fails, and the two-argument form leaves the name absent, so Name() gives null.
 */
#include "jingle/Codec.h"

#include <new>

CCodec::CCodec(int payloadType, int clockRate) : iPayloadType(payloadType), iClockRate(clockRate) {}

CCodec::CCodec(int payloadType, const QString& name, int clockRate)
    : iPayloadType(payloadType), iName(name), iClockRate(clockRate)
{
}

CCodec* CCodec::New(int payloadType, int clockRate)
{
    return new (std::nothrow) CCodec(payloadType, clockRate);
}

CCodec* CCodec::New(int payloadType, const QString& name, int clockRate)
{
    return new (std::nothrow) CCodec(payloadType, name, clockRate);
}

CCodec* CCodec::New(const CCodec& other)
{
    return new (std::nothrow) CCodec(other);
}
