// The avatar of an address of the service's own domain. The picture comes
// from the avatar component's web host with an HTTPS GET that carries the
// cached MD5, so an unchanged picture costs a 304; one object asks at most
// once per minimum interval, except for the signed-in user's own avatar,
// whose refused downloads (400, 500) are retried. The same object uploads or
// removes the user's own picture: it asks the component for an upload
// address and posts a multipart body, or an empty one, there.
#pragma once

#include "avatar/cachedavatar.h"

#include <QAuthenticator>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QSslError>
#include <QUrl>

namespace httpqueue {
class HttpRequest;
}

namespace avatar {

class HttpAvatar : public CachedAvatar
{
    Q_OBJECT
public:
    enum UploadRequestState {
        IDLE = 0,
        SET_REQUESTED_URL = 2,
        SET_REQUESTED = 3,
        REMOVE_REQUESTED_URL = 4,
        REMOVE_REQUESTED = 5,
    };

    static constexpr int RETRY_COUNT = 3;
    static constexpr int BIG_SIZE = 480;
    static constexpr int BOUNDARY_LENGTH = 32;

    // Milliseconds between two retries of the user's own download (3000).
    static void setRetryInterval(int milliseconds);
    static int retryInterval();
    // Milliseconds an upload or removal waits for the component's upload
    // address before it fails (120000).
    static constexpr int UPLOAD_URL_TIMEOUT = 120000;
    static void setUploadUrlTimeout(int milliseconds);
    static int uploadUrlTimeout();

    HttpAvatar(std::shared_ptr<object_library::JabberId> jid, int minimumSeconds, bool big);
    HttpAvatar(std::shared_ptr<object_library::JabberId> jid, AvatarDataPtr record, int minimumSeconds);
    ~HttpAvatar() override;

    bool canUpload() const override { return true; }
    void refresh() override;
    void remove() override;
    void removeFromServer() override;
    void save(AvatarDataPtr data) override;

    QUrl getDownloadURL() const;
    // A request to a web host <label>.<domain> of the service, sent to the
    // test override host:port when one is set; the name check stays.
    static QNetworkRequest webHostRequest(const QUrl& url);

    int getUploadRequestState() const { return m_uploadState; }
    bool isRetrying() const { return m_retryTimer > 0; }
    bool isRequestPending() const { return m_requestPending != 0; }

    // A boundary that does not occur in the pending picture.
    QString getMultipartMimeBoundary() const;
    QByteArray getMultipartMimeData(const QString& boundary) const;

public Q_SLOTS:
    void onRefreshAvatarRequestFinished(QNetworkReply* networkReply);
    void onRefreshAvatarRequestError(int error);
    void onUpdateAvatarRequestFinished(QNetworkReply* reply);
    void onUpdateAvatarAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator);
    void onUpdateAvatarProxyAuthenticationRequired(const QNetworkProxy& proxy, QAuthenticator* authenticator);
    void onUpdateAvatarSslErrors(QNetworkReply* reply, const QList<QSslError>& errors);

protected:
    void processErrorResponse() override;
    void processSuccessfulResponse() override;
    void processTimeoutResponse() override;
    void timerEvent(QTimerEvent* event) override;

private:
    void initialize();
    void startRefreshAvatarTimer(int milliseconds);
    void killRefreshAvatarTimer();
    bool isOwnAvatar() const;
    void onDownloadProgress(qint64 received);
    // Back to IDLE and the one false answer of the operation under way.
    void failUpload(const char* operation, const QString& reason);
    // Asks the component for the address of an upload or removal.
    void requestUploadUrl();
    bool uploadUrlAcceptable(const QUrl& url) const;

    int m_retryCounter = 0;
    int m_retryTimer = 0;
    int m_requestPending = 0;
    bool m_tooLarge = false;
    // Set by a local removal: the next refresh passes the interval gate.
    bool m_passGate = false;
    int m_uploadState = IDLE;
    QNetworkAccessManager* m_uploadAccess = nullptr;
    QPointer<QNetworkReply> m_uploadReply;
    AvatarDataPtr m_pendingUpload;
    std::shared_ptr<httpqueue::HttpRequest> m_download;
};

} // namespace avatar
