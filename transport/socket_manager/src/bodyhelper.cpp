/*
 * Builds the BOSH body elements the transport posts and parses the ones it receives. Outgoing
 * bodies are assembled from string templates, with every outside value passed through escapeValue.
 * Incoming bytes are first screened by a streaming reader and only then handed to the DOM parser.
 * The same code supplies the request template for BOSH posts, masked text for logs, and helpers
 * that keep cookies and report failed replies, including replies refused for asking for
 * credentials.
 */
#include "socket_manager/bodyhelper.h"

#include "socket_manager/sslsocket.h"
#include "socket_manager/transportsettings.h"
#include "xmpp_connection/xmppstanza.h"

#include <QSslConfiguration>
#include <QUrl>

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QTextStream>
#include <QXmlStreamReader>

namespace socket_manager {

const char* const BodyHelper::bodyNamespace = "http://jabber.org/protocol/httpbind";

namespace {

QByteArray makeBody(const QByteArray& data, const QString& rid, const QString& sid, bool terminate)
{
    // The two-argument arg substitutes in one pass, so an escaped value containing "%2" is not
    // substituted again.
    QString head = QStringLiteral("<body sid='%1' rid='%2'").arg(BodyHelper::escapeValue(sid), BodyHelper::escapeValue(rid));
    if (terminate)
        head += QStringLiteral(" type='terminate'");
    head += QStringLiteral(" xmlns='%1'>").arg(QLatin1String(BodyHelper::bodyNamespace));
    // The data is already XML; it ends at its first zero byte.
    const int zero = data.indexOf('\0');
    return head.toUtf8() + (zero < 0 ? data : data.left(zero)) + QByteArrayLiteral("</body>");
}

// True when the bytes hold only what an XMPP stream may: no document type
// declaration, no entity reference beyond the five predefined ones, no
// processing instruction (the XML declaration aside), no comment and no
// stanza nested deeper than the stream's limit. The DOM parser would expand
// declared entities silently, and a deep DOM overflows the stack when freed.
bool isRestrictedXml(const QByteArray& bytes)
{
    QXmlStreamReader reader(bytes);
    // Runs without namespace processing, matching the DOM parse in getBody, so xmlns is read as a
    // plain attribute.
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // The body itself, then stanzas as deep as the stream allows.
            if (++depth > BodyHelper::maxStanzaDepth + 1)
                return false;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::Comment:
            return false;
        default:
            break;
        }
    }
    // Malformed or truncated input ends the loop with an error and is refused too.
    return !reader.hasError();
}

} // namespace

QDomElement BodyHelper::getBody(const QByteArray& bytes)
{
    // The screen runs before the DOM parse, so rejected input is never built into a tree.
    if (!isRestrictedXml(bytes))
        return QDomElement();
    QDomDocument document;
    if (!document.setContent(bytes, false))
        return QDomElement();
    // Only a body that is the document itself: one nested in some other
    // root is not a BOSH answer.
    QDomElement root = document.documentElement();
    return root.tagName() == QLatin1String("body") ? root : QDomElement();
}

QByteArray BodyHelper::getBodyData(const QDomElement& body)
{
    QString text;
    QTextStream stream(&text);
    // Only elements are saved; text between them, such as whitespace, is dropped, and an indent of
    // -1 adds no line breaks.
    for (QDomElement child = body.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        child.save(stream, -1);
    stream.flush();
    return text.toUtf8();
}

QString BodyHelper::getRequestId(const QByteArray& bytes)
{
    // Gives an empty string when the bytes hold no acceptable body.
    return getBody(bytes).attribute(QStringLiteral("rid"));
}

QByteArray BodyHelper::setBodyData(const QByteArray& data, const QString& rid, const QString& sid)
{
    return makeBody(data, rid, sid, false);
}

QByteArray BodyHelper::setTerminateBodyData(const QByteArray& data, const QString& rid, const QString& sid)
{
    return makeBody(data, rid, sid, true);
}

QByteArray BodyHelper::restartBody(const QString& rid, const QString& sid, const QString& domain)
{
    // One substitution pass: a value holding "%1" stays as it is.
    return QStringLiteral("<body rid='%1' sid='%2' xmlns='%3' xmlns:xmpp='urn:xmpp:xbosh' to='%4' "
                          "xmpp:restart='true' xml:lang='en'/>")
        .arg(escapeValue(rid), escapeValue(sid), QLatin1String(bodyNamespace), escapeValue(domain))
        .toUtf8();
}

QString BodyHelper::escapeValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    // Example: "a<" followed by U+0001 and "b" becomes "a&lt;b": the control character is removed
    // and the bracket escaped.
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A valid surrogate pair is copied as it stands; a lone surrogate falls outside the
        // allowed ranges below and is dropped.
        if (c.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
            out += c;
            out += value.at(++i);
            continue;
        }
        const char16_t code = c.unicode();
        // 0xFFFE, 0xFFFF and C0 controls other than tab, line feed and carriage return fail this
        // test and are removed.
        const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF)
                             || (code >= 0xE000 && code <= 0xFFFD);
        if (!allowed)
            continue;
        switch (code) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'\'':
            out += QLatin1String("&apos;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString BodyHelper::logText(const QByteArray& bytes)
{
    // Empty bytes log as nothing; unparseable bytes log only their size, never their content.
    if (bytes.isEmpty())
        return QString();
    QDomDocument document;
    if (!document.setContent(bytes, false))
        return QStringLiteral("[%1 bytes, not a body]").arg(bytes.size());
    QDomElement body = document.documentElement();
    if (body.hasAttribute(QStringLiteral("sid")))
        body.setAttribute(QStringLiteral("sid"), QStringLiteral("***"));
    xmpp_connection::XMPPStanza::hideCredentials(body);
    for (QDomElement child = body.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        // The text of a handshake element is masked through its first child node.
        if (child.attribute(QStringLiteral("xmlns")) == QLatin1String("velmora:handshake") && !child.text().isEmpty())
            child.firstChild().setNodeValue(QStringLiteral("***"));
    }
    QString text = document.toString(-1);
    // Example: 2500 characters log as the first 2000 followed by "...[2500 characters]".
    if (text.size() > maxLoggedLength)
        text = text.left(maxLoggedLength) + QStringLiteral("...[%1 characters]").arg(text.size());
    return text;
}

QNetworkRequest BodyHelper::requestTemplate(const QString& domain)
{
    const QString name = QStringLiteral("bosh.") + domain;
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(name);
    url.setPath(QStringLiteral("/http-bind/"));
    const QString override = transport_settings::boshServerOverride();
    if (!override.isEmpty()) {
        const auto [host, port] = SslSocket::splitHostPort(override, 443);
        url.setHost(host);
        url.setPort(port);
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/xml;charset=utf-8"));
    request.setRawHeader("Connection", "close");
    request.setPeerVerifyName(name);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // setCaCertificates replaces the default list, so only what trustedAuthorities returns is
    // accepted.
    configuration.setCaCertificates(transport_settings::trustedAuthorities());
    request.setSslConfiguration(configuration);
    // With a wait of 60 s and a margin of 5000 ms, the time-out is 65000 ms.
    request.setTransferTimeout(timeouts().boshWaitSeconds * 1000 + timeouts().boshMarginMs);
    return request;
}

namespace {
const char* const authenticationRefused = "velmoraAuthenticationRefused";
}

void BodyHelper::refuseAuthentication(QNetworkReply* reply)
{
    if (!reply)
        return;
    // The mark is set before the abort, so it is already there when the aborted reply is reported
    // finished.
    reply->setProperty(authenticationRefused, true);
    reply->abort();
}

QString BodyHelper::failureText(QNetworkReply* reply)
{
    // Checked first: the abort also leaves the reply with the cancelled-operation code, which
    // would otherwise read as a time-out.
    if (reply->property(authenticationRefused).toBool())
        return QStringLiteral("The BOSH server asks for HTTP authentication, which is never given");
    // A transfer time-out ends a reply with this code.
    if (reply->error() == QNetworkReply::OperationCanceledError)
        return QStringLiteral("The BOSH request timed out");
    return reply->errorString();
}

void BodyHelper::storeCookies(QNetworkAccessManager& manager, QNetworkReply* reply)
{
    const QList<QNetworkCookie> cookies = QNetworkCookie::parseCookies(reply->rawHeader("Set-Cookie"));
    if (cookies.isEmpty())
        return;
    // A fresh jar each time; the manager takes it over, and cookies of earlier replies are not
    // carried into it.
    auto* jar = new QNetworkCookieJar;
    jar->setCookiesFromUrl(cookies, reply->url());
    manager.setCookieJar(jar);
}

} // namespace socket_manager
