/*
 * Turns a byte count into the shown size text, and an upload error code into translated text plus
 * a retry flag.
 */
#include "ui/pickers/uploadhelper.h"

#include <QCoreApplication>

namespace desktop_ui {

QString UploadHelper::getStringSize(qint64 const& bytes)
{
    // Up to 1048575 bytes the size reads as KB by whole-kibibyte integer division: 1048575 / 1024
    // gives "1023 KB", and anything under 1024 gives "0 KB". From 1048576 on it is MB with one
    // decimal, so 1572864 gives "1.5 MB".
    if (bytes > 1048575) {
        // Single precision, as the size has always been worded.
        const float mebibytes = float(bytes) / 1048576.0f;
        return QCoreApplication::translate("SendMessageWidgetClass", "%1 MB")
            .arg(QString::number(double(mebibytes), 'f', 1));
    }
    return QCoreApplication::translate("SendMessageWidgetClass", "%1 KB").arg(bytes / 1024);
}

QString UploadHelper::getStringError(error_codes::UploadError code, bool& retry)
{
    // Cleared first so every path leaves a defined value; only the service-refused case and
    // unknown codes set it back to true.
    retry = false;
    const char* text = nullptr;
    // QT_TRANSLATE_NOOP only marks each text for extraction. The lookup happens in the translate
    // call at the end, which must use the same context for the marked strings to be found.
    switch (code) {
    case error_codes::UPLOAD_FILE_UNREADABLE:
        text = QT_TRANSLATE_NOOP("SendMessageProgressWidgetClass", "Velmora cannot open the selected file. Please make sure the file is not opened by other "
               "applications and try again.");
        break;
    case error_codes::UPLOAD_FILE_NOT_FOUND:
        text = QT_TRANSLATE_NOOP("SendMessageProgressWidgetClass", "The selected file does not exist anymore. Please choose another file.");
        break;
    case error_codes::UPLOAD_FILE_OPEN_FAILED:
        text = QT_TRANSLATE_NOOP("SendMessageProgressWidgetClass", "Unknown error when trying to open the file");
        break;
    case error_codes::UPLOAD_FILE_SIZE:
        text = QT_TRANSLATE_NOOP("SendMessageProgressWidgetClass", "Please select a non-empty file that is 5Mb or smaller.");
        break;
    case error_codes::UPLOAD_FORBIDDEN_TYPE:
        text = QT_TRANSLATE_NOOP("SendMessageProgressWidgetClass", "You cannot send this kind of files.");
        break;
    case error_codes::UPLOAD_EXECUTABLE:
    case error_codes::UPLOAD_BUNDLE:
        text = QT_TRANSLATE_NOOP("SendMessageProgressWidgetClass", "You cannot send executable files.");
        break;
    case error_codes::UPLOAD_HIDDEN_FILE:
        // Trying again later cannot help: the file stays hidden.
        text = QT_TRANSLATE_NOOP("SendMessageProgressWidgetClass", "You cannot send hidden files.");
        break;
    case error_codes::UPLOAD_SERVICE_REFUSED:
    default:
        text = QT_TRANSLATE_NOOP("SendMessageProgressWidgetClass", "We cannot send this message at the moment. Please try again later.");
        retry = true;
        break;
    }
    return QCoreApplication::translate("SendMessageProgressWidgetClass", text);
}

} // namespace desktop_ui
