/*
 * Computes HMAC-SHA1 as H(K xor opad, H(K xor ipad, message)), with the key zero-padded to the
 * 64-byte block. The helper digestOf joins a pad and a text in a temporary buffer and hashes it.
 * The two calls chain through the inner digest. Every buffer comes from COsa and goes back to it,
 * and the returned digest belongs to the caller, who frees it with COsa::Free.
 */
#include "jingle/JingleHMAC.h"

#include "jingle/Osa.h"

namespace {

// SHA-1 of the pad followed by the text, in a new block from COsa::Alloc.
unsigned char* digestOf(const unsigned char* pad, const unsigned char* text, unsigned int textLength)
{
    // The buffer holds the block plus the text; a 100-byte message gives 164 bytes.
    const int total = CJingleHMAC::SHA1_BLOCKSIZE_BYTES + static_cast<int>(textLength);
    auto* buffer = static_cast<unsigned char*>(COsa::Alloc(total));
    if (!buffer)
        return nullptr;
    COsa::MemoryCopy(buffer, pad, CJingleHMAC::SHA1_BLOCKSIZE_BYTES);
    COsa::MemoryCopy(buffer + CJingleHMAC::SHA1_BLOCKSIZE_BYTES, text, textLength);
    unsigned char* digest = COsa::SHA1Hash(buffer, total);
    COsa::Free(buffer);
    return digest;
}

} // namespace

CJingleHMAC::CJingleHMAC(TJingleHMACAlgorithm algorithm) : iAlgorithm(algorithm) {}

unsigned char* CJingleHMAC::hash(const unsigned char* key, unsigned int keyLength, const unsigned char* message,
                                 unsigned int messageLength) const
{
    if (iAlgorithm != EJingleHMACSha1)
        return nullptr;
    return hashSHA1(key, keyLength, message, messageLength);
}

unsigned char* CJingleHMAC::hashSHA1(const unsigned char* key, unsigned int keyLength, const unsigned char* message,
                                     unsigned int messageLength) const
{
    unsigned char block[SHA1_BLOCKSIZE_BYTES];
    COsa::MemorySet(block, 0, SHA1_BLOCKSIZE_BYTES);
    if (keyLength > static_cast<unsigned int>(SHA1_BLOCKSIZE_BYTES)) {
        unsigned char* reduced = COsa::SHA1Hash(key, static_cast<int>(keyLength));
        if (!reduced)
            return nullptr;
        // Only the 20-byte digest is copied; the remaining 44 bytes of the block stay zero from
        // the MemorySet above.
        COsa::MemoryCopy(block, reduced, SHA1_HASH_SIZE);
        COsa::Free(reduced);
    } else {
        COsa::MemoryCopy(block, key, keyLength);
    }

    unsigned char innerPad[SHA1_BLOCKSIZE_BYTES];
    unsigned char outerPad[SHA1_BLOCKSIZE_BYTES];
    for (int i = 0; i < SHA1_BLOCKSIZE_BYTES; ++i) {
        innerPad[i] = static_cast<unsigned char>(block[i] ^ HMAC_IPAD_MAGIC);
        outerPad[i] = static_cast<unsigned char>(block[i] ^ HMAC_OPAD_MAGIC);
    }
    unsigned char* inner = digestOf(innerPad, message, messageLength);
    if (!inner)
        return nullptr;
    // The outer hash covers the outer pad and the 20-byte inner digest, 84 bytes in all; the inner
    // digest is freed whether or not this succeeds.
    unsigned char* result = digestOf(outerPad, inner, SHA1_HASH_SIZE);
    COsa::Free(inner);
    return result;
}
