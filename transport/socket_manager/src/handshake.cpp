/*
 * Runs the session opening and the challenge handshake over BOSH. initSession posts a session
 * request with a random request id. The reply that acknowledges that id supplies the session id,
 * after which hskstart is posted; the server's hskchallenge is answered with a value derived from
 * it and three configured keys, and hsksuccess or hskerror ends the exchange. Every post is a copy
 * of one request template, and the finished signal of the access manager handed in drives each
 * step. The result is emitted once through notifyHandshakeResult, after which the handshake stops
 * listening to the manager.
 */
#include "socket_manager/handshake.h"

#include "logging/logmanager.h"
#include "socket_manager/bodyhelper.h"
#include "socket_manager/transportsettings.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>

namespace socket_manager {

namespace {
const QString handshakeNamespace = QStringLiteral("velmora:handshake");
}

Handshake::Handshake(const QString& domain, QNetworkAccessManager& manager)
    : m_manager(manager)
    , m_request(BodyHelper::requestTemplate(domain))
    , m_domain(domain)
{
    LOG_ENTRY(MEMORY) << "Handshake::Handshake";
    // Every reply the manager finishes arrives here until finishHandshake disconnects.
    connect(&m_manager, &QNetworkAccessManager::finished, this, &Handshake::onNetworkReplyArrived);
    connect(&m_manager, &QNetworkAccessManager::authenticationRequired, this, &Handshake::onAuthenticationRequired);
    connect(&m_manager, &QNetworkAccessManager::proxyAuthenticationRequired, this,
            &Handshake::onProxyAuthenticationRequired);
    connect(&m_manager, &QNetworkAccessManager::sslErrors, this, &Handshake::onSslErrors);
}

Handshake::~Handshake()
{
    LOG_ENTRY(MEMORY) << "Handshake::~Handshake";
}

void Handshake::post(const QByteArray& body)
{
    QNetworkRequest request = m_request;
    // Each post copies the template and sets its length, leaving the template unchanged.
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    m_manager.post(request, body);
}

void Handshake::initSession()
{
    // The first request id is random in 0 to 999999; each later step raises it by one before
    // posting.
    m_requestId = static_cast<int>(QRandomGenerator::system()->bounded(1000000));
    // An empty session id means no session acknowledgement has come yet.
    m_sessionId = QString();
    LOG_ENTRY(INFO) << "Handshake::initSession - Init Http Session";
    const QByteArray body = sessionRequestBody(m_requestId, m_domain, timeouts().boshWaitSeconds);
    post(body);
    LOG_ENTRY(HTTP) << "initSession" << "Sent session start with body: " << BodyHelper::logText(body);
}

void Handshake::startHandshake()
{
    LOG_ENTRY(DEBUG) << "Handshake::startHandshake";
    const QByteArray body = handshakeStartBody(m_requestId, m_sessionId);
    post(body);
    LOG_ENTRY(HTTP) << "startHandshake" << "Request sent with body = \n" << BodyHelper::logText(body);
}

QByteArray Handshake::computeResponse(const QByteArray& challenge, const QByteArray& key1, const QByteArray& key2,
                                      const QByteArray& key3)
{
    // Worked with empty keys one and two: the hex of "ab,6364" decodes to pieces "ab" and "6364",
    // and the last is hex-decoded again to "cd". The inner digest is the MD5 hex of "cd" + key3 +
    // "ab", the outer digest is the MD5 hex of that text, and the answer is "ab" plus the outer
    // digest, hex-encoded once more.
    const QByteArray decoded = QByteArray::fromHex(challenge);
    // split always yields at least one piece; with no comma, first and last are the same piece.
    const QList<QByteArray> pieces = decoded.split(',');
    QByteArray first = pieces.first();
    if (!key1.isEmpty())
        first.replace(key1, QByteArray());
    QByteArray last = QByteArray::fromHex(pieces.last());
    if (!key2.isEmpty())
        last.replace(key2, QByteArray());
    const QByteArray inner = QCryptographicHash::hash(last + key3 + first, QCryptographicHash::Md5).toHex();
    const QByteArray outer = QCryptographicHash::hash(inner, QCryptographicHash::Md5).toHex();
    return (first + outer).toHex();
}

QByteArray Handshake::sessionRequestBody(int requestId, const QString& domain, int waitSeconds)
{
    // One substitution pass: a value holding "%4" stays as it is.
    return QStringLiteral("<body rid='%1' xmlns='%2' xmlns:xmpp='urn:xmpp:xbosh' ack='1' hold='1' "
                          "to='%3' xmpp:version='1.0' wait='%4' secure='false' ver='1.6' "
                          "xml:lang='en'></body>")
        .arg(QString::number(requestId), QLatin1String(BodyHelper::bodyNamespace), BodyHelper::escapeValue(domain),
             QString::number(waitSeconds))
        .toUtf8();
}

QByteArray Handshake::handshakeStartBody(int requestId, const QString& sessionId)
{
    return QStringLiteral("<body xmlns='%1' rid='%2' sid='%3'><hskstart xmlns='%4'/> </body>")
        .arg(QLatin1String(BodyHelper::bodyNamespace), QString::number(requestId), BodyHelper::escapeValue(sessionId),
             handshakeNamespace)
        .toUtf8();
}

QByteArray Handshake::handshakeResponseBody(int requestId, const QString& sessionId, const QByteArray& answer)
{
    return QStringLiteral("<body rid='%1' xmlns='%2' sid='%3'><hskresponse xmlns='%4'>%5</hskresponse> </body>")
        .arg(QString::number(requestId), QLatin1String(BodyHelper::bodyNamespace), BodyHelper::escapeValue(sessionId),
             handshakeNamespace, BodyHelper::escapeValue(QString::fromLatin1(answer)))
        .toUtf8();
}

void Handshake::respondeHandshake(const QByteArray& challenge)
{
    LOG_ENTRY(DEBUG) << "Handshake::respondeHandshake";
    const QByteArray answer = computeResponse(challenge, transport_settings::handshakeKey(1),
                                              transport_settings::handshakeKey(2), transport_settings::handshakeKey(3));
    const QByteArray body = handshakeResponseBody(m_requestId, m_sessionId, answer);
    post(body);
    LOG_ENTRY(HTTP) << "respondeHandshake" << "Handshake response sent with body: \n" << BodyHelper::logText(body);
}

void Handshake::finishHandshake(bool result, QString text)
{
    LOG_ENTRY(DEBUG) << "Handshake::finishHandshake";
    // Only the first result counts; later calls do nothing.
    if (m_finished)
        return;
    m_finished = true;
    // Disconnecting from the manager stops later replies, and credential and TLS signals, from
    // reaching this object.
    disconnect(&m_manager, nullptr, this, nullptr);
    Q_EMIT notifyHandshakeResult(result, text);
}

void Handshake::onNetworkReplyArrived(QNetworkReply* reply)
{
    LOG_ENTRY(DEBUG) << "Handshake::readyRead";
    if (!reply) {
        LOG_ENTRY(ERROR) << "Handshake::readyRead - Http is null";
        fail();
        return;
    }
    // Deletion waits for the event loop, so the reply can still be read below.
    reply->deleteLater();
    // A failed reply ends the handshake at once, with the text failureText gives, such as a
    // refused credential request or a time-out.
    if (reply->error() != QNetworkReply::NoError) {
        const QString text = BodyHelper::failureText(reply);
        LOG_ENTRY(ERROR) << "Handshake::readyRead - Server send error:" << text;
        finishHandshake(false, text);
        return;
    }
    // Cookies are kept before the body is checked, so they are stored even when the body is then
    // rejected.
    BodyHelper::storeCookies(m_manager, reply);
    const QDomElement body = BodyHelper::getBody(reply->readAll());
    if (body.isNull()) {
        LOG_ENTRY(ERROR) << "Handshake::readyRead - body_element is null";
        fail();
        return;
    }
    // An ack equal to the current request id marks the session reply: it must carry a session id,
    // and its content is kept while the handshake goes on.
    if (body.attribute(QStringLiteral("ack")) == QString::number(m_requestId)) {
        m_sessionId = body.attribute(QStringLiteral("sid"));
        if (m_sessionId.isEmpty()) {
            LOG_ENTRY(ERROR) << "Handshake::readyRead - sid is Empty";
            fail();
            return;
        }
        ++m_requestId;
        m_sessionContent = BodyHelper::getBodyData(body);
        startHandshake();
        return;
    }
    // Any other reply is read by its first child element, whose xmlns is compared as a plain
    // attribute, since parsing runs without namespace processing.
    const QDomElement element = body.firstChildElement();
    if (m_sessionId.isEmpty()) {
        LOG_ENTRY(ERROR) << "Handshake::readyRead - sid is empty";
        fail();
    } else if (element.isNull()) {
        LOG_ENTRY(ERROR) << "Handshake::readyRead - handshakeElement is invalid";
        fail();
    } else if (element.attribute(QStringLiteral("xmlns")) != handshakeNamespace) {
        LOG_ENTRY(ERROR) << "Handshake::readyRead - handshakeElement not have xmlns";
        fail();
    } else if (element.tagName() == QLatin1String("hskchallenge")) {
        if (element.text().isEmpty()) {
            LOG_ENTRY(ERROR) << "Handshake::readyRead - hskchallenge have not text";
            fail();
            return;
        }
        ++m_requestId;
        // Surrounding whitespace is trimmed from the challenge before it is hex-decoded.
        respondeHandshake(element.text().trimmed().toUtf8());
    } else if (element.tagName() == QLatin1String("hsksuccess")) {
        // On success, the session id is passed as the result text.
        finishHandshake(true, m_sessionId);
    } else if (element.tagName() == QLatin1String("hskerror")) {
        LOG_ENTRY(ERROR) << "Handshake::readyRead - hskerror";
        // On hskerror, the type attribute becomes the text, empty when absent.
        finishHandshake(false, element.attribute(QStringLiteral("type")));
    } else {
        LOG_ENTRY(ERROR) << "Handshake::readyRead - invalid request read";
        fail();
    }
}

void Handshake::onAuthenticationRequired(QNetworkReply* reply, QAuthenticator*)
{
    // No credentials are supplied; the refused reply then finishes with an error, and failureText
    // reports the refusal.
    BodyHelper::refuseAuthentication(reply);
    LOG_ENTRY(ERROR) << "Handshake: Authentication is required to access the server!!!";
}

void Handshake::onSslErrors(QNetworkReply*, const QList<QSslError>& errors)
{
    // The reply fails after this signal with a handshake error; the errors
    // are named here.
    QStringList names;
    for (const QSslError& sslError : errors)
        names << sslError.errorString();
    LOG_ENTRY(ERROR) << "Handshake: SSL error!! " << names.join(QStringLiteral("; "));
}

void Handshake::onProxyAuthenticationRequired(const QNetworkProxy&, QAuthenticator*)
{
    LOG_ENTRY(INFO) << "HTTP - Proxy Authentication Required";
    // Proxy credentials are not handled here; the request for them is passed on as a signal.
    Q_EMIT proxyAuthenticationRequired();
}

} // namespace socket_manager
