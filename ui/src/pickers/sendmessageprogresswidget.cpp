/*
 * Shows the progress of sending a file with a message through the file store. showDialog checks
 * the text size, starts an upload, and runs the dialog modally until finish or a session end calls
 * done. A stacked widget switches between a message page for failures and a progress page with a
 * bar and Cancel. Upload signals drive onProgress, onUploadEnded and onUploadError. After a
 * successful end a sent-file notice goes out and a close timer finishes the dialog. m_canBack sets
 * both the notifyFinished argument and the result: true gives Rejected, false gives Accepted.
 */
#include "ui/pickers/sendmessageprogresswidget.h"

#include "ui/linux/platform.h"
#include "ui/pickers/sentfilenotice.h"
#include "ui/pickers/uploadhelper.h"

#include "filestore_manager/filestoremanager.h"
#include "filestore_manager/upload.h"
#include "logging/logmanager.h"
#include "session_manager/sessionmanager.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace desktop_ui {

SendMessageProgressWidget::SendMessageProgressWidget(QWidget* parent)
    : QDialog(parent)
{
    LOG_ENTRY(MEMORY) << "SendMessageProgressWidget::SendMessageProgressWidget";
    setupUi();
    // Starts true, so leaving before a successful end reports that the wizard can be returned to.
    m_canBack = true;
    // Modal to the wizard's window only; the flags are set again below.
    Platform::getInstance()->setSheetWindow(this, false);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    connect(btnCancel, &QPushButton::clicked, this, &SendMessageProgressWidget::onCancel);
    connect(btnOk, &QPushButton::clicked, this, &SendMessageProgressWidget::onOk);
    // A session end closes the dialog whatever page it is on.
    connect(session_manager::SessionManager::getInstance(), &session_manager::SessionManager::notifySessionEnded, this,
            &SendMessageProgressWidget::onSessionEnded);
}

SendMessageProgressWidget::~SendMessageProgressWidget()
{
    LOG_ENTRY(MEMORY) << "SendMessageProgressWidget::~SendMessageProgressWidget";
    // Drops the upload's connections so no signal reaches a half-destroyed dialog.
    disconnectUpload();
}

void SendMessageProgressWidget::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("SendMessageProgressWidgetClass"));
    setFixedSize(400, 125);
    gridLayout_2 = new QGridLayout(this);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setSpacing(0);
    gridLayout_2->setContentsMargins(0, 0, 0, 0);
    stackedWidget = new QStackedWidget(this);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    stackedWidget->setFixedSize(395, 125);

    // The pages are created without a parent; addWidget reparents them into the stacked widget.
    messagePage = new QWidget();
    messagePage->setObjectName(QStringLiteral("messagePage"));
    layoutWidget1 = new QWidget(messagePage);
    layoutWidget1->setObjectName(QStringLiteral("layoutWidget1"));
    layoutWidget1->setGeometry(20, 20, 361, 91);
    gridLayout = new QGridLayout(layoutWidget1);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(0, 0, 0, 0);
    auto* messageRow = new QHBoxLayout();
    lblIconMessage = new QLabel(layoutWidget1);
    lblIconMessage->setObjectName(QStringLiteral("lblIconMessage"));
    lblIconMessage->setFixedWidth(40);
    lblIconMessage->setPixmap(QPixmap(QStringLiteral(":/communities/velmora-community-32.png")));
    messageRow->addWidget(lblIconMessage);
    lblMessage = new QLabel(layoutWidget1);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    lblMessage->setTextFormat(Qt::PlainText);
    messageRow->addWidget(lblMessage, 1);
    gridLayout->addLayout(messageRow, 0, 0, 1, 2);
    gridLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    btnOk = new QPushButton(layoutWidget1);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setMinimumWidth(80);
    gridLayout->addWidget(btnOk, 1, 1);
    stackedWidget->addWidget(messagePage);

    progressPage = new QWidget();
    progressPage->setObjectName(QStringLiteral("progressPage"));
    layoutWidget2 = new QWidget(progressPage);
    layoutWidget2->setObjectName(QStringLiteral("layoutWidget2"));
    layoutWidget2->setGeometry(20, 20, 361, 91);
    gridLayout_3 = new QGridLayout(layoutWidget2);
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    gridLayout_3->setContentsMargins(0, 0, 0, 0);
    auto* progressColumn = new QVBoxLayout();
    progressColumn->setSpacing(2);
    progressColumn->setContentsMargins(10, 2, 10, 5);
    lblProgress = new QLabel(layoutWidget2);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    lblProgress->setTextFormat(Qt::PlainText);
    progressColumn->addWidget(lblProgress);
    progressBar = new QProgressBar(layoutWidget2);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setFixedHeight(15);
    progressBar->setValue(0);
    progressColumn->addWidget(progressBar);
    gridLayout_3->addLayout(progressColumn, 0, 0, 1, 2);
    gridLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    btnCancel = new QPushButton(layoutWidget2);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setMinimumWidth(80);
    gridLayout_3->addWidget(btnCancel, 1, 1);
    stackedWidget->addWidget(progressPage);

    gridLayout_2->addWidget(stackedWidget, 0, 0);
    retranslateUi();
    // Index 0 is the message page. It shows until validateMessage switches to progress or
    // showFailure fills in a text.
    stackedWidget->setCurrentIndex(0);
}

void SendMessageProgressWidget::retranslateUi()
{
    setWindowTitle(QCoreApplication::translate("SendMessageProgressWidgetClass", "Sending File/Message"));
    lblIconMessage->setText(QString());
    lblMessage->setText(QString());
    btnOk->setText(QCoreApplication::translate("SendMessageProgressWidgetClass", "OK"));
    lblProgress->setText(QCoreApplication::translate("SendMessageProgressWidgetClass", "Sending..."));
    btnCancel->setText(QCoreApplication::translate("SendMessageProgressWidgetClass", "Cancel"));
}

void SendMessageProgressWidget::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Resets every label, including any failure text on the message page.
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
}

QString SendMessageProgressWidget::messageForStore(const QString& message)
{
    const QByteArray bytes = message.toUtf8();
    // A message within the byte limit is stored exactly as typed.
    if (bytes.size() <= MAXIMUM_MESSAGE_BYTES)
        return message;
    // Back up to the start of the character the cut falls in: continuation
    // bytes are 10xxxxxx.
    qsizetype cut = MAXIMUM_MESSAGE_BYTES;
    // Let L be the limit. If a three-byte character spans bytes L-1 to L+1, the byte at L is a
    // continuation, so cut steps back to L-1, the lead byte, and left(L-1) drops the whole
    // character. Reading at(L) is valid because the size exceeds L.
    while (cut > 0 && (quint8(bytes.at(cut)) & 0xC0) == 0x80)
        --cut;
    return QString::fromUtf8(bytes.left(cut));
}

bool SendMessageProgressWidget::validateMessage(QString message)
{
    // Counts UTF-8 bytes, not characters: 300 three-byte characters count as 900. Any message that
    // passes here but exceeds MAXIMUM_MESSAGE_BYTES is cut by messageForStore.
    if (message.toUtf8().size() > REFUSED_MESSAGE_BYTES) {
        showFailure(QCoreApplication::translate("SendMessageProgressWidgetClass",
                                                "Your message text reached the maximum length."));
        return false;
    }
    stackedWidget->setCurrentWidget(progressPage);
    return true;
}

// exec runs even after a refusal or a missing upload, so the user reads the failure page.
// Recipients and path are kept for onProgress and the sent-file notice.
void SendMessageProgressWidget::showDialog(QString message, Recipients recipients, QString filePath)
{
    if (validateMessage(message)) {
        m_recipients = recipients;
        m_filePath = filePath;
        m_upload = filestore_manager::FilestoreManager::getInstance()->uploadFileTo(filePath, recipients, QString(),
                                                                                    messageForStore(message));
        if (m_upload) {
            filestore_manager::Upload* upload = m_upload.get();
            // Connected before startUpload, so no signal emitted from inside it is lost.
            connect(upload, &filestore_manager::Upload::notifyProgress, this, &SendMessageProgressWidget::onProgress);
            connect(upload, &filestore_manager::Upload::notifyUploadError, this,
                    &SendMessageProgressWidget::onUploadError);
            connect(upload, &filestore_manager::Upload::notifyUploadEnded, this,
                    &SendMessageProgressWidget::onUploadEnded);
            upload->startUpload();
        } else {
            // No upload could be made (the text's temporary file); nothing
            // will come, so the user reads why and goes back.
            LOG_ENTRY(ERROR) << "showDialog" << ": the file store gave no upload";
            bool retry = false;
            // The retry flag is filled by getStringError and not used here.
            showFailure(UploadHelper::getStringError(error_codes::UPLOAD_SERVICE_REFUSED, retry));
        }
    }
    exec();
}

void SendMessageProgressWidget::showFailure(const QString& text)
{
    lblMessage->setText(text);
    stackedWidget->setCurrentWidget(messagePage);
}

void SendMessageProgressWidget::onProgress(int percent)
{
    LOG_ENTRY(DEBUG) << "SendMessageProgressWidget: onProgress = " << QString::number(percent);
    // Negative percentages and an empty path skip the size text, but the bar is still set.
    if (percent >= 0 && !m_filePath.isEmpty()) {
        const qint64 size = QFileInfo(m_filePath).size();
        // Multiplies in 64 bits before dividing. For example, 40 percent of a 5,000,000-byte file
        // gives 2,000,000 bytes sent.
        const qint64 sent = qint64(percent) * size / 100;
        lblProgress->setText(QCoreApplication::translate("SendMessageWidgetClass", "Sending... %0 of %1.")
                                 .replace(QLatin1String("%0"), UploadHelper::getStringSize(sent))
                                 .replace(QLatin1String("%1"), UploadHelper::getStringSize(size)));
    }
    progressBar->setValue(percent);
    // From 100 percent on, Cancel is disabled because nothing is left to cancel.
    if (percent >= 100)
        btnCancel->setEnabled(false);
}

void SendMessageProgressWidget::onUploadEnded()
{
    LOG_ENTRY(DEBUG) << "SendMessageProgressWidget: onUploadEnded() ";
    // Forces a full bar and disables Cancel even if the last progress signal reported less.
    onProgress(100);
    btnCancel->hide();
    // A completed send finishes as Accepted with notifyFinished(false).
    m_canBack = false;
    // The notification id is read before disconnectUpload, which empties m_upload.
    const QString id = m_upload ? m_upload->getNotificationId() : QString();
    disconnectUpload();
    SentFileNotice::getInstance()->sendFileMessage(m_recipients, m_filePath, id);
    // Stops any earlier timer so only one close timer id is live for timerEvent to match.
    stopCloseTimer();
    m_closeTimer = startTimer(CLOSE_DELAY_MS);
}

void SendMessageProgressWidget::onUploadError(error_codes::UploadError code)
{
    bool retry = false;
    // Switches to the message page. OK there then finishes with m_canBack unchanged.
    showFailure(UploadHelper::getStringError(code, retry));
    disconnectUpload();
}

void SendMessageProgressWidget::onOk()
{
    finish();
}

void SendMessageProgressWidget::onCancel()
{
    // Cancelling a running upload returns to the wizard. With no upload, the dialog finishes as
    // Accepted.
    if (m_upload) {
        m_upload->cancel();
        disconnectUpload();
        m_canBack = true;
    } else {
        m_canBack = false;
    }
    finish();
}

// Handles Escape and the close button through the same paths as the buttons, so notifyFinished is
// emitted in each case. Only a dialog that has already finished reaches the base reject.
void SendMessageProgressWidget::reject()
{
    if (m_finished) {
        QDialog::reject();
        return;
    }
    if (m_closeTimer != 0)
        finish(); // after the end: what the close timer would do
    else if (m_upload)
        onCancel();
    else
        onOk();
}

void SendMessageProgressWidget::timerEvent(QTimerEvent* event)
{
    // Other timers, such as any started by the base dialog, go to the base handler.
    if (event->timerId() != m_closeTimer) {
        QDialog::timerEvent(event);
        return;
    }
    finish();
}

void SendMessageProgressWidget::onSessionEnded(error_codes::SessionEndedCause)
{
    stopCloseTimer();
    disconnectUpload();
    // Marks the dialog finished without emitting notifyFinished, so no later finish or reject
    // emits it either.
    m_finished = true;
    QDialog::done(QDialog::Rejected);
}

void SendMessageProgressWidget::finish()
{
    stopCloseTimer();
    // notifyFinished is emitted at most once, but done is called on every finish.
    if (!m_finished) {
        m_finished = true;
        Q_EMIT notifyFinished(m_canBack);
    }
    QDialog::done(m_canBack ? QDialog::Rejected : QDialog::Accepted);
}

void SendMessageProgressWidget::stopCloseTimer()
{
    if (m_closeTimer != 0) {
        killTimer(m_closeTimer);
        m_closeTimer = 0;
    }
}

// Moving the pointer out leaves m_upload null, so repeated calls return early. The queued lambda
// keeps the upload alive until the event loop runs it and then destroys the lambda.
void SendMessageProgressWidget::disconnectUpload()
{
    if (!m_upload)
        return;
    disconnect(m_upload.get(), nullptr, this, nullptr);
    // The upload may be in the middle of one of its own signals: it is
    // released from the event loop, not here.
    std::shared_ptr<filestore_manager::Upload> released = std::move(m_upload);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [released]() {}, Qt::QueuedConnection);
}

} // namespace desktop_ui
