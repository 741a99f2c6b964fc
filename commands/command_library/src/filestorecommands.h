// Exchanges with the service's file store (listing, fetching, forwarding and
// deleting stored files, the notice of a new one), the four steps of an
// upload to it, and the version query.
#pragma once

#include "command_library/transaction.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace object_library {
class FilestoreFileData;
}

namespace command_library {

using JabberIdList = QList<std::shared_ptr<object_library::JabberId>>;

class FilestoreGet : public Transaction
{
public:
    FilestoreGet(QString fileName, QString address);
    QString getFileName() const { return m_fileName; }
    QString getUrl() const { return m_url; }
    void setUrl(const QString& url) { m_url = url; }
    QString getAddress() const { return m_address; }

private:
    QString m_fileName;
    QString m_url;
    QString m_address;
};

class FilestoreList : public Transaction
{
public:
    explicit FilestoreList(QString address);
    void addStoredFile(std::shared_ptr<object_library::FilestoreFileData> file) { m_files.append(file); }
    QList<std::shared_ptr<object_library::FilestoreFileData>> getStoredFiles() const { return m_files; }
    QString getAddress() const { return m_address; }

private:
    QList<std::shared_ptr<object_library::FilestoreFileData>> m_files;
    QString m_address;
};

class FilestoreForward : public Transaction
{
public:
    FilestoreForward(QString fileKey, QString fileName, const JabberIdList& recipients, QString address);
    QString getFileName() const { return m_fileName; }
    JabberIdList getRecipients() const { return m_recipients; }
    QString getAddress() const { return m_address; }
    QString getFileKey() const { return m_fileKey; }

private:
    QString m_fileName;
    JabberIdList m_recipients;
    QString m_address;
    QString m_fileKey;
};

class FilestoreDelete : public Transaction
{
public:
    FilestoreDelete(QString fileKey, QString fileName, QString address);
    QString getFileName() const { return m_fileName; }
    QString getAddress() const { return m_address; }
    QString getFileKey() const { return m_fileKey; }

private:
    QString m_fileName;
    QString m_address;
    QString m_fileKey;
};

class FilestoreFileReceived : public Command
{
public:
    FilestoreFileReceived(std::shared_ptr<object_library::FilestoreFileData> file, QString address);
    std::shared_ptr<object_library::FilestoreFileData> getFile() const { return m_file; }
    QString getAddress() const { return m_address; }

private:
    std::shared_ptr<object_library::FilestoreFileData> m_file;
    QString m_address;
};

// One step of an upload. The owner stops the timer in its result handler,
// so the transaction keeps its timer after it ends.
class UploadTransaction : public Transaction
{
public:
    QString getSid() const { return m_sid; }
    void setSid(const QString& sid) { m_sid = sid; }

protected:
    UploadTransaction(const CommandType& type, QString sid);

private:
    QString m_sid;
};

class StartUploadSession : public UploadTransaction
{
public:
    StartUploadSession(const QString& fileName, const int& size, QString description, const JabberIdList& recipients,
                       const bool& isMessage, const QString& sid);

    QString getFileName() const { return m_fileName; }
    int getSize() const { return m_size; }
    QString getDescription() const { return m_description; }
    bool isMessage() const { return m_isMessage; }
    JabberIdList getRecipients() const { return m_recipients; }

    // The chat sessions' delivery-receipt id source; the upload takes its id
    // from it so the sent file's record can be matched with its receipt.
    // Without one the ordinary transaction id stays.
    static void setReceiptIdSource(std::function<QString()> source);

private:
    QString m_fileName;
    int m_size;
    QString m_description;
    bool m_isMessage;
    JabberIdList m_recipients;
};

class OpenUpload : public UploadTransaction
{
public:
    static constexpr int DEFAULT_BLOCK_SIZE = 4096;

    explicit OpenUpload(const QString& sid);
    int getBlockSize() const { return m_blockSize; }

private:
    int m_blockSize = DEFAULT_BLOCK_SIZE;
};

class SendData : public UploadTransaction
{
public:
    // The data is the block already encoded as Base64.
    SendData(const QString& sid, const int& sequence, const QByteArray& data);
    int getSequence() const { return m_sequence; }
    QByteArray getData() const { return m_data; }

private:
    int m_sequence;
    QByteArray m_data;
};

class CloseUpload : public UploadTransaction
{
public:
    explicit CloseUpload(const QString& sid);
};

class CheckVersion : public Transaction
{
public:
    CheckVersion(QString model, QString brand, QString branch);
    QString getVersionXML() const { return m_version; }
    void setVersionXML(const QString& version) { m_version = version; }
    QString getModel() const { return m_model; }
    QString getBrand() const { return m_brand; }
    QString getBranch() const { return m_branch; }

private:
    QString m_version;
    QString m_model;
    QString m_brand;
    QString m_branch;
};

} // namespace command_library
