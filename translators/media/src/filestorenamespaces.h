// The namespaces and fixed texts of the file-store exchanges (uploads among
// them), kept in one place so that the translators and their tests read the
// same strings.
#pragma once

#include <QString>

namespace translator {
namespace filestore_ns {

inline const QString CLIENT = QStringLiteral("jabber:client");
inline const QString STREAM_INITIATION = QStringLiteral("http://jabber.org/protocol/si");
inline const QString FILE_TRANSFER = QStringLiteral("http://jabber.org/protocol/si/profile/file-transfer");
inline const QString ADDRESSES = QStringLiteral("http://jabber.org/protocol/address");
inline const QString FEATURE_NEGOTIATION = QStringLiteral("http://jabber.org/protocol/feature-neg");
inline const QString DATA_FORMS = QStringLiteral("jabber:x:data");
inline const QString IN_BAND_BYTESTREAMS = QStringLiteral("http://jabber.org/protocol/ibb");
inline const QString FILESTORE = QStringLiteral("velmora:filestore");
inline const QString RECEIPTS = QStringLiteral("urn:xmpp:receipts");

// The label of the file store's component: "saf.<server domain>".
inline const QString FILESTORE_LABEL = QStringLiteral("saf");

} // namespace filestore_ns
} // namespace translator
