// One upload of a local file, or of a text message held in a file, to the
// service's file store for a list of recipients: the stream-initiation
// offer, the open, the blocks (sent by the file reader) and the close, each
// after the answer to the one before. Progress, the successful end and the
// reason of a failure come as signals; every reaction to an answer runs in
// its own turn of the event loop.
//
// A cancelled upload sends nothing more once its request under way is
// answered, and signals nothing: no close goes out, since a close would tell
// the store the file is complete. An upload is started once; a retry is a
// new upload.
#pragma once

#include "command_library/transaction.h"
#include "error_codes/errorcodes.h"
#include "uploadfile.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace command_library {
class UploadTransaction;
}

namespace object_library {
class JabberId;
}

namespace filestore_manager {

class Upload : public QObject
{
    Q_OBJECT
public:
    enum UploadState {
        IDLE = 0,
        STARTING = 1,
        OPENING = 2,
        UPLOADING = 3,
        ENDED = 4,
    };
    using Recipients = QList<std::shared_ptr<object_library::JabberId>>;

    // An empty file name offers the last component of the path.
    Upload(const QString& path, const Recipients& recipients, QString fileName, QString description,
           bool isMessage);
    ~Upload() override;

    void startUpload();
    void cancel();

    UploadFile* getUploadFile() { return &m_file; }
    bool getIsMessage() const { return m_isMessage; }
    QString getDescription() const { return m_description; }
    QString getNotificationId() const { return m_notificationId; }
    Recipients getRecipients() const { return m_recipients; }
    QString getFileName() const { return m_fileName; }
    QString getSid() const { return m_sid; }
    int getState() const { return m_state; }

    // The time-out of each request in milliseconds, for callers that cannot
    // wait the standard two minutes; 0 keeps the standard one.
    void setRequestTimeout(int timeoutMs);

Q_SIGNALS:
    void notifyUploadError(error_codes::UploadError errorCode);
    void notifyUploadEnded();
    void notifyProgress(int progress);

protected Q_SLOTS:
    virtual void onStartUploadReady(command_library::Transaction::TransactionResult result);
    virtual void onOpenUploadReady(command_library::Transaction::TransactionResult result);
    virtual void onUploadReady();
    void onUploadError(error_codes::UploadError errorCode);
    virtual void onCloseResponseReady(command_library::Transaction::TransactionResult result);

private:
    // Makes the request current, joins its answer to the slot and sends it.
    template <typename Slot>
    void send(std::shared_ptr<command_library::UploadTransaction> request, Slot slot);
    void dropCurrentRequest();

    QString m_sid;
    UploadFile m_file;
    QString m_fileName;
    Recipients m_recipients;
    int m_state = IDLE;
    bool m_isMessage;
    QString m_description;
    std::shared_ptr<command_library::UploadTransaction> m_currentRequest;
    QString m_notificationId;
    int m_requestTimeout = 0;
};

} // namespace filestore_manager
