/*
 * Holds one in-band transfer in either direction: its state, its open file, its byte and sequence
 * counters, and the last-activity time that the manager's purge reads. An incoming session writes
 * blocks through appendChunk into a .part file under a random name. On a complete close it renames
 * that file to the final name, and any other end deletes the .part file. An outgoing session reads
 * blocks with getNextChunk and drives itself from onResponseReady, sending each next request as
 * the previous one succeeds. Every end path goes through fireSessionEnded, which emits
 * notifySessionEnded at most once.
 */
#include "transfersession.h"

#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "settings/settingsmanager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>

namespace ibb {

using command_library::ErrorCondition;
using command_library::IBBCommand;
using command_library::Transaction;

namespace {

// While this clock is empty, now() uses its own monotonic timer; setClock can replace it with any
// function returning milliseconds.
TransferSession::Clock& clockFunction()
{
    static TransferSession::Clock clock;
    return clock;
}

// A name nobody outside chose: 32 hexadecimal digits from the system's
// random source.
QString randomFileName()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString name;
    // Each word is zero-padded to 8 digits, so the name always has the same length even for small
    // values.
    for (quint32 word : words)
        name += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    return name;
}

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

void TransferSession::setClock(Clock clock)
{
    clockFunction() = std::move(clock);
}

qint64 TransferSession::now()
{
    if (clockFunction())
        return clockFunction()();
    // Started on the first call, so times count from then and never go backwards when the wall
    // clock changes.
    static QElapsedTimer monotonic;
    if (!monotonic.isValid())
        monotonic.start();
    return monotonic.elapsed();
}

TransferSession::TransferSession(QString uri, TransferDirection direction, QString sid, QString filePath,
                                 qint64 blockSize, qint64 fileSize, QString fileName, QString mimeType)
    : m_uri(std::move(uri))
    , m_direction(direction)
    , m_sid(std::move(sid))
    , m_blockSize(blockSize)
    , m_fileSize(fileSize)
    , m_mimeType(std::move(mimeType))
    , m_filePath(std::move(filePath))
    , m_lastActivity(now())
    , m_file(std::make_shared<QFile>())
{
    // An incoming session keeps the peer's offered name apart and writes under a random one, so
    // the offer never chooses the path on disk.
    if (m_direction == READ) {
        m_fileName = randomFileName();
        m_offeredName = fileName;
        return;
    }
    m_fileName = fileName;
    // An outgoing file is opened for reading only when both its name and folder are known;
    // otherwise it is opened later, on demand.
    if (!m_fileName.isEmpty() && !m_filePath.isEmpty() && !openFile())
        LOG_ENTRY(WARNING) << "TransferSession: could not open file";
}

TransferSession::~TransferSession()
{
    // A received file that never completed does not outlive its session.
    if (m_file) {
        m_file->close();
        // Only READ sessions delete their .part file; an outgoing source file is never touched.
        if (m_direction == READ)
            discardReceivedFile();
    }
}

void TransferSession::setFileName(const QString& fileName)
{
    if (m_direction == READ)
        m_offeredName = fileName;
    else
        m_fileName = fileName;
}

bool TransferSession::inProgress() const
{
    return m_state == INITIATED || m_state == OPENED || m_state == TRANSFERRING;
}

bool TransferSession::isFinished() const
{
    return m_state == CLOSED || m_state == ENDED;
}

bool TransferSession::isPeer(const JidPtr& sender) const
{
    const JidPtr expected = m_direction == READ ? m_expectedPeer : m_to;
    if (!expected || !sender)
        return false;
    // Node and domain compare case-insensitively. A bare expected address accepts any sender
    // resource, except on a READ session with m_exactPeer set, where the resources must be equal,
    // case-sensitively; e.g. expected n@d with no resource matches n@d/r unless exact matching is
    // on.
    return sameText(expected->getNode(), sender->getNode()) && sameText(expected->getDomain(), sender->getDomain())
           && ((expected->getResource().isEmpty() && !(m_direction == READ && m_exactPeer))
               || expected->getResource() == sender->getResource());
}

void TransferSession::changeState(TransferSessionStates state)
{
    QMutexLocker locker(&m_mutex);
    m_state = state;
    // Every state change counts as activity for the purge.
    m_lastActivity = now();
}

void TransferSession::setFilePath(QString path)
{
    if (path == m_filePath)
        return;
    // A received file is created when the stream opens; until then only the
    // folder changes.
    if (m_direction == READ && (!m_file || !m_file->isOpen())) {
        m_filePath = path;
        return;
    }
    // Otherwise the file is reopened at the new path, and the former path is put back when that
    // fails.
    const QString former = m_filePath;
    m_filePath = path;
    if (!openFile())
        m_filePath = former;
}

bool TransferSession::openFile()
{
    QMutexLocker locker(&m_mutex);
    if (!m_file) {
        LOG_ENTRY(ERROR) << "openFile: file is a null pointer";
        return false;
    }
    if (m_filePath.isEmpty()) {
        // An empty folder falls back to the transfers directory from settings, and that value is
        // kept for later calls.
        m_filePath = settings::SettingsManager::getTransfersDirectory();
        LOG_ENTRY(DEBUG) << "openFile: no filePath for file; sid='" << m_sid << "', fileName='" << m_fileName
                         << "'; assuming '" << m_filePath << "'";
    }
    return m_direction == WRITE ? openForReading() : openForWriting();
}

bool TransferSession::openForReading()
{
    if (m_file->isOpen())
        m_file->close();
    m_file->setFileName(m_filePath + QLatin1Char('/') + m_fileName);
    if (!m_file->open(QIODevice::ReadOnly)) {
        LOG_ENTRY(ERROR) << "openFile: could not open the file '" << m_fileName << "' for read";
        return false;
    }
    // A size given by the caller wins; only 0 is replaced by the file's size on disk.
    if (m_fileSize == 0)
        m_fileSize = m_file->size();
    return true;
}

bool TransferSession::openForWriting()
{
    // Already open means the .part file exists, so a second open keeps writing to the same file.
    if (m_file->isOpen())
        return true;
    QDir folder(m_filePath);
    if (!folder.exists()) {
        // The folder is created when missing, and only a folder created here is then limited to
        // owner-only access.
        if (!QDir().mkpath(m_filePath)) {
            LOG_ENTRY(ERROR) << "openFile: could not create path " << m_filePath;
            return false;
        }
        // Received files are the user's alone.
        QFile::setPermissions(m_filePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // A fresh name for each attempt: the file is created new, never reused.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (attempt > 0)
            m_fileName = randomFileName();
        // A final name already taken is skipped, and NewOnly makes the open fail if the .part file
        // already exists, so neither is overwritten; after four failed attempts the open fails.
        if (QFileInfo::exists(finalPath()))
            continue;
        m_file->setFileName(partPath());
        if (m_file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
    }
    LOG_ENTRY(ERROR) << "openFile: could not open the file '" << m_fileName << "' for write";
    return false;
}

QString TransferSession::finalPath() const
{
    return m_filePath + QLatin1Char('/') + m_fileName;
}

QString TransferSession::partPath() const
{
    return finalPath() + QStringLiteral(".part");
}

int TransferSession::appendChunk(const QByteArray& data, int seq)
{
    // The checks run in order: direction, state, sequence, size, file; the first one that fails
    // chooses the condition returned.
    QMutexLocker locker(&m_mutex);
    if (m_direction == WRITE) {
        LOG_ENTRY(ERROR) << "appendChunk: This is a WRITE session; this method should be called for READ (incoming) "
                            "sessions";
        return command_library::ITEM_NOT_FOUND;
    }
    if (m_state != OPENED && m_state != TRANSFERRING) {
        LOG_ENTRY(WARNING) << "appendChunk: block for session '" << m_sid << "' in state " << m_state;
        return command_library::UNEXPECTED_REQUEST;
    }
    if (seq != m_nextSeq) {
        LOG_ENTRY(WARNING) << "appendChunk: block " << seq << " for session '" << m_sid << "' where " << m_nextSeq
                           << " was due";
        return command_library::UNEXPECTED_REQUEST;
    }
    // E.g. with block size 4096, an offer of 10000 and 8192 bytes received, a 2000-byte block
    // would make 10192 and is refused as NOT_ACCEPTABLE.
    if (data.size() > m_blockSize || m_transferred + data.size() > m_fileSize) {
        LOG_ENTRY(WARNING) << "appendChunk: block of " << data.size() << " bytes for session '" << m_sid
                           << "' exceeds the block size " << m_blockSize << " or the offered size " << m_fileSize;
        return command_library::NOT_ACCEPTABLE;
    }
    if (!m_file) {
        LOG_ENTRY(ERROR) << "appendChunk: file is a null pointer";
        return command_library::UNEXPECTED_REQUEST;
    }
    if (!m_file->isOpen() && !openFile()) {
        LOG_ENTRY(ERROR) << "appendChunk: file not open";
        // A failed write marks the session, so finishReceiving treats the transfer as incomplete.
        m_writeFailed = true;
        return command_library::INTERNAL_SERVER_ERROR;
    }
    const qint64 written = data.isEmpty() ? 0 : m_file->write(data);
    // Flushing every block keeps the bytes on disk in step with m_transferred.
    if (written != data.size() || !m_file->flush()) {
        LOG_ENTRY(ERROR) << "appendChunk: no bytes written to the file: " << written;
        m_writeFailed = true;
        return command_library::INTERNAL_SERVER_ERROR;
    }
    m_transferred += written;
    m_seq = seq;
    // The next expected number wraps from MAX_SEQ to 0; an empty block writes nothing but still
    // advances it.
    m_nextSeq = seq == MAX_SEQ ? 0 : seq + 1;
    m_lastActivity = now();
    return CHUNK_ACCEPTED;
}

QByteArray TransferSession::getNextChunk()
{
    QMutexLocker locker(&m_mutex);
    if (m_direction == READ) {
        LOG_ENTRY(ERROR) << "getNextChunk: This is a READ session; this method should be called for WRITE (outgoing) "
                            "sessions";
        return QByteArray();
    }
    if (!m_file) {
        LOG_ENTRY(ERROR) << "getNextChunk: file is a null pointer";
        return QByteArray();
    }
    if (!m_file->isOpen() && !openFile()) {
        LOG_ENTRY(ERROR) << "getNextChunk: file is not open";
        return QByteArray();
    }
    // Once the counted bytes reach the file size there is nothing more to send, and an empty array
    // is returned.
    if (m_transferred >= m_fileSize)
        return QByteArray();
    // E.g. 10000 bytes in blocks of 4096 are read as 4096, 4096 and then 1808.
    const QByteArray block = m_file->read(qMin(m_blockSize, m_fileSize - m_transferred));
    if (block.isEmpty())
        LOG_ENTRY(WARNING) << "getNextChunk: 0 bytes read from file";
    m_transferred += block.size();
    m_seq = m_seq >= MAX_SEQ ? 0 : m_seq + 1;
    m_lastActivity = now();
    return block;
}

void TransferSession::finishReceiving()
{
    // Complete means no write failed, every offered byte arrived, and the file is open or the
    // offer was empty; e.g. 8192 of 10000 bytes ends as ENDED and the part file is deleted.
    const bool complete = !m_writeFailed && m_transferred == m_fileSize && m_file
                          && (m_file->isOpen() || m_fileSize == 0);
    if (!complete)
        LOG_ENTRY(WARNING) << "finishReceiving: session '" << m_sid << "' closed after " << m_transferred << " of "
                           << m_fileSize << " bytes";
    changeState(complete ? CLOSED : ENDED);
    fireSessionEnded();
}

void TransferSession::cancel()
{
    // Once the end has been signalled, the state is left as it is.
    if (m_endSignalled)
        return;
    changeState(ENDED);
    fireSessionEnded();
}

bool TransferSession::completeReceivedFile()
{
    // The open here creates the .part file when none exists yet, as for an empty offer.
    if (!m_file->isOpen() && !openFile())
        return false;
    m_file->close();
    // An existing final file is never replaced: the rename is not attempted and the transfer
    // counts as failed.
    if (QFileInfo::exists(finalPath()) || !QFile::rename(partPath(), finalPath())) {
        LOG_ENTRY(ERROR) << "fireSessionEnded: could not move the received file of session '" << m_sid
                         << "' to its name";
        return false;
    }
    return true;
}

void TransferSession::discardReceivedFile()
{
    if (!m_file->fileName().isEmpty() && QFileInfo::exists(partPath()))
        QFile::remove(partPath());
}

void TransferSession::fireSessionStarted()
{
    Q_EMIT notifySessionStarted(m_sid);
}

void TransferSession::fireSessionInProgress()
{
    Q_EMIT notifySessionInProgress(m_sid, m_transferred, m_fileSize);
}

void TransferSession::fireSessionEnded()
{
    // The work below runs once, and only from CLOSED, ENDED or TIMED_OUT; success is reported only
    // for CLOSED.
    if (m_endSignalled)
        return;
    if (m_state != CLOSED && m_state != ENDED && m_state != TIMED_OUT)
        return;
    m_endSignalled = true;
    bool ok = m_state == CLOSED;
    if (m_file) {
        if (m_direction == READ) {
            // A rename failure turns success into ENDED, and the .part file is then deleted.
            if (ok && !completeReceivedFile()) {
                ok = false;
                m_state = ENDED;
            }
            m_file->close();
            if (!ok)
                discardReceivedFile();
        }
        m_file->close();
        // Releasing the file makes later openFile calls return false, so a finished session cannot
        // reopen it.
        m_file.reset();
    }
    Q_EMIT notifySessionEnded(m_sid, ok);
}

void TransferSession::sendRequest(IBBCommand::SubCommands subCommand)
{
    // shared_from_this requires the session to be owned by a shared_ptr, as the manager creates
    // it.
    auto request = std::make_shared<IBBCommand>(subCommand, shared_from_this(), m_from, m_to);
    connect(request.get(), &Transaction::notifyResponseReady, this, &TransferSession::onResponseReady);
    command_processor::CommandProcessor::getInstance()->addCommand(request);
}

void TransferSession::onResponseReady(Transaction::TransactionResult result)
{
    if (!sender()) {
        LOG_ENTRY(ERROR) << "onResponseReady: Slot was not fired from a signal!";
        return;
    }
    auto* answered = dynamic_cast<IBBCommand*>(sender());
    if (!answered) {
        LOG_ENTRY(ERROR) << "onResponseReady: Sender is not an IBBCommand";
        return;
    }
    // The request is done with; its answer moves the session on.
    disconnect(answered, &Transaction::notifyResponseReady, this, &TransferSession::onResponseReady);
    switch (result) {
    case Transaction::TRANSACTION_SUCCESS:
        processSuccessfulResponse(*answered);
        break;
    case Transaction::TRANSACTION_ERROR:
        processErrorResponse(*answered);
        break;
    case Transaction::TRANSACTION_TIMEOUT:
        processTimeoutResponse(*answered);
        break;
    default:
        LOG_ENTRY(ERROR) << "onResponseReady: unknown result " << result << " for transaction: "
                         << answered->toString() << ", id " << answered->getTransactionId();
    }
    m_lastActivity = now();
}

void TransferSession::processSuccessfulResponse(IBBCommand& answered)
{
    Q_UNUSED(answered);
    // Each success sends the next request and records the state it leads to. INITIATED leads to
    // OPEN and OPENED to the first DATA. TRANSFERRING leads to more DATA until all bytes are
    // counted, then to CLOSE. A success in CLOSED or ENDED reports the end, with ok true only for
    // CLOSED.
    switch (m_state) {
    case NIL:
        LOG_ENTRY(WARNING) << "processSuccessfulResponse: shouldn't be in NIL state; generating INITIATE_STREAM ibb "
                              "command";
        sendRequest(IBBCommand::INITIATE_STREAM);
        changeState(INITIATED);
        break;
    case INITIATED:
        sendRequest(IBBCommand::OPEN_STREAM);
        changeState(OPENED);
        break;
    case OPENED:
        fireSessionStarted();
        sendRequest(IBBCommand::DATA_STREAM);
        changeState(TRANSFERRING);
        break;
    case TRANSFERRING:
        fireSessionInProgress();
        if (m_transferred < m_fileSize) {
            sendRequest(IBBCommand::DATA_STREAM);
            changeState(TRANSFERRING);
        } else {
            sendRequest(IBBCommand::CLOSE_STREAM);
            changeState(CLOSED);
        }
        break;
    case CLOSED:
    case ENDED:
        fireSessionEnded();
        break;
    case TIMED_OUT:
        LOG_ENTRY(WARNING) << "processSuccessfulResponse: timed out";
        break;
    default:
        LOG_ENTRY(ERROR) << "processSuccessfulResponse: unknown state: " << m_state;
    }
}

void TransferSession::processErrorResponse(const IBBCommand& answered)
{
    LOG_ENTRY(WARNING) << "processErrorResponse: Session '" << m_sid << "' finished with error "
                       << answered.getErrorCode();
    if (m_endSignalled)
        return;
    changeState(ENDED);
    fireSessionEnded();
}

void TransferSession::processTimeoutResponse(const IBBCommand& answered)
{
    LOG_ENTRY(WARNING) << "processTimeoutResponse: Command " << answered.getTransactionId() << " for Session '"
                       << m_sid << "' resulted in a timeout";
    if (m_state == NIL)
        LOG_ENTRY(WARNING) << "processTimeoutResponse: state is NIL";
    if (m_endSignalled)
        return;
    // TIMED_OUT is one of the end states fireSessionEnded accepts, and it is reported with ok
    // false.
    changeState(TIMED_OUT);
    fireSessionEnded();
}

} // namespace ibb
