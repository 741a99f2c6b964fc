// Reorders received RTP packets by sequence number and hands them out one
// 20 ms frame at a time after a fixed delay. It never holds more than 2 s of
// packets, whatever sequence numbers arrive: a packet far from the playout
// position restarts the buffer at that packet, and a full buffer drops it.
#pragma once

#include "voice/rtppacket.h"

#include <cstdint>
#include <map>
#include <optional>

namespace voice {

class JitterBuffer
{
public:
    static constexpr int kMaxPackets = 100; // 2 s of 20 ms packets
    explicit JitterBuffer(int delayFrames = 3) : m_delayFrames(delayFrames) {}

    void put(const RtpPacket& packet);
    // The packet due for the next 20 ms, an empty optional when it is missing
    // (lost, or the buffer is still filling); `filling` tells the two apart.
    std::optional<RtpPacket> take(bool& filling);
    int size() const { return int(m_packets.size()); }
    void reset();

private:
    std::map<int64_t, RtpPacket> m_packets; // by extended sequence number
    int m_delayFrames;
    bool m_playing = false;
    bool m_started = false;
    int64_t m_next = 0;    // extended sequence number due next
    int64_t m_highest = 0; // highest extended sequence number seen
    int m_misses = 0;
};

} // namespace voice
