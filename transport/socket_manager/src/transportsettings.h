// The settings and time-outs the transports read, in one place.
//
// The values live in the application settings store, read through the
// settings manager's behaviour keys; the handshake constants fall back to
// their built-in values while the store holds none. The handshake constants
// are shared with the service: they are read here and never logged.
// Time-outs are plain values that tests shorten.
#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

namespace socket_manager {

namespace transport_settings {

// UseProxy: whether the system proxy is used (off while missing).
bool useProxy();
void setUseProxy(bool use);

// TrustAnchors: a PEM file of extra certificate authorities that
// the TLS, BOSH and HTTPS connections trust besides the system's.
QString trustAnchorsFile();
QList<QSslCertificate> extraTrustAnchors();
// The system's authorities plus the extra ones.
QList<QSslCertificate> trustedAuthorities();
// The bundle files in which the systems keep their whole store of
// authorities, in the order they are looked for.
QStringList systemAuthorityBundles();
// The authorities of the first of the bundles that exists and holds any;
// without one, those Qt finds in the system's folders (which read each
// authority of a distribution's store twice: its single file and the
// bundle beside it).
QList<QSslCertificate> readSystemAuthorities(const QStringList& bundles);
// Starts loading the TLS library and reading the system's authorities on a
// worker thread, so that the first connection does not wait for them (a
// connection made meanwhile waits only for the rest).
void preloadTrustedAuthorities();
// While the proxy setting is on, asks the system for a proxy once on a
// worker thread: the first lookup reads the desktop's and the environment's
// configuration (a fifth of a second or more), which the first connection
// would otherwise wait for; later lookups are quick.
void preloadProxyLookup();

// BoshServer: host:port that replaces the BOSH endpoint formed
// from the domain (the certificate is still checked against that name).
QString boshServerOverride();

// WebHostOverride: host:port that replaces the host of every web address
// formed as <label>.<domain>.
QString webHostOverride();
// A request for an https address, with TLS 1.2 or later verified against
// trustedAuthorities(). While WebHostOverride is set it goes to that
// host:port, and the certificate is still checked against the address's own
// host name.
QNetworkRequest secureWebRequest(const QUrl& url);

// HandshakeKey1..3: the service's shared handshake constants (index 1..3),
// their built-in values while the store holds none.
QByteArray handshakeKey(int index);

} // namespace transport_settings

// Intervals of the transports, in milliseconds.
struct TransportTimeouts {
    int connectMs = 30000;          // TCP connect
    int closeMs = 10000;            // orderly close before the socket is aborted
    int slowConnectionMs = 30000;   // opening still pending: warn the user
    int boshWaitSeconds = 20;       // how long the server may hold a request
    int boshMarginMs = 10000;       // added to the wait for a request's time-out
    int httpTransferMs = 60000;     // transfer time-out of a queued HTTP request
};

TransportTimeouts& timeouts();

} // namespace socket_manager
