// Crash reports: installs our crash handler (the crash layer, which writes a
// dump and starts the reporter copy of the program) and, in the reporter
// copy, uploads a dump with a short form over HTTPS to the crash-collection
// server: e-mail, comments, product, version, build, the log's tail and the
// dump itself, as a multipart form.
#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>
#include <QStringList>

class QNetworkReply;

class QBreakpad : public QNetworkAccessManager
{
    Q_OBJECT
public:
    static QBreakpad* getInstance();

    // Arguments: program to start as reporter (the handler takes the
    // running program from procfs instead: the first argument may be a
    // relative name or a link), data folder (the dumps go to its "crashes"
    // folder), log file, service domain, product name, version, build, and
    // the options of this run that the reporter copy gets after its own, so
    // that "Restart Velmora" goes on with them (server, domain, log...).
    // False when the handler could not be installed.
    static bool installCrashCatcher(const QString& reporter, const QString& dumpFolder, const QString& logFile,
                                    const QString& domainName, const QString& product, const QString& versionText,
                                    const QString& buildText, const QStringList& runOptions = QStringList());

    // Posts the dump with the form and returns at once; completed() follows.
    // A dump that is not ours (see crash::readDumpFile) is not sent. After a
    // 2xx answer the dump is deleted; otherwise it stays.
    void report(const QString& dumpPath, const QString& logPath, const QString& email, const QString& comments);
    // Gives up the upload under way (completed(false) follows).
    void cancel();
    bool busy() const { return !m_reply.isNull(); }

    // One text part of the form: the value as UTF-8, percent-encoded.
    static QByteArray makePart(const QByteArray& boundary, const QString& name, const QString& value);
    // The log's last bytes (at most logTailSize), from the first whole UTF-8
    // character on, up to a zero byte; empty when the file cannot be read.
    static QString logTail(const QString& logPath);
    static constexpr int logTailSize = 5000;

    // The server: "Behavior/CrashReportHost" in the settings, else the
    // built-in host; the path is "/submit/".
    static QString reportHost();
    static const char* const defaultReportHost;

    // Time without progress after which an upload counts as failed.
    void setTimeout(int milliseconds) { m_timeout = milliseconds; }

    static QString reporter;
    static QString dumpdir;
    static QString logfile;
    static QString domain;
    static QString productName;
    static QString version;
    static QString build;
    static const QByteArray newLine;

Q_SIGNALS:
    // The upload has ended: true for a 2xx answer.
    void completed(bool success);

private Q_SLOTS:
    void replyFinished(QNetworkReply* reply);

private:
    QBreakpad();

    QPointer<QNetworkReply> m_reply;
    QString m_dumpPath;
    int m_timeout = 60000;
};
