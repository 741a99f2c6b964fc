/*
 * Keeps the account's file-store files in memory, keyed by file key, with a count of unread ones,
 * and keeps that map in step with the local cache and the file store service. startup loads the
 * cache and, when the service is available, sends a list request; onListResponseReady reconciles
 * the listed files with the cached received ones, rewrites the cache, rebuilds the map and
 * registers the new-file receiver, which startup registers at once when the service is absent. New
 * files arrive through NewFileNotificationMessage into onFileReceived. Deletes and forwards are
 * requests kept in m_pending until their answer slot finds them by sender. getFile wraps a record
 * in a new FilestoreFile on each call.
 */
#include "filestoremanager.h"

#include "chatsessions/chathistorymanager.h"
#include "command_library/chatsessioncommandfactory.h"
#include "command_library/filestorecommands.h"
#include "command_processor/commandprocessor.h"
#include "error_codes/errorcodes.h"
#include "filestorefile.h"
#include "logging/logmanager.h"
#include "object_library/filestorefiledata.h"
#include "object_library/jabberid.h"
#include "object_library/messagedata.h"
#include "persistence/filescontainer.h"
#include "persistence/persistencemanager.h"
#include "service_domains/serviceenums.h"
#include "services_manager/servicesmanager.h"
#include "session_manager/loginsequencecontroller.h"
#include "settings/settingsmanager.h"
#include "translator/sessionidentity.h"
#include "upload.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUuid>

#include <algorithm>

namespace filestore_manager {

using command_library::Transaction;
using object_library::FilestoreFileData;
using FileList = QList<std::shared_ptr<FilestoreFileData>>;

namespace {

// Rejects an empty path first, then requires an absolute path naming an existing, writable
// directory, so a relative path can never resolve into the working folder.
bool isWritableFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isAbsolute() && info.isDir() && info.isWritable();
}

// The folder for the text of a message while it is uploaded: the system's
// temporary folder, or, when TMPDIR names no usable folder (Qt's temporary
// path is then empty), a folder in the user's cache. Empty when neither can
// be had; the text is then never written into the root or working folder.
QString messageTextFolder()
{
    const QString temporary = QDir::tempPath();
    if (isWritableFolder(temporary))
        return temporary;
    // The cache fallback must itself be absolute; its "outgoing" subfolder is created with mkpath
    // and checked again, because creation can succeed on a folder that is not writable.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!cache.isEmpty() && QFileInfo(cache).isAbsolute()) {
        const QString folder = cache + QStringLiteral("/outgoing");
        if (QDir().mkpath(folder) && isWritableFolder(folder))
            return folder;
    }
    LOG_ENTRY(ERROR) << "FilestoreManager: no folder for temporary files (TMPDIR " << temporary << ")";
    return QString();
}

// Built once, on the first call, by the lambda into a function-local static. Keys are lower-case
// suffixes, so "jpg" maps to "image"; pdf and psd are also filed under "image".
const QMap<QString, QString>& fileTypes()
{
    static const QMap<QString, QString> types = [] {
        QMap<QString, QString> map;
        for (const char* suffix : {"midi", "mid", "mp3", "wav", "wma", "ogg", "flac", "amr"})
            map.insert(QString::fromLatin1(suffix), QStringLiteral("audio"));
        for (const char* suffix : {"bmp", "gif", "jpeg", "jpg", "pdf", "png", "psd", "tif", "tiff"})
            map.insert(QString::fromLatin1(suffix), QStringLiteral("image"));
        for (const char* suffix : {"3gpp", "mpeg", "mpg", "mpeg4", "mov", "avi"})
            map.insert(QString::fromLatin1(suffix), QStringLiteral("video"));
        return map;
    }();
    return types;
}

// How the reconciliation matches a listed file with a cached one: the hour
// of its time stamp, its name and its size.
QString matchKey(const FilestoreFileData& file)
{
    // Time stamp cut to the hour, then name, then size, joined without separators: two files with
    // one name and size stamped within the same clock hour get the same key and count as one file.
    return file.getTimestamp().toString(QStringLiteral("yyyyMMddhh")) + file.getName()
           + QString::number(file.getSize());
}

// Passed to both registerFunctor and unregisterFunctor, so shutdown removes exactly the
// registration that registerReceiver made.
constexpr int ANY_SENDER = -1;

} // namespace

// Only a FilestoreFileReceived command is handed on; any other command is logged and nothing is
// emitted. The constructor connects notifyFileReceived to onFileReceived.
void NewFileNotificationMessage::operator()(std::shared_ptr<command_library::Command> command)
{
    LOG_ENTRY(DEBUG) << "NewFileNotificationMessage: a new file notice";
    const auto received = std::dynamic_pointer_cast<command_library::FilestoreFileReceived>(command);
    if (!received) {
        logCastError();
        LOG_ENTRY(ERROR) << "NewFileNotificationMessage: the command is no new-file notice";
        return;
    }
    LOG_ENTRY(DEBUG) << "NewFileNotificationMessage: handing the file on";
    Q_EMIT notifyFileReceived(received->getFile());
}

FilestoreManager* FilestoreManager::getInstance()
{
    // Created on the first call and lives until program exit; every caller shares this one
    // instance.
    static FilestoreManager instance;
    return &instance;
}

void FilestoreManager::registerLoginStep()
{
    // The lambda, rather than a pointer, is registered, so the singleton is built only when the
    // login sequence reaches this step.
    session_manager::LoginSequenceController::registerStepManager(13, [] { return getInstance(); });
}

FilestoreManager::FilestoreManager()
    : m_newFileReceiver(std::make_shared<NewFileNotificationMessage>())
{
    connect(m_newFileReceiver.get(), &NewFileNotificationMessage::notifyFileReceived, this,
            &FilestoreManager::onFileReceived);
    // Registered under these names so that the types can be carried by queued signal connections.
    qRegisterMetaType<error_codes::UploadError>("error_codes::UploadError");
    qRegisterMetaType<std::shared_ptr<FilestoreFileData>>("std::shared_ptr<object_library::FilestoreFileData>");
    qRegisterMetaType<std::shared_ptr<FilestoreFile>>("std::shared_ptr<filestore_manager::FilestoreFile>");
}

QString FilestoreManager::getFileType(const QString& suffix)
{
    // The suffix is lower-cased first, so "JPG" gives "image"; an unknown or empty suffix gives
    // "other".
    return fileTypes().value(suffix.toLower(), QStringLiteral("other"));
}

void FilestoreManager::setFilesContainerProvider(std::function<persistence::FilesContainer*()> provider)
{
    m_containerProvider = std::move(provider);
}

void FilestoreManager::setServiceAvailableCheck(std::function<bool()> check)
{
    m_serviceCheck = std::move(check);
}

// The provider set through setFilesContainerProvider wins; without one, the persistence manager's
// container is used.
persistence::FilesContainer* FilestoreManager::container() const
{
    if (m_containerProvider)
        return m_containerProvider();
    return persistence::PersistenceManager::getInstance()->getFilesContainer();
}

// Same pattern as container(): the injected check wins over the services manager.
bool FilestoreManager::serviceAvailable() const
{
    if (m_serviceCheck)
        return m_serviceCheck();
    return services_manager::ServicesManager::getInstance()->isServiceAvailable(shared::ServiceEnums::SAF_SERVICE);
}

void FilestoreManager::registerReceiver()
{
    // Several paths call this (startup without the service and every outcome of the list answer);
    // the flag keeps the functor registered at most once until shutdown clears it.
    if (m_receiverRegistered)
        return;
    command_processor::CommandProcessor::getInstance()->registerFunctor(m_newFileReceiver,
                                                                        command_library::FILE_RECEIVED, ANY_SENDER);
    m_receiverRegistered = true;
}

// Null records are skipped and the first record of a key wins; later duplicates are logged and
// dropped. An unread received record always counts; an unread sent one counts only when countSent
// is true. The count is not reset here, so callers clear it first.
void FilestoreManager::fillFiles(const FileList& records, bool countSent)
{
    for (const auto& record : records) {
        if (!record)
            continue;
        LOG_ENTRY(DEBUG) << "FilestoreManager: cached file " << record->getName();
        const QString key = record->getKey();
        if (m_files.contains(key)) {
            LOG_ENTRY(ERROR) << "FilestoreManager: duplicate key " << key;
            continue;
        }
        if (!record->getRead() && (countSent || record->getReceived()))
            ++m_unreadCount;
        m_files.insert(key, record);
    }
}

void FilestoreManager::startup()
{
    LOG_ENTRY(DEBUG) << "FilestoreManager: starting";
    QMutexLocker locker(&m_mutex);
    // For a server domain D the store is addressed as "saf." followed by D; this address is passed
    // on to every request and FilestoreFile.
    m_serviceAddress = QStringLiteral("saf.") + translator::SessionIdentity::serverDomain();
    m_files.clear();
    m_unreadCount = 0;
    persistence::FilesContainer* files = container();
    // Read now, before the list answer, because onListResponseReady uses it to mark every listed
    // file read on a first usage.
    m_firstUsage = files->isFirstUsage();
    if (serviceAvailable()) {
        auto request = std::make_shared<command_library::FilestoreList>(m_serviceAddress);
        m_listRequest = request;
        connect(request.get(), &Transaction::notifyResponseReady, this, &FilestoreManager::onListResponseReady);
        command_processor::CommandProcessor::getInstance()->addCommand(request);
    } else {
        registerReceiver();
    }
    // Counting sent files is off here, so until a list answer arrives only unread received files
    // make up the count.
    fillFiles(files->getReceivedFiles() + files->getSentFiles(), false);
    m_started = true;
    // Success is signalled at once; the list answer, if any, arrives later and rebuilds the map.
    Q_EMIT notifyStartupSuccess();
}

void FilestoreManager::shutdown()
{
    // Unregistered with the same triple used to register; the flag is cleared even when removal
    // fails, so the next registerReceiver registers again.
    const bool removed = command_processor::CommandProcessor::getInstance()->unregisterFunctor(
        m_newFileReceiver, command_library::FILE_RECEIVED, ANY_SENDER);
    m_receiverRegistered = false;
    if (!removed)
        LOG_ENTRY(ERROR) << "FilestoreManager: unregistering the FILE_RECEIVED receiver failed";
    if (m_listRequest) {
        // Disconnected before release so that a late answer can no longer reach
        // onListResponseReady.
        disconnect(m_listRequest.get(), nullptr, this, nullptr);
        m_listRequest.reset();
    }
}

void FilestoreManager::onListResponseReady(Transaction::TransactionResult result)
{
    // Worked out before m_listRequest is released below; afterwards it is null and the sender
    // could no longer be matched.
    const auto list = std::dynamic_pointer_cast<command_library::FilestoreList>(m_listRequest);
    const bool fromList = list && sender() == list.get();
    if (m_listRequest && sender() == m_listRequest.get()) {
        disconnect(m_listRequest.get(), nullptr, this, nullptr);
        m_listRequest.reset();
    }
    // A failed result is handled whatever its sender: the receiver is registered and startup
    // failure is signalled.
    if (result != Transaction::TRANSACTION_SUCCESS) {
        LOG_ENTRY(ERROR) << "FilestoreManager: the list request failed";
        // New files still arrive; a duplicate of a cached one drops by key.
        registerReceiver();
        Q_EMIT notifyStartupFailure(error_codes::SignInError(6));
        return;
    }
    if (!fromList) {
        LOG_ENTRY(ERROR) << "FilestoreManager: a list answer from something that is no list request";
        return;
    }
    persistence::FilesContainer* files = container();
    const FileList cached = files->getReceivedFiles();

    // Example: listed {A,B}, cached {B,C}. fresh starts as {A,B} and loses the cached keys,
    // leaving {A}; vanished starts as {B,C} and loses the listed keys, leaving {C}. A is inserted,
    // C deleted, B left alone. Only received files are cached here, so sent records are never
    // deleted.
    QMap<QString, std::shared_ptr<FilestoreFileData>> fresh;
    for (const auto& record : list->getStoredFiles()) {
        // On a first usage every listed file is stored as read, so the whole existing store does
        // not show up as unread.
        if (m_firstUsage)
            record->setRead(true);
        fresh.insert(matchKey(*record), record);
    }
    QMap<QString, std::shared_ptr<FilestoreFileData>> vanished;
    for (const auto& record : cached) {
        fresh.remove(matchKey(*record));
        vanished.insert(matchKey(*record), record);
    }
    for (const auto& record : list->getStoredFiles())
        vanished.remove(matchKey(*record));

    // On a failed insert the deletion is not attempted and the map stays as startup filled it, but
    // the receiver is still registered.
    if (!fresh.isEmpty() && !files->insertFiles(fresh.values())) {
        LOG_ENTRY(ERROR) << "FilestoreManager: Error caching new messages";
        registerReceiver();
        return;
    }
    if (!vanished.isEmpty() && !files->deleteFiles(vanished.values())) {
        LOG_ENTRY(ERROR) << "FilestoreManager: Error deleting removed messages";
        registerReceiver();
        return;
    }
    // The map is rebuilt from the cache rather than patched, and this time unread sent files count
    // too.
    const FileList reloaded = files->getReceivedFiles() + files->getSentFiles();
    QMutexLocker locker(&m_mutex);
    m_files.clear();
    m_unreadCount = 0;
    fillFiles(reloaded, true);
    Q_EMIT notifyUnreadCountChanged(m_unreadCount);
    registerReceiver();
    Q_EMIT notifyListChanged(QList<QString>());
}

std::shared_ptr<FilestoreFile> FilestoreManager::getFile(const QString& key)
{
    QMutexLocker locker(&m_mutex);
    const auto found = m_files.constFind(key);
    if (found == m_files.constEnd())
        return nullptr;
    // A separator is appended when missing, e.g. "/home/u/Downloads" becomes "/home/u/Downloads/".
    QString folder = FilestoreFile::receivedFilesFolder();
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    const std::shared_ptr<FilestoreFileData> record = found.value();
    // Each call builds a new FilestoreFile around the shared record, so two callers get distinct
    // objects that share one record; an unknown key gives null.
    auto file = std::make_shared<FilestoreFile>(record, m_serviceAddress, folder);
    // Connected before any caller: by the time a window hears of the finished
    // download, the cache knows where it lies.
    connect(file.get(), &FilestoreFile::notifyFinished, this, [this, record] { storeLocalPath(record); });
    return file;
}

void FilestoreManager::storeLocalPath(const std::shared_ptr<FilestoreFileData>& record)
{
    // Where a download landed ("name (2).ext" beside a file of the user's
    // own) is kept, so that after the next start the copy is looked for
    // there and a different file of the plain name is never taken for it.
    if (!container()->setLocalPath(record, record->getPath()))
        LOG_ENTRY(ERROR) << "FilestoreManager: Error storing where " << record->getName() << " was saved";
}

QList<QString> FilestoreManager::list()
{
    // QMap keys come back in sorted order, not in the order files arrived.
    QMutexLocker locker(&m_mutex);
    return m_files.keys();
}

// Scans every record, sent ones included, without taking m_mutex.
QList<QString> FilestoreManager::getUnreadFiles()
{
    QList<QString> keys;
    for (auto it = m_files.constBegin(); it != m_files.constEnd(); ++it)
        if (!it.value()->getRead())
            keys.append(it.key());
    return keys;
}

// A null file or record gives false. A record already in the requested state gives true without
// touching the cache or emitting anything. The cache is written first and the record and count
// change only when that succeeds, so marking one unread file read lowers the count by one and
// emits both signals.
bool FilestoreManager::setReadMark(const std::shared_ptr<FilestoreFile>& file, bool read)
{
    if (!file || !file->getFileData())
        return false;
    const auto record = file->getFileData();
    if (record->getRead() == read)
        return true;
    if (!container()->setReadStatus(record, read)) {
        LOG_ENTRY(ERROR) << (read ? "FilestoreManager:Error marking file as read"
                                  : "FilestoreManager:Error marking file as unread");
        return false;
    }
    record->setRead(read);
    m_unreadCount += read ? -1 : 1;
    Q_EMIT notifyUnreadCountChanged(m_unreadCount);
    Q_EMIT notifyFileReadStatusChanged(file);
    return true;
}

bool FilestoreManager::markAsRead(std::shared_ptr<FilestoreFile> file)
{
    return setReadMark(file, true);
}

bool FilestoreManager::markAsUnread(std::shared_ptr<FilestoreFile> file)
{
    return setReadMark(file, false);
}

// A non-empty path uploads that file. An empty path uploads the text itself: it is written to a
// temporary file that is sent as "message.txt" and flagged as a message. Null is returned when no
// folder can be had or writing fails.
std::shared_ptr<Upload> FilestoreManager::uploadFileTo(const QString& path, const JabberIdList& recipients,
                                                       const QString& name, QString text)
{
    LOG_ENTRY(INFO) << "FilestoreManager: upload file " << path;
    if (!path.isEmpty()) {
        auto upload = std::make_shared<Upload>(path, recipients, name, text, false);
        connect(upload.get(), &Upload::notifyUploadEnded, this, &FilestoreManager::onFileSent);
        return upload;
    }
    const QString folder = messageTextFolder();
    if (folder.isEmpty())
        return nullptr;
    // Held in a unique_ptr so that each early return deletes the QTemporaryFile, which also
    // removes the file from disk; QTemporaryFile replaces XXXXXX with a unique part.
    auto message = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/velmora-message-XXXXXX.txt"));
    if (!message->open()) {
        LOG_ENTRY(ERROR) << "FilestoreManager: Unable to create temporary file";
        return nullptr;
    }
    const QByteArray bytes = text.toUtf8();
    // A short write or a failed flush both count as failure, so a truncated text is never
    // uploaded.
    if (message->write(bytes) != bytes.size() || !message->flush()) {
        LOG_ENTRY(ERROR) << "FilestoreManager: Unable to write temporary file";
        return nullptr;
    }
    // Closed before the upload is built so that the whole text is on disk when Upload reads the
    // file.
    message->close();
    auto upload = std::make_shared<Upload>(message->fileName(), recipients, QStringLiteral("message.txt"), text, true);
    // The text's file goes with the upload.
    message->setParent(upload.get());
    // The Upload is now the parent that deletes the file object; release only keeps unique_ptr
    // from deleting it a second time.
    message.release();
    connect(upload.get(), &Upload::notifyUploadEnded, this, &FilestoreManager::onFileSent);
    return upload;
}

std::shared_ptr<Upload> FilestoreManager::uploadFileTo(const QString& path,
                                                       std::shared_ptr<object_library::JabberId> recipient,
                                                       const QString& name, QString text)
{
    // The single recipient is wrapped in a list as it is, even when null; onFileSent skips null
    // recipients.
    return uploadFileTo(path, JabberIdList{recipient}, name, std::move(text));
}

void FilestoreManager::onFileSent()
{
    auto* upload = qobject_cast<Upload*>(sender());
    if (!upload) {
        LOG_ENTRY(ERROR) << "FilestoreManager: File sent but notification was wrong";
        return;
    }
    // A message gets a fresh "sent" plus UUID name and the tag "message". A file is tagged by the
    // text after its last dot, so "photo.JPG" gives "image", while "README" has no dot and its
    // whole name is looked up, giving "other".
    QString name = upload->getUploadFile()->getFileName();
    QString tags;
    if (upload->getIsMessage()) {
        name = QStringLiteral("sent") + QUuid::createUuid().toString();
        tags = QStringLiteral("message");
    } else {
        tags = getFileType(name.split(QLatin1Char('.')).last());
    }
    // The record is built as sent and already read, so it never adds to the unread count;
    // recipients are stored joined by ";".
    auto record = std::make_shared<FilestoreFileData>(name, static_cast<int>(upload->getUploadFile()->getFileSize()));
    record->setDescription(upload->getDescription());
    if (const auto user = translator::SessionIdentity::currentUser())
        record->setSender(user->toString());
    record->setTimestamp(QDateTime::currentDateTime());
    record->setReceived(false);
    record->setRead(true);
    record->setTags(tags);
    record->setNotificationId(upload->getNotificationId());
    QStringList recipients;
    for (const auto& recipient : upload->getRecipients())
        if (recipient)
            recipients.append(recipient->toString());
    record->setRecipient(recipients.join(QLatin1Char(';')));

    // A failed cache insert is only logged; the record still goes to the chat history and the map
    // and is signalled.
    if (!container()->insertFile(record))
        LOG_ENTRY(ERROR) << "FilestoreManager: Filename can't insert a file";
    chatsessions::ChatHistoryManager::getInstance()->saveFile(record);
    const QString key = record->getKey();
    {
        QMutexLocker locker(&m_mutex);
        m_files.insert(key, record);
    }
    // getFile takes m_mutex itself, so it is called only after the scoped lock above has been
    // released.
    Q_EMIT notifyFileSent(getFile(key));
}

// A received file is deleted on the store first and removed locally only when the answer comes; a
// sent file exists only in the cache and is removed at once. Either way an unknown key emits
// notifyErrorDeleting.
void FilestoreManager::delFile(std::shared_ptr<FilestoreFile> file)
{
    if (!file || !file->getFileData())
        return;
    const QString key = file->getKey();
    if (file->getFileData()->getReceived()) {
        if (!m_files.contains(key)) {
            LOG_ENTRY(ERROR) << "FilestoreManager: no file to delete under " << key;
            Q_EMIT notifyErrorDeleting(file);
            return;
        }
        auto request = std::make_shared<command_library::FilestoreDelete>(key, file->getName(), m_serviceAddress);
        m_pending.append(request);
        connect(request.get(), &Transaction::notifyResponseReady, this, &FilestoreManager::onDeleteResponseReady);
        command_processor::CommandProcessor::getInstance()->addCommand(request);
        return;
    }
    if (!m_files.contains(key)) {
        LOG_ENTRY(ERROR) << "FilestoreManager: no sent file " << file->getName() << " to delete";
        Q_EMIT notifyErrorDeleting(file);
        return;
    }
    if (!container()->deleteFile(file->getFileData())) {
        LOG_ENTRY(ERROR) << "FilestoreManager: Error deleting file from local cache";
        Q_EMIT notifyErrorDeleting(file);
        return;
    }
    m_files.remove(key);
    Q_EMIT notifyFilesDeleted(file);
}

void FilestoreManager::onDeleteResponseReady(Transaction::TransactionResult result)
{
    // The answering request is found in m_pending by sender and taken out, so it is released once
    // this slot returns; an answer from no pending delete is ignored.
    auto* request = qobject_cast<Transaction*>(sender());
    std::shared_ptr<command_library::FilestoreDelete> remove;
    for (int i = 0; i < m_pending.size(); ++i) {
        if (m_pending.at(i).get() == request) {
            remove = std::dynamic_pointer_cast<command_library::FilestoreDelete>(m_pending.takeAt(i));
            break;
        }
    }
    if (!remove) {
        LOG_ENTRY(ERROR) << "FilestoreManager: a delete answer from something that is no delete request";
        return;
    }
    // A fresh FilestoreFile is built for the signals; when the key has left the map meanwhile,
    // nothing is emitted.
    const auto file = getFile(remove->getFileKey());
    if (!file)
        return;
    if (result != Transaction::TRANSACTION_SUCCESS) {
        LOG_ENTRY(ERROR) << "FilestoreManager: the file store did not delete " << remove->getFileName();
        Q_EMIT notifyErrorDeleting(file);
        return;
    }
    // A failed cache deletion is only logged; the file still leaves the map and the unread count
    // when it was unread.
    if (!container()->deleteFile(file->getFileData()))
        LOG_ENTRY(ERROR) << "FilestoreManager: Error deleting file from local cache";
    if (!file->getFileData()->getRead()) {
        --m_unreadCount;
        Q_EMIT notifyUnreadCountChanged(m_unreadCount);
    }
    m_files.remove(remove->getFileKey());
    Q_EMIT notifyFilesDeleted(file);
}

// An unknown key or a sent file emits notifyErrorForwarding with the key and sends no request.
void FilestoreManager::forward(QString key, JabberIdList recipients)
{
    const auto found = m_files.constFind(key);
    if (found == m_files.constEnd()) {
        LOG_ENTRY(ERROR) << "FilestoreManager: no file to forward under " << key;
        Q_EMIT notifyErrorForwarding(key);
        return;
    }
    // The store forwards what it keeps: the files sent to the user.
    if (!found.value()->getReceived()) {
        LOG_ENTRY(ERROR) << "FilestoreManager: a sent file cannot be forwarded: " << key;
        Q_EMIT notifyErrorForwarding(key);
        return;
    }
    auto request = std::make_shared<command_library::FilestoreForward>(key, found.value()->getName(), recipients,
                                                                       m_serviceAddress);
    m_pending.append(request);
    connect(request.get(), &Transaction::notifyResponseReady, this, &FilestoreManager::onForwardResponseReady);
    command_processor::CommandProcessor::getInstance()->addCommand(request);
}

void FilestoreManager::forward(QString key, std::shared_ptr<object_library::JabberId> recipient)
{
    forward(std::move(key), JabberIdList{recipient});
}

void FilestoreManager::onForwardResponseReady(Transaction::TransactionResult result)
{
    auto* request = qobject_cast<Transaction*>(sender());
    std::shared_ptr<command_library::FilestoreForward> forward;
    for (int i = 0; i < m_pending.size(); ++i) {
        if (m_pending.at(i).get() == request) {
            forward = std::dynamic_pointer_cast<command_library::FilestoreForward>(m_pending.takeAt(i));
            break;
        }
    }
    if (!forward) {
        LOG_ENTRY(ERROR) << "FilestoreManager: a forward answer from something that is no forward request";
        return;
    }
    // On success the signal carries the key and recipients; on failure notifyErrorForwarding
    // carries the file name instead of the key.
    if (result == Transaction::TRANSACTION_SUCCESS) {
        Q_EMIT notifyFilesForwarded(forward->getFileKey(), forward->getRecipients());
        return;
    }
    LOG_ENTRY(ERROR) << "FilestoreManager: the file store did not forward " << forward->getFileName();
    Q_EMIT notifyErrorForwarding(forward->getFileName());
}

void FilestoreManager::onFileReceived(std::shared_ptr<FilestoreFileData> fileData)
{
    if (!fileData)
        return;
    // The whole handler runs under m_mutex. A key already in the map (for example a file the list
    // answer cached) is dropped, and a failed cache insert leaves map and count unchanged.
    QMutexLocker locker(&m_mutex);
    const QString key = fileData->getKey();
    if (m_files.contains(key)) {
        LOG_ENTRY(ERROR) << "FilestoreManager: duplicate key " << key << " of a new file";
        return;
    }
    if (!container()->insertFile(fileData)) {
        LOG_ENTRY(ERROR) << "FilestoreManager: Error caching new messages";
        return;
    }
    m_files.insert(key, fileData);
    ++m_unreadCount;
    Q_EMIT notifyUnreadCountChanged(m_unreadCount);
    chatsessions::ChatHistoryManager::getInstance()->saveFile(fileData);
    // A receipt goes back only when the sender asked for one through the request notification
    // type.
    if (fileData->getNotificationType() == object_library::NOTIFICATION_TYPE_REQUEST)
        sendReceipt(fileData);
    Q_EMIT notifyNewFilesArrived(QList<QString>{key});
}

void FilestoreManager::sendReceipt(const std::shared_ptr<FilestoreFileData>& fileData)
{
    // Without a notification id or a sender the receipt could not be matched or addressed, so none
    // is sent.
    if (fileData->getNotificationId().isEmpty() || fileData->getSender().isEmpty()) {
        LOG_ENTRY(WARNING) << "FilestoreManager: a receipt was asked for without an id or a sender; none sent";
        return;
    }
    // The receipt is a chat message from the current user to the file's sender, marked RECEIVED
    // and WAITING and carrying the file's notification id, queued like any chat message.
    auto receipt = std::make_shared<object_library::ChatMessageData>(
        object_library::MESSAGE_CHAT, translator::SessionIdentity::currentUser(),
        std::make_shared<object_library::JabberId>(fileData->getSender()), object_library::CHAT_STATE_NONE);
    receipt->setNotificationType(object_library::NOTIFICATION_TYPE_RECEIVED);
    receipt->setNotificationState(object_library::NOTIFICATION_STATE_WAITING);
    receipt->setNotificationId(fileData->getNotificationId());
    qDebug() << "onFileReceived" << "Request_ack" << fileData->getNotificationId();
    command_processor::CommandProcessor::getInstance()->addCommand(
        command_library::ChatSessionCommandFactory::getInstance()->createChatMessage(receipt));
}

} // namespace filestore_manager
