// This client's identity (branch, brand and model: the operating-system
// texts the client-information answer sends) and running version, and the
// query for the latest release for that identity over HTTPS at
// "services.<server domain>". The answer, an XML record, is compared with
// the running version and announced with notifyVersionReceived.
#pragma once

#include "command_library/transaction.h"
#include "shared/manager.h"
#include "version_manager/version.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>

class QNetworkReply;

namespace command_library {
class CheckVersion;
}

namespace version_manager {

class VersionManager : public shared::Manager
{
    Q_OBJECT
public:
    // The query's address; the identity goes in its query string.
    static const QString UPDATE_URL_TEMPLATE;
    // The largest record read; a longer body is refused.
    static constexpr int MAX_RECORD_BYTES = 64 * 1024;
    static QString alternativeUpdateDomain;

    static VersionManager* getInstance();

    VersionManager(QString branch, QString brand, QString model);
    ~VersionManager() override;

    void startup() override;
    void shutdown() override;

    // Starts one query unless the manager is stopped or a query is under
    // way; an empty domain means the signed-in user's server domain.
    void checkVersion(const QString& domain, const QString& alternativeDomain);
    // The last release received; when there is none, starts a query first.
    std::shared_ptr<Version> getLastVersion();
    void setAutoCheck(int seconds);
    void disableAutoCheck();

    QString getBranch() const { return m_branch; }
    QString getBrand() const { return m_brand; }
    QString getModel() const { return m_model; }
    Version getCurrentVersion() const { return m_currentVersion; }
    QUrl getLatestQueryUrl() const { return m_url; }
    bool isQueryInFlight() const { return m_inFlight; }

    // The release in a record, or none when the text is not one.
    static std::shared_ptr<Version> xmlToVersion(const QByteArray& xml);

    // The time a query may take (milliseconds; shorter in tests) and the
    // length of a second of setAutoCheck (1000 unless a test shortens it).
    void setQueryTimeout(int ms) { m_queryTimeoutMs = ms; }
    void setSecondLength(int ms) { m_secondLength = ms > 0 ? ms : 1000; }

Q_SIGNALS:
    void notifyVersionReceived(const std::shared_ptr<version_manager::Version>& version, bool newer);

public Q_SLOTS:
    void onVersionDataReceived(bool error);
    void onCheckTimeout();
    virtual void onCheckVersionResponseReady(command_library::Transaction::TransactionResult result);

private:
    void onReplyFinished();
    void announce(const QByteArray& body);
    void abortQuery();

    QString m_branch;
    QString m_brand;
    QString m_model;
    Version m_currentVersion;
    std::shared_ptr<Version> m_lastVersion;
    QTimer m_timer;
    QUrl m_url;
    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    bool m_started = false;
    bool m_inFlight = false;
    std::shared_ptr<command_library::CheckVersion> m_versionTransaction;
    int m_queryTimeoutMs = 30000;
    int m_secondLength = 1000;
};

} // namespace version_manager
