// The namespaces and fixed texts that the account, gateway, profile, roster
// and presence stanzas speak, kept in one place so that the translators of
// this group and their tests read the same strings.
#pragma once

#include <QString>

namespace translator {
namespace ns {

inline const QString CLIENT = QStringLiteral("jabber:client");
inline const QString ROSTER = QStringLiteral("jabber:iq:roster");
inline const QString REGISTER = QStringLiteral("jabber:iq:register");
inline const QString SEARCH = QStringLiteral("jabber:iq:search");
inline const QString DATA_FORMS = QStringLiteral("jabber:x:data");
inline const QString RESULT_SET = QStringLiteral("http://jabber.org/protocol/rsm");
inline const QString PROFILE = QStringLiteral("http://jabber.org/protocol/profile");
inline const QString CAPS = QStringLiteral("http://jabber.org/protocol/caps");
inline const QString NICK = QStringLiteral("http://jabber.org/protocol/nick");
inline const QString GHOST = QStringLiteral("velmora:ghost");
inline const QString RECONNECT = QStringLiteral("velmora:reconnect");
inline const QString NOTIFICATIONS = QStringLiteral("velmora:notifications");
inline const QString SETTINGS = QStringLiteral("velmora:settings");
inline const QString FACEBOOK_CONNECT = QStringLiteral("velmora:facebook:connect");

// The service's own namespaces, built on the one service namespace base.
QString rosterHash();
QString validate();
QString correct();

// The "node" of the capability element the service's clients send.
inline const QString CAPS_NODE = QStringLiteral("velmora:caps");
// The text of the invisibility marker.
inline const QString GHOST_TEXT = QStringLiteral("65535");

} // namespace ns
} // namespace translator
