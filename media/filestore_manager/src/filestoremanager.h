// The client's side of the user's file store ("saf.<server domain>"): the
// list of files the user sent and received, mirrored in the account's
// database so that it is there at once after sign-in and reconciled with the
// store's own list; their read marks and the unread count; uploads of files
// and text messages; deleting and forwarding stored files; and files the
// store announces, which are stored, counted, put into the chat history and,
// when the sender asks for it, confirmed with a delivery receipt. Every
// change is announced by a signal.
//
// The manager of login step 13. Everything runs on the GUI thread.
#pragma once

#include "command_library/transaction.h"
#include "command_processor/processcommandfunctor.h"
#include "shared/manager.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace object_library {
class FilestoreFileData;
class JabberId;
}

namespace persistence {
class FilesContainer;
}

namespace filestore_manager {

class FilestoreFile;
class Upload;

// The receiver of the store's new-file notices on the command bus.
class NewFileNotificationMessage : public QObject, public command_processor::ProcessCommandFunctor
{
    Q_OBJECT
public:
    void operator()(std::shared_ptr<command_library::Command> command) override;

Q_SIGNALS:
    void notifyFileReceived(std::shared_ptr<object_library::FilestoreFileData> fileData);
};

class FilestoreManager : public shared::Manager
{
    Q_OBJECT
public:
    using JabberIdList = QList<std::shared_ptr<object_library::JabberId>>;

    static FilestoreManager* getInstance();
    // Joins login step 13.
    static void registerLoginStep();

    void startup() override;
    void shutdown() override;
    bool isStarted() const { return m_started; }
    void deleteAll() {}

    // "audio", "image", "video" or "other", by the suffix in any letter case.
    static QString getFileType(const QString& suffix);

    // A new file object for the record with that key, or none. Where a
    // download through it lands is kept with the record in the database.
    std::shared_ptr<FilestoreFile> getFile(const QString& key);
    // Every key, in ascending order.
    QList<QString> list();
    QList<QString> getUnreadFiles();
    int getUnreadCount() const { return m_unreadCount; }
    QString getServiceAddress() const { return m_serviceAddress; }

    bool markAsRead(std::shared_ptr<FilestoreFile> file);
    bool markAsUnread(std::shared_ptr<FilestoreFile> file);

    // An upload of the file at path (or, for an empty path, of the text as a
    // message), to be started by the caller; none when a text message
    // cannot be prepared.
    std::shared_ptr<Upload> uploadFileTo(const QString& path, const JabberIdList& recipients, const QString& name,
                                         QString text);
    std::shared_ptr<Upload> uploadFileTo(const QString& path, std::shared_ptr<object_library::JabberId> recipient,
                                         const QString& name, QString text);
    void delFile(std::shared_ptr<FilestoreFile> file);
    void forward(QString key, JabberIdList recipients);
    void forward(QString key, std::shared_ptr<object_library::JabberId> recipient);

    // Where the records are kept and whether the server lists the file
    // store; the account's database and the services manager unless a test
    // puts others in (an empty function restores the default).
    void setFilesContainerProvider(std::function<persistence::FilesContainer*()> provider);
    void setServiceAvailableCheck(std::function<bool()> check);

Q_SIGNALS:
    void notifyNewFilesArrived(QList<QString> filesnames);
    void notifyFileSent(std::shared_ptr<filestore_manager::FilestoreFile> file);
    void notifyFilesDeleted(std::shared_ptr<filestore_manager::FilestoreFile> file);
    void notifyFilesForwarded(QString filesname, QList<std::shared_ptr<object_library::JabberId>> dests);
    void notifyListChanged(QList<QString> list);
    void notifyErrorDeleting(std::shared_ptr<filestore_manager::FilestoreFile> file);
    void notifyErrorForwarding(QString filesname);
    void notifyFileReadStatusChanged(std::shared_ptr<filestore_manager::FilestoreFile> file);
    void notifyUnreadCountChanged(int count);

protected Q_SLOTS:
    virtual void onDeleteResponseReady(command_library::Transaction::TransactionResult result);
    virtual void onForwardResponseReady(command_library::Transaction::TransactionResult result);
    virtual void onListResponseReady(command_library::Transaction::TransactionResult result);
    void onFileReceived(std::shared_ptr<object_library::FilestoreFileData> fileData);
    void onFileSent();

private:
    FilestoreManager();
    persistence::FilesContainer* container() const;
    bool serviceAvailable() const;
    bool setReadMark(const std::shared_ptr<FilestoreFile>& file, bool read);
    void storeLocalPath(const std::shared_ptr<object_library::FilestoreFileData>& record);
    // Puts the records into the map, the first of a key winning; counts the
    // unread ones (received only, unless every unread record counts).
    void fillFiles(const QList<std::shared_ptr<object_library::FilestoreFileData>>& records, bool countSent);
    void registerReceiver();
    void sendReceipt(const std::shared_ptr<object_library::FilestoreFileData>& fileData);

    QString m_serviceAddress;
    bool m_firstUsage = false;
    QMap<QString, std::shared_ptr<object_library::FilestoreFileData>> m_files;
    std::shared_ptr<NewFileNotificationMessage> m_newFileReceiver;
    bool m_started = false;
    int m_unreadCount = 0;
    bool m_receiverRegistered = false;
    std::shared_ptr<command_library::Transaction> m_listRequest;
    QList<std::shared_ptr<command_library::Transaction>> m_pending;
    std::function<persistence::FilesContainer*()> m_containerProvider;
    std::function<bool()> m_serviceCheck;
};

} // namespace filestore_manager
