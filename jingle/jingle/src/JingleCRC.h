// CRC-32 (ISO-HDLC, the one zlib computes), for the STUN FINGERPRINT
// attribute.
#pragma once

class CJingleCRC
{
public:
    static const unsigned int CRC32_MAGIC_TABLE[256];

    // 0 for no bytes.
    static unsigned int crc32(const unsigned char* data, unsigned int length);
};
