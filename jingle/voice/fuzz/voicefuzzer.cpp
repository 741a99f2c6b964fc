// libFuzzer target for the readers of what arrives from the network: every
// input is one datagram, read as RTP, then its payload as a telephone event
// and as an AMR bandwidth-efficient payload (and decoded), and as RTCP; the
// jitter buffer takes the packet. Nothing may read past the input, and what
// the readers accept must hold together.
#include "voice/audiocodecs.h"
#include "voice/jitterbuffer.h"
#include "voice/rtppacket.h"
#include "voice/wavfile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const QByteArray datagram(reinterpret_cast<const char*>(data), qsizetype(size));
    static voice::JitterBuffer buffer(3);
    static auto amr = voice::createDecoder(QStringLiteral("AMR"));
    static auto g729 = voice::createDecoder(QStringLiteral("G729"));
    if (const auto packet = voice::parseRtp(datagram)) {
        if (packet->payload.size() > datagram.size() - 12)
            std::abort();
        if (const auto event = voice::parseTelephoneEvent(packet->payload)) {
            if (voice::buildTelephoneEvent(*event) != packet->payload.left(4).replace(1, 1, QByteArray(1, char(packet->payload[1] & 0xBF))))
                std::abort();
        }
        buffer.put(*packet);
        if (buffer.size() > voice::JitterBuffer::kMaxPackets)
            std::abort();
        bool filling = false;
        buffer.take(filling);
        int16_t pcm[320];
        amr->decode(packet->payload, pcm, 320);
        g729->decode(packet->payload, pcm, 320);
    }
    if (const auto frames = voice::amrBandwidthEfficientToStorage(datagram)) {
        for (const QByteArray& frame : *frames) {
            const int type = (uint8_t(frame[0]) >> 3) & 0x0F;
            const int bits = type == 15 ? 0 : voice::amrFrameBits(type);
            if (bits < 0 || frame.size() != 1 + (bits + 7) / 8)
                std::abort();
        }
    }
    voice::parseRtcp(datagram);
    voice::parseWav(datagram);
    return 0;
}
