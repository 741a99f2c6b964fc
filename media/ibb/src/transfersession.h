// One in-band bytestream transfer of one file. An incoming (READ) session
// writes the blocks a peer sends into a file of its own under the transfers
// folder; an outgoing (WRITE) session reads a local file block by block and
// drives its own requests on the answers it gets.
//
// A received file never takes the name the peer offered: the session draws a
// random name, writes "<name>.part" (created new, never over an existing
// file) and renames it to <name> only when the peer closes the stream with
// every offered byte written. Any other end deletes the partial file, so
// nothing incomplete stays behind. The end is signalled once.
#pragma once

#include "command_library/sessioncommands.h"

#include <QFile>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>

#include <functional>
#include <memory>

namespace object_library {
class JabberId;
}

namespace ibb {

class TransferSession : public QObject, public std::enable_shared_from_this<TransferSession>
{
    Q_OBJECT
public:
    enum TransferDirection : int {
        READ = 0,
        WRITE = 1,
    };
    enum TransferSessionStates : int {
        NIL = 0,
        INITIATED = 1,
        OPENED = 2,
        TRANSFERRING = 3,
        CLOSED = 4,
        ENDED = 5,
        TIMED_OUT = 6,
    };
    using JidPtr = std::shared_ptr<object_library::JabberId>;

    static constexpr qint64 DEFAULT_BLOCK_SIZE = 4096;
    // Block sizes a stream may use, and the last sequence number before 0.
    static constexpr qint64 MAX_BLOCK_SIZE = 65535;
    static constexpr int MAX_SEQ = 65535;
    // What appendChunk returns for a block it took.
    static constexpr int CHUNK_ACCEPTED = -1;

    // Milliseconds of a monotonic clock; tests replace it to age sessions.
    using Clock = std::function<qint64()>;
    static void setClock(Clock clock);
    static qint64 now();

    TransferSession(QString uri, TransferDirection direction, QString sid, QString filePath, qint64 blockSize,
                    qint64 fileSize, QString fileName, QString mimeType);
    ~TransferSession() override;

    void setUri(const QString& uri) { m_uri = uri; }
    void setBlockSize(const qint64& blockSize) { m_blockSize = blockSize; }
    void setFileSize(const qint64& fileSize) { m_fileSize = fileSize; }
    // READ: the name the peer offered, kept for display only. WRITE: the
    // name of the local file to send.
    void setFileName(const QString& fileName);
    void setMimeType(const QString& mimeType) { m_mimeType = mimeType; }
    void setFrom(JidPtr from) { m_from = std::move(from); }
    void setTo(JidPtr to) { m_to = std::move(to); }
    // The one address whose requests a READ session takes; exact: its
    // resource must match even when it has none.
    void setExpectedPeer(JidPtr peer, bool exact = false)
    {
        m_expectedPeer = std::move(peer);
        m_exactPeer = exact;
    }
    void setFilePath(QString path);

    QString getUri() const { return m_uri; }
    QString getSid() const { return m_sid; }
    TransferDirection getDirection() const { return m_direction; }
    TransferSessionStates getState() const { return m_state; }
    // READ: the session's own name of the received file (in getFilePath()).
    QString getFileName() const { return m_fileName; }
    QString getOfferedFileName() const { return m_offeredName; }
    QString getFilePath() const { return m_filePath; }
    qint64 getFileSize() const { return m_fileSize; }
    QString getMimeType() const { return m_mimeType; }
    qint64 getBlockSize() const { return m_blockSize; }
    int getSeq() const { return m_seq; }
    qint64 getTransferred() const { return m_transferred; }
    qint64 getLastActivity() const { return m_lastActivity; }
    JidPtr getFrom() const { return m_from; }
    JidPtr getTo() const { return m_to; }
    JidPtr getExpectedPeer() const { return m_expectedPeer; }
    std::shared_ptr<QFile> getFile() const { return m_file; }
    bool inProgress() const;
    // CLOSED or ENDED: nothing more moves on this stream.
    bool isFinished() const;
    bool hasSignalledEnd() const { return m_endSignalled; }
    // The address may send requests on this stream: a READ session's
    // expected peer, a WRITE session's recipient. Node and domain compare
    // without regard to case; a resource counts when the expected one has one.
    bool isPeer(const JidPtr& sender) const;

    void changeState(TransferSessionStates state);
    bool openFile();

    // READ: checks and writes one received block: CHUNK_ACCEPTED, or the
    // stanza error condition that refuses it (the state, the sequence
    // number, the block size, the offered size or the write).
    int appendChunk(const QByteArray& data, int seq);
    // WRITE: the next block to send; empty when the file is sent.
    QByteArray getNextChunk();

    // READ: the peer closed the stream: CLOSED when every offered byte was
    // written, else ENDED; the end is signalled.
    void finishReceiving();
    // Ends the session as failed (ENDED) unless it already ended.
    void cancel();

    void fireSessionStarted();
    void fireSessionInProgress();
    void fireSessionEnded();

    void processSuccessfulResponse(command_library::IBBCommand& answered);
    void processErrorResponse(const command_library::IBBCommand& answered);
    void processTimeoutResponse(const command_library::IBBCommand& answered);

    // Sends one request of this session and follows its answer.
    void sendRequest(command_library::IBBCommand::SubCommands subCommand);

Q_SIGNALS:
    void notifySessionStarted(QString sid);
    void notifySessionInProgress(QString sid, qint64 transferred, qint64 total);
    void notifySessionEnded(QString sid, bool ok);

public Q_SLOTS:
    void onResponseReady(command_library::Transaction::TransactionResult result);

private:
    bool openForReading();
    bool openForWriting();
    QString partPath() const;
    QString finalPath() const;
    // Moves a complete file to its final name; false leaves nothing behind.
    bool completeReceivedFile();
    void discardReceivedFile();

    QRecursiveMutex m_mutex;
    QString m_uri;
    TransferDirection m_direction;
    TransferSessionStates m_state = NIL;
    int m_seq = 0;
    int m_nextSeq = 0;
    QString m_sid;
    qint64 m_blockSize;
    qint64 m_fileSize;
    QString m_fileName;
    QString m_offeredName;
    QString m_mimeType;
    JidPtr m_from;
    JidPtr m_to;
    JidPtr m_expectedPeer;
    QString m_filePath;
    qint64 m_transferred = 0;
    qint64 m_lastActivity;
    std::shared_ptr<QFile> m_file;
    bool m_exactPeer = false;
    bool m_writeFailed = false;
    bool m_endSignalled = false;
};

} // namespace ibb
