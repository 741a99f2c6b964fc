// The namespaces of the client's Jingle dialect, after early drafts of the
// Jingle, RTP-session and ICE-UDP extensions, with a raw-UDP transport
// beside ICE.
#pragma once

namespace translator {
namespace jingle_ns {

inline constexpr const char* JINGLE = "urn:xmpp:tmp:jingle";
inline constexpr const char* RTP = "urn:xmpp:tmp:jingle:apps:rtp";
inline constexpr const char* RAW_UDP = "urn:xmpp:tmp:jingle:transports:raw-udp";
inline constexpr const char* ICE_UDP = "urn:xmpp:jingle:transports:ice-udp:1";
inline constexpr const char* RINGING = "urn:xmpp:jingle:apps:rtp:0:info";
inline constexpr const char* ERRORS = "urn:xmpp:jingle:errors:0";
inline constexpr const char* STANZA_ERRORS = "urn:ietf:params:xml:ns:xmpp-stanzas";

} // namespace jingle_ns
} // namespace translator
