/*
 * Checks, opens and reads one local file for an upload, sending it block by block. open() runs the
 * refusal checks in a fixed order, each with its own error code, then records m_openedSize and
 * m_wholeBlocks. sendData() and onSendDataReady() form the loop: each SendData request carries the
 * session id, the block index and the block in base64, and its queued answer triggers the next
 * sendData(). Once every byte counted at opening has been handed over, notifyUploadEnded is
 * emitted. m_finished and m_cancelled stop the loop; fail() closes the file and signals the
 * reason.
 */
#include "uploadfile.h"

#include "command_library/filestorecommands.h"
#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"

#include <QFileInfo>

namespace filestore_manager {

using command_library::Transaction;

const QStringList& UploadFile::forbiddenExtensions()
{
    // Built once, on the first call; splitting at ';' gives one suffix per entry.
    static const QString forbidenExtension = QStringLiteral(
        "VBS;URL;DLL;REG;SCR;COM;EXE;BAS;BAT;CMD;CPL;CRT;HTA;INF;INS;ISP;JS;JSE;LNK;MSC;MSI;MSP;OCX;VB;VBE;WSC;WSF;"
        "WSH;SCT;SHB;SHS;SYS;HTML;HTM");
    static const QStringList extensions = forbidenExtension.split(QLatin1Char(';'));
    return extensions;
}

UploadFile::UploadFile(const QString& path, const QString& sid) : m_file(path), m_sid(sid) {}

UploadFile::~UploadFile()
{
    if (m_file.isOpen())
        m_file.close();
}

bool UploadFile::open()
{
    const QFileInfo info(m_file.fileName());
    // Existence is checked first: a missing file has size 0 and would otherwise be reported as a
    // size refusal.
    if (!m_file.exists()) {
        Q_EMIT notifyUploadError(error_codes::UPLOAD_FILE_NOT_FOUND);
        return false;
    }
    const qint64 size = m_file.size();
    // A 0-byte file fails MIN_FILE_SIZE.
    if (size < MIN_FILE_SIZE || size > MAX_FILE_SIZE) {
        Q_EMIT notifyUploadError(error_codes::UPLOAD_FILE_SIZE);
        return false;
    }
    const QString suffix = info.suffix();
    // suffix() is the part after the last dot, so "a.tar.js" gives "js", which matches "JS"
    // whatever the case.
    if (!suffix.isEmpty() && forbiddenExtensions().contains(suffix, Qt::CaseInsensitive)) {
        Q_EMIT notifyUploadError(error_codes::UPLOAD_FORBIDDEN_TYPE);
        return false;
    }
    // Only an executable with no suffix is refused here; an executable whose suffix is not on the
    // list passes.
    if (info.isExecutable() && suffix.isEmpty()) {
        Q_EMIT notifyUploadError(error_codes::UPLOAD_EXECUTABLE);
        return false;
    }
    if (info.isBundle()) {
        Q_EMIT notifyUploadError(error_codes::UPLOAD_BUNDLE);
        return false;
    }
    if (info.isHidden()) {
        Q_EMIT notifyUploadError(error_codes::UPLOAD_HIDDEN_FILE);
        return false;
    }
    if (!info.isReadable()) {
        Q_EMIT notifyUploadError(error_codes::UPLOAD_FILE_UNREADABLE);
        return false;
    }
    if (!m_file.open(QIODevice::ReadOnly)) {
        LOG_ENTRY(ERROR) << "UploadFile: Can not open file " << m_file.fileName();
        // A permissions failure is reported as unreadable; any other failure is reported as an
        // open failure.
        Q_EMIT notifyUploadError(m_file.error() == QFileDevice::PermissionsError
                                     ? error_codes::UPLOAD_FILE_UNREADABLE
                                     : error_codes::UPLOAD_FILE_OPEN_FAILED);
        return false;
    }
    LOG_ENTRY(INFO) << "UploadFile: File opened";
    // The size may have changed between the check and the opening: what was
    // open is what counts, and it must still be within the limits.
    m_openedSize = m_file.size();
    if (m_openedSize < MIN_FILE_SIZE || m_openedSize > MAX_FILE_SIZE) {
        m_file.close();
        Q_EMIT notifyUploadError(error_codes::UPLOAD_FILE_SIZE);
        return false;
    }
    // Whole blocks only, rounded down: 10000 bytes give 2, and the remaining 1808 bytes go in a
    // third, partial block.
    m_wholeBlocks = static_cast<int>(m_openedSize / m_blockSize);
    return true;
}

void UploadFile::close()
{
    LOG_ENTRY(INFO) << "UploadFile: closing file";
    m_file.close();
}

bool UploadFile::allBlocksHandedOver() const
{
    // The product is taken in qint64 so large indexes cannot overflow int. For 10000 bytes, index
    // 3 gives 12288 ≥ 10000.
    return static_cast<qint64>(m_blockIndex) * m_blockSize >= m_openedSize;
}

void UploadFile::fail(error_codes::UploadError errorCode)
{
    // Set before closing so that any late block answer is ignored by onSendDataReady.
    m_finished = true;
    close();
    Q_EMIT notifyUploadError(errorCode);
}

void UploadFile::sendData()
{
    // m_openedSize is -1 until open() succeeds, so the loop cannot run on an unopened file.
    if (m_finished || m_openedSize < 0) {
        LOG_ENTRY(ERROR) << "UploadFile: no block to send, the file is not being sent";
        return;
    }
    if (allBlocksHandedOver()) {
        LOG_ENTRY(INFO) << "UploadFile: Finished File read";
        m_finished = true;
        close();
        Q_EMIT notifyUploadEnded();
        return;
    }
    LOG_ENTRY(DEBUG) << "UploadFile: Reading Block nro:" << m_blockIndex;
    // The last block is what remains: 10000 − 2×4096 = 1808 bytes.
    const qint64 expected =
        qMin<qint64>(m_blockSize, m_openedSize - static_cast<qint64>(m_blockIndex) * m_blockSize);
    // At most the expected count is read, so bytes added after opening are never sent.
    const QByteArray block = m_file.read(expected);
    if (block.size() != expected) {
        // The file shrank or could not be read after it was opened: what
        // arrived at the store would not be the file the user chose.
        LOG_ENTRY(ERROR) << "UploadFile: Block nro:" << m_blockIndex << " read " << block.size() << " of "
                         << expected << " bytes from " << m_file.fileName();
        fail(error_codes::UPLOAD_FILE_OPEN_FAILED);
        return;
    }
    m_currentRequest = std::make_shared<command_library::SendData>(m_sid, m_blockIndex, block.toBase64());
    if (m_requestTimeout > 0)
        m_currentRequest->setTimeout(m_requestTimeout);
    connect(m_currentRequest.get(), &Transaction::notifyResponseReady, this, &UploadFile::onSendDataReady,
            Qt::QueuedConnection);
    command_processor::CommandProcessor::getInstance()->addCommand(m_currentRequest);
    // Emitted before the increment: for 10000 bytes the values are 0, 50 and 100.
    Q_EMIT notifyProgress(getProgress());
    // When the answer arrives, the index is already one past the answered block, hence
    // m_blockIndex - 1 in the failure log.
    ++m_blockIndex;
}

void UploadFile::cancel()
{
    // The file stays open until fail(), the end, or destruction.
    m_cancelled = true;
}

QString UploadFile::getFileName() const
{
    return m_file.fileName();
}

qint64 UploadFile::getFileSize() const
{
    // Before opening, this is the size the path has now.
    return m_openedSize >= 0 ? m_openedSize : m_file.size();
}

int UploadFile::getProgress()
{
    if (m_wholeBlocks == 0)
        return 0;
    return m_blockIndex * 100 / m_wholeBlocks;
}

void UploadFile::onSendDataReady(Transaction::TransactionResult result)
{
    // The timer is stopped even when the answer is then ignored.
    if (m_currentRequest) {
        m_currentRequest->stopTimer();
        m_currentRequest.reset();
    }
    if (m_cancelled || m_finished)
        return;
    if (result != Transaction::TRANSACTION_SUCCESS) {
        // A block the store did not take leaves a hole in the file: going on
        // would have the store keep a damaged file as if it were whole.
        LOG_ENTRY(ERROR) << "UploadFile: block nro:" << (m_blockIndex - 1) << " not taken by the file store, result "
                         << static_cast<int>(result);
        fail(error_codes::UPLOAD_SERVICE_REFUSED);
        return;
    }
    sendData();
}

} // namespace filestore_manager
