/*
 * Tells the user of a newer release and reads the release feed. FeedAutoUpdater offers what
 * setRelease gave it: a modal box when the user asked for the check, otherwise a desktop
 * notification. onNotifyAnswered receives the server's answer to that notification asynchronously.
 * onActionInvoked then opens the page only for that notification's id and server.
 * SparkleVersionChecker queues one GET of the feed at a time, and onFinished and onError turn its
 * outcome into one of three signals, with m_requestStarted letting only the first report count.
 * isNewerVersion compares the first three dotted numbers.
 */
#include "ui/linux/updatecheck.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDomDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QUrl>
#include <QVariantMap>

#include "httpqueue/httpqueuemanager.h"
#include "httpqueue/httprequest.h"
#include "logging/logmanager.h"
#include "socket_manager/transportsettings.h"
#include "translator/translatorhelper.h"
#include "ui/toolkit/displaytoolkit.h"
#include "ui/toolkit/safemessagebox.h"

namespace {
const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
// This action key is sent with Notify and must come back in ActionInvoked.
const QString kOpenAction = QStringLiteral("open");
// How long the notification server may take to answer before a box shows.
const int kNotifyTimeoutMs = 10000;
} // namespace

AutoUpdater::~AutoUpdater() = default;

FeedAutoUpdater::FeedAutoUpdater(const QString& feedUrl)
    : m_feedUrl(feedUrl)
{
    // The bus passes on only the signals of the name's owner; the slot also
    // checks that the owner is the server that showed the notification.
    QDBusConnection::sessionBus().connect(kNotifications, kNotificationsPath, kNotifications,
                                          QStringLiteral("ActionInvoked"), this,
                                          SLOT(onActionInvoked(uint, QString, QDBusMessage)));
}

FeedAutoUpdater::~FeedAutoUpdater()
{
    // Deleting a watcher that is still waiting means its finished signal never arrives.
    delete m_pendingNotify;
}

void FeedAutoUpdater::setRelease(const QString& version, const QString& pageUrl, bool askedByUser)
{
    m_version = version;
    m_pageUrl = pageUrl;
    m_askedByUser = askedByUser;
}

void FeedAutoUpdater::checkForUpdates()
{
    // Nothing is offered until setRelease has given a version.
    if (m_version.isEmpty())
        return;
    if (m_askedByUser) {
        showBox();
        return;
    }
    // A notification still on its way is replaced by this one.
    delete m_pendingNotify;
    // The reset id and server make an ActionInvoked for the previous notification no longer match.
    m_pendingNotify = nullptr;
    m_notificationId = 0;
    m_notificationServer.clear();
    QDBusMessage call = QDBusMessage::createMethodCall(kNotifications, kNotificationsPath, kNotifications,
                                                       QStringLiteral("Notify"));
    // These are the Notify arguments of the desktop notification spec: application name, replaced
    // id 0 for a new notification, no icon, summary, body, actions as key–label pairs, no hints,
    // and expiry -1 for the server's default.
    call << QStringLiteral("Velmora") << uint(0) << QString()
         << QCoreApplication::translate("NewVersionCheckWindowClass", "A new version of Velmora is available")
         << QCoreApplication::translate("NewVersionCheckWindowClass", "Velmora %1 can be downloaded.")
                .arg(desktop_ui::DisplayToolKit::isolated(m_version))
         << QStringList{kOpenAction, QCoreApplication::translate("NewVersionCheckWindowClass", "Download")}
         << QVariantMap() << int(-1);
    // asyncCall returns at once; the watcher is a child of this object and reports through
    // onNotifyAnswered.
    m_pendingNotify = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, kNotifyTimeoutMs), this);
    connect(m_pendingNotify, &QDBusPendingCallWatcher::finished, this, &FeedAutoUpdater::onNotifyAnswered);
}

void FeedAutoUpdater::onNotifyAnswered(QDBusPendingCallWatcher* watcher)
{
    // Only the watcher of the latest notification counts.
    if (watcher != m_pendingNotify)
        return;
    m_pendingNotify = nullptr;
    // deleteLater is used because the watcher is the one emitting the signal that called this
    // slot.
    watcher->deleteLater();
    const QDBusPendingReply<uint> reply = *watcher;
    // An error, or an answer with no sender name, falls back to the box so the user still hears of
    // the release.
    if (reply.isError() || reply.reply().service().isEmpty()) {
        LOG_ENTRY(WARNING) << "checkForUpdates" << ": no desktop notification (" << reply.error().name()
                           << "), showing a box";
        showBox();
        return;
    }
    m_notificationId = reply.value();
    // The unique bus name of the server that answered is what onActionInvoked later compares with.
    m_notificationServer = reply.reply().service();
}

void FeedAutoUpdater::onActionInvoked(uint id, const QString& action, const QDBusMessage& message)
{
    // Id 0 means no notification is awaiting an action; the signal also carries other programs'
    // notifications and other action keys.
    if (m_notificationId == 0 || id != m_notificationId || action != kOpenAction)
        return;
    if (m_notificationServer.isEmpty() || message.service() != m_notificationServer) {
        LOG_ENTRY(WARNING) << "onActionInvoked" << ": not from the server that showed the notification, ignored";
        return;
    }
    // Clearing the id lets the page open at most once per notification.
    m_notificationId = 0;
    QDesktopServices::openUrl(QUrl(m_pageUrl));
}

void FeedAutoUpdater::showBox()
{
    desktop_ui::SafeMessageBox box(nullptr, QMessageBox::Information, QString(),
                                   QCoreApplication::translate("NewVersionCheckWindowClass",
                                                               "Velmora %1 is available.")
                                       .arg(desktop_ui::DisplayToolKit::isolated(m_version)));
    box.setObjectName(QStringLiteral("newVersionBox"));
    QPushButton* open = box.addButton(QCoreApplication::translate("NewVersionCheckWindowClass", "Download page"),
                                      QMessageBox::AcceptRole);
    box.addButton(QCoreApplication::translate("DialogButtonMessage", "Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(open);
    box.exec();
    // Only the Download page button opens the page; Cancel or closing the box does nothing.
    if (open && box.clickedButton() == open)
        QDesktopServices::openUrl(QUrl(m_pageUrl));
}

namespace desktop_ui {

QString SparkleVersionChecker::alternativeUpdateDomain;

SparkleVersionChecker::SparkleVersionChecker(const QString& feedUrl, const QString& alternative)
    : m_feedUrl(feedUrl)
{
    // The static is shared by all checkers; an empty argument keeps the value already there.
    if (!alternative.isEmpty())
        alternativeUpdateDomain = alternative;
}

SparkleVersionChecker::~SparkleVersionChecker() = default;

void SparkleVersionChecker::checkVersion()
{
    // One request runs at a time, until onFinished, onError or abandon clears the flag.
    if (m_requestStarted) {
        LOG_ENTRY(DEBUG) << "checkVersion" << ": a request is under way";
        return;
    }
    // Verified TLS; the web-host override of the settings reaches a test
    // server while the certificate is still checked against the feed's host.
    QNetworkRequest request = socket_manager::transport_settings::secureWebRequest(QUrl(m_feedUrl));
    // Asking for an unencoded body lets readAll hand the XML to the parser as it came.
    request.setRawHeader("Accept-Encoding", "identity");
    m_request = httpqueue::HttpQueueManager::getInstance()->addRequest(httpqueue::HttpRequest::GET, request,
                                                                        QByteArray());
    // When addRequest yields no request the flag stays false, so a later checkVersion tries again.
    if (!m_request) {
        LOG_ENTRY(WARNING) << "checkVersion" << ": could not create HTTP request";
        return;
    }
    connect(m_request.get(), &httpqueue::HttpRequest::notifyFinished, this, &SparkleVersionChecker::onFinished);
    connect(m_request.get(), &httpqueue::HttpRequest::notifyError, this, &SparkleVersionChecker::onError);
    LOG_ENTRY(DEBUG) << "checkVersion" << ": HTTP request queued";
    m_requestStarted = true;
}

void SparkleVersionChecker::abandon()
{
    if (m_request)
        disconnect(m_request.get(), nullptr, this, nullptr);
    m_request.reset();
    m_requestStarted = false;
}

// A failure comes through both reports of the queue; only the first, while
// the request is still outstanding, is passed on.
void SparkleVersionChecker::onFinished(QNetworkReply* reply)
{
    // The flag is read and cleared first, so a second report of the same request emits nothing.
    const bool outstanding = m_requestStarted;
    m_requestStarted = false;
    if (!reply) {
        LOG_ENTRY(ERROR) << "onFinished" << ": reply is null";
        if (outstanding)
            emit notifyVersionError();
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    LOG_ENTRY(DEBUG) << "onFinished" << ": response,  code = " << status;
    const QByteArray body = reply->readAll();
    if (outstanding) {
        if (reply->error() != QNetworkReply::NoError) {
            if (reply->error() == QNetworkReply::TimeoutError)
                LOG_ENTRY(WARNING) << "onFinished" << ": timeout";
            else
                LOG_ENTRY(WARNING) << "onFinished" << ": error " << int(reply->error());
            emit notifyVersionError();
        } else if (status >= 200 && status <= 299) {
            const QString version = parseVersionFromXMLBody(body);
            LOG_ENTRY(DEBUG) << "onFinished" << ": version found = " << version;
            if (!version.isEmpty())
                emit notifyVersionAvailable(version);
            else
                emit notifyVersionNotFound();
        } else if (status >= 400 && status <= 499) {
            emit notifyVersionNotFound();
        } else {
            emit notifyVersionError();
        }
    }
    // The reply is always closed and disposed of, even when its outcome was already reported.
    reply->close();
    reply->deleteLater();
}

void SparkleVersionChecker::onError(int code)
{
    LOG_ENTRY(WARNING) << "onError" << ": error, code = " << code;
    const bool outstanding = m_requestStarted;
    m_requestStarted = false;
    if (outstanding)
        emit notifyVersionError();
}

// A feed with a document type declaration is refused before parsing.
QString SparkleVersionChecker::parseVersionFromXMLBody(const QByteArray& body) const
{
    QDomDocument document;
    // With namespace processing off, the attribute keeps its literal name "sparkle:version".
    if (body.contains("<!DOCTYPE") || body.contains("<!doctype") || !document.setContent(body, false)) {
        LOG_ENTRY(WARNING) << "parseVersionFromXMLBody" << ": could not parse body into an XML DOM document";
        return QString();
    }
    QString version;
    auto* helper = translator::TranslatorHelper::getInstance();
    // The per-language enclosure is tried first; the plain item path is used when that is missing
    // or empty.
    if (!helper->getNestedAttribute(document, QStringLiteral("rss/channel/language/item/enclosure"),
                                    QStringLiteral("sparkle:version"), version) ||
        version.isEmpty()) {
        // Clearing the version keeps a failed first lookup from leaving anything behind.
        version.clear();
        helper->getNestedAttribute(document, QStringLiteral("rss/channel/item/enclosure"),
                                   QStringLiteral("sparkle:version"), version);
    }
    return version;
}

bool isNewerVersion(const QString& candidate, const QString& own)
{
    const QStringList mine = own.split(QLatin1Char('.'));
    const QStringList theirs = candidate.split(QLatin1Char('.'));
    // A version with fewer than three dotted parts on either side is never newer.
    if (mine.size() < 3 || theirs.size() < 3)
        return false;
    for (int i = 0; i < 3; ++i) {
        // Parts compare as numbers, and one that is not a number counts as 0; "2.10.0" against
        // "2.9.5" is newer because 10 > 9.
        const int a = theirs.at(i).toInt();
        const int b = mine.at(i).toInt();
        if (a != b)
            return a > b;
    }
    return false;
}

} // namespace desktop_ui
