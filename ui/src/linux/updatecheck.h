// The check for a newer release: the feed is read through the HTTP queue
// and its release version compared with the application's own. A newer
// release is named to the user (box or desktop notification) with the way
// to its download page; nothing is downloaded here.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QDBusMessage;
class QDBusPendingCallWatcher;
class QNetworkReply;

namespace httpqueue {
class HttpRequest;
}

class AutoUpdater
{
public:
    virtual ~AutoUpdater();
    virtual void checkForUpdates() = 0;
};

// Offers the release page of the newest version: in a box when the user
// asked for the check, else in a desktop notification (a box when the
// desktop has no notification service). The notification is sent without
// waiting for the server's answer; only the server that took it, by its own
// bus name, can have its action open the page.
class FeedAutoUpdater : public QObject, public AutoUpdater
{
    Q_OBJECT
public:
    explicit FeedAutoUpdater(const QString& feedUrl);
    ~FeedAutoUpdater() override;

    // What the next checkForUpdates() offers.
    void setRelease(const QString& version, const QString& pageUrl, bool askedByUser);
    void checkForUpdates() override;
    QString feedUrl() const { return m_feedUrl; }

    // The notification shown last and the unique bus name of the server
    // that showed it; 0 and empty while its answer is still awaited.
    uint notificationId() const { return m_notificationId; }
    QString notificationServer() const { return m_notificationServer; }
    bool notificationPending() const { return m_pendingNotify != nullptr; }

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& action, const QDBusMessage& message);
    void onNotifyAnswered(QDBusPendingCallWatcher* watcher);

private:
    void showBox();

    QString m_feedUrl;
    QString m_version;
    QString m_pageUrl;
    bool m_askedByUser = false;
    uint m_notificationId = 0;
    QString m_notificationServer;
    QDBusPendingCallWatcher* m_pendingNotify = nullptr;
};

namespace desktop_ui {

class SparkleVersionChecker : public QObject
{
    Q_OBJECT
public:
    SparkleVersionChecker(const QString& feedUrl, const QString& alternativeUpdateDomain);
    ~SparkleVersionChecker() override;

    void checkVersion();
    // Stops listening to the request under way; the next check sends anew.
    void abandon();
    bool requestStarted() const { return m_requestStarted; }
    QString parseVersionFromXMLBody(const QByteArray& body) const;
    QString feedUrl() const { return m_feedUrl; }

    static QString alternativeUpdateDomain;

Q_SIGNALS:
    void notifyVersionAvailable(QString newVersion);
    void notifyVersionNotFound();
    void notifyVersionError();

public Q_SLOTS:
    void onFinished(QNetworkReply* reply);
    void onError(int code);

private:
    QString m_feedUrl;
    bool m_requestStarted = false;
    std::shared_ptr<httpqueue::HttpRequest> m_request;
};

// Whether a dotted version is newer than another (three numbers, major
// first; a version with fewer than three parts is never newer).
bool isNewerVersion(const QString& candidate, const QString& own);

} // namespace desktop_ui
