// The sign-up over HTTPS to the host "register." plus the service domain
// (or the custom server set on the manager): GET /init for the captcha
// picture and the sign-up session, POST /register for the account.
//
// The server's certificate is verified (extra trust anchors come from the
// manager); redirects are not followed; each request has a time-out that
// ends in the failure state. The body of the account request holds the
// password and never reaches the log.
#pragma once

#include "registration/registration.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSslCertificate>
#include <QSslError>
#include <QUrl>

#include <memory>

class QAuthenticator;
class QNetworkReply;

namespace registration {

// Where and how the sign-up requests go.
struct RegistrationOptions {
    QString customServer;                      // "host" or "host:port"; empty: "register." + domain
    QList<QSslCertificate> extraTrustAnchors;  // trusted besides the system's; empty: the transport's setting
    int requestTimeoutMs = 30000;
};

class RegistrationImplementation : public Registration
{
    Q_OBJECT
public:
    RegistrationImplementation(const QString& domain, int captchaWidth, int captchaHeight,
                               const RegistrationOptions& options = RegistrationOptions());
    ~RegistrationImplementation() override;

    bool registerAccount(const QString& username, const QString& password, const QString& captchaCode,
                         const QString& email, const QString& phoneNumber, const QString& country) override;
    void cancelRegistration() override;
    QByteArray getCaptcha(bool refresh) override;

    static const char* const CAPTCHA_FORMAT;

    // Whether a field may travel in the body: no line break or zero
    // character (they would forge lines) and Latin-1 only (the body's
    // encoding; anything else would be replaced without a word).
    static bool isAcceptableField(const QString& field);

private Q_SLOTS:
    void onNetworkReplyArrived(QNetworkReply* reply);
    void onAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator);
    void onProxyAuthenticationRequired(const QNetworkProxy& proxy, QAuthenticator* authenticator);
    void onSslErrors(QNetworkReply* reply, const QList<QSslError>& errors);

private:
    void requestCaptcha();
    QUrl serviceUrl(const QString& path) const;
    QNetworkRequest makeRequest(const QUrl& url) const;
    void applyProxy(const QUrl& url);
    void handleCaptchaReply(QNetworkReply* reply);
    void handleAccountReply(QNetworkReply* reply);
    void fail(RegistrationErrorValue error, const QString& message);

    std::unique_ptr<QNetworkAccessManager> m_network;
    QString m_domain;
    int m_captchaWidth;
    int m_captchaHeight;
    QString m_sessionId;
    QNetworkReply* m_currentReply = nullptr;  // the one reply that may answer
    RegistrationOptions m_options;
};

// Hands out sign-up objects and holds the options they are made with.
class RegistrationManager
{
public:
    static RegistrationManager* getInstance();

    // A new sign-up whose captcha request is already under way (state 1).
    std::shared_ptr<Registration> createRegistration(const QString& domain, int captchaWidth, int captchaHeight);

    void setOptions(const RegistrationOptions& options) { m_options = options; }
    RegistrationOptions getOptions() const { return m_options; }

private:
    RegistrationManager() = default;
    RegistrationOptions m_options;
};

} // namespace registration
