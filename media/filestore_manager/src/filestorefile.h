// One file of the user's file store as the interface sees it: a file a
// contact sent to the user (received) or one the user sent. It answers the
// interface's questions about the file, knows whether a complete local copy
// exists, and downloads a received file: it asks the store for the file's
// address and fetches it over HTTP(S) into the received-files folder.
//
// A download never overwrites anything and never leaves a partial file
// behind: the body goes into a new temporary file beside the target, which
// becomes the target only when its length is the announced one and the
// record's size; a different file already at the target keeps its name and
// the download takes the next free name ("name (2).ext", ...), which is then
// the record's path (the file-store manager keeps it in the account's
// database). Once a record has a path, the local copy is looked for there
// alone; a new download goes to the received-files folder as it is then set.
// The name the store gives picks no folder: only its last component, without
// control characters, is used.
//
// Every download that signalled notifyStarted ends in notifyFinished or
// notifyError, unless the object is destroyed first (then nothing is
// signalled and the transfer ends).
#pragma once

#include "command_library/transaction.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryFile;

namespace command_library {
class FilestoreGet;
}

namespace object_library {
class FilestoreFileData;
class JabberId;
}

namespace filestore_manager {

enum FilestoreFileStates {
    DOWNLOADED = 0,
    DOWNLOADING = 1,
    REQUESTED = 2,
    NOT_DOWNLOADED = 3,
    NOT_AVAILABLE = 4,
};

enum FilestoreFileError {
    WRITE_ERROR = 0,
    HTTP_ERROR = 1,
    URL_ERROR = 2,
};

class FilestoreFile : public QObject
{
    Q_OBJECT
public:
    // The folder argument is not kept: the path follows the setting.
    FilestoreFile(std::shared_ptr<object_library::FilestoreFileData> fileData, QString serviceAddress,
                  QString downloadFolder);
    ~FilestoreFile() override;

    QString getKey() const;
    QDateTime getDate() const;
    QDateTime getTimestamp() const;
    int getDuration() const;
    int getSize() const;
    QString getTags() const;
    QString getHash() const;
    QString getDescription() const;
    std::shared_ptr<object_library::FilestoreFileData> getFileData() const { return m_fileData; }
    // A received file's stored name; a sent file's own name (the last part
    // of its path).
    QString getName() const;
    // Where the local copy is: the path a sent file was sent from; for a
    // received file the path it was downloaded to, or else the
    // received-files folder and the safe form of its name (empty when the
    // name has no usable last component).
    QString getPath() const;
    std::shared_ptr<object_library::JabberId> getSender() const;
    QList<std::shared_ptr<object_library::JabberId>> getRecipients() const;
    int getLocalSize() const { return 0; }
    FilestoreFileStates getState() const { return m_state; }

    void download();
    void cancel();
    bool checkLocalCopy(const bool& mapCheck);

    // The received-files folder: the setting, or the settings' download
    // folder when the setting is missing or empty. Never the root.
    static QString receivedFilesFolder();
    // The last component of a stored name (split at "/" and "\") without
    // control characters; empty for "", "." and "..".
    static QString safeFileName(const QString& storedName);
    // How long a transfer may stall before it fails, in milliseconds
    // (60000 unless changed; tests shorten it).
    static void setTransferTimeout(int milliseconds);
    static int transferTimeout();
    // An address for the log: without user info and query.
    static QString loggableUrl(const QString& url);

Q_SIGNALS:
    void notifyStarted();
    void notifyDownloading(int done, int total);
    void notifyFinished();
    void notifyError(FilestoreFileError cause);

protected Q_SLOTS:
    virtual void onGetResponseReady(const command_library::Transaction::TransactionResult& result);

private Q_SLOTS:
    void onMetaDataChanged();
    void onReadyRead();
    void onDownloadProgress(qint64 done, qint64 total);
    void onFinished();

private:
    void abortDownload();
    void setState(const FilestoreFileStates& state);
    void startDownload(QString url, QString path);
    // Ends the download: the temporary file goes, the reply is released.
    void fail(FilestoreFileError cause);
    void releaseReply();
    // Where a new download goes before a free name is chosen: the
    // received-files folder and the safe form of the name (empty when the
    // name has none).
    QString downloadTarget() const;
    // The target, or the next free name beside it.
    static QString freeName(const QString& path);

    FilestoreFileStates m_state = NOT_DOWNLOADED;
    std::shared_ptr<object_library::FilestoreFileData> m_fileData;
    QNetworkAccessManager* m_network = nullptr;
    QNetworkReply* m_reply = nullptr;
    std::unique_ptr<QTemporaryFile> m_partial;
    qint64 m_written = 0;
    QString m_target;
    QString m_serviceAddress;
    std::shared_ptr<command_library::FilestoreGet> m_getRequest;
};

} // namespace filestore_manager

Q_DECLARE_METATYPE(filestore_manager::FilestoreFileError)
