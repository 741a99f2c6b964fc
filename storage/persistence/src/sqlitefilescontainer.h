// The file-store items in the table messages.
#pragma once

#include "persistence/filescontainer.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace persistence {

// Each member works on the connection stored by setDatabase, which has to be called before any
// query. Nothing here opens the database.
class SQLiteFilesContainer : public FilesContainer
{
public:
    FilestoreFileList getSentFiles() const override;
    FilestoreFileList getReceivedFiles() const override;
    bool insertFile(std::shared_ptr<object_library::FilestoreFileData> file) const override;
    bool deleteFile(std::shared_ptr<object_library::FilestoreFileData> file) const override;
    bool insertFiles(FilestoreFileList files) override;
    bool deleteFiles(FilestoreFileList files) override;
    bool setReadStatus(std::shared_ptr<object_library::FilestoreFileData> file, bool read) const override;
    bool setLocalPath(std::shared_ptr<object_library::FilestoreFileData> file, const QString& path) const override;
    bool isFirstUsage() const override;

    // Copies the connection handle. Statements are created per call, so a new connection takes
    // effect on the next call.
    void setDatabase(const QSqlDatabase& database) { m_database = database; }

private:
    QSqlQuery prepareInsertQuery(const QSqlDatabase& database) const;
    QSqlQuery prepareDeleteQuery(const QSqlDatabase& database) const;
    void bindInsertParameters(std::shared_ptr<object_library::FilestoreFileData> file, QSqlQuery& query) const;
    FilestoreFileList getListFromQuery(QSqlQuery& query) const;
    FilestoreFileList getFiles(const QString& statement) const;
    // Runs an already prepared insert for one item and stores the new row id on it. Both
    // insertFile and insertFiles use it.
    bool insertOne(const std::shared_ptr<object_library::FilestoreFileData>& file, QSqlQuery& query) const;

    QSqlDatabase m_database;
};

} // namespace persistence
