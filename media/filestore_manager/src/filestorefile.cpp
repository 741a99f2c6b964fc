/*
 * Downloads one file-store item and tracks whether a complete local copy exists. download sends a
 * FilestoreGet through the command processor; onGetResponseReady hands the address it returns to
 * startDownload, which opens a hidden temporary file in the target folder and sends an HTTP or
 * HTTPS GET through a lazily created QNetworkAccessManager. The reply's header, data and finished
 * signals move the state from REQUESTED to DOWNLOADING, stream the body into the temporary file
 * and, in onFinished, check the byte count and rename the file to a free name. Failures once the
 * reply exists go through fail, which drops the reply and the partial file, returns to
 * NOT_DOWNLOADED and emits notifyError.
 */
#include "filestorefile.h"

#include "command_library/filestorecommands.h"
#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"
#include "object_library/filestorefiledata.h"
#include "object_library/jabberid.h"
#include "settings/settingsmanager.h"
#include "socket_manager/socketmanager.h"
#include "socket_manager/transportsettings.h"
#include "translator/sessionidentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTemporaryFile>
#include <QUrl>

namespace filestore_manager {

namespace {

// Shared by all instances; startDownload reads it per request, so a change applies to downloads
// started afterwards.
int s_transferTimeoutMs = 60000;

// Kept small so that a fast server never fills memory: the socket is read
// only as fast as the file takes the bytes.
constexpr qint64 READ_BUFFER = 2 * 1024 * 1024;
// Passed to each request as its redirect limit.
constexpr int MAX_REDIRECTS = 5;

// The system's authorities and the extra ones, read again only when the
// extra ones' file changes: reading the system's store costs more than a
// small download.
QList<QSslCertificate> trustedAuthorities()
{
    static QString cachedFile;
    static QDateTime cachedStamp;
    static QList<QSslCertificate> cached;
    static bool filled = false;
    const QString file = socket_manager::transport_settings::trustAnchorsFile();
    // An empty file name gives an invalid stamp, which compares equal to the cached one on later
    // calls.
    const QDateTime stamp = file.isEmpty() ? QDateTime() : QFileInfo(file).lastModified();
    // Editing the extra file changes its modification time, so the next call reads both stores
    // again; otherwise the cached list is returned.
    if (!filled || file != cachedFile || stamp != cachedStamp) {
        cached = socket_manager::transport_settings::trustedAuthorities();
        cachedFile = file;
        cachedStamp = stamp;
        filled = true;
    }
    return cached;
}

// Matches the Unicode categories Cc and Cf plus the line and paragraph separators, so names lose
// line breaks, tabs and invisible formatting marks.
bool isControl(QChar c)
{
    return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
           || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

} // namespace

FilestoreFile::FilestoreFile(std::shared_ptr<object_library::FilestoreFileData> fileData, QString serviceAddress,
                             QString)
    : m_fileData(std::move(fileData))
    , m_serviceAddress(std::move(serviceAddress))
{
    // Registration lets FilestoreFileError travel through queued signal connections.
    qRegisterMetaType<FilestoreFileError>("FilestoreFileError");
    // m_state is set directly, before checkLocalCopy, because that method reads the current state
    // to decide what to change.
    m_state = m_fileData && m_fileData->getReceived() ? NOT_DOWNLOADED : NOT_AVAILABLE;
    // For a sent item checkLocalCopy finds a copy but leaves NOT_AVAILABLE, so DOWNLOADED is set
    // here.
    if (checkLocalCopy(true))
        setState(DOWNLOADED);
}

FilestoreFile::~FilestoreFile()
{
    // Disconnecting from an outstanding request first keeps its answer from reaching this object
    // while it is torn down.
    if (m_getRequest)
        disconnect(m_getRequest.get(), nullptr, this, nullptr);
    releaseReply();
    // Resetting the temporary file removes an unfinished download from disk, as QTemporaryFile
    // deletes its file on destruction unless auto-remove was turned off.
    m_partial.reset();
}

QString FilestoreFile::getKey() const { return m_fileData ? m_fileData->getKey() : QString(); }
QDateTime FilestoreFile::getDate() const { return m_fileData ? m_fileData->getDate() : QDateTime(); }
QDateTime FilestoreFile::getTimestamp() const { return m_fileData ? m_fileData->getTimestamp() : QDateTime(); }
int FilestoreFile::getDuration() const { return m_fileData ? m_fileData->getDuration() : 0; }
int FilestoreFile::getSize() const { return m_fileData ? m_fileData->getSize() : 0; }
QString FilestoreFile::getTags() const { return m_fileData ? m_fileData->getTags() : QString(); }
QString FilestoreFile::getHash() const { return m_fileData ? m_fileData->getHash() : QString(); }
QString FilestoreFile::getDescription() const { return m_fileData ? m_fileData->getDescription() : QString(); }

// A received item keeps its stored name whole; for a sent item only the part after the last slash
// is shown, e.g. "docs/report.pdf" gives "report.pdf" and "docs/" an empty name.
QString FilestoreFile::getName() const
{
    if (!m_fileData)
        return QString();
    if (m_fileData->getReceived())
        return m_fileData->getName();
    const QStringList parts = m_fileData->getName().split(QLatin1Char('/'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    return parts.isEmpty() ? QString() : parts.last();
}

QString FilestoreFile::receivedFilesFolder()
{
    // An unset or blank setting falls back to the default received-files folder.
    const QVariant setting = settings::SettingsManager::getBehaviorSetting(settings::PathToReceivedFiles);
    QString folder = setting.isValid() ? setting.toString() : QString();
    if (folder.trimmed().isEmpty())
        folder = settings::SettingsManager::getReceivedFilesFolder();
    return folder;
}

// Keeps the part after the last slash or backslash and strips control and format characters, so
// "a/b\\c\td.txt" becomes "cd.txt". An empty result, "." or ".." gives an empty name, which
// callers treat as no target.
QString FilestoreFile::safeFileName(const QString& storedName)
{
    const QString last = storedName.split(QRegularExpression(QStringLiteral("[/\\\\]"))).last();
    QString name;
    name.reserve(last.size());
    for (const QChar c : last)
        if (!isControl(c))
            name.append(c);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name;
}

// A sent item's path is its stored name; a received one uses the path recorded after its download,
// or else the target a download would write to.
QString FilestoreFile::getPath() const
{
    if (!m_fileData)
        return QString();
    if (!m_fileData->getReceived())
        return m_fileData->getName();
    if (!m_fileData->getPath().isEmpty())
        return m_fileData->getPath();
    return downloadTarget();
}

// Folder "/data/in" and name "x.txt" give "/data/in/x.txt"; a folder already ending in '/' gets no
// second one.
QString FilestoreFile::downloadTarget() const
{
    const QString name = safeFileName(m_fileData->getName());
    if (name.isEmpty())
        return QString();
    QString folder = receivedFilesFolder();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + name;
}

// An empty sender means the current user for a sent item and no sender for a received one; a
// sender without '@' gets the server domain appended, so "dave" becomes "dave@" plus that domain.
std::shared_ptr<object_library::JabberId> FilestoreFile::getSender() const
{
    if (!m_fileData)
        return nullptr;
    const QString sender = m_fileData->getSender();
    if (sender.isEmpty())
        return m_fileData->getReceived() ? nullptr : translator::SessionIdentity::currentUser();
    if (sender.contains(QLatin1Char('@')))
        return std::make_shared<object_library::JabberId>(sender);
    return std::make_shared<object_library::JabberId>(sender + QLatin1Char('@')
                                                      + translator::SessionIdentity::serverDomain());
}

// Recipients are separated by ';' with empty parts skipped, so "a@x;;b@x;" gives two; a received
// item with no recipient is taken as sent to the current user, if one is known.
QList<std::shared_ptr<object_library::JabberId>> FilestoreFile::getRecipients() const
{
    QList<std::shared_ptr<object_library::JabberId>> recipients;
    if (!m_fileData)
        return recipients;
    const QString text = m_fileData->getRecipient();
    if (text.isEmpty() && m_fileData->getReceived()) {
        if (const auto user = translator::SessionIdentity::currentUser())
            recipients.append(user);
        return recipients;
    }
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts, Qt::CaseSensitive))
        recipients.append(std::make_shared<object_library::JabberId>(part));
    return recipients;
}

bool FilestoreFile::checkLocalCopy(const bool& mapCheck)
{
    const QString path = getPath();
    const QFileInfo info(path);
    // Complete means the path is a regular file whose size equals the expected size exactly; a
    // shorter or longer file counts as missing.
    const bool complete = m_fileData && !path.isEmpty() && info.isFile()
                          && info.size() == static_cast<qint64>(m_fileData->getSize());
    // With mapCheck a complete non-empty file is mapped and unmapped once; the outcome does not
    // change complete.
    if (complete && mapCheck && info.size() > 0) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            uchar* address = file.map(0, info.size());
            if (address && !file.unmap(address))
                LOG_ENTRY(INFO) << "FilestoreFile::checkLocalCopy can't unmap";
        }
    }
    // A running download is left alone: it ends with its own signal.
    if (m_state == REQUESTED || m_state == DOWNLOADING)
        return complete;
    // A complete copy moves NOT_DOWNLOADED to DOWNLOADED; in NOT_AVAILABLE it returns true without
    // a state change.
    if (complete && (m_state == DOWNLOADED || m_state == NOT_DOWNLOADED)) {
        setState(DOWNLOADED);
        return true;
    }
    // A missing or wrong-sized copy sends even a DOWNLOADED item back to its starting state.
    if (!complete)
        setState(m_fileData && m_fileData->getReceived() ? NOT_DOWNLOADED : NOT_AVAILABLE);
    return complete;
}

// Only stores the state; no signal reports the change.
void FilestoreFile::setState(const FilestoreFileStates& state)
{
    m_state = state;
}

void FilestoreFile::setTransferTimeout(int milliseconds)
{
    s_transferTimeoutMs = milliseconds;
}

int FilestoreFile::transferTimeout()
{
    return s_transferTimeoutMs;
}

QString FilestoreFile::loggableUrl(const QString& url)
{
    const QUrl parsed(url);
    if (!parsed.isValid())
        return QStringLiteral("(an unreadable address)");
    return parsed.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

void FilestoreFile::download()
{
    // Only an item in NOT_DOWNLOADED starts a download, so a second call while one runs does
    // nothing.
    if (m_state != NOT_DOWNLOADED || !m_fileData)
        return;
    LOG_ENTRY(DEBUG) << "FilestoreFile::download " << m_fileData->getName() << " to " << downloadTarget();
    m_getRequest = std::make_shared<command_library::FilestoreGet>(m_fileData->getName(), m_serviceAddress);
    connect(m_getRequest.get(), &command_library::Transaction::notifyResponseReady, this,
            &FilestoreFile::onGetResponseReady);
    // The state and the start come first: a request that cannot be sent is
    // answered inside addCommand, and that answer ends this download.
    setState(REQUESTED);
    Q_EMIT notifyStarted();
    command_processor::CommandProcessor::getInstance()->addCommand(m_getRequest);
}

void FilestoreFile::onGetResponseReady(const command_library::Transaction::TransactionResult& result)
{
    // The local copy keeps the request alive for getUrl and getFileName after the member is
    // cleared.
    const auto request = m_getRequest;
    if (request)
        disconnect(request.get(), nullptr, this, nullptr);
    m_getRequest.reset();
    // An answer arriving in any other state is logged and dropped without a signal.
    if (m_state != REQUESTED) {
        LOG_ENTRY(ERROR) << "FilestoreFile::onGetResponseReady WRONG state!";
        return;
    }
    if (result == command_library::Transaction::TRANSACTION_SUCCESS && request) {
        // The target is computed again here, so a change of the received-files setting in the
        // meantime is honoured.
        startDownload(request->getUrl(), downloadTarget());
        return;
    }
    LOG_ENTRY(ERROR) << "FilestoreFile::onGetResponseReady getting file url: "
                     << (request ? request->getFileName() : QStringLiteral("UNKNOWN"));
    setState(NOT_DOWNLOADED);
    Q_EMIT notifyError(URL_ERROR);
}

void FilestoreFile::startDownload(QString url, QString path)
{
    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    LOG_ENTRY(INFO) << "FilestoreFile::startDownload " << path << " from " << loggableUrl(url);
    // Only a valid http or https address with a host is used; anything else ends the download with
    // URL_ERROR.
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || address.host().isEmpty()) {
        LOG_ENTRY(ERROR) << "FilestoreFile::startDownload no usable address for " << m_fileData->getName();
        setState(NOT_DOWNLOADED);
        Q_EMIT notifyError(URL_ERROR);
        return;
    }
    // An empty path comes from a stored name that safeFileName rejects.
    if (path.isEmpty()) {
        LOG_ENTRY(ERROR) << "FilestoreFile::startDownload the name " << m_fileData->getName()
                         << " gives no file name to save under";
        setState(NOT_DOWNLOADED);
        Q_EMIT notifyError(WRITE_ERROR);
        return;
    }
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    if (!QDir(folder).exists()) {
        LOG_ENTRY(INFO) << "FilestoreFile::startDownload creating " << folder;
        if (!QDir().mkpath(folder)) {
            LOG_ENTRY(ERROR) << "FilestoreFile::startDownload Unable to create parent folder " << folder;
            setState(NOT_DOWNLOADED);
            Q_EMIT notifyError(WRITE_ERROR);
            return;
        }
    }
    // The temporary file sits in the target's folder so the final rename stays within one file
    // system; QTemporaryFile replaces XXXXXX with a unique part.
    m_partial = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/.velmora-download-XXXXXX.part"));
    if (!m_partial->open()) {
        LOG_ENTRY(ERROR) << "FilestoreFile::startDownload Unable to save the file " << target.fileName() << " "
                         << m_partial->errorString();
        m_partial.reset();
        setState(NOT_DOWNLOADED);
        Q_EMIT notifyError(WRITE_ERROR);
        return;
    }
    m_target = target.absoluteFilePath();
    // Counts bytes written to the partial file, compared with the expected size at the end.
    m_written = 0;

    // One manager per object, created on first use and reused; NoLessSafeRedirectPolicy refuses a
    // redirect from https to http.
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    // The explicit or default port, 443 or 80, lets the socket manager pick the proxy for this
    // host.
    const int port = address.port(scheme == QLatin1String("https") ? 443 : 80);
    m_network->setProxy(socket_manager::SocketManager::getInstance()->getConnectionProxy(address.host(), port));

    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(MAX_REDIRECTS);
    // The reply is aborted when no data moves for this long.
    request.setTransferTimeout(s_transferTimeoutMs);
    QSslConfiguration tls = request.sslConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    // Only these authorities serve the peer check; a failed check is logged by the handler below
    // and ends the reply with an error.
    tls.setCaCertificates(trustedAuthorities());
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);

    m_reply = m_network->get(request);
    // Caps what the reply buffers, so the socket is read no faster than onReadyRead drains it.
    m_reply->setReadBufferSize(READ_BUFFER);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &FilestoreFile::onMetaDataChanged);
    connect(m_reply, &QIODevice::readyRead, this, &FilestoreFile::onReadyRead);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &FilestoreFile::onDownloadProgress);
    connect(m_reply, &QNetworkReply::finished, this, &FilestoreFile::onFinished);
    connect(m_reply, &QNetworkReply::sslErrors, this, [](const QList<QSslError>& errors) {
        for (const QSslError& error : errors)
            LOG_ENTRY(WARNING) << "FilestoreFile::startDownload TLS check failed: " << error.errorString();
    });
}

void FilestoreFile::onMetaDataChanged()
{
    if (!m_reply)
        return;
    // A missing status reads as 0, which fails like any status other than 200 or 3xx.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    LOG_ENTRY(INFO) << "onResponseHeaderReceived: " << status << ".";
    // Redirects are followed by the network manager itself; their headers are only logged.
    if (status >= 300 && status < 400) {
        LOG_ENTRY(INFO) << "Http request returned redirect: " << loggableUrl(m_reply->header(QNetworkRequest::LocationHeader).toUrl().toString());
        return;
    }
    if (status == 200) {
        // notifyStarted is emitted a second time here, now that a file body follows; while already
        // DOWNLOADING a further 200 changes nothing.
        if (m_state == REQUESTED) {
            setState(DOWNLOADING);
            LOG_ENTRY(INFO) << "Downloading STARTED!";
            Q_EMIT notifyStarted();
        }
        return;
    }
    LOG_ENTRY(INFO) << "Download failed: "
                    << m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString() << ".";
    fail(HTTP_ERROR);
}

void FilestoreFile::onReadyRead()
{
    if (!m_reply || !m_partial)
        return;
    // Covers the body of a redirect and anything arriving before the 200 header.
    if (m_state != DOWNLOADING) {
        // The body of a redirect or of an answer that is no file.
        m_reply->skip(m_reply->bytesAvailable());
        return;
    }
    // Reads in 64 KiB chunks on the stack until the reply is drained or a write falls short, e.g.
    // on a full disk.
    char buffer[64 * 1024];
    while (m_reply && m_reply->bytesAvailable() > 0) {
        const qint64 read = m_reply->read(buffer, sizeof buffer);
        if (read <= 0)
            break;
        if (m_partial->write(buffer, read) != read) {
            LOG_ENTRY(ERROR) << "FilestoreFile::onReadyRead Unable to save the file " << m_partial->errorString();
            fail(WRITE_ERROR);
            return;
        }
        m_written += read;
    }
}

void FilestoreFile::onDownloadProgress(qint64 done, qint64 total)
{
    if (m_state != DOWNLOADING)
        return;
    // Without a Content-Length total is -1, so the item's expected size stands in; both numbers
    // are clamped to INT_MAX for the int signal.
    if (total <= 0)
        total = m_fileData->getSize();
    Q_EMIT notifyDownloading(static_cast<int>(qMin<qint64>(done, INT_MAX)),
                             static_cast<int>(qMin<qint64>(total, INT_MAX)));
}

void FilestoreFile::onFinished()
{
    if (!m_reply)
        return;
    // Drains data that arrived with the finish; a write failure there releases the reply, hence
    // the second check.
    onReadyRead();
    if (!m_reply)
        return;
    const QNetworkReply::NetworkError error = m_reply->error();
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A network error, a final status other than 200, or a body that never reached DOWNLOADING
    // fails with HTTP_ERROR.
    if (error != QNetworkReply::NoError || status != 200 || m_state != DOWNLOADING) {
        LOG_ENTRY(INFO) << "Downloading ERROR! " << status << " " << static_cast<int>(error);
        fail(HTTP_ERROR);
        return;
    }
    const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // Both the announced Content-Length and the expected size must equal the bytes written: 1000
    // bytes against an announced 1200 fail, as do 1000 against an expected 1024.
    if ((announced.isValid() && announced.toLongLong() != m_written)
        || m_written != static_cast<qint64>(m_fileData->getSize())) {
        LOG_ENTRY(INFO) << "Downloading ERROR! " << m_written << " bytes, announced "
                        << (announced.isValid() ? announced.toLongLong() : -1) << ", expected "
                        << m_fileData->getSize();
        fail(HTTP_ERROR);
        return;
    }
    if (!m_partial->flush()) {
        fail(WRITE_ERROR);
        return;
    }
    m_partial->close();
    // Never over another file: the next free name, again if one appears
    // between the look and the rename.
    QString destination;
    // Up to 100 tries, each with a fresh free name, so a file created between freeName and rename
    // only costs one try.
    for (int attempt = 0; attempt < 100; ++attempt) {
        destination = freeName(m_target);
        if (m_partial->rename(destination))
            break;
        destination.clear();
    }
    if (destination.isEmpty()) {
        LOG_ENTRY(ERROR) << "FilestoreFile::onFinished Unable to save the file " << m_target;
        fail(WRITE_ERROR);
        return;
    }
    // Turning auto-remove off keeps the renamed file when the QTemporaryFile is destroyed on the
    // next line.
    m_partial->setAutoRemove(false);
    m_partial.reset();
    releaseReply();
    // From now on getPath returns this recorded path.
    m_fileData->setPath(destination);
    LOG_ENTRY(INFO) << "Downloading Finished!! " << destination;
    setState(DOWNLOADED);
    Q_EMIT notifyFinished();
}

QString FilestoreFile::freeName(const QString& path)
{
    // QFileInfo::exists follows links, so a link to nothing needs its own check.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return path;
    const QFileInfo info(path);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix();
    // The loop has no upper bound; it ends at the first free name.
    for (int n = 2;; ++n) {
        QString name = QStringLiteral("%1 (%2)").arg(base).arg(n);
        if (!suffix.isEmpty() && !base.isEmpty())
            name += QLatin1Char('.') + suffix;
        else if (base.isEmpty())
            name = QStringLiteral("%1 (%2)").arg(info.fileName()).arg(n);
        const QString candidate = info.absolutePath() + QLatin1Char('/') + name;
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

void FilestoreFile::fail(FilestoreFileError cause)
{
    // The reply goes first so no further reply signal reaches this object once it is
    // NOT_DOWNLOADED; resetting the partial file deletes it.
    releaseReply();
    m_partial.reset();
    setState(NOT_DOWNLOADED);
    Q_EMIT notifyError(cause);
}

void FilestoreFile::releaseReply()
{
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    // m_reply is cleared and the signals cut before abort, which emits finished and would
    // otherwise enter onFinished again.
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    // deleteLater rather than delete, since this can run inside one of the reply's own signals.
    reply->deleteLater();
}

void FilestoreFile::abortDownload()
{
    if (m_state != REQUESTED && m_state != DOWNLOADING)
        return;
    // While REQUESTED and still waiting for the address there is no reply, and the call does
    // nothing.
    if (m_reply) {
        LOG_ENTRY(INFO) << "FilestoreFile::abortDownload cancelled";
        fail(HTTP_ERROR);
    }
}

void FilestoreFile::cancel()
{
    abortDownload();
}

} // namespace filestore_manager
