// One plain HTTP request run by the HTTP queue. Its owner keeps the shared
// pointer for as long as it wants to hear of the reply: each error of the
// reply once, then the finish once, with the reply, whose status and body the
// owner reads and disposes of.
#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>

namespace httpqueue {

class HttpRequest : public QObject
{
    Q_OBJECT
public:
    enum RequestTypes : int { GET = 0, POST = 1, HEAD = 2, PUT = 3 };

    HttpRequest(const RequestTypes& type, const QNetworkRequest& request, const QByteArray& body);

    RequestTypes getType() const { return m_type; }
    const QNetworkRequest& getRequest() const { return m_request; }
    const QByteArray& getBody() const { return m_body; }
    QNetworkReply* getReply() const { return m_reply; }

    void setNetworkReply(QNetworkReply* reply);

Q_SIGNALS:
    void notifyFinished(QNetworkReply* reply);
    void notifyError(int code);
    // Bytes of the body received so far, and the announced total (-1 unknown).
    void notifyDownloadProgress(qint64 received, qint64 total);

public Q_SLOTS:
    void onFinished();
    void onError(QNetworkReply::NetworkError code);

private:
    RequestTypes m_type;
    QNetworkRequest m_request;
    QByteArray m_body;
    QPointer<QNetworkReply> m_reply;
};

} // namespace httpqueue
