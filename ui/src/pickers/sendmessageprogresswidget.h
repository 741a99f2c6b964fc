// The modal dialog through which the send wizard performs one send: it
// checks the text's length, starts the upload through the file store, shows
// the progress, the end or the failure in words, and tells the wizard
// whether to return to its compose step (notifyFinished(true)) or to finish
// (notifyFinished(false)). Every way out of the dialog - "OK", "Cancel", the
// close timer, the title bar's close button and Escape - gives the wizard
// exactly one notifyFinished; only the end of the session closes it silently.
#pragma once

#include "error_codes/errorcodes.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>

class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace filestore_manager {
class Upload;
}
namespace object_library {
class JabberId;
}

namespace desktop_ui {

class SendMessageProgressWidget : public QDialog
{
    Q_OBJECT
public:
    using Recipients = QList<std::shared_ptr<object_library::JabberId>>;

    // UTF-8 bytes: a text up to the first is sent whole, one up to the
    // second is cut to the first, a longer one is refused.
    static constexpr int MAXIMUM_MESSAGE_BYTES = 2000;
    static constexpr int REFUSED_MESSAGE_BYTES = 2100;
    static constexpr int CLOSE_DELAY_MS = 1000;

    explicit SendMessageProgressWidget(QWidget* parent);
    ~SendMessageProgressWidget() override;

    // Validates the text, starts the upload when it passes, and runs the
    // dialog modally; returns when the dialog has closed. An empty path
    // sends the text alone.
    void showDialog(QString message, Recipients recipients, QString filePath);
    bool validateMessage(QString message);
    bool canBack() const { return m_canBack; }

    // The text as it goes to the store: cut to at most 2000 bytes of UTF-8
    // at a character boundary, a character the cut would split left out.
    static QString messageForStore(const QString& message);

    // The form.
    QGridLayout* gridLayout_2 = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    QWidget* messagePage = nullptr;
    QWidget* layoutWidget1 = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* lblIconMessage = nullptr;
    QLabel* lblMessage = nullptr;
    QPushButton* btnOk = nullptr;
    QWidget* progressPage = nullptr;
    QWidget* layoutWidget2 = nullptr;
    QGridLayout* gridLayout_3 = nullptr;
    QLabel* lblProgress = nullptr;
    QProgressBar* progressBar = nullptr;
    QPushButton* btnCancel = nullptr;

Q_SIGNALS:
    void notifyFinished(bool back);

public Q_SLOTS:
    void onUploadError(error_codes::UploadError code);
    void onUploadEnded();
    void onProgress(int percent);
    void onOk();
    void onCancel();
    virtual void onSessionEnded(error_codes::SessionEndedCause cause);

public:
    // The close button of the title bar and Escape.
    void reject() override;

protected:
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setupUi();
    void retranslateUi();
    void showFailure(const QString& text);
    void disconnectUpload();
    void stopCloseTimer();
    // Emits notifyFinished once with the can-back flag and ends the run.
    void finish();

    QString m_filePath;
    Recipients m_recipients;
    std::shared_ptr<filestore_manager::Upload> m_upload;
    int m_closeTimer = 0;
    bool m_canBack = true;
    bool m_finished = false;
};

} // namespace desktop_ui
