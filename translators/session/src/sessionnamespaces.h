// The namespaces of the sign-in and client-information stanzas.
#pragma once

namespace translator {
namespace session_namespaces {

inline constexpr const char* CLIENT = "jabber:client";
inline constexpr const char* BIND = "urn:ietf:params:xml:ns:xmpp-bind";
inline constexpr const char* SESSION = "urn:ietf:params:xml:ns:xmpp-session";
inline constexpr const char* DISCO_ITEMS = "http://jabber.org/protocol/disco#items";
inline constexpr const char* DISCO_INFO = "http://jabber.org/protocol/disco#info";
inline constexpr const char* VERSION = "jabber:iq:version";
inline constexpr const char* DATA_FORMS = "jabber:x:data";
// Follows the service's namespace base in the client-information form type.
inline constexpr const char* CLIENT_VERSION_FORM_PATH = "/en/protocol/clientversion";

} // namespace session_namespaces
} // namespace translator
