/*
 * Drives one upload through four exchanges with the store: a start offer carrying the name, size,
 * description, recipients and message flag, then an open, then the block loop run by UploadFile,
 * then a close. Each request goes out through send(), and its answer comes back through a queued
 * connection into the slot for the next step. m_state moves forward only, from IDLE through
 * STARTING, OPENING and UPLOADING to ENDED; a slot that finds an unexpected state logs it and
 * carries on. Failures from the file reader come in through onUploadError.
 */
#include "upload.h"

#include "command_library/filestorecommands.h"
#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"

#include <QFileInfo>
#include <QUuid>

namespace filestore_manager {

using command_library::Transaction;

namespace {

// One fresh UUID per upload: the same session id goes on every request of this upload and on each
// of the reader's blocks.
QString newSid()
{
    return QUuid::createUuid().toString();
}

} // namespace

// m_file is built from m_sid, so m_sid must stay declared before m_file; members are set up in
// declaration order. With an empty name and path "/a/b/c.txt", "c.txt" is offered.
Upload::Upload(const QString& path, const Recipients& recipients, QString fileName, QString description,
               bool isMessage)
    : m_sid(newSid())
    , m_file(path, m_sid)
    , m_fileName(fileName.isEmpty() ? QFileInfo(path).fileName() : std::move(fileName))
    , m_recipients(recipients)
    , m_isMessage(isMessage)
    , m_description(std::move(description))
{
    // Both travel in queued connections.
    qRegisterMetaType<error_codes::UploadError>("error_codes::UploadError");
    qRegisterMetaType<Transaction::TransactionResult>("Transaction::TransactionResult");
    // Queued like the reader's refusals, so progress and the end of the blocks reach this object
    // only after the reader's own call has returned.
    connect(&m_file, &UploadFile::notifyUploadEnded, this, &Upload::onUploadReady, Qt::QueuedConnection);
    connect(&m_file, &UploadFile::notifyUploadError, this, &Upload::onUploadError, Qt::QueuedConnection);
    connect(&m_file, &UploadFile::notifyProgress, this, &Upload::notifyProgress, Qt::QueuedConnection);
}

Upload::~Upload() = default;

// Applies only to requests sent after the call, both this object's and each block's; a request
// already under way keeps its time-out.
void Upload::setRequestTimeout(int timeoutMs)
{
    m_requestTimeout = timeoutMs;
    m_file.setRequestTimeout(timeoutMs);
}

template <typename Slot>
void Upload::send(std::shared_ptr<command_library::UploadTransaction> request, Slot slot)
{
    // 0 or less leaves the transaction's own time-out.
    if (m_requestTimeout > 0)
        request->setTimeout(m_requestTimeout);
    // Holding the request lets the failure path read its error and lets dropCurrentRequest stop
    // its timer.
    m_currentRequest = request;
    connect(request.get(), &Transaction::notifyResponseReady, this, slot, Qt::QueuedConnection);
    command_processor::CommandProcessor::getInstance()->addCommand(request);
}

void Upload::dropCurrentRequest()
{
    // With no current request this does nothing, so repeated calls are harmless.
    if (!m_currentRequest)
        return;
    m_currentRequest->stopTimer();
    m_currentRequest.reset();
}

void Upload::startUpload()
{
    // Any state but IDLE is refused, including ENDED after a failure.
    if (m_state != IDLE) {
        LOG_ENTRY(ERROR) << "Upload::start Trying to start an upload twice";
        return;
    }
    LOG_ENTRY(INFO) << "Upload: started";
    if (!m_file.open()) {
        // The reader's code reaches onUploadError in a later turn.
        m_state = ENDED;
        return;
    }
    m_state = STARTING;
    // open() has already checked the size against MAX_FILE_SIZE, so the cast to int cannot
    // overflow.
    auto start = std::make_shared<command_library::StartUploadSession>(
        m_fileName, static_cast<int>(m_file.getFileSize()), m_description, m_recipients, m_isMessage, m_sid);
    m_notificationId = start->getTransactionId();
    send(start, &Upload::onStartUploadReady);
}

void Upload::onStartUploadReady(Transaction::TransactionResult result)
{
    if (m_state != STARTING)
        LOG_ENTRY(ERROR) << "Upload::onStartUploadReady state is not STARTING " << m_state;
    LOG_ENTRY(DEBUG) << "Upload::onStartUploadReady";
    if (result == Transaction::TRANSACTION_SUCCESS) {
        // Dropped before send(), which replaces m_currentRequest.
        dropCurrentRequest();
        m_state = OPENING;
        send(std::make_shared<command_library::OpenUpload>(m_sid), &Upload::onOpenUploadReady);
        return;
    }
    LOG_ENTRY(ERROR) << "Upload::onStartUploadReady not SUCCESSFULL";
    m_state = ENDED;
    // The start request is still current here, so its error can be read. A BAD_REQUEST condition
    // is reported as a size refusal; anything else is reported as the service refusing.
    error_codes::UploadError code = error_codes::UPLOAD_SERVICE_REFUSED;
    if (m_currentRequest) {
        const auto error = m_currentRequest->getError();
        if (error && error->getCondition() == command_library::ErrorConditionEnum(command_library::BAD_REQUEST)) {
            LOG_ENTRY(ERROR) << "Upload: error given by the server " << error->getText();
            code = error_codes::UPLOAD_FILE_SIZE;
        }
        dropCurrentRequest();
    }
    Q_EMIT notifyUploadError(code);
}

void Upload::onOpenUploadReady(Transaction::TransactionResult result)
{
    // The open answer's error is never read, so the request can be dropped at once.
    dropCurrentRequest();
    if (m_state != OPENING)
        LOG_ENTRY(ERROR) << "Upload::onOpenUploadReady state is not OPENING " << m_state;
    LOG_ENTRY(DEBUG) << "Upload::onOpenUploadReady";
    if (result == Transaction::TRANSACTION_SUCCESS) {
        m_state = UPLOADING;
        // Only the first block is sent here; each later block follows the answer to the one
        // before.
        m_file.sendData();
        return;
    }
    LOG_ENTRY(ERROR) << "Upload::onOpenUploadReady not SUCCESSFULL";
    m_state = ENDED;
    Q_EMIT notifyUploadError(error_codes::UPLOAD_SERVICE_REFUSED);
}

void Upload::onUploadReady()
{
    if (m_state != UPLOADING)
        LOG_ENTRY(ERROR) << "Upload::onUploadReady state is not UPLOADING " << m_state;
    LOG_ENTRY(DEBUG) << "Upload::onUploadReady";
    // The state stays UPLOADING until the close is answered.
    send(std::make_shared<command_library::CloseUpload>(m_sid), &Upload::onCloseResponseReady);
}

void Upload::onUploadError(error_codes::UploadError errorCode)
{
    LOG_ENTRY(ERROR) << "Upload::onUploadError " << static_cast<int>(errorCode);
    m_state = ENDED;
    Q_EMIT notifyUploadError(errorCode);
}

void Upload::onCloseResponseReady(Transaction::TransactionResult result)
{
    // A close answer that comes after a failure has ended the upload is ignored, so
    // notifyUploadEnded never follows notifyUploadError.
    if (m_state == ENDED) {
        LOG_ENTRY(ERROR) << "Upload::onCloseResponseReady and state is ENDED";
        return;
    }
    LOG_ENTRY(INFO) << "Upload: upload ENDED";
    dropCurrentRequest();
    m_state = ENDED;
    Q_EMIT notifyUploadEnded();
}

void Upload::cancel()
{
    LOG_ENTRY(INFO) << "Upload: canceled";
    // Only flags the reader and leaves m_state as it is; once the block under way is answered the
    // loop stops, so no close is sent.
    m_file.cancel();
}

} // namespace filestore_manager
