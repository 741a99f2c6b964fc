/*
 * Constructs the file store, upload and version commands, each with its command type and a timeout
 * of 120000. The file store and version requests pass true as the third Transaction argument,
 * while the upload steps pass false. A process-wide function held by receiptIdSource lets each
 * later StartUploadSession swap its transaction id for one taken from that function. It must be
 * set through setReceiptIdSource before the sessions it should affect are constructed.
 */
#include "filestorecommands.h"

namespace command_library {

namespace {

// A function-local static exists before its first use, whatever order other files initialise in.
// It starts out as an empty function.
std::function<QString()>& receiptIdSource()
{
    static std::function<QString()> source;
    return source;
}

} // namespace

FilestoreGet::FilestoreGet(QString fileName, QString address)
    : Transaction(FILESTORE_GETFILE, 120000, true)
    , m_fileName(std::move(fileName))
    , m_address(std::move(address))
{
}

FilestoreList::FilestoreList(QString address)
    : Transaction(FILESTORE_LIST, 120000, true)
    , m_address(std::move(address))
{
}

// The recipient list is copied, but its elements are shared pointers, so the JabberId objects stay
// shared with the caller.
FilestoreForward::FilestoreForward(QString fileKey, QString fileName, const JabberIdList& recipients, QString address)
    : Transaction(FILESTORE_FORWARD, 120000, true)
    , m_fileName(std::move(fileName))
    , m_recipients(recipients)
    , m_address(std::move(address))
    , m_fileKey(std::move(fileKey))
{
}

FilestoreDelete::FilestoreDelete(QString fileKey, QString fileName, QString address)
    : Transaction(FILESTORE_DELETE, 120000, true)
    , m_fileName(std::move(fileName))
    , m_address(std::move(address))
    , m_fileKey(std::move(fileKey))
{
}

FilestoreFileReceived::FilestoreFileReceived(std::shared_ptr<object_library::FilestoreFileData> file, QString address)
    : Command(FILE_RECEIVED)
    , m_file(std::move(file))
    , m_address(std::move(address))
{
}

UploadTransaction::UploadTransaction(const CommandType& type, QString sid)
    : Transaction(type, 120000, false)
    , m_sid(std::move(sid))
{
}

// Affects only StartUploadSession objects built afterwards; sessions that already exist keep their
// ids. Passing an empty function brings back the ordinary transaction ids.
void StartUploadSession::setReceiptIdSource(std::function<QString()> source)
{
    receiptIdSource() = std::move(source);
}

StartUploadSession::StartUploadSession(const QString& fileName, const int& size, QString description,
                                       const JabberIdList& recipients, const bool& isMessage, const QString& sid)
    : UploadTransaction(START_UPLOAD_SESSION, sid)
    , m_fileName(fileName)
    , m_size(size)
    , m_description(std::move(description))
    , m_isMessage(isMessage)
    , m_recipients(recipients)
{
    // Calling an empty std::function throws bad_function_call, so the source is tested before it
    // is called.
    if (receiptIdSource())
        replaceTransactionId(receiptIdSource()());
}

OpenUpload::OpenUpload(const QString& sid) : UploadTransaction(OPEN_UPLOAD, sid) {}

SendData::SendData(const QString& sid, const int& sequence, const QByteArray& data)
    : UploadTransaction(SEND_DATA, sid)
    , m_sequence(sequence)
    , m_data(data)
{
}

CloseUpload::CloseUpload(const QString& sid) : UploadTransaction(CLOSE_UPLOAD, sid) {}

CheckVersion::CheckVersion(QString model, QString brand, QString branch)
    : Transaction(CHECK_VERSION, 120000, true)
    , m_model(std::move(model))
    , m_brand(std::move(brand))
    , m_branch(std::move(branch))
{
}

} // namespace command_library
