// The local copy of the user's file-store list: every item sent or received
// through the file store.
#pragma once

#include "object_library/filestorefiledata.h"

#include <QList>

#include <memory>

namespace persistence {

using FilestoreFileList = QList<std::shared_ptr<object_library::FilestoreFileData>>;

class FilesContainer
{
public:
    virtual FilestoreFileList getSentFiles() const = 0;
    virtual FilestoreFileList getReceivedFiles() const = 0;
    // True when stored (the record then carries its row id) or for no record.
    virtual bool insertFile(std::shared_ptr<object_library::FilestoreFileData> file) const = 0;
    virtual bool deleteFile(std::shared_ptr<object_library::FilestoreFileData> file) const = 0;
    // One transaction; an item the table refuses is skipped.
    virtual bool insertFiles(FilestoreFileList files) = 0;
    // One transaction, all or nothing.
    virtual bool deleteFiles(FilestoreFileList files) = 0;
    virtual bool setReadStatus(std::shared_ptr<object_library::FilestoreFileData> file, bool read) const = 0;
    // Where the local copy of the item was saved.
    virtual bool setLocalPath(std::shared_ptr<object_library::FilestoreFileData> file, const QString& path) const = 0;
    // True while the table has never held a row.
    virtual bool isFirstUsage() const = 0;
    virtual ~FilesContainer() = default;
};

} // namespace persistence
