/*
 * Runs one sign-up attempt over HTTPS against the sign-up host: construction requests a captcha
 * picture, registerAccount posts the form, and every reply comes back through
 * onNetworkReplyArrived, which routes it by the current state and the HTTP operation. The state
 * held in the base class is the only gate: a picture may be asked for from idle, ready or refused,
 * and the form posted only from ready or refused with a session id in hand. m_currentReply marks
 * the one reply that may still change state, so a superseded reply finishing later is dropped.
 * RegistrationManager hands out attempts built with its shared options.
 */
#include "registrationimplementation.h"

#include "logging/logmanager.h"
#include "socket_manager/socketmanager.h"
#include "socket_manager/transportsettings.h"

#include <QAuthenticator>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrlQuery>

namespace registration {

const char* const RegistrationImplementation::CAPTCHA_FORMAT = "png";

RegistrationImplementation::RegistrationImplementation(const QString& domain, int captchaWidth, int captchaHeight,
                                                       const RegistrationOptions& options)
    : m_network(std::make_unique<QNetworkAccessManager>())
    , m_domain(domain)
    , m_captchaWidth(captchaWidth)
    , m_captchaHeight(captchaHeight)
    , m_options(options)
{
    connect(m_network.get(), &QNetworkAccessManager::finished, this,
            &RegistrationImplementation::onNetworkReplyArrived);
    connect(m_network.get(), &QNetworkAccessManager::authenticationRequired, this,
            &RegistrationImplementation::onAuthenticationRequired);
    connect(m_network.get(), &QNetworkAccessManager::proxyAuthenticationRequired, this,
            &RegistrationImplementation::onProxyAuthenticationRequired);
    connect(m_network.get(), &QNetworkAccessManager::sslErrors, this, &RegistrationImplementation::onSslErrors);
    // The state is still idle here, so this starts the first picture request at once; the result
    // arrives later as CAPTCHA_READY.
    getCaptcha(true);
}

RegistrationImplementation::~RegistrationImplementation()
{
    // Replies still under way must not report into a half-destroyed object.
    m_network->disconnect(this);
}

bool RegistrationImplementation::isAcceptableField(const QString& field)
{
    for (QChar c : field) {
        // The body is sent as Latin-1 lines split by '\n', so anything above 0xFF would be lost in
        // conversion and a line break or zero would split or cut a field.
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.unicode() == 0 || c.unicode() > 0xFF)
            return false;
    }
    return true;
}

QUrl RegistrationImplementation::serviceUrl(const QString& path) const
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    if (m_options.customServer.isEmpty()) {
        url.setHost(QStringLiteral("register.") + m_domain);
    } else {
        const int colon = m_options.customServer.lastIndexOf(QLatin1Char(':'));
        bool portOk = false;
        // Requires a colon after the first character and a numeric tail: "signup:8443" gives host
        // "signup" and port 8443, while "signup:abc" or ":443" is used whole as the host.
        const int port = colon > 0 ? m_options.customServer.mid(colon + 1).toInt(&portOk) : 0;
        if (portOk) {
            url.setHost(m_options.customServer.left(colon));
            url.setPort(port);
        } else {
            url.setHost(m_options.customServer);
        }
    }
    url.setPath(path);
    return url;
}

QNetworkRequest RegistrationImplementation::makeRequest(const QUrl& url) const
{
    QNetworkRequest request(url);
    // A redirect is answered as it stands: the sign-up goes to one host only.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(m_options.requestTimeoutMs);
    // Extra anchors are added to the default CA set rather than replacing it; the options win over
    // the transport's list, and with both empty the request keeps the default TLS configuration.
    QList<QSslCertificate> anchors = m_options.extraTrustAnchors;
    if (anchors.isEmpty())
        anchors = socket_manager::transport_settings::extraTrustAnchors();
    if (!anchors.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(anchors);
        request.setSslConfiguration(tls);
    }
    return request;
}

void RegistrationImplementation::applyProxy(const QUrl& url)
{
    // 443 is the HTTPS port every URL from serviceUrl uses unless a custom server names another.
    QNetworkProxy proxy = socket_manager::SocketManager::getInstance()->getConnectionProxy(url.toString(), 443);
    // The transport's "no proxy" is a default-constructed proxy; here it must
    // not fall back to the application-wide one.
    if (proxy.type() == QNetworkProxy::DefaultProxy)
        proxy = QNetworkProxy(QNetworkProxy::NoProxy);
    m_network->setProxy(proxy);
}

QByteArray RegistrationImplementation::getCaptcha(bool refresh)
{
    // The picture held before any refresh is returned; a refreshed one is only available after the
    // next CAPTCHA_READY, so with refresh on an empty hold the caller gets an empty array.
    const QByteArray held = m_captcha;
    if (refresh || m_captcha.isEmpty())
        requestCaptcha();
    return held;
}

void RegistrationImplementation::requestCaptcha()
{
    // A request already in flight, a posted form, or a finished or failed attempt starts no new
    // picture request.
    if (m_state != REGISTRATION_IDLE && m_state != CAPTCHA_READY && m_state != REGISTRATION_REFUSED)
        return;
    changeState(CAPTCHA_REQUESTED, QStringLiteral("Captcha is required"));

    QUrl url = serviceUrl(QStringLiteral("/init"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("w"), QString::number(m_captchaWidth));
    query.addQueryItem(QStringLiteral("h"), QString::number(m_captchaHeight));
    query.addQueryItem(QStringLiteral("f"), QString::fromLatin1(CAPTCHA_FORMAT));
    // Once a session id exists it is sent back, so a refreshed picture belongs to the same sign-up
    // session the form will name.
    if (!m_sessionId.isEmpty())
        query.addQueryItem(QStringLiteral("s"), QString::fromLatin1(QUrl::toPercentEncoding(m_sessionId)));
    url.setQuery(query);

    // The logged URL is rebuilt without the query, so the session id does not reach the log.
    LOG_ENTRY(DEBUG) << "Registration: get url= " << serviceUrl(QStringLiteral("/init")).toString()
                     << (m_sessionId.isEmpty() ? "" : " with the sign-up session");
    applyProxy(url);
    m_currentReply = m_network->get(makeRequest(url));
}

bool RegistrationImplementation::registerAccount(const QString& username, const QString& password,
                                                 const QString& captchaCode, const QString& email,
                                                 const QString& phoneNumber, const QString& country)
{
    Q_UNUSED(country);
    // The session id is set only by a good picture reply, so this also requires that a picture has
    // arrived.
    if ((m_state != CAPTCHA_READY && m_state != REGISTRATION_REFUSED) || m_sessionId.isEmpty())
        return false;
    for (const QString& field : {username, password, captchaCode, email, phoneNumber}) {
        if (!isAcceptableField(field)) {
            LOG_ENTRY(WARNING) << "Registration: a field holds a character the sign-up cannot carry; "
                                  "nothing is sent";
            return false;
        }
    }

    const QUrl url = serviceUrl(QStringLiteral("/register"));
    QStringList lines;
    lines << QStringLiteral("s=") + m_sessionId << QStringLiteral("un=") + username
          << QStringLiteral("pw=") + password << QStringLiteral("c=") + captchaCode << QStringLiteral("did=MAC");
    if (!email.isEmpty())
        lines << QStringLiteral("e=") + email;
    if (!phoneNumber.isEmpty())
        lines << QStringLiteral("pn=") + phoneNumber;
    // Example: with empty email and phone the body is five lines, "s=…", "un=…", "pw=…", "c=…" and
    // "did=MAC", each ending in '\n'.
    const QByteArray body = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1();

    LOG_ENTRY(DEBUG) << "Registration: Register Account. Url=" << url.toString() << " user= " << username
                     << " password= " << logging::secret(password);
    // State changes before the post so that a finished reply is matched as the account answer in
    // onNetworkReplyArrived.
    changeState(REGISTRATION_POSTED, QStringLiteral("Registration posted"));
    applyProxy(url);
    m_currentReply = m_network->post(makeRequest(url), body);
    return true;
}

void RegistrationImplementation::cancelRegistration()
{
}

void RegistrationImplementation::fail(RegistrationErrorValue error, const QString& message)
{
    m_error = error;
    changeState(REGISTRATION_FAILED, message);
}

void RegistrationImplementation::onNetworkReplyArrived(QNetworkReply* reply)
{
    // Every finished reply is released, including stale ones that are otherwise ignored.
    reply->deleteLater();
    // A newer request overwrites m_currentReply, so an earlier reply, such as the one left behind
    // by the proxy fallback, changes nothing when it ends.
    if (reply != m_currentReply)
        return;
    m_currentReply = nullptr;
    if (m_state == CAPTCHA_REQUESTED && reply->operation() == QNetworkAccessManager::GetOperation)
        handleCaptchaReply(reply);
    else if (m_state == REGISTRATION_POSTED && reply->operation() == QNetworkAccessManager::PostOperation)
        handleAccountReply(reply);
}

void RegistrationImplementation::handleCaptchaReply(QNetworkReply* reply)
{
    if (reply->error() != QNetworkReply::NoError) {
        LOG_ENTRY(ERROR) << "Registration: onNetworkReply Arrived Error occurred = " << static_cast<int>(reply->error())
                         << " " << reply->errorString();
        fail(NETWORK_CONNECTION_ERROR, QStringLiteral("Network returned an error"));
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Redirects are not followed by the request policy, so a 3xx arrives here as a plain answer
    // and ends the attempt.
    if (status >= 300 && status < 400) {
        LOG_ENTRY(ERROR) << "Registration: the sign-up host answered with a redirect, which is not followed";
        fail(SERVICE_UNAVAILABLE, QStringLiteral("Redirect refused"));
        return;
    }
    QByteArray header = reply->rawHeader("Session-id");
    // The session id is cut at the first zero byte before it is stored and later placed in the
    // form.
    const int zero = header.indexOf('\0');
    if (zero >= 0)
        header.truncate(zero);
    m_sessionId = QString::fromLatin1(header);
    LOG_ENTRY(DEBUG) << "Registration: Network reply arrived, session id " << (m_sessionId.isEmpty() ? "absent" : "received");
    if (m_sessionId.isEmpty()) {
        LOG_ENTRY(ERROR) << "Registration: Network reply arrived but no session id";
        fail(SERVICE_UNAVAILABLE, QStringLiteral("Session id is empty!"));
        return;
    }
    m_captcha = reply->readAll();
    changeState(CAPTCHA_READY, QStringLiteral("Network response arrived"));
}

void RegistrationImplementation::handleAccountReply(QNetworkReply* reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QByteArray body = reply->readAll();
    const int zero = body.indexOf('\0');
    if (zero >= 0)
        body.truncate(zero);
    LOG_ENTRY(DEBUG) << "Registration: Network Reply arrived error code = " << status
                     << " body= " << QString::fromLatin1(body);
    // Refusals keep the session, so the form may be posted again; 403 and 408 also need a new
    // picture, while any other status, including 0 from a TLS or connection error, ends the
    // attempt as SERVICE_UNAVAILABLE.
    switch (status) {
    case 200:
        changeState(REGISTRATION_DONE, QStringLiteral("Registration finished"));
        break;
    case 400:
        m_error = BAD_REQUEST;
        changeState(REGISTRATION_REFUSED, QStringLiteral("Registration error Bad Request"));
        break;
    case 409:
        m_error = DUPLICATED_USERNAME;
        changeState(REGISTRATION_REFUSED, QStringLiteral("Registration error Conlict"));
        break;
    case 403:
    case 408:
        m_error = status == 403 ? CAPTCHA_MISMATCH : REQUEST_TIMEOUT;
        changeState(REGISTRATION_REFUSED, status == 403 ? QStringLiteral("Registration error Forbidden")
                                                         : QStringLiteral("Registration error Timeout "));
        // Clearing the old picture and requesting from the refused state passes the guard in
        // requestCaptcha, so listeners see REGISTRATION_REFUSED followed at once by
        // CAPTCHA_REQUESTED.
        m_captcha.clear();
        requestCaptcha();
        break;
    default:
        if (reply->error() != QNetworkReply::NoError)
            LOG_ENTRY(ERROR) << "Registration: the account request failed: " << reply->errorString();
        fail(SERVICE_UNAVAILABLE, QStringLiteral("Registration error received"));
        break;
    }
}

void RegistrationImplementation::onAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator)
{
    Q_UNUSED(authenticator);
    reply->abort();
    LOG_ENTRY(ERROR) << "Registration: Authentication is required to access the server!!!";
    fail(NETWORK_CONNECTION_ERROR, QStringLiteral("Authentication Required"));
}

void RegistrationImplementation::onProxyAuthenticationRequired(const QNetworkProxy& proxy,
                                                               QAuthenticator* authenticator)
{
    Q_UNUSED(proxy);
    Q_UNUSED(authenticator);
    // The proxy is turned off in the transport settings, not just for this attempt; only the
    // picture stage is retried, and a second demand finds the proxy already off and fails.
    if (socket_manager::transport_settings::useProxy()) {
        socket_manager::transport_settings::setUseProxy(false);
        if (m_state == CAPTCHA_REQUESTED) {
            // The reply that asked for credentials ends with an error; only the
            // new request, made without the proxy, may answer.
            changeState(REGISTRATION_IDLE, QStringLiteral("Proxy Authentication Required - Reload Conexion"));
            // Idle passes the guard in requestCaptcha, and applyProxy then reads the changed
            // setting for the new request.
            getCaptcha(true);
            return;
        }
    }
    LOG_ENTRY(ERROR) << "Registration: Proxy Authenticaiton is required!!!";
    fail(NETWORK_CONNECTION_ERROR, QStringLiteral("Proxy Authentication Required"));
}

void RegistrationImplementation::onSslErrors(QNetworkReply* reply, const QList<QSslError>& errors)
{
    Q_UNUSED(reply);
    for (const QSslError& error : errors)
        LOG_ENTRY(ERROR) << "Register: SSL error!! " << error.errorString();
    // Not ignored: the reply ends with the error and the sign-up fails.
}

// ---- manager ------------------------------------------------------------------

RegistrationManager* RegistrationManager::getInstance()
{
    // One manager lives for the whole process and is built on first use.
    static RegistrationManager instance;
    return &instance;
}

std::shared_ptr<Registration> RegistrationManager::createRegistration(const QString& domain, int captchaWidth,
                                                                      int captchaHeight)
{
    // Each attempt gets its own copy of the current options and begins fetching its picture while
    // being built.
    return std::make_shared<RegistrationImplementation>(domain, captchaWidth, captchaHeight, m_options);
}

} // namespace registration
