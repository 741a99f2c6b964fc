// Readers and writers of the packets the engine exchanges: the RTP header
// (RFC 3550), the RTCP sender and receiver reports, telephone events
// (RFC 4733) and AMR payloads in the bandwidth-efficient form (RFC 4867).
// Every reader checks the lengths it is given and refuses what does not fit.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

namespace voice {

struct RtpHeader {
    uint8_t payloadType = 0;
    bool marker = false;
    uint16_t sequence = 0;
    uint32_t timestamp = 0;
    uint32_t ssrc = 0;
};

struct RtpPacket {
    RtpHeader header;
    QByteArray payload;
};

// Version 2, CSRC list, extension and padding honoured; empty when the
// datagram is not a well-formed RTP packet (RTCP payload types 200 to 204
// with the marker bit are refused too).
std::optional<RtpPacket> parseRtp(const QByteArray& datagram);
QByteArray buildRtp(const RtpHeader& header, const QByteArray& payload);

// True for a datagram that looks like RTCP (version 2, packet type 200-204)
// and whose first packet's length field fits the datagram.
bool isRtcp(const QByteArray& datagram);
struct RtcpReport {
    uint32_t ssrc = 0;
    bool isSender = false;
    uint32_t packetCount = 0;
    uint32_t octetCount = 0;
};
std::optional<RtcpReport> parseRtcp(const QByteArray& datagram);
// A sender report (when packets were sent) or a receiver report, followed by
// an SDES packet with the CNAME.
QByteArray buildRtcpReport(uint32_t ssrc, bool sender, uint32_t rtpTimestamp, uint32_t packets, uint32_t octets,
                           const QByteArray& cname);

// RFC 4733 section 2.3 payload: event, E bit, volume, duration.
struct TelephoneEvent {
    uint8_t event = 0;
    bool end = false;
    uint8_t volume = 0;
    uint16_t duration = 0;
};
std::optional<TelephoneEvent> parseTelephoneEvent(const QByteArray& payload);
QByteArray buildTelephoneEvent(const TelephoneEvent& event);

// AMR-NB speech frame sizes in bits by frame type (0-7 the modes, 8 SID);
// -1 for types that carry no frame data here.
int amrFrameBits(int frameType);
// One AMR frame in the storage form of the codec library (a header octet with
// the frame type, then the speech bits) packed into / read out of a
// bandwidth-efficient RTP payload with one frame and no mode request.
QByteArray amrStorageToBandwidthEfficient(const QByteArray& storage);
// The storage frames of a bandwidth-efficient payload, in order; empty when
// the table of contents or the lengths do not fit.
std::optional<std::vector<QByteArray>> amrBandwidthEfficientToStorage(const QByteArray& payload);

} // namespace voice
