// The strip a one-to-one chat window shows for each file it sends: the
// file's icon and name, how much is sent, a progress bar and a cancel
// button. It drives one upload to the file store. On success it says
// "Completed", has the chat show the sent file and folds away after three
// seconds; a cancel folds it away the same way; a failure turns it into an
// error page (with Retry when trying again may help) that stays until the
// user closes it.
#pragma once

#include "error_codes/errorcodes.h"

#include <QWidget>

#include <memory>

class QFrame;
class QLabel;
class QParallelAnimationGroup;
class QProgressBar;
class QPropertyAnimation;
class QPushButton;
class QStackedWidget;

namespace filestore_manager {
class Upload;
}
namespace object_library {
class JabberId;
}

class Ui_SendFileProgress
{
public:
    QFrame* progressFrame = nullptr;
    QFrame* frmIcon = nullptr;
    QLabel* lblFileIcon = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    QWidget* pageProgress = nullptr;
    QWidget* pageCancel = nullptr;
    QLabel* lblFileName = nullptr;
    QLabel* lblProgress = nullptr;
    QProgressBar* progressBar = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* lblFileNameCancelPage = nullptr;
    QLabel* lblErrorIcon = nullptr;
    QLabel* lblError = nullptr;
    QPushButton* btnFailRetry = nullptr;
    QPushButton* btnFailCancel = nullptr;

    void setupUi(QWidget* strip);
};

namespace desktop_ui {

class SendFileProgress : public QWidget, public Ui_SendFileProgress
{
    Q_OBJECT
public:
    SendFileProgress(QWidget* parent, std::shared_ptr<object_library::JabberId> recipient, QString filePath);
    ~SendFileProgress() override;

    void startUpload();
    std::shared_ptr<filestore_manager::Upload> upload() const { return m_upload; }
    bool isClosing() const { return m_closing; }
    // How long a finished strip stays (3000 ms).
    static void setFinishedDelay(int ms);

Q_SIGNALS:
    void notifyShown();
    void notifyFinished();

public Q_SLOTS:
    void onProgress(int progress);
    void onUploadError(error_codes::UploadError errorCode);
    void onUploadEnded();
    void onCancel();
    void onRetry();
    void onSendFileAnimationFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setData(bool progressPage);
    void setProgressText(int progress);
    void finishedSendFile();
    void connectSignals();
    void disconnectSignals();
    void startAnimation(bool show);
    void setPressed(bool pressed);

    std::shared_ptr<object_library::JabberId> m_recipient;
    QString m_path;
    std::shared_ptr<filestore_manager::Upload> m_upload;
    bool m_closing = false;
    QPropertyAnimation* m_minimumAnimation = nullptr;
    QPropertyAnimation* m_maximumAnimation = nullptr;
    int m_startHeight = 0;
    int m_targetHeight = 43;
    int m_finishTimer = 0;
};

} // namespace desktop_ui
