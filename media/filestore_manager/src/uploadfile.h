// The file side of one upload to the file store: decides whether a local
// file may be sent, opens it, and sends it as in-band bytestream blocks of
// 4096 bytes, one block at a time, each after the answer to the one before.
// It reports progress, the end of the file and the reason a file was
// refused, or why the sending stopped.
//
// Exactly the size measured at opening is sent: a file that grows while it
// goes out is cut at that size, and one that shrinks (a read that yields
// less than expected) fails the upload rather than leaving it hanging.
#pragma once

#include "command_library/transaction.h"
#include "error_codes/errorcodes.h"

#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace command_library {
class SendData;
}

namespace filestore_manager {

class UploadFile : public QObject
{
    Q_OBJECT
public:
    static constexpr int DEFAULT_BLOCK_SIZE = 4096;
    static constexpr qint64 MIN_FILE_SIZE = 1;
    static constexpr qint64 MAX_FILE_SIZE = 5242880;

    UploadFile(const QString& path, const QString& sid);
    ~UploadFile() override;

    // The checks and the opening; true when the file is open for reading.
    // A refusal is emitted as notifyUploadError before it returns.
    bool open();
    void close();
    // One step of the block loop: the next block, or the end of the file.
    void sendData();
    // Stops at the next block boundary; the block under way is not
    // withdrawn, and nothing is signalled any more.
    void cancel();

    QString getFileName() const;
    // The size that is sent once the file is open; before, the size now.
    qint64 getFileSize() const;
    // The percentage of whole blocks handed over.
    int getProgress();
    bool isCancelled() const { return m_cancelled; }

    // The time-out of each block's request in milliseconds, for callers
    // that cannot wait the standard two minutes; 0 keeps the standard one.
    void setRequestTimeout(int timeoutMs) { m_requestTimeout = timeoutMs; }

    // The suffixes that are never sent, compared without regard to case.
    static const QStringList& forbiddenExtensions();

Q_SIGNALS:
    void notifyUploadError(error_codes::UploadError errorCode);
    void notifyUploadEnded();
    void notifyProgress(int progress);

protected Q_SLOTS:
    virtual void onSendDataReady(command_library::Transaction::TransactionResult result);

private:
    bool allBlocksHandedOver() const;
    void fail(error_codes::UploadError errorCode);

    QFile m_file;
    QString m_sid;
    int m_blockIndex = 0;
    int m_blockSize = DEFAULT_BLOCK_SIZE;
    int m_wholeBlocks = 0;
    bool m_cancelled = false;
    std::shared_ptr<command_library::SendData> m_currentRequest;
    qint64 m_openedSize = -1;  // measured at opening; -1 before
    bool m_finished = false;   // the whole file went, or the sending failed
    int m_requestTimeout = 0;
};

} // namespace filestore_manager
