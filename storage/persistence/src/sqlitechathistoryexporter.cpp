/*
 * Turns one contact's chathistory rows into an HTML page on a pool thread, then hands that page to
 * a registered opener on the object's own thread. The texts for system rows and the opener live in
 * process-wide statics behind one mutex. The constructor copies the texts, so a later setTemplates
 * does not change an export that is already running. run opens a read-only connection under a name
 * of its own and streams rows in id order into one table per day. Both of its exits call finish,
 * which opens the page only when it is complete and no session end has come, then deletes the
 * object.
 */
#include "sqlitechathistoryexporter.h"

#include "storagelog.h"

#include "object_library/chathistorydata.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#define LOG(level) STORAGE_LOG(level, "src/sqlitechathistoryexporter")

namespace persistence {

using object_library::ChatHistoryData;

namespace {

// Guards the shared texts and the page opener: setTemplates and setPageOpener write them, while
// tasks on pool threads and finish's lambda read them.
QMutex& sharedStateMutex()
{
    static QMutex mutex;
    return mutex;
}

SQLiteChatHistoryExporter::PageOpener& pageOpener()
{
    static SQLiteChatHistoryExporter::PageOpener opener;
    return opener;
}

// Replaces %0...%9 markers in one pass, so that a marker inside a value is
// never replaced again.
QString fillTemplate(const QString& text, const QStringList& values)
{
    QString result;
    result.reserve(text.size() + 64);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Only one digit is read. With values {"a%1", "b"}, "%0-%1" gives "a%1-b". "%12" gives
        // value 1 followed by a literal 2. "%5" stays as written when there are fewer than six
        // values.
        if (c == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1).isDigit()) {
            const int index = text.at(i + 1).digitValue();
            if (index < values.size()) {
                result += values.at(index);
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

// The text of a stored file link, whose markup characters are escaped.
QString linkTextOf(const QString& text)
{
    // &amp; is replaced last, so "&amp;lt;" becomes the literal text "&lt;" and not "<". The
    // result is plain text, so it must pass through pageText again before it goes on the page.
    QString plain = text;
    plain.replace(QLatin1String("&lt;"), QLatin1String("<"));
    plain.replace(QLatin1String("&gt;"), QLatin1String(">"));
    plain.replace(QLatin1String("&quot;"), QLatin1String("\""));
    plain.replace(QLatin1String("&#39;"), QLatin1String("'"));
    plain.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return plain;
}

// Stored text made safe for the page, line breaks kept.
QString pageText(const QString& text)
{
    // Escaping comes before the newline replacement; in the other order the inserted <br> tags
    // would be escaped too.
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1String("\n"), QLatin1String("<br>"));
    return escaped;
}

// In the row templates, %0 is the time, %1 the row class (in or out, which the style colours), %2
// the name and %3 the content.
const QString kHeadTemplate = QStringLiteral(
    "<!DOCTYPE html><html><head><meta http-equiv='Content-Type' content='text/html;charset=utf-8'><style>body "
    "{font-family: Lucida Grande, Lucida Sans Unicode;font-size:12px;} td,th {vertical-align:top;} caption "
    "{text-align:left;font-weight:bold;} tr.in td.name {color:red;} tr.out td.name {color:blue;} tr.out "
    "{background-color:#eee;} td.time {white-space:nowrap;color:gray;} td.name "
    "{white-space:nowrap;}</style></head><title>");
const QString kHeadEndTemplate = QStringLiteral("</title></head><body>");
const QString kFootTemplate = QStringLiteral("</body></html>");
const QString kDayHeadTemplate = QStringLiteral("<table><caption>%0</caption>");
const QString kDayFootTemplate = QStringLiteral("</table></div>");
const QString kMessageTemplate =
    QStringLiteral("<tr class='%1'><td class='time'>%0</td><td class='name'>%2</td><td>%3</td></tr>");
const QString kSystemMessageTemplate = QStringLiteral(
    "<tr class='%1'><td class='time'>%0</td><td class='name'>%2</td><td><span "
    "style='color:gray;'>%3</span></td></tr>");

} // namespace

// --- session-end relay ---

ChatHistoryExportControl* ChatHistoryExportControl::getInstance()
{
    static ChatHistoryExportControl instance;
    return &instance;
}

void ChatHistoryExportControl::onSessionEnded(error_codes::SessionEndedCause cause)
{
    // Each exporter connected in its constructor receives this signal. The connection is
    // automatic, so an exporter that lives on another thread gets it queued there.
    Q_EMIT notifySessionEnded(cause);
}

// --- the task ---

SQLiteChatHistoryExporter::SQLiteChatHistoryExporter(const QString& contact, const QString& filePath,
                                                     const QString& ownName, const QString& contactName,
                                                     const QString& databasePath)
    : m_contact(contact)
    , m_filePath(filePath)
    , m_ownName(ownName)
    , m_contactName(contactName)
    , m_databasePath(databasePath)
    , m_locale()
{
    {
        QMutexLocker locker(&sharedStateMutex());
        // The texts are copied under the lock, so this export keeps them even if setTemplates runs
        // while the page is being written.
        m_texts = templates();
    }
    // The object is deleted on its own thread by deleteLater, never by the
    // pool, so a session end delivered to it cannot meet a deleted object.
    setAutoDelete(false);
    connect(ChatHistoryExportControl::getInstance(), &ChatHistoryExportControl::notifySessionEnded, this,
            &SQLiteChatHistoryExporter::onSessionEnded);
}

SQLiteChatHistoryExporter::~SQLiteChatHistoryExporter() = default;

SQLiteChatHistoryExporter::Texts& SQLiteChatHistoryExporter::templates()
{
    static Texts texts;
    return texts;
}

void SQLiteChatHistoryExporter::setTemplates(const QString& title, const QString& online, const QString& offline,
                                             const QString& sentFile, const QString& receivedFile,
                                             const QString& onTheRecord, const QString& offTheRecord)
{
    QMutexLocker locker(&sharedStateMutex());
    // The whole set is replaced at once under the lock, so a reader never sees half old and half
    // new texts.
    templates() = Texts{title, online, offline, sentFile, receivedFile, onTheRecord, offTheRecord};
}

void SQLiteChatHistoryExporter::setPageOpener(PageOpener opener)
{
    QMutexLocker locker(&sharedStateMutex());
    pageOpener() = std::move(opener);
}

void SQLiteChatHistoryExporter::onSessionEnded(error_codes::SessionEndedCause)
{
    // This slot only sets the atomic flag. run checks it before each row, and finish's lambda
    // checks it before opening the page.
    m_stop = true;
}

QString SQLiteChatHistoryExporter::exportFolder()
{
    QMutexLocker locker(&sharedStateMutex());
    // A fresh folder with a random name, created 0700 by the system: no other
    // local user can put a file or a link into it.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/velmora-history-XXXXXX"));
    // The folder is invalid when it could not be created; callers then get an empty path and write
    // nothing.
    if (!folder.isValid())
        return QString();
    // Owner-only read, write and enter are set again on every call. The static QTemporaryDir
    // removes the folder and its pages when the process exits, which is its default behaviour.
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder.path();
}

QString SQLiteChatHistoryExporter::pagePath(const QString& requestedPath)
{
    const QString folder = exportFolder();
    // Only the file name of the request is kept, so "../x/report.html" becomes the export folder
    // plus "/report.html". A request that ends in a separator has no name and gives an empty path,
    // as do "." and "..".
    QString name = QFileInfo(requestedPath).fileName();
    if (folder.isEmpty() || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return folder + QLatin1Char('/') + name;
}

void SQLiteChatHistoryExporter::finish(const QString& pageToOpen)
{
    // Runs the rest on the object's own (GUI) thread, after any session end
    // that was already queued for it.
    QMetaObject::invokeMethod(
        this,
        [this, pageToOpen] {
            // A failed export (empty path) or a stopped one is not opened, but the object is still
            // deleted.
            if (!pageToOpen.isEmpty() && !m_stop) {
                PageOpener opener;
                {
                    QMutexLocker locker(&sharedStateMutex());
                    // The opener is copied under the lock and called outside it, so the lock is
                    // not held while a page opens.
                    opener = pageOpener();
                }
                if (opener)
                    opener(QUrl::fromLocalFile(pageToOpen));
            }
            deleteLater();
        },
        Qt::QueuedConnection);
}

void SQLiteChatHistoryExporter::run()
{
    // An unusable path and a failed open take the same exit: finish with nothing to open, which
    // still deletes the object.
    const QString path = pagePath(m_filePath);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        LOG(ERROR) << "run" << "file IO error";
        finish(QString());
        return;
    }

    // The static atomic counter gives each run a connection name no other task shares, even when
    // tasks start on several pool threads at once.
    static QAtomicInteger<quint64> connectionCounter;
    const QString connectionName =
        QStringLiteral("velmora-history-export-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    bool completed = false;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        database.setDatabaseName(m_databasePath);
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery query(database);
        // runQuery returns false on any failed step: an empty database path, an open that fails, a
        // prepare or an exec.
        auto runQuery = [&] {
            if (m_databasePath.isEmpty() || !database.open())
                return false;
            query = QSqlQuery(database);
            // Forward-only, so rows are not kept around once the loop has read them.
            query.setForwardOnly(true);
            if (!query.prepare(QStringLiteral("SELECT id, timestamp, direction, type, message FROM chathistory "
                                              "where contact = :contact  order by id")))
                return false;
            query.bindValue(QStringLiteral(":contact"), m_contact);
            return query.exec();
        };
        if (!runQuery()) {
            LOG(ERROR) << "Unable to query chat history";
        } else {
            QTextStream out(&file);
            out.setEncoding(QStringConverter::Utf8);
            // The title template is escaped before the contact name is filled in, so the name is
            // escaped only once, by pageText.
            out << kHeadTemplate << fillTemplate(m_texts.title.toHtmlEscaped(), {pageText(m_contactName)})
                << kHeadEndTemplate;
            auto dayHead = [this](const QDate& date) {
                return fillTemplate(kDayHeadTemplate, {pageText(m_locale.toString(date, QLocale::ShortFormat))});
            };

            static const QRegularExpression onlyFilename(
                QRegularExpression::anchoredPattern(QStringLiteral("<a.*>(.*)</a>")),
                QRegularExpression::DotMatchesEverythingOption);
            const QString contactName = pageText(m_contactName);
            const QString ownName = pageText(m_ownName);
            QDateTime previous;
            bool any = false;
            // A session end in the middle leaves a partial page that still counts as completed;
            // finish then sees the flag and does not open it.
            while (query.next() && !m_stop) {
                const QDateTime timestamp = dateTimeFromStored(query.value(1));
                const bool direction = boolFromStored(query.value(2));
                const int type = query.value(3).toInt();
                const QString message = query.value(4).toString();
                // The first row opens a table. After that, a new table starts when the date
                // changes: rows at 23:50 and at 00:10 the next day close one caption and open
                // another. A row with an invalid timestamp, and the row after it, stay in the
                // current table.
                if (!any)
                    out << dayHead(timestamp.date());
                else if (previous.isValid() && timestamp.isValid() && previous.date() != timestamp.date())
                    out << kDayFootTemplate << dayHead(timestamp.date());
                any = true;
                previous = timestamp;

                QString content;
                switch (type) {
                case ChatHistoryData::TEXT_ENTRY:
                case ChatHistoryData::CHAT_MESSAGE_ENTRY:
                    content = pageText(message);
                    break;
                case ChatHistoryData::CONTACT_OFFLINE_ENTRY:
                    // %0 is left empty and %1 is the escaped contact name; the same holds for the
                    // online text.
                    content = fillTemplate(m_texts.offline.toHtmlEscaped(), {QString(), contactName});
                    break;
                case ChatHistoryData::CONTACT_ONLINE_ENTRY:
                    content = fillTemplate(m_texts.online.toHtmlEscaped(), {QString(), contactName});
                    break;
                case ChatHistoryData::FILE_ENTRY: {
                    // The anchored, greedy pattern captures the text after the last ">" that comes
                    // before the final "</a>". Received files fill %1 with the contact and %2 with
                    // the file name; sent files fill %1 with the file name.
                    const QRegularExpressionMatch match = onlyFilename.match(message);
                    if (match.hasMatch()) {
                        const QString fileName = pageText(linkTextOf(match.captured(1)));
                        content = direction
                                      ? fillTemplate(m_texts.sentFile.toHtmlEscaped(), {QString(), fileName})
                                      : fillTemplate(m_texts.receivedFile.toHtmlEscaped(),
                                                     {QString(), contactName, fileName});
                    } else {
                        content = pageText(message);
                    }
                    break;
                }
                case ChatHistoryData::RECORDING_ON_ENTRY:
                    content = m_texts.onTheRecord.toHtmlEscaped();
                    break;
                case ChatHistoryData::RECORDING_OFF_ENTRY:
                    content = m_texts.offTheRecord.toHtmlEscaped();
                    break;
                default:
                    content = pageText(message);
                    break;
                }
                // pageText has already turned message newlines into <br>. This pass catches
                // newlines in the template texts, which were only escaped.
                content.replace(QLatin1String("\n"), QLatin1String("<br>"));
                const QStringList values{timestamp.toString(QStringLiteral("HH:mm")),
                                         direction ? QStringLiteral("out") : QStringLiteral("in"),
                                         direction ? ownName : contactName, content};
                // Only chat messages use the plain row; every other type gets the gray system row.
                out << fillTemplate(type == ChatHistoryData::CHAT_MESSAGE_ENTRY ? kMessageTemplate
                                                                                 : kSystemMessageTemplate,
                                    values);
            }
            if (any)
                out << kDayFootTemplate;
            out << kFootTemplate;
            out.flush();
            completed = true;
        }
        // The query is finished and replaced by an empty one, so no statement is still active on
        // the connection when it is closed and then removed.
        query.finish();
        query = QSqlQuery(database);
        database.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    file.close();
    finish(completed ? path : QString());
}

} // namespace persistence

// The macro is this file's own: the library compiles in unity batches.
#undef LOG
