/*
 * Asks a web service for the latest release matching this client's operating-system identity and
 * announces it against the running version. checkVersion builds and sends the query, and
 * onReplyFinished takes the finished reply. It either retries once on an alternative domain or
 * hands the body to announce, which parses it with xmlToVersion and emits notifyVersionReceived
 * with whether it beats the running version. m_inFlight allows one query at a time and must be
 * cleared on every ending path. startup must come before any query; shutdown aborts and resets.
 */
#include "versionmanager.h"

#include "command_library/filestorecommands.h"
#include "internationalization/internationalization.h"
#include "logging/logmanager.h"
#include "session_manager/clientinformationfunctor.h"
#include "session_manager/sessionmanager.h"
#include "socket_manager/socketmanager.h"
#include "socket_manager/transportsettings.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QMutexLocker>
#include <QNetworkReply>
#include <QUrlQuery>
#include <QXmlStreamReader>

namespace version_manager {

using command_library::Transaction;

const QString VersionManager::UPDATE_URL_TEMPLATE = QStringLiteral("https://services.%1/dbrequests/vm_latest_version.php");
// Static, so a domain set once through checkVersion stays for every later query and every instance
// until another non-empty one replaces it.
QString VersionManager::alternativeUpdateDomain;

namespace {

// Seconds since 1970 of the running release.
const qint64 RUNNING_RELEASE_DATE = 1226433600;

// The application version text is used, or the build macro when none was set. Missing parts count
// as zero, so "1.7" gives 1.7.0, and a non-numeric part also reads as zero through toInt.
Version runningVersion()
{
    QString text = QCoreApplication::applicationVersion();
    if (text.isEmpty())
        text = QStringLiteral(VELMORA_APPLICATION_VERSION);
    const QStringList parts = text.split(QLatin1Char('.'));
    const auto part = [&parts](int index) { return index < parts.size() ? parts.at(index).toInt() : 0; };
    return Version(part(0), part(1), part(2), QDateTime::fromSecsSinceEpoch(RUNNING_RELEASE_DATE, Qt::UTC), true,
                   internationalization::International::getInstance()->getStringLanguage(),
                   QUrl(QStringLiteral("https://download.velmora.net/windows/preinstall/")),
                   QStringLiteral("-Now also in Spanish !\n-Improved performance\n-Fixes\n"));
}

// The value of the first child node of the first direct child element of
// that name: its text when it holds plain text; empty when missing.
QString childValue(const QDomElement& parent, const QString& name)
{
    const QDomElement child = parent.firstChildElement(name);
    return child.isNull() ? QString() : child.firstChild().nodeValue();
}

// A record is plain XML: no document type, no entity of its own.
bool isPlainXml(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return false;
    }
    return !reader.hasError();
}

} // namespace

VersionManager* VersionManager::getInstance()
{
    static VersionManager instance(session_manager::ClientInformationFunctor::osBranch(),
                                   session_manager::ClientInformationFunctor::osBrand(),
                                   session_manager::ClientInformationFunctor::osModel());
    return &instance;
}

VersionManager::VersionManager(QString branch, QString brand, QString model)
    : m_branch(std::move(branch))
    , m_brand(std::move(brand))
    , m_model(std::move(model))
    , m_currentVersion(runningVersion())
{
    // Registered so the shared pointer can travel in notifyVersionReceived through queued
    // connections and be held in a QVariant, as a signal spy does.
    qRegisterMetaType<std::shared_ptr<Version>>("std::shared_ptr<version_manager::Version>");
    m_timer.setSingleShot(false);
}

VersionManager::~VersionManager()
{
    m_timer.disconnect(this);
    abortQuery();
}

void VersionManager::startup()
{
    LOG_ENTRY(DEBUG) << "VersionManager::startup()";
    // UniqueConnection keeps a second startup from connecting the timeout twice, which would run
    // onCheckTimeout twice per tick.
    connect(&m_timer, &QTimer::timeout, this, &VersionManager::onCheckTimeout, Qt::UniqueConnection);
    m_started = true;
    // Auto-checking stays off until setAutoCheck is called after startup.
    m_timer.stop();
    Q_EMIT notifyStartupSuccess();
}

void VersionManager::shutdown()
{
    LOG_ENTRY(DEBUG) << "VersionManager::shutdown()";
    m_timer.stop();
    m_timer.disconnect(this);
    abortQuery();
    // The aborted query will never clear its own mark.
    m_inFlight = false;
    m_started = false;
}

void VersionManager::abortQuery()
{
    if (!m_reply)
        return;
    // m_reply is cleared and the reply disconnected before abort, so the finished signal that
    // abort emits never reaches onReplyFinished and is not announced as a failure.
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void VersionManager::checkVersion(const QString& domain, const QString& alternativeDomain)
{
    QMutexLocker locker(&m_mutex);
    if (!m_started) {
        LOG_ENTRY(DEBUG) << "checkVersion" << ": service not started yet";
        return;
    }
    if (m_inFlight)
        return;
    const QString host = domain.isEmpty() ? session_manager::SessionManager::getInstance()->getServerDomain() : domain;
    QUrl url(UPDATE_URL_TEMPLATE.arg(host));
    // Every value fully percent-encoded, so that no character of a system
    // name ("+", "&", "#", "%") changes the query.
    const auto value = [](const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
    QUrlQuery query;
    // Example: brand a&b=c becomes a%26b%3Dc, so the server still sees exactly three parameters.
    query.setQuery(QStringLiteral("model=%1&brand=%2&branch=%3").arg(value(m_model), value(m_brand), value(m_branch)));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    m_url = url;

    m_network.setProxy(socket_manager::SocketManager::getInstance()->getConnectionProxy(
        url.toString(QUrl::RemoveQuery), url.port(443)));
    if (!alternativeDomain.isEmpty())
        alternativeUpdateDomain = alternativeDomain;

    QNetworkRequest request = socket_manager::transport_settings::secureWebRequest(url);
    // A transfer stalled this long ends the reply with an error, which then takes the failed
    // branch of onReplyFinished.
    request.setTransferTimeout(m_queryTimeoutMs);
    m_inFlight = true;
    LOG_ENTRY(DEBUG) << "checkVersion" << ": Downloading version info from " << url.toString();
    m_reply = m_network.get(request);
    connect(m_reply, &QNetworkReply::finished, this, &VersionManager::onReplyFinished);
}

void VersionManager::onReplyFinished()
{
    QNetworkReply* reply = qobject_cast<QNetworkReply*>(sender());
    // Replies other than the current one (aborted or replaced) are ignored, so a late finished
    // cannot end a newer query.
    if (!reply || reply != m_reply)
        return;
    m_reply = nullptr;
    reply->deleteLater();
    const bool failed = reply->error() != QNetworkReply::NoError;
    const QNetworkReply::NetworkError error = reply->error();
    if (failed) {
        LOG_ENTRY(WARNING) << "onVersionDataReceived" << ": the query failed: " << reply->errorString();
        // One retry on the alternative domain when the host could not be
        // reached at all.
        const bool unreachable =
            error == QNetworkReply::HostNotFoundError || error == QNetworkReply::ConnectionRefusedError;
        // The host test stops the retry from repeating: once the query already runs against the
        // alternative domain, a second unreachable failure is announced instead.
        if (unreachable && !alternativeUpdateDomain.isEmpty() && !m_url.host().contains(alternativeUpdateDomain)) {
            m_inFlight = false;
            checkVersion(alternativeUpdateDomain, QString());
            return;
        }
        // Timeouts, HTTP errors such as 404 and every other failure end here without a body.
        onVersionDataReceived(true);
        return;
    }
    // Reading one byte past the limit separates an oversized body from one of exactly
    // MAX_RECORD_BYTES; a 70000-byte body reads 65537 bytes and is refused.
    const QByteArray body = reply->read(MAX_RECORD_BYTES + 1);
    if (body.size() > MAX_RECORD_BYTES || !reply->atEnd()) {
        LOG_ENTRY(ERROR) << "xmlToVersion" << " XML parsing failed";
        m_inFlight = false;
        // The previous release, or null if none was received yet, goes out again with newer false.
        Q_EMIT notifyVersionReceived(m_lastVersion, false);
        return;
    }
    m_inFlight = false;
    announce(body);
}

void VersionManager::onVersionDataReceived(bool error)
{
    // A body that arrived goes through announce(); what comes here is a
    // query that ended without one.
    m_inFlight = false;
    if (error)
        LOG_ENTRY(DEBUG) << "onVersionDataReceived" << ": no record, the last one is announced again";
    Q_EMIT notifyVersionReceived(m_lastVersion, false);
}

void VersionManager::announce(const QByteArray& body)
{
    // A record that does not parse leaves m_lastVersion as it was and announces that older value
    // as not newer.
    const std::shared_ptr<Version> received = xmlToVersion(body);
    if (!received) {
        Q_EMIT notifyVersionReceived(m_lastVersion, false);
        return;
    }
    m_lastVersion = received;
    LOG_ENTRY(DEBUG) << "onVersionDataReceived" << ": " << received->toString();
    // Newer only when the running version sorts below the received one: running 1.7.0 against
    // 1.7.1 gives true, against 1.7.0 or 1.6.9 false.
    Q_EMIT notifyVersionReceived(m_lastVersion, m_currentVersion < *m_lastVersion);
}

void VersionManager::onCheckTimeout()
{
    QMutexLocker locker(&m_mutex);
    checkVersion(QString(), QString());
}

void VersionManager::onCheckVersionResponseReady(Transaction::TransactionResult result)
{
    if (result == Transaction::TRANSACTION_SUCCESS && m_versionTransaction) {
        m_inFlight = false;
        announce(m_versionTransaction->getVersionXML().toLatin1());
        return;
    }
    m_inFlight = false;
    // Unlike the HTTPS paths, a failed transaction announces null rather than the last release.
    Q_EMIT notifyVersionReceived(nullptr, false);
}

std::shared_ptr<Version> VersionManager::getLastVersion()
{
    QMutexLocker locker(&m_mutex);
    if (!m_lastVersion)
        checkVersion(QString(), QString());
    return m_lastVersion;
}

void VersionManager::setAutoCheck(int seconds)
{
    // Example: 60 seconds at the default second length gives a 60000 ms interval. The timer also
    // ticks before startup, but checkVersion then returns without querying.
    m_timer.setInterval(seconds * m_secondLength);
    m_timer.start();
}

void VersionManager::disableAutoCheck()
{
    m_timer.stop();
}

std::shared_ptr<Version> VersionManager::xmlToVersion(const QByteArray& xml)
{
    QDomDocument document;
    if (xml.size() > MAX_RECORD_BYTES || !isPlainXml(xml) || !document.setContent(xml)) {
        LOG_ENTRY(ERROR) << "xmlToVersion" << " XML parsing failed";
        return nullptr;
    }
    // elementsByTagName searches the whole tree, so exactly one version element anywhere under the
    // root is accepted; none or several give null.
    const QDomNodeList found = document.documentElement().elementsByTagName(QStringLiteral("version"));
    if (found.size() != 1)
        return nullptr;
    const QDomElement version = found.at(0).toElement();
    QString date = childValue(version, QStringLiteral("releasedate"));
    // The date text is in milliseconds; dropping the last three digits gives seconds, so
    // 1226433600000 becomes 1226433600. Missing text gives time zero.
    if (date.size() >= 3)
        date.chop(3);
    // Missing number elements read as 0, and tested is true only for the exact text "true".
    return std::make_shared<Version>(
        childValue(version, QStringLiteral("major")).toInt(), childValue(version, QStringLiteral("minor")).toInt(),
        childValue(version, QStringLiteral("build")).toInt(),
        QDateTime::fromSecsSinceEpoch(date.toLongLong(), Qt::UTC),
        childValue(version, QStringLiteral("tested")) == QLatin1String("true"),
        childValue(version, QStringLiteral("language")), QUrl(childValue(version, QStringLiteral("descriptive_url"))),
        childValue(version, QStringLiteral("description")));
}

} // namespace version_manager
