// The BOSH transport of the stream: what the connection writes is gathered
// in "body" elements and posted over HTTPS on two channels; what the server
// returns is unwrapped and handed up as a byte stream. The session is
// created and the service's handshake passed before connected() is emitted.
//
// Every request has a time-out (the server's wait plus a margin) that ends
// the transport with an error; a response body of type "terminate" is a
// disconnection; the terminate body of an orderly close is posted even when
// both channels are busy.
#pragma once

#include "socket_manager/boshrequest.h"
#include "socket_manager/socketbase.h"

#include <QList>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QPair>
#include <QSslError>

#include <memory>

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace socket_manager {

class Handshake;

class HttpSocket : public SocketBase
{
    Q_OBJECT
public:
    HttpSocket();
    ~HttpSocket() override;

    void write(const QByteArray& data, shared::StanzaPriority priority) override;
    QByteArray readAll() override;
    QString errorString() override { return m_error; }
    QHostAddress localAddress() override;
    void startClientEncryption() override {}
    void disconnectFromHost() override;
    void connectToHost(const QString& host, const QString& domain) override;
    bool isClosing() override { return false; }
    bool isUsingProxy() override { return m_usingProxy; }

    // The proxy connectToHost gives the network access manager for host.
    static QNetworkProxy connectionProxy(const QString& host);

    QString getRequestId() const { return QString::number(m_requestId); }
    QByteArray getBodyData(const QByteArray& data);
    static QHostAddress getInitialAddress();
    void createBoshHttp(int count);
    void connectSignals();
    void disconnectSignals();
    QByteArray generateBodyData(const bool& keepAlive);
    void sendRequest();

    int channelCount() const { return m_channels.size(); }
    int queuedCount() const { return m_queue.size(); }

private Q_SLOTS:
    void onNetworkReplyArrived(QNetworkReply* reply);
    void onSslErrors(QNetworkReply* reply, const QList<QSslError>& errors);
    void onProxyAuthenticationRequired(const QNetworkProxy& proxy, QAuthenticator* authenticator);
    void onAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator);
    void onHandshakeResult(bool result, QString resultString);

private:
    void post(const QByteArray& body, int channel);
    void endSession(const QString& reason);

    QHostAddress m_localAddress;
    QString m_error;
    QString m_streamHeader;
    qint32 m_requestId = 0;
    QString m_sessionId;
    QString m_domain;
    QList<QPair<shared::StanzaPriority, QByteArray>> m_queue;
    bool m_usingProxy = false;
    QNetworkAccessManager* m_manager = nullptr;
    std::shared_ptr<Handshake> m_handshake;
    QList<std::shared_ptr<BoshRequest>> m_channels;
    QNetworkRequest m_request;
    bool m_closed = false;
};

} // namespace socket_manager
