// The client of the service's file store. For now it holds only the table
// that sorts a file suffix into the store's categories, which the pictures
// of file types use; the store's list, notices and downloads come later.
#pragma once

#include <QString>

namespace filestore_manager {

class FilestoreManager
{
public:
    // "audio", "image" or "video" for a suffix the store lists (any case),
    // "other" for everything else.
    static QString getFileType(QString suffix);
};

} // namespace filestore_manager
