// Runs the plain HTTP requests of other components (avatars, the release
// check) through one network access manager, at most TOTAL_CONNECTIONS at a
// time, oldest first. Requests added while the queue is stopped wait for its
// start.
//
// The running requests are counted by the set of their replies, each taken
// out when it finishes or is destroyed, so the count always matches what is
// in flight, also across a stop and a start. Every request has a transfer
// time-out; TLS is verified against the system's and the configured
// authorities and a failed check fails the request.
#pragma once

#include "httpqueue/httprequest.h"
#include "shared/manager.h"

#include <QAuthenticator>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSet>
#include <QSslError>

#include <memory>

namespace httpqueue {

class HttpQueueManager : public shared::Manager
{
    Q_OBJECT
public:
    static const int TOTAL_CONNECTIONS;

    static HttpQueueManager* getInstance();
    ~HttpQueueManager() override;

    std::shared_ptr<HttpRequest> addRequest(const HttpRequest::RequestTypes& type, const QNetworkRequest& request,
                                            const QByteArray& body);

    void startup() override;
    void shutdown() override;
    // Ends every request and the access manager for good; done by itself
    // when the application object is destroyed.
    void release();

    // The proxy the requests go through, chosen at the last start.
    QNetworkProxy proxy() const { return m_manager ? m_manager->proxy() : QNetworkProxy(QNetworkProxy::NoProxy); }

    int inFlightCount() const { return m_inFlight.size(); }
    int pendingCount() const { return m_pending.size(); }

private Q_SLOTS:
    void onFinished(QNetworkReply* reply);
    void onAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator);
    void onProxyAuthenticationRequired(const QNetworkProxy& proxy, QAuthenticator* authenticator);
    void onSslErrors(QNetworkReply* reply, const QList<QSslError>& errors);

private:
    HttpQueueManager();
    void processPendingRequests();
    void forget(QNetworkReply* reply);

    QSet<QNetworkReply*> m_inFlight;
    bool m_started = false;
    QNetworkAccessManager* m_manager = nullptr;
    QList<std::shared_ptr<HttpRequest>> m_pending;
};

} // namespace httpqueue
