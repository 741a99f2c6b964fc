// Wrapping outgoing bytes in BOSH body elements and reading response bodies.
#pragma once

#include <QByteArray>
#include <QDomElement>
#include <QString>

#include <QNetworkRequest>

class QNetworkAccessManager;
class QNetworkReply;

namespace socket_manager {

class BodyHelper
{
public:
    static const char* const bodyNamespace;

    // The "body" element of a response, parsed without namespace
    // processing; null when the bytes hold none, or hold a document type
    // declaration, an entity reference other than the predefined ones, a
    // processing instruction, a comment or a stanza nested deeper than
    // maxStanzaDepth.
    static QDomElement getBody(const QByteArray& bytes);
    // The child elements of a body, serialised without added whitespace.
    static QByteArray getBodyData(const QDomElement& body);
    static QString getRequestId(const QByteArray& bytes);
    static QByteArray setBodyData(const QByteArray& data, const QString& rid, const QString& sid);
    static QByteArray setTerminateBodyData(const QByteArray& data, const QString& rid, const QString& sid);
    // The empty body that asks the server to restart the stream.
    static QByteArray restartBody(const QString& rid, const QString& sid, const QString& domain);

    // A value made fit for a quoted attribute or element text of a body
    // built from a template: the five XML specials escaped, characters
    // XML 1.0 forbids removed. The session id and the domain come from
    // outside and pass through here.
    static QString escapeValue(const QString& value);

    // The text to log for a body: the session id and every credential
    // (SASL data, passwords, handshake answers) replaced by "***", capped in
    // length.
    static QString logText(const QByteArray& bytes);

    // Keeps the cookies a reply sets: they replace the manager's earlier ones.
    static void storeCookies(QNetworkAccessManager& manager, QNetworkReply* reply);

    // A reply whose server asks for HTTP credentials is aborted (none are
    // ever given) and marked, so that its failure is reported as what it
    // is, not as a cancelled or timed-out request.
    static void refuseAuthentication(QNetworkReply* reply);
    // The text that reports a failed reply.
    static QString failureText(QNetworkReply* reply);

    // The request every BOSH post of a session starts from: HTTPS to
    // "bosh." + domain, path "/http-bind/" (or the configured override
    // address, still verified against that name), the system's and the
    // configured authorities, TLS 1.2 or later, a new connection per request
    // and a transfer time-out of the server's wait plus a margin.
    static QNetworkRequest requestTemplate(const QString& domain);

    static const int maxLoggedLength = 2000;
    // How deep a stanza in a body may nest, as on a TCP stream.
    static const int maxStanzaDepth = 100;
};

} // namespace socket_manager
