/*
 * Installs the crash handler and uploads a crash dump to the report server as a multipart form.
 * installCrashCatcher stores its arguments in the shared static fields and hands the crash layer a
 * settings object built from them. report, cancel and replyFinished work on the single instance
 * that getInstance returns. report checks the dump, builds the body and posts it, keeping the
 * reply in m_reply so that busy() turns a second upload away. replyFinished clears m_reply,
 * deletes the dump after a 2xx answer and emits completed.
 */
#include "qbreakpad.h"

#include "crash/crashhandler.h"
#include "crash/dumpfile.h"
#include "logging/logmanager.h"
#include "settings/settingsmanager.h"
#include "socket_manager/transportsettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QUrl>

QString QBreakpad::reporter;
QString QBreakpad::dumpdir;
QString QBreakpad::logfile;
QString QBreakpad::domain;
// This default is what report sends as ProductName when installCrashCatcher has not set another.
QString QBreakpad::productName = QStringLiteral("VelmoraDesktop");
QString QBreakpad::version;
QString QBreakpad::build;
// CRLF ends every header line and every part of the multipart body.
const QByteArray QBreakpad::newLine("\r\n");
const char* const QBreakpad::defaultReportHost = "crashreports.velmora.com";

namespace {

// A boundary nobody can guess, so that no value can end a part early.
QByteArray newBoundary()
{
    // Four random 32-bit words make 16 bytes, so the boundary is the prefix followed by 32 hex
    // characters.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return "velmora-" + QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
}

} // namespace

QBreakpad* QBreakpad::getInstance()
{
    // The instance is built on the first call and lives until the program ends; the constructor is
    // private, so there is no other.
    static QBreakpad instance;
    return &instance;
}

QBreakpad::QBreakpad()
    : QNetworkAccessManager(nullptr)
{
    // Every reply of this manager ends in replyFinished, including one aborted by cancel().
    connect(this, &QNetworkAccessManager::finished, this, &QBreakpad::replyFinished);
}

bool QBreakpad::installCrashCatcher(const QString& reporterPath, const QString& dumpFolder, const QString& logFile,
                                    const QString& domainName, const QString& product, const QString& versionText,
                                    const QString& buildText, const QStringList& runOptions)
{
    // The statics keep the arguments as given; only the crash::Settings built below reach
    // crash::install.
    reporter = reporterPath;
    dumpdir = dumpFolder;
    logfile = logFile;
    domain = domainName;
    productName = product;
    version = versionText;
    build = buildText;
    crash::Settings settings;
    // Paths and options go through QFile::encodeName, the local file-name encoding, before they
    // become std::string.
    settings.dataFolder = QFile::encodeName(dumpFolder).toStdString();
    settings.domain = domainName.toStdString();
    settings.product = product.toStdString();
    settings.version = versionText.toStdString();
    settings.build = buildText.toStdString();
    for (const QString& option : runOptions)
        settings.arguments.push_back(QFile::encodeName(option).toStdString());
    const bool installed = crash::install(settings);
    if (installed)
        LOG_ENTRY(INFO) << "Crash handler installed; dumps go to "
                        << QString::fromStdString(crash::crashFolder(settings.dataFolder));
    else
        LOG_ENTRY(ERROR) << "Crash handler not installed: the folder " << dumpFolder
                         << "/crashes cannot be made the user's alone";
    return installed;
}

QString QBreakpad::reportHost()
{
    const QString host =
        settings::SettingsManager::userSettings().value(QStringLiteral("Behavior/CrashReportHost")).toString().trimmed();
    // A setting made only of blanks counts as unset and gives the built-in host.
    return host.isEmpty() ? QString::fromLatin1(defaultReportHost) : host;
}

QString QBreakpad::logTail(const QString& logPath)
{
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const qint64 size = file.size();
    // A 12000-byte log gives start 7000, so its last 5000 bytes are read; a log of 5000 bytes or
    // less is read whole.
    const qint64 start = size > logTailSize ? size - logTailSize : 0;
    file.seek(start);
    QByteArray bytes = file.readAll();
    file.close();
    // Everything from the first zero byte on is dropped before decoding.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    if (start > 0) {
        // The cut may fall inside a character: its continuation bytes go.
        int skip = 0;
        // Only a cut tail can start inside a character; at most three leading continuation bytes
        // (10xxxxxx) are skipped.
        while (skip < bytes.size() && skip < 3 && (static_cast<unsigned char>(bytes.at(skip)) & 0xC0) == 0x80)
            ++skip;
        bytes.remove(0, skip);
    }
    return QString::fromUtf8(bytes);
}

QByteArray QBreakpad::makePart(const QByteArray& boundary, const QString& name, const QString& value)
{
    QByteArray part;
    part += "--" + boundary + newLine;
    part += "Content-Disposition: form-data; name=\"" + name.toLatin1() + "\"" + newLine + newLine;
    // Percent-encoding turns CR, LF, quotes and any other reserved byte into %XX, so no value can
    // break the part's lines.
    part += value.toUtf8().toPercentEncoding() + newLine;
    return part;
}

void QBreakpad::report(const QString& dumpPath, const QString& logPath, const QString& email, const QString& comments)
{
    // Only one upload runs at a time; this second call emits no completed().
    if (busy()) {
        LOG_ENTRY(WARNING) << "A crash report is already being sent";
        return;
    }
    std::string dump;
    // readDumpFile gets the dump path and the program's data directory and fills dump with the
    // bytes to send; any result but Ok stops the report.
    const crash::DumpCheck check = crash::readDumpFile(
        QFile::encodeName(dumpPath).toStdString(),
        QFile::encodeName(settings::SettingsManager::getVelmoraDirectory()).toStdString(), &dump);
    if (check != crash::DumpCheck::Ok) {
        LOG_ENTRY(WARNING) << "Crash report not sent: " << dumpPath << " is no crash dump of ours";
        // The signal is queued, so completed(false) reaches listeners after report() has returned,
        // just as it does after a real upload.
        QMetaObject::invokeMethod(this, [this] { Q_EMIT completed(false); }, Qt::QueuedConnection);
        return;
    }
    // replyFinished deletes this file once the server has taken it.
    m_dumpPath = dumpPath;

    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(reportHost());
    url.setPath(QStringLiteral("/submit/"));
    // No cookie survives from one report to the next.
    setCookieJar(new QNetworkCookieJar());

    // Version "3.14.2" gives Version "3.14" and BuildID "2"; version "3" gives "3." and an empty
    // BuildID, since value() yields an empty string past the end of the list.
    const QStringList fields = QCoreApplication::applicationVersion().split(QLatin1Char('.'));
    const QString versionField = fields.value(0) + QLatin1Char('.') + fields.value(1);
    const QString buildField = fields.value(2);
    const QString log = logTail(logPath);
    const QByteArray fileName = QFileInfo(dumpPath).fileName().toLatin1();
    const QByteArray dumpBytes = QByteArray::fromStdString(dump);

    QByteArray boundary;
    QByteArray body;
    // Each text part holds the boundary once, in its opening line, so six parts give exactly six
    // matches. A higher count means a value contains the boundary, and a new one is drawn; the
    // same happens when the dump bytes contain it.
    do {
        boundary = newBoundary();
        body.clear();
        body += makePart(boundary, QStringLiteral("Email"), email);
        body += makePart(boundary, QStringLiteral("Comments"), comments);
        body += makePart(boundary, QStringLiteral("ProductName"), productName);
        body += makePart(boundary, QStringLiteral("Version"), versionField);
        body += makePart(boundary, QStringLiteral("BuildID"), buildField);
        body += makePart(boundary, QStringLiteral("Log"), log);
    } while (body.count(boundary) != 6 || dumpBytes.contains(boundary));
    // The dump goes in raw, not percent-encoded, which is why the loop checked the boundary
    // against its bytes.
    body += "--" + boundary + newLine;
    body += "Content-Disposition: form-data; name=\"upload_file_minidump\"; filename=\"" + fileName + "\"" + newLine;
    body += "Content-Type: application/octet-stream" + newLine + newLine;
    body += dumpBytes;
    body += newLine;
    body += "--" + boundary + "--" + newLine;

    QNetworkRequest request = socket_manager::transport_settings::secureWebRequest(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("multipart/form-data; boundary=" + boundary));
    request.setRawHeader("User-Agent", "Breakpad/1.0 (Linux)");
    // A Host header that secureWebRequest already set is kept; otherwise the URL's host is named.
    if (!request.hasRawHeader("Host"))
        request.setRawHeader("Host", url.host().toLatin1());
    request.setRawHeader("Pragma", "no-cache");
    request.setRawHeader("Cookie", "www_lang=en; www_rememberUsername=0");
    // m_timeout, in milliseconds, bounds the time without transfer progress; it is 60000 unless
    // setTimeout changed it.
    request.setTransferTimeout(m_timeout);
    LOG_ENTRY(INFO) << "Sending the crash report " << QFileInfo(dumpPath).fileName() << " to " << url.host();
    // Holding the reply makes busy() true until replyFinished clears it. The pointer is a
    // QPointer, so it turns null if the reply is destroyed.
    m_reply = post(request, body);
}

void QBreakpad::cancel()
{
    // abort() ends the reply with an error, so replyFinished follows with completed(false).
    if (m_reply)
        m_reply->abort();
}

void QBreakpad::replyFinished(QNetworkReply* reply)
{
    // A reply other than the current one is only disposed of; it emits nothing.
    if (reply != m_reply) {
        reply->deleteLater();
        return;
    }
    // m_reply is cleared before completed is emitted, so a listener already sees busy() false and
    // may start the next report.
    m_reply.clear();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A network error and a status outside 200–299 both count as failure; status is 0 when no HTTP
    // answer came.
    const bool success = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    if (success) {
        LOG_ENTRY(INFO) << "Crash report sent (HTTP " << status << ")";
        if (!QFile::remove(m_dumpPath))
            LOG_ENTRY(WARNING) << "The sent crash dump " << m_dumpPath << " could not be removed";
    } else {
        LOG_ENTRY(WARNING) << "Crash report not sent (HTTP " << status << ", " << reply->errorString()
                           << "); the dump is kept";
    }
    // deleteLater is used because the reply is still inside the signal that called this slot.
    reply->deleteLater();
    Q_EMIT completed(success);
}
