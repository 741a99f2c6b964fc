/*
 * Builds and runs the strip that shows one file upload in a chat window.
 * Ui_SendFileProgress::setupUi places an icon beside a two-page stack. The first page holds the
 * name, the sent-of-total text, the bar and a small cancel button. The second page holds the name,
 * the error icon and text, and Retry and Cancel. SendFileProgress requests an upload in its
 * constructor and follows its progress, error and end signals. It grows in by animating its
 * minimum and maximum height once startUpload runs. Closing takes two steps: the first close is
 * refused and replaced by a fold-away animation, whose end closes for real, and WA_DeleteOnClose
 * then deletes the strip.
 */
#include "ui/chat/sendfileprogress.h"

#include "filestore_manager/filestoremanager.h"
#include "filestore_manager/upload.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "ui/chat/chatwindowcontroller.h"
#include "ui/toolkit/imagegenerator.h"

#include "ui/pickers/uploadhelper.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QParallelAnimationGroup>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QStyle>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace {

// Milliseconds a completed or cancelled strip stays before it folds away. finishedSendFile reads
// it each time it starts its timer, so a change only affects strips that finish later.
int g_finishedDelayMs = 3000;

// Creates a layout installed on parent with zero spacing and zero margins, so nested frames sit
// flush against each other.
template <typename Layout>
Layout* bareLayout(QWidget* parent, const char* name)
{
    auto* layout = new Layout(parent);
    layout->setObjectName(QLatin1String(name));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

// Creates a raised frame of the given shape as a child of parent. Callers pass QFrame::NoFrame for
// containers that should draw nothing.
QFrame* panelFrame(QWidget* parent, const char* name, QFrame::Shape shape = QFrame::StyledPanel)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFrameShape(shape);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

// Formats a byte count for the progress text using the upload helper's size wording.
QString sizeText(qint64 bytes)
{
    return desktop_ui::UploadHelper::getStringSize(bytes);
}

} // namespace

// Builds the strip's widget tree on strip and fills every Ui_ pointer that SendFileProgress later
// uses. Every widget ends up parented under strip, so the strip owns and deletes them.
void Ui_SendFileProgress::setupUi(QWidget* strip)
{
    // A name the caller already set is kept; only an unnamed strip gets the default.
    if (strip->objectName().isEmpty())
        strip->setObjectName(QStringLiteral("SendFileProgress"));
    // The size is only a starting point. SendFileProgress later sets the real height through its
    // minimumHeight and maximumHeight animations.
    strip->resize(629, 353);
    strip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    strip->setWindowTitle(QString());
    auto* outer = bareLayout<QHBoxLayout>(strip, "horizontalLayout_6");
    progressFrame = panelFrame(strip, "progressFrame");
    outer->addWidget(progressFrame);
    auto* row = bareLayout<QHBoxLayout>(progressFrame, "horizontalLayout_5");
    frmIcon = panelFrame(progressFrame, "frmIcon");
    auto* iconRow = bareLayout<QHBoxLayout>(frmIcon, "horizontalLayout_4");
    lblFileIcon = new QLabel(frmIcon);
    lblFileIcon->setObjectName(QStringLiteral("lblFileIcon"));
    lblFileIcon->setFixedSize(32, 32);
    lblFileIcon->setScaledContents(false);
    iconRow->addWidget(lblFileIcon);
    row->addWidget(frmIcon);
    stackedWidget = new QStackedWidget(progressFrame);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    row->addWidget(stackedWidget);

    // Created without a parent; stackedWidget->addWidget at the end of this block reparents the
    // page into the stack.
    pageProgress = new QWidget();
    pageProgress->setObjectName(QStringLiteral("pageProgress"));
    auto* progressColumn = bareLayout<QVBoxLayout>(pageProgress, "verticalLayout_5");
    auto* frameBottom = panelFrame(pageProgress, "frameBottom", QFrame::NoFrame);
    progressColumn->addWidget(frameBottom);
    auto* bottomRow = bareLayout<QHBoxLayout>(frameBottom, "horizontalLayout_3");
    auto* frameProgress = panelFrame(frameBottom, "frameProgress");
    bottomRow->addWidget(frameProgress);
    auto* progressLines = bareLayout<QVBoxLayout>(frameProgress, "verticalLayout");
    // This spacer expands together with the one below the bar, which keeps the name row and the
    // bar centred vertically.
    progressLines->addItem(new QSpacerItem(20, 152, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* nameRow = new QHBoxLayout();
    nameRow->setObjectName(QStringLiteral("horizontalLayout"));
    nameRow->setSpacing(0);
    lblFileName = new QLabel(frameProgress);
    lblFileName->setObjectName(QStringLiteral("lblFileName"));
    lblFileName->setTextFormat(Qt::PlainText);
    nameRow->addWidget(lblFileName);
    // Pushes lblProgress to the right end of the row, opposite the file name.
    nameRow->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    lblProgress = new QLabel(frameProgress);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    lblProgress->setTextFormat(Qt::PlainText);
    lblProgress->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    nameRow->addWidget(lblProgress);
    progressLines->addLayout(nameRow);
    progressBar = new QProgressBar(frameProgress);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    // The 0–100 range matches the percentage that onProgress passes straight to setValue.
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    progressBar->setFormat(QStringLiteral("%p%"));
    progressLines->addWidget(progressBar);
    progressLines->addItem(new QSpacerItem(20, 152, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* frameProgressButtons = panelFrame(frameBottom, "frameProgressButtons", QFrame::NoFrame);
    bottomRow->addWidget(frameProgressButtons);
    auto* buttonsRow = bareLayout<QHBoxLayout>(frameProgressButtons, "horizontalLayout_9");
    // No clicked connection is made for this button. SendFileProgress::eventFilter drives it from
    // raw mouse events.
    btnCancel = new QPushButton(frameProgressButtons);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setFlat(true);
    btnCancel->setIconSize(QSize(14, 14));
    btnCancel->setFixedSize(14, 14);
    buttonsRow->addWidget(btnCancel);
    buttonsRow->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    stackedWidget->addWidget(pageProgress);

    pageCancel = new QWidget();
    pageCancel->setObjectName(QStringLiteral("pageCancel"));
    auto* cancelRow = bareLayout<QHBoxLayout>(pageCancel, "horizontalLayout_8");
    auto* frameCancelLabels = panelFrame(pageCancel, "frameCancelLabels");
    cancelRow->addWidget(frameCancelLabels);
    auto* labels = bareLayout<QVBoxLayout>(frameCancelLabels, "verticalLayout_2");
    lblFileNameCancelPage = new QLabel(frameCancelLabels);
    lblFileNameCancelPage->setObjectName(QStringLiteral("lblFileNameCancelPage"));
    lblFileNameCancelPage->setTextFormat(Qt::PlainText);
    labels->addWidget(lblFileNameCancelPage);
    auto* errorRow = new QHBoxLayout();
    errorRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    errorRow->setSpacing(0);
    lblErrorIcon = new QLabel(frameCancelLabels);
    lblErrorIcon->setObjectName(QStringLiteral("lblErrorIcon"));
    lblErrorIcon->setFixedSize(11, 11);
    errorRow->addWidget(lblErrorIcon);
    lblError = new QLabel(frameCancelLabels);
    lblError->setObjectName(QStringLiteral("lblError"));
    lblError->setTextFormat(Qt::PlainText);
    lblError->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    lblError->setWordWrap(true);
    errorRow->addWidget(lblError);
    labels->addLayout(errorRow);
    auto* frameCancelButtons = panelFrame(pageCancel, "frameCancelButtons");
    cancelRow->addWidget(frameCancelButtons);
    auto* failRow = bareLayout<QHBoxLayout>(frameCancelButtons, "horizontalLayout_7");
    // The context and text match what changeEvent uses to retranslate this button on a language
    // change.
    btnFailRetry = new QPushButton(QCoreApplication::translate("SendFileProgress", "Retry"), frameCancelButtons);
    btnFailRetry->setObjectName(QStringLiteral("btnFailRetry"));
    failRow->addWidget(btnFailRetry);
    btnFailCancel = new QPushButton(QCoreApplication::translate("SendFileProgress", "Cancel"), frameCancelButtons);
    btnFailCancel->setObjectName(QStringLiteral("btnFailCancel"));
    failRow->addWidget(btnFailCancel);
    stackedWidget->addWidget(pageCancel);
    // Index 0 is pageProgress, the first page added, so a new strip opens on the progress view.
    stackedWidget->setCurrentIndex(0);
}

namespace desktop_ui {

// Zero or negative values fall back to 3000 ms, so the finish timer always gets a positive delay.
void SendFileProgress::setFinishedDelay(int ms)
{
    g_finishedDelayMs = ms > 0 ? ms : 3000;
}

// The upload is requested here but not started. The owner must call startUpload after placing the
// strip, and that call also plays the grow animation. WA_DeleteOnClose makes the close that
// closeEvent finally accepts delete the strip.
SendFileProgress::SendFileProgress(QWidget* parent, std::shared_ptr<object_library::JabberId> recipient,
                                   QString filePath)
    : QWidget(parent), m_recipient(std::move(recipient)), m_path(std::move(filePath))
{
    static const QString FILE_ICON_SIZE = QStringLiteral("32");
    LOG_ENTRY(MEMORY) << "SendFileProgress";
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose, true);
    // Puts the strip on the progress page and hides the failure controls before any upload signal
    // can arrive.
    setData(true);
    const QFileInfo info(m_path);
    lblFileName->setText(info.fileName());
    lblFileNameCancelPage->setText(info.fileName());
    // The icon is picked from the file's suffix at 32 pixels, the fixed size given to lblFileIcon.
    lblFileIcon->setPixmap(ImageGenerator::getInstance()->GetFileTypePixmap(info.suffix(), FILE_ICON_SIZE));
    // If the manager returns no upload, m_upload stays empty. connectSignals, startUpload and
    // onCancel then all skip it.
    m_upload = filestore_manager::FilestoreManager::getInstance()->uploadFileTo(m_path, m_recipient, QString(), QString());
    connectSignals();
    // The cancel button is handled in eventFilter on press, release and leave rather than through
    // clicked. This lets its "Pressed" style follow the mouse.
    btnCancel->installEventFilter(this);
    // Closing starts the fold-away in closeEvent rather than removing the strip at once.
    connect(btnFailCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(btnFailRetry, &QPushButton::clicked, this, &SendFileProgress::onRetry);
    lblError->clear();
    // Both animations are children of the strip. Driving minimumHeight and maximumHeight to the
    // same value on each frame pins the height to that value.
    m_minimumAnimation = new QPropertyAnimation(this, "minimumHeight");
    m_maximumAnimation = new QPropertyAnimation(this, "maximumHeight");
}

// Drops the upload's connections to this strip and the strip's reference to the upload.
SendFileProgress::~SendFileProgress()
{
    LOG_ENTRY(MEMORY) << "~SendFileProgress";
    disconnectSignals();
}

// Switches between the progress page (true) and the failure page (false). It clears the progress
// text on both switches and hides the controls that belong to the page not shown.
void SendFileProgress::setData(bool progressPage)
{
    lblProgress->clear();
    progressBar->setVisible(progressPage);
    btnCancel->setVisible(progressPage);
    lblError->setVisible(!progressPage);
    lblErrorIcon->setVisible(!progressPage);
    btnFailCancel->setVisible(!progressPage);
    btnFailRetry->setVisible(!progressPage);
    stackedWidget->setCurrentWidget(progressPage ? pageProgress : pageCancel);
}

// Wires the current upload's progress, error and end signals to this strip. onRetry calls it again
// for each new upload it requests.
void SendFileProgress::connectSignals()
{
    if (!m_upload)
        return;
    connect(m_upload.get(), &filestore_manager::Upload::notifyProgress, this, &SendFileProgress::onProgress);
    connect(m_upload.get(), &filestore_manager::Upload::notifyUploadError, this, &SendFileProgress::onUploadError);
    connect(m_upload.get(), &filestore_manager::Upload::notifyUploadEnded, this, &SendFileProgress::onUploadEnded);
}

// Removes every connection from the upload to this strip before releasing the reference, so a late
// signal from that upload can no longer reach the strip. Afterwards m_upload is empty.
void SendFileProgress::disconnectSignals()
{
    if (m_upload)
        disconnect(m_upload.get(), nullptr, this, nullptr);
    m_upload.reset();
}

// Does nothing while no upload exists. Otherwise it starts the transfer and grows the strip from 0
// to m_targetHeight.
void SendFileProgress::startUpload()
{
    if (!m_upload)
        return;
    m_upload->startUpload();
    startAnimation(true);
}

void SendFileProgress::onProgress(int progress)
{
    LOG_ENTRY(DEBUG) << "SendMessageProgressWidget: onProgress = " << progress;
    // Negative values are ignored. For example, 40 sets the bar to 40 and the text to the bytes
    // for 40 per cent.
    if (progress >= 0) {
        setProgressText(progress);
        progressBar->setValue(progress);
    }
}

// Derives the bytes sent from the percentage and the file's size as read from disk at each call.
// For example, 25 per cent of a 2,000,000-byte file gives 500,000 bytes sent, shown against the
// 2,000,000-byte total.
void SendFileProgress::setProgressText(int progress)
{
    if (m_path.isEmpty())
        return;
    const qint64 size = QFileInfo(m_path).size();
    // Multiplying in 64 bits before dividing keeps precision and avoids overflow for large files.
    const qint64 sent = qint64(progress) * size / 100;
    // The translated template's %0 and %1 are replaced literally by the formatted sent size and
    // total size.
    lblProgress->setText(QCoreApplication::translate("SendMessageWidgetClass", "Sending %0 of %1.")
                             .replace(QLatin1String("%0"), sizeText(sent))
                             .replace(QLatin1String("%1"), sizeText(size)));
}

// Completion path. The strip jumps to 100 per cent and reports the sent file to the chat window
// controller. It then shows "Completed" and hands over to finishedSendFile for the timed close.
void SendFileProgress::onUploadEnded()
{
    LOG_ENTRY(DEBUG) << "SendMessageProgressWidget: onUploadEnded() ";
    onProgress(100);
    // The notification id must be read before disconnectSignals, because that call empties
    // m_upload.
    const QString id = m_upload ? m_upload->getNotificationId() : QString();
    disconnectSignals();
    ChatWindowController::getInstance()->sendFileMessage(m_recipient, m_path, id);
    lblProgress->setText(QCoreApplication::translate("SendMessageWidgetClass", "Completed"));
    finishedSendFile();
}

// Shared end of success and cancel. It hides the cancel button, emits notifyFinished and starts
// one timer of g_finishedDelayMs. A second call while that timer runs starts no other timer.
void SendFileProgress::finishedSendFile()
{
    btnCancel->hide();
    Q_EMIT notifyFinished();
    if (!m_finishTimer)
        m_finishTimer = startTimer(g_finishedDelayMs);
}

// Timers other than the finish timer go to the base class. The finish timer fires once: it is
// killed and reset to 0 before close() starts the fold-away.
void SendFileProgress::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_finishTimer) {
        QWidget::timerEvent(event);
        return;
    }
    killTimer(m_finishTimer);
    m_finishTimer = 0;
    close();
}

// Cancels and detaches any running upload, then shows "Cancelled" with an empty bar. It closes
// after the same delay as a completed send.
void SendFileProgress::onCancel()
{
    if (m_upload) {
        m_upload->cancel();
        disconnectSignals();
    }
    lblProgress->setText(QCoreApplication::translate("SendMessageWidgetClass", "Cancelled"));
    progressBar->setValue(0);
    finishedSendFile();
}

// Shows the failure page with the message from UploadHelper, which also reports through retry
// whether trying again may help. A message wider than the strip minus 150 pixels raises the target
// height from 43 to 53. For example, at a width of 500, any text over 350 pixels wide does so.
void SendFileProgress::onUploadError(error_codes::UploadError errorCode)
{
    // The fallback name is used only when the constructor left the name label empty.
    if (lblFileNameCancelPage->text().isEmpty())
        lblFileNameCancelPage->setText(QCoreApplication::translate("SendMessageWidgetClass", "Unknown File"));
    bool retry = false;
    const QString message = UploadHelper::getStringError(errorCode, retry);
    if (lblError->fontMetrics().horizontalAdvance(message) > width() - 150) {
        m_targetHeight = 53;
        m_minimumAnimation->setEndValue(53);
        m_maximumAnimation->setEndValue(53);
    }
    lblError->setText(message);
    // On the failure page, the Cancel button is labelled Close.
    btnFailCancel->setText(QCoreApplication::translate("DialogButtonMessage", "Close"));
    setData(false);
    // This runs after setData(false), which showed Retry, so only errors that UploadHelper marks
    // as retryable keep it visible.
    btnFailRetry->setVisible(retry);
    // The failed upload is dropped. Further signals from it are ignored, and onCancel finds no
    // upload.
    disconnectSignals();
}

// Returns to the progress page and drops the failed upload. It then requests a new upload for the
// same path and recipient and starts it; startUpload replays the grow animation from height 0.
void SendFileProgress::onRetry()
{
    setData(true);
    disconnectSignals();
    m_upload = filestore_manager::FilestoreManager::getInstance()->uploadFileTo(m_path, m_recipient, QString(), QString());
    connectSignals();
    startUpload();
}

// Grows from 0 to m_targetHeight when show is true and shrinks from m_targetHeight to 0 otherwise.
// For example, with the default 43, showing animates 0 to 43 and hiding 43 to 0; after a long
// error message the runs are 0 to 53 and 53 to 0. Each call builds a new group parented to the
// strip around the same two animations.
void SendFileProgress::startAnimation(bool show)
{
    m_startHeight = show ? 0 : qMax(height(), 0);
    if (show)
        m_startHeight = 0;
    const int target = show ? m_targetHeight : 0;
    if (!show)
        m_startHeight = m_targetHeight;
    for (QPropertyAnimation* animation : {m_minimumAnimation, m_maximumAnimation}) {
        // Stops a run still in progress before its start and end values are replaced.
        animation->stop();
        animation->setStartValue(m_startHeight);
        animation->setEndValue(target);
    }
    auto* group = new QParallelAnimationGroup(this);
    group->addAnimation(m_minimumAnimation);
    group->addAnimation(m_maximumAnimation);
    // Only the hide run links the finish to closing, and UniqueConnection keeps repeated hides
    // from linking it twice. onSendFileAnimationFinished removes the link again.
    if (!show)
        connect(m_maximumAnimation, &QPropertyAnimation::finished, this, &SendFileProgress::onSendFileAnimationFinished,
                Qt::UniqueConnection);
    group->start();
}

// Ends the fold-away. m_closing is already true here, so closeEvent accepts this close() and the
// strip is deleted.
void SendFileProgress::onSendFileAnimationFinished()
{
    disconnect(m_maximumAnimation, &QPropertyAnimation::finished, this, &SendFileProgress::onSendFileAnimationFinished);
    close();
}

// notifyShown comes after the base handling, so receivers see the strip already shown.
void SendFileProgress::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Q_EMIT notifyShown();
}

// The first close request is refused and turned into the shrink animation. The close that follows
// when the animation ends, or any later request, is accepted.
void SendFileProgress::closeEvent(QCloseEvent* event)
{
    LOG_ENTRY(DEBUG) << "virtual void desktop_ui::SendFileProgress::closeEvent(QCloseEvent*)";
    if (!m_closing) {
        m_closing = true;
        event->ignore();
        startAnimation(false);
        return;
    }
    event->accept();
}

// Only the failure page's buttons are retranslated; the other texts are set at run time.
void SendFileProgress::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        btnFailRetry->setText(QCoreApplication::translate("SendFileProgress", "Retry"));
        btnFailCancel->setText(QCoreApplication::translate("SendFileProgress", "Cancel"));
    }
    QWidget::changeEvent(event);
}

// Re-polishing makes style rules that test the dynamic "Pressed" property apply at once.
void SendFileProgress::setPressed(bool pressed)
{
    btnCancel->setProperty("Pressed", pressed);
    btnCancel->style()->unpolish(btnCancel);
    btnCancel->style()->polish(btnCancel);
}

// A left press marks the cancel button as pressed, and a release while it is pressed cancels the
// upload. Leaving the button while pressed clears the mark without cancelling. Every event still
// goes on to the base class, whose result is returned.
bool SendFileProgress::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == btnCancel) {
        if (event->type() == QEvent::MouseButtonPress
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            setPressed(true);
        } else if (event->type() == QEvent::MouseButtonRelease && btnCancel->property("Pressed").toBool()) {
            setPressed(false);
            onCancel();
        } else if (event->type() == QEvent::Leave && btnCancel->property("Pressed").toBool()) {
            setPressed(false);
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace desktop_ui

