/*
 * Relays the signals of the reply attached to a queued request: each error as its code, download
 * progress as is, and the finish once, with the reply itself.
 */
#include "httpqueue/httprequest.h"

namespace httpqueue {

HttpRequest::HttpRequest(const RequestTypes& type, const QNetworkRequest& request, const QByteArray& body)
    : m_type(type)
    , m_request(request)
    , m_body(body)
{
}

void HttpRequest::setNetworkReply(QNetworkReply* reply)
{
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, &HttpRequest::onFinished);
    connect(reply, &QNetworkReply::errorOccurred, this, &HttpRequest::onError);
    connect(reply, &QNetworkReply::downloadProgress, this, &HttpRequest::notifyDownloadProgress);
}

void HttpRequest::onError(QNetworkReply::NetworkError code)
{
    Q_EMIT notifyError(static_cast<int>(code));
}

void HttpRequest::onFinished()
{
    QNetworkReply* reply = m_reply;
    // Every link from the reply is cut first, so nothing it emits after finishing reaches this
    // request.
    if (reply)
        disconnect(reply, nullptr, this, nullptr);
    Q_EMIT notifyFinished(reply);
}

} // namespace httpqueue
