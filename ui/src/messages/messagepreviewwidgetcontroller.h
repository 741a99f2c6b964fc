// Fills a message preview window for one file-store message and follows it:
// the sender's name, presence and picture, the attachment's download, and
// the deletion of the message elsewhere.
#pragma once

#include "filestore_manager/filestorefile.h"

#include <QByteArray>
#include <QMovie>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QMessageBox;

namespace shared {
class ContactBase;
}

namespace desktop_ui {

class MessagePreviewWidget;
class SafeMessageBox;

class MessagePreviewWidgetController : public QObject
{
    Q_OBJECT
public:
    using FilePtr = std::shared_ptr<filestore_manager::FilestoreFile>;

    MessagePreviewWidgetController(QObject* parent, MessagePreviewWidget* widget);
    ~MessagePreviewWidgetController() override;

    void previewMessage(FilePtr file);
    void close();
    FilePtr file() const { return m_file; }
    MessagePreviewWidget* window() const { return m_window; }

    // Whether opening this file asks first: a program or a file that starts
    // one.
    static bool needsOpenConfirmation(const QString& path);
    // The last question or error box this window showed (tests read it).
    QMessageBox* lastBox() const;

public Q_SLOTS:
    void onContactUpdate(const shared::ContactBase& contact);
    void onAvatarChanged(QByteArray data);
    void onResize();
    void onFilesDeleted(std::shared_ptr<filestore_manager::FilestoreFile> file);
    void onReplyClicked();
    void onForwardClicked();
    void onCallClicked();
    void onChatClicked();
    void onFileOpenClicked();
    void onFileOpenFolderClicked();
    void onFileDownloadClicked();
    void onFileCancelClicked();
    void onFileDownloading(int done, int total);
    void onFileDownloadStarted();
    void onFileDownloadFinished();
    void onFileDownloadError(filestore_manager::FilestoreFileError error);
    void onLinkActivated(const QString& link);

private:
    void connectSignals();
    void updateData(bool withRecipients);
    void updateAttachmentData();
    void updateAttachmentState();
    void disconnectDownload();
    void unfollowContact();
    void showFileError(const QString& text);
    bool received() const;

    QPointer<MessagePreviewWidget> m_window;
    std::shared_ptr<shared::ContactBase> m_contact;
    QMovie m_movie;
    FilePtr m_file;
    bool m_cancelled = false;
    QPointer<SafeMessageBox> m_box;
};

} // namespace desktop_ui
