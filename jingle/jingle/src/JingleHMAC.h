// HMAC (RFC 2104) with SHA-1, for the STUN MESSAGE-INTEGRITY attribute.
#pragma once

class CJingleHMAC
{
public:
    // Of a fixed type: a number of an algorithm this build lacks is a value
    // the hasher refuses, not one the enumeration cannot hold.
    enum TJingleHMACAlgorithm : int {
        EJingleHMACSha1 = 0,
    };

    static const unsigned char HMAC_IPAD_MAGIC = 0x36;
    static const unsigned char HMAC_OPAD_MAGIC = 0x5C;
    static const int SHA1_BLOCKSIZE_BYTES = 64;
    static const int SHA1_HASH_SIZE = 20;

    explicit CJingleHMAC(TJingleHMACAlgorithm algorithm);

    // A new 20-byte block from COsa::Alloc, or null for another algorithm or
    // without memory.
    unsigned char* hash(const unsigned char* key, unsigned int keyLength, const unsigned char* message,
                        unsigned int messageLength) const;
    // A key longer than the block is first reduced to its SHA-1 digest, as
    // RFC 2104 asks; nothing is ever copied past the block.
    unsigned char* hashSHA1(const unsigned char* key, unsigned int keyLength, const unsigned char* message,
                            unsigned int messageLength) const;

private:
    TJingleHMACAlgorithm iAlgorithm;
};
