// libFuzzer target for the STUN codec: every input is one datagram. Parsing
// must never read past it; what parses must serialise back to the same
// bytes, and validation (which takes attributes out and puts them back) must
// leave a message that still serialises.
#include "nath/StunPacket.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65535 + 20)
        return 0;
    unsigned int offset = 0;
    std::unique_ptr<CStunPacket> packet(
        CStunPacketFactory::ParsePacket(data, static_cast<unsigned int>(size), offset));
    if (!packet) {
        if (offset != 0)
            std::abort();
        return 0;
    }
    if (offset != size || packet->Length() != size)
        std::abort();
    std::vector<unsigned char> again(packet->Length());
    unsigned int written = 0;
    packet->WriteTo(again.data(), written);
    if (written != size || std::memcmp(again.data(), data, size) != 0)
        std::abort();

    CStunValidation::HasValidMessageIntegrity(*packet, QStringLiteral("password"));
    CStunValidation::HasValidFingerprint(*packet);
    if (auto* error = dynamic_cast<CStunErrorResponsePacket*>(packet.get())) {
        error->GetErrorCode();
        delete error->GetErrorDescription();
    }
    CStunValidation::ValidateShortTermICERequest(*packet, QStringLiteral("abcd:efgh"), QStringLiteral("password"));
    if (packet->ToBytes().size() != static_cast<int>(packet->Length()))
        std::abort();
    return 0;
}
