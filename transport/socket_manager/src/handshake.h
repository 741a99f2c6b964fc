// Creates the BOSH session and then passes the service's own
// challenge-response exchange ("velmora:handshake") that must succeed before
// the session carries the XMPP stream. The answer to the challenge is made
// from three constants the service shares with its clients; they come from
// the settings and are never logged.
#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QObject>
#include <QSslError>

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace socket_manager {

class Handshake : public QObject
{
    Q_OBJECT
public:
    Handshake(const QString& domain, QNetworkAccessManager& manager);
    ~Handshake() override;

    void initSession();
    void startHandshake();
    void respondeHandshake(const QByteArray& challenge);
    void finishHandshake(bool result, QString text);
    int getNextIdTransaction() { return ++m_requestId; }
    int requestId() const { return m_requestId; }

    // The session content of the server's session-creation answer.
    QByteArray sessionContent() const { return m_sessionContent; }

    // The answer to a challenge for the given constants.
    static QByteArray computeResponse(const QByteArray& challenge, const QByteArray& key1, const QByteArray& key2,
                                      const QByteArray& key3);

    // The bodies of the exchange. The domain and the session id come from
    // settings and from the server: they are escaped, never pasted.
    static QByteArray sessionRequestBody(int requestId, const QString& domain, int waitSeconds);
    static QByteArray handshakeStartBody(int requestId, const QString& sessionId);
    static QByteArray handshakeResponseBody(int requestId, const QString& sessionId, const QByteArray& answer);

Q_SIGNALS:
    void notifyHandshakeResult(bool result, QString errorDescription);
    void proxyAuthenticationRequired();

private Q_SLOTS:
    void onAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator);
    void onSslErrors(QNetworkReply* reply, const QList<QSslError>& errors);
    void onNetworkReplyArrived(QNetworkReply* reply);
    void onProxyAuthenticationRequired(const QNetworkProxy& proxy, QAuthenticator* authenticator);

private:
    void post(const QByteArray& body);
    void fail() { finishHandshake(false, QString()); }

    QNetworkAccessManager& m_manager;
    QByteArray m_sessionContent;
    QNetworkRequest m_request;
    int m_requestId = 1;
    QString m_sessionId;
    QString m_domain;
    bool m_finished = false;
};

} // namespace socket_manager
