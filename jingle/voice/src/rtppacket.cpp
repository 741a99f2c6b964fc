/*
 * Packs and parses the wire formats of the engine's media: RTP packets, RTCP sender and receiver
 * reports with an SDES CNAME, and telephone-event payloads. It also converts AMR frames between
 * the codec library's storage layout and the bandwidth-efficient RTP payload. The storage layout
 * is one header byte plus speech bits. Multi-byte fields are big-endian throughout. The AMR
 * conversions run on a bit reader and writer that work most significant bit first. Parsers return
 * an empty optional for input that is too short or fails their checks.
 */
#include "voice/rtppacket.h"

namespace voice {

namespace {

uint16_t rtpRead16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
uint32_t rtpRead32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
void rtpAppend16(QByteArray& out, uint16_t v)
{
    out.append(char(v >> 8));
    out.append(char(v & 0xFF));
}
void rtpAppend32(QByteArray& out, uint32_t v)
{
    rtpAppend16(out, uint16_t(v >> 16));
    rtpAppend16(out, uint16_t(v & 0xFFFF));
}

// Bit reader and writer, most significant bit first.
class AmrBitReader
{
public:
    AmrBitReader(const uint8_t* data, int bytes) : m_data(data), m_bits(bytes * 8) {}
    bool has(int count) const { return m_pos + count <= m_bits; }
    // Callers must check has(count) first, because read itself never compares the position with
    // the length.
    int read(int count)
    {
        int value = 0;
        for (int i = 0; i < count; ++i, ++m_pos)
            value = (value << 1) | ((m_data[m_pos >> 3] >> (7 - (m_pos & 7))) & 1);
        return value;
    }

private:
    const uint8_t* m_data;
    int m_bits;
    int m_pos = 0;
};

class AmrBitWriter
{
public:
    // Appends a zero byte whenever the position reaches a byte boundary, then sets only the one
    // bits, so the last byte ends zero-padded. Example: writing 10 bits produces 2 bytes.
    void write(int value, int count)
    {
        for (int i = count - 1; i >= 0; --i, ++m_pos) {
            if ((m_pos & 7) == 0)
                m_out.append('\0');
            if ((value >> i) & 1)
                m_out[m_pos >> 3] = char(uint8_t(m_out[m_pos >> 3]) | (0x80 >> (m_pos & 7)));
        }
    }
    QByteArray take() { return m_out; }

private:
    QByteArray m_out;
    int m_pos = 0;
};

} // namespace

std::optional<RtpPacket> parseRtp(const QByteArray& datagram)
{
    const auto* p = reinterpret_cast<const uint8_t*>(datagram.constData());
    const int size = int(datagram.size());
    // Requires the 12-byte fixed header, with version 2 in the top two bits of the first byte.
    if (size < 12 || (p[0] >> 6) != 2)
        return std::nullopt;
    const int csrcCount = p[0] & 0x0F;
    const bool extension = p[0] & 0x10;
    const bool padding = p[0] & 0x20;
    RtpPacket packet;
    packet.header.marker = p[1] & 0x80;
    packet.header.payloadType = p[1] & 0x7F;
    if (packet.header.payloadType >= 72 && packet.header.payloadType <= 76)
        return std::nullopt; // RTCP sender/receiver report types seen with the marker bit
    packet.header.sequence = rtpRead16(p + 2);
    packet.header.timestamp = rtpRead32(p + 4);
    packet.header.ssrc = rtpRead32(p + 8);
    // Skips the CSRC list at four bytes per entry, then any extension header of four bytes plus
    // its length in 32-bit words. Each step rejects a datagram it would run past.
    int offset = 12 + 4 * csrcCount;
    if (offset > size)
        return std::nullopt;
    if (extension) {
        if (offset + 4 > size)
            return std::nullopt;
        const int words = rtpRead16(p + offset + 2);
        offset += 4 + 4 * words;
        if (offset > size)
            return std::nullopt;
    }
    int end = size;
    if (padding) {
        // The last byte counts the padding, including itself. Example: a 172-byte datagram with no
        // CSRC or extension and a last byte of 4 yields a 156-byte payload. A count of 0, or one
        // reaching back into the header, is rejected.
        const int pad = p[size - 1];
        if (pad == 0 || offset + pad > size)
            return std::nullopt;
        end -= pad;
    }
    packet.payload = datagram.mid(offset, end - offset);
    return packet;
}

QByteArray buildRtp(const RtpHeader& header, const QByteArray& payload)
{
    QByteArray out;
    out.reserve(12 + payload.size());
    // 0x80 is version 2 with no padding, extension or CSRC, so the built header is always the 12
    // fixed bytes.
    out.append(char(0x80));
    out.append(char((header.marker ? 0x80 : 0) | (header.payloadType & 0x7F)));
    rtpAppend16(out, header.sequence);
    rtpAppend32(out, header.timestamp);
    rtpAppend32(out, header.ssrc);
    out.append(payload);
    return out;
}

bool isRtcp(const QByteArray& datagram)
{
    const auto* p = reinterpret_cast<const uint8_t*>(datagram.constData());
    if (datagram.size() < 8 || (p[0] >> 6) != 2 || p[1] < 200 || p[1] > 204)
        return false;
    // The length field counts 32-bit words minus one. The packet it describes must fit in the
    // datagram, which may hold more data after it.
    return (rtpRead16(p + 2) + 1) * 4 <= datagram.size();
}

std::optional<RtcpReport> parseRtcp(const QByteArray& datagram)
{
    if (!isRtcp(datagram))
        return std::nullopt;
    const auto* p = reinterpret_cast<const uint8_t*>(datagram.constData());
    RtcpReport report;
    report.ssrc = rtpRead32(p + 4);
    if (p[1] == 200) {
        // A sender report needs 28 bytes to reach the packet and octet counts at offsets 20 and
        // 24. The other report types fill only the SSRC.
        if (datagram.size() < 28 || (rtpRead16(p + 2) + 1) * 4 < 28)
            return std::nullopt;
        report.isSender = true;
        report.packetCount = rtpRead32(p + 20);
        report.octetCount = rtpRead32(p + 24);
    }
    return report;
}

QByteArray buildRtcpReport(uint32_t ssrc, bool sender, uint32_t rtpTimestamp, uint32_t packets, uint32_t octets,
                           const QByteArray& cname)
{
    QByteArray out;
    out.append(char(0x80));
    out.append(char(sender ? 200 : 201));
    // Lengths are in words minus one: 6 for a 28-byte sender report, and 1 for an 8-byte receiver
    // report with no report blocks.
    rtpAppend16(out, sender ? 6 : 1);
    rtpAppend32(out, ssrc);
    if (sender) {
        rtpAppend32(out, 0); // NTP time stamp: not kept
        rtpAppend32(out, 0);
        rtpAppend32(out, rtpTimestamp);
        rtpAppend32(out, packets);
        rtpAppend32(out, octets);
    }
    // SDES with one chunk: SSRC, CNAME item, end, padded to 32 bits.
    const QByteArray name = cname.left(255);
    QByteArray chunk;
    rtpAppend32(chunk, ssrc);
    chunk.append(char(1));
    chunk.append(char(name.size()));
    chunk.append(name);
    chunk.append('\0');
    while (chunk.size() % 4)
        chunk.append('\0');
    // 0x81 is version 2 with one chunk. The SDES packet follows the report in the same compound
    // datagram.
    out.append(char(0x81));
    out.append(char(202));
    rtpAppend16(out, uint16_t(chunk.size() / 4));
    out.append(chunk);
    return out;
}

std::optional<TelephoneEvent> parseTelephoneEvent(const QByteArray& payload)
{
    // Bytes after the first four are ignored. The volume keeps only the low six bits, skipping the
    // reserved bit.
    if (payload.size() < 4)
        return std::nullopt;
    const auto* p = reinterpret_cast<const uint8_t*>(payload.constData());
    TelephoneEvent event;
    event.event = p[0];
    event.end = p[1] & 0x80;
    event.volume = p[1] & 0x3F;
    event.duration = rtpRead16(p + 2);
    return event;
}

QByteArray buildTelephoneEvent(const TelephoneEvent& event)
{
    QByteArray out;
    out.append(char(event.event));
    out.append(char((event.end ? 0x80 : 0) | (event.volume & 0x3F)));
    rtpAppend16(out, event.duration);
    return out;
}

int amrFrameBits(int frameType)
{
    static const int bits[] = {95, 103, 118, 134, 148, 159, 204, 244, 39};
    // Types 0 to 8 index the table, and any other type gives -1. Example: type 7 needs 244 bits,
    // so its storage frame is 1 + 31 = 32 bytes.
    return frameType >= 0 && frameType <= 8 ? bits[frameType] : -1;
}

QByteArray amrStorageToBandwidthEfficient(const QByteArray& storage)
{
    if (storage.isEmpty())
        return {};
    const auto* p = reinterpret_cast<const uint8_t*>(storage.constData());
    // The storage header holds the frame type in bits 6 to 3 and the quality flag in bit 2.
    const int frameType = (p[0] >> 3) & 0x0F;
    const bool quality = p[0] & 0x04;
    int bits = amrFrameBits(frameType);
    // A frame shorter than its type needs is also sent as an empty frame.
    if (bits < 0 || storage.size() < 1 + (bits + 7) / 8)
        bits = 0; // NO_DATA and unknown types travel as an empty frame
    // The output is a 4-bit CMR, one 6-bit table-of-contents entry, then the speech bits. Example:
    // type 7 gives 10 + 244 = 254 bits, which is 32 bytes; an empty frame gives 10 bits, which is
    // 2 bytes.
    AmrBitWriter writer;
    writer.write(15, 4); // CMR: no mode request
    writer.write(0, 1);  // F: last frame
    writer.write(bits ? frameType : 15, 4);
    writer.write(quality ? 1 : 0, 1);
    AmrBitReader reader(p + 1, int(storage.size()) - 1);
    for (int i = 0; i < bits; ++i)
        writer.write(reader.read(1), 1);
    return writer.take();
}

std::optional<std::vector<QByteArray>> amrBandwidthEfficientToStorage(const QByteArray& payload)
{
    AmrBitReader reader(reinterpret_cast<const uint8_t*>(payload.constData()), int(payload.size()));
    if (!reader.has(4))
        return std::nullopt;
    reader.read(4); // mode request: not followed, the sender keeps its mode
    struct Entry {
        int type;
        bool quality;
    };
    std::vector<Entry> toc;
    for (;;) {
        // At most 16 entries are read, each needing 6 bits. Types 9 to 14 are rejected, while type
        // 15 is kept as a frame without speech.
        if (!reader.has(6) || toc.size() >= 16)
            return std::nullopt;
        const bool follow = reader.read(1);
        const int type = reader.read(4);
        const bool quality = reader.read(1);
        if ((type > 8 && type < 15) || type > 15)
            return std::nullopt;
        toc.push_back({type, quality});
        if (!follow)
            break;
    }
    std::vector<QByteArray> frames;
    for (const Entry& entry : toc) {
        // Speech bits follow the whole table, in entry order. A payload that ends early fails
        // entirely, while bits left over after the last frame are ignored.
        const int bits = entry.type == 15 ? 0 : amrFrameBits(entry.type);
        if (!reader.has(bits))
            return std::nullopt;
        QByteArray frame; // storage header: 0, FT (4 bits), Q, 0, 0
        // Rebuilds the storage header from the type and quality flag, then packs the speech bits
        // after it, zero-padded to whole bytes.
        frame.append(char((entry.type << 3) | (entry.quality ? 0x04 : 0)));
        AmrBitWriter speech;
        for (int i = 0; i < bits; ++i)
            speech.write(reader.read(1), 1);
        frame.append(speech.take());
        frames.push_back(frame);
    }
    return frames;
}

} // namespace voice
