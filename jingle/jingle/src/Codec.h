// One RTP payload format: the local payload type, an optional encoding name,
// the clock rate (0: not stated) and the number the peer uses for the same
// format when it differs (-1: none recorded).
#pragma once

#include <QString>

#include <optional>

class CCodec
{
public:
    CCodec(int payloadType, int clockRate);
    CCodec(int payloadType, const QString& name, int clockRate);
    CCodec(const CCodec& other) = default;
    CCodec& operator=(const CCodec& other) = default;

    static CCodec* New(int payloadType, int clockRate);
    static CCodec* New(int payloadType, const QString& name, int clockRate);
    static CCodec* New(const CCodec& other);

    int PayloadType() const { return iPayloadType; }
    int RemotePayloadType() const { return iRemotePayloadType; }
    // Null for a codec made from a number alone.
    const QString* Name() const { return iName ? &*iName : nullptr; }
    int ClockRate() const { return iClockRate; }
    void SetPayloadType(int payloadType) { iPayloadType = payloadType; }
    void SetRemotePayloadType(int payloadType) { iRemotePayloadType = payloadType; }

    // 96 to 127 are dynamic; 0 to 95 are static assignments.
    bool IsDynamicPayloadType() const { return iPayloadType > 95; }

private:
    int iPayloadType;
    std::optional<QString> iName;
    int iClockRate;
    int iRemotePayloadType = -1;
};
