#include "voice/jitterbuffer.h"

namespace voice {

void JitterBuffer::reset()
{
    m_packets.clear();
    m_playing = false;
    m_started = false;
    m_misses = 0;
}

void JitterBuffer::put(const RtpPacket& packet)
{
    int64_t extended = packet.header.sequence;
    if (m_started) {
        // The extended number closest to the highest one seen.
        const int64_t base = m_highest & ~int64_t(0xFFFF);
        extended = base | packet.header.sequence;
        if (extended - m_highest > 0x8000)
            extended -= 0x10000;
        else if (m_highest - extended > 0x8000)
            extended += 0x10000;
        const int64_t reference = m_playing ? m_next : m_highest;
        if (extended < reference - kMaxPackets || extended > reference + kMaxPackets) {
            // A jump (a new sender, a restarted stream): start again from it.
            reset();
            extended = packet.header.sequence;
        } else if (m_playing && extended < m_next) {
            return; // too late
        }
    }
    if (!m_started) {
        m_started = true;
        m_highest = extended;
        m_next = extended;
    }
    if (m_packets.count(extended))
        return;
    if (int(m_packets.size()) >= kMaxPackets)
        return;
    if (extended > m_highest)
        m_highest = extended;
    if (!m_playing && extended < m_next)
        m_next = extended;
    m_packets.emplace(extended, packet);
}

std::optional<RtpPacket> JitterBuffer::take(bool& filling)
{
    filling = false;
    if (!m_playing) {
        if (m_packets.empty() || m_highest - m_packets.begin()->first + 1 < m_delayFrames) {
            filling = true;
            return std::nullopt;
        }
        m_playing = true;
        m_next = m_packets.begin()->first;
    }
    auto it = m_packets.find(m_next);
    ++m_next;
    if (it == m_packets.end()) {
        // Packets older than the playout position are gone for good.
        while (!m_packets.empty() && m_packets.begin()->first < m_next)
            m_packets.erase(m_packets.begin());
        if (++m_misses > 25 && m_packets.empty()) {
            // Half a second without any packet: fill up again before playing.
            reset();
            filling = true;
        }
        return std::nullopt;
    }
    m_misses = 0;
    RtpPacket packet = std::move(it->second);
    m_packets.erase(it);
    return packet;
}

} // namespace voice
