// Words for uploads to the file store: a file's size as the send windows show
// it, and each upload failure as the user reads it. The send wizard, its
// progress dialog, the message preview and the chat windows' own file
// sending all word sizes and failures through this one place.
#pragma once

#include "error_codes/errorcodes.h"

#include <QObject>
#include <QString>

namespace desktop_ui {

class UploadHelper : public QObject
{
    Q_OBJECT
public:
    // "%1 KB" (whole kibibytes) up to 1048575 bytes, "%1 MB" with one
    // decimal above. Sizes are 64-bit: a file over 2 GiB is worded as well,
    // before the upload itself refuses it.
    static QString getStringSize(qint64 const& bytes);

    // The failure in words. retry is set only for failures on the service's
    // side, where trying again later may succeed; it is cleared otherwise.
    static QString getStringError(error_codes::UploadError code, bool& retry);
};

} // namespace desktop_ui
