// Writes one contact's stored conversation as a web page on a pool thread
// and has the page opened when it is complete. The task reads through a
// read-only connection of its own, writes into a folder only this user can
// enter, escapes every stored text, and stops early when the session ends.
#pragma once

#include "error_codes/errorcodes.h"

#include <QLocale>
#include <QObject>
#include <QRunnable>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>

namespace persistence {

// The process-wide relay of session ends to the running exports. The
// session layer connects its session-ended signal to onSessionEnded at
// start-up; storage cannot reach the session manager itself.
class ChatHistoryExportControl : public QObject
{
    Q_OBJECT
public:
    static ChatHistoryExportControl* getInstance();

public Q_SLOTS:
    void onSessionEnded(error_codes::SessionEndedCause cause);

Q_SIGNALS:
    void notifySessionEnded(error_codes::SessionEndedCause cause);

private:
    ChatHistoryExportControl() = default;
};

class SQLiteChatHistoryExporter : public QObject, public QRunnable
{
    Q_OBJECT
public:
    // databasePath: the account's database file, read through a connection
    // of the task's own.
    SQLiteChatHistoryExporter(const QString& contact, const QString& filePath, const QString& ownName,
                              const QString& contactName, const QString& databasePath);
    ~SQLiteChatHistoryExporter() override;

    void run() override;

    static void setTemplates(const QString& title, const QString& online, const QString& offline,
                             const QString& sentFile, const QString& receivedFile, const QString& onTheRecord,
                             const QString& offTheRecord);

    // Opens a finished page; the user interface registers it at start-up
    // (storage links no GUI). Called on the GUI thread.
    using PageOpener = std::function<void(const QUrl&)>;
    static void setPageOpener(PageOpener opener);

    // The folder the pages go to: created once per process, mode 0700.
    // Empty when it cannot be created.
    static QString exportFolder();
    // Where the page of a requested path is written: the file name of the
    // request inside the export folder.
    static QString pagePath(const QString& requestedPath);

public Q_SLOTS:
    void onSessionEnded(error_codes::SessionEndedCause cause);

private:
    struct Texts {
        QString title, online, offline, sentFile, receivedFile, onTheRecord, offTheRecord;
    };
    static Texts& templates();
    void finish(const QString& pageToOpen);

    QString m_contact;
    QString m_filePath;
    QString m_ownName;
    QString m_contactName;
    QString m_databasePath;
    // The interface language's locale (the default the language manager
    // sets), taken on the GUI thread when the export is asked for.
    QLocale m_locale;
    std::atomic<bool> m_stop{false};
    Texts m_texts;
};

} // namespace persistence
