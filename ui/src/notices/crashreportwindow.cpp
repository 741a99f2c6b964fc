/*
 * Runs the crash reporter window and the small progress dialog shown while a report uploads. The
 * constructor checks the dump with crash::readDumpFile and turns sending off when the check is not
 * Ok. The details page is filled on first view with a stack trace parsed from the dump, followed
 * by the log file. Close and Restart both record the restart choice and call sendReport, which
 * checks the e-mail, hands the report to QBreakpad and, when not restarting, waits on the progress
 * dialog. m_send and m_restart refer to the caller's own bools, so the caller reads both choices
 * once the window has closed.
 */
#include "ui/notices/crashreportwindow.h"

#include "crash/dumpfile.h"
#include "logging/logmanager.h"
#include "settings/settingsmanager.h"
#include "ui/linux/platform.h"
#include "ui/linux/qbreakpad.h"
#include "ui/toolkit/validator.h"

#include <QDir>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// One context for every string in the window, so all of them translate together, under the same
// name setupUi gives the dialog object.
const char* const kCrashReportContext = "CrashReportWindowClass";

QString text(const char* source)
{
    return QCoreApplication::translate(kCrashReportContext, source);
}

// The object name matters: connectSlotsByName matches slots such as on_pushButton_close_clicked by
// this name.
QPushButton* button(QWidget* parent, const char* name)
{
    auto* pushButton = new QPushButton(parent);
    pushButton->setObjectName(QLatin1String(name));
    pushButton->setMinimumHeight(24);
    return pushButton;
}

} // namespace

void Ui_CrashReportWindowClass::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("CrashReportWindowClass"));
    dialog->resize(597, 473);
    dialog->setWindowIcon(QIcon(QStringLiteral(":/presence/velmorachat.png")));
    dialog->setSizeGripEnabled(false);
    // Not modal, so the rest of the application stays usable while the window is open.
    dialog->setModal(false);

    gridLayout = new QGridLayout(dialog);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));

    label_Title1 = new QLabel(dialog);
    label_Title1->setObjectName(QStringLiteral("label_Title1"));
    label_Title1->setWordWrap(true);
    gridLayout->addWidget(label_Title1, 0, 0);

    label_Title2 = new QLabel(dialog);
    label_Title2->setObjectName(QStringLiteral("label_Title2"));
    label_Title2->setMinimumHeight(48);
    label_Title2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_Title2->setWordWrap(true);
    gridLayout->addWidget(label_Title2, 1, 0);

    stackedWidget = new QStackedWidget(dialog);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));

    // The pages are created without a parent; adding them to the stacked widget reparents them to
    // it.
    pageFeedback = new QWidget();
    pageFeedback->setObjectName(QStringLiteral("pageFeedback"));
    feedbackLayout = new QVBoxLayout(pageFeedback);
    feedbackLayout->setContentsMargins(0, 0, 0, 0);
    feedbackTopRow = new QHBoxLayout();
    checkBox_tellVelmora = new QCheckBox(pageFeedback);
    checkBox_tellVelmora->setObjectName(QStringLiteral("checkBox_tellVelmora"));
    // Ticked here, before slots are connected, so no toggled slot runs; the constructor unticks it
    // when there is no valid dump.
    checkBox_tellVelmora->setChecked(true);
    feedbackTopRow->addWidget(checkBox_tellVelmora);
    feedbackTopRow->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton_seeDetails = button(pageFeedback, "pushButton_seeDetails");
    feedbackTopRow->addWidget(pushButton_seeDetails);
    feedbackLayout->addLayout(feedbackTopRow);

    widget_tellVelmora = new QWidget(pageFeedback);
    widget_tellVelmora->setObjectName(QStringLiteral("widget_tellVelmora"));
    tellVelmoraLayout = new QGridLayout(widget_tellVelmora);
    tellVelmoraLayout->setContentsMargins(0, 0, 0, 0);
    labelCommentsHeader = new QLabel(widget_tellVelmora);
    labelCommentsHeader->setObjectName(QStringLiteral("labelCommentsHeader"));
    tellVelmoraLayout->addWidget(labelCommentsHeader, 0, 0);
    plainTextEdit_comments = new QPlainTextEdit(widget_tellVelmora);
    plainTextEdit_comments->setObjectName(QStringLiteral("plainTextEdit_comments"));
    plainTextEdit_comments->setTabChangesFocus(true);
    tellVelmoraLayout->addWidget(plainTextEdit_comments, 1, 0);
    checkBox_mailMe = new QCheckBox(widget_tellVelmora);
    checkBox_mailMe->setObjectName(QStringLiteral("checkBox_mailMe"));
    checkBox_mailMe->setChecked(false);
    tellVelmoraLayout->addWidget(checkBox_mailMe, 2, 0);
    lineEdit_mail = new QLineEdit(widget_tellVelmora);
    lineEdit_mail->setObjectName(QStringLiteral("lineEdit_mail"));
    // Stays disabled until the mail box is ticked; the toggled slots enable it. At most 128
    // characters can be typed.
    lineEdit_mail->setEnabled(false);
    lineEdit_mail->setMaxLength(128);
    tellVelmoraLayout->addWidget(lineEdit_mail, 3, 0);
    feedbackLayout->addWidget(widget_tellVelmora);
    stackedWidget->addWidget(pageFeedback);

    pageDetails = new QWidget();
    pageDetails->setObjectName(QStringLiteral("pageDetails"));
    detailsLayout = new QVBoxLayout(pageDetails);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    detailsTopRow = new QHBoxLayout();
    label_details = new QLabel(pageDetails);
    label_details->setObjectName(QStringLiteral("label_details"));
    label_details->setTextFormat(Qt::PlainText);
    detailsTopRow->addWidget(label_details);
    detailsTopRow->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton_GiveFeedback = button(pageDetails, "pushButton_GiveFeedback");
    detailsTopRow->addWidget(pushButton_GiveFeedback);
    detailsLayout->addLayout(detailsTopRow);
    plainTextEdit_details = new QPlainTextEdit(pageDetails);
    plainTextEdit_details->setObjectName(QStringLiteral("plainTextEdit_details"));
    plainTextEdit_details->setReadOnly(true);
    plainTextEdit_details->setAcceptDrops(false);
    plainTextEdit_details->setMouseTracking(false);
    plainTextEdit_details->setToolTip(QString());
    // No wrapping, so each stack frame stays on one row.
    plainTextEdit_details->setLineWrapMode(QPlainTextEdit::NoWrap);
    detailsLayout->addWidget(plainTextEdit_details);
    stackedWidget->addWidget(pageDetails);
    gridLayout->addWidget(stackedWidget, 2, 0);

    buttonRow = new QHBoxLayout();
    label_reportWillBeSent = new QLabel(dialog);
    label_reportWillBeSent->setObjectName(QStringLiteral("label_reportWillBeSent"));
    label_reportWillBeSent->setTextInteractionFlags(Qt::NoTextInteraction);
    label_reportWillBeSent->setTextFormat(Qt::PlainText);
    buttonRow->addWidget(label_reportWillBeSent);
    buttonRow->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton_close = button(dialog, "pushButton_close");
    buttonRow->addWidget(pushButton_close);
    pushButton_restart = button(dialog, "pushButton_restart");
    buttonRow->addWidget(pushButton_restart);
    gridLayout->addLayout(buttonRow, 3, 0);

    retranslateUi(dialog);
    // Index 0 is the feedback page, the first one added.
    stackedWidget->setCurrentIndex(0);
    // Connects each on_<objectName>_<signal> slot of the dialog, such as
    // on_checkBox_mailMe_toggled, to that child's signal.
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_CrashReportWindowClass::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(text("Velmora Crash Reporter"));
    label_Title1->setText(text("Velmora experienced errors."));
    label_Title2->setText(text("Velmora has encountered a problem and crashed. You can send us a report of this crash, "
                               "so we can identify the problem and find a solution. Let us know what you did before "
                               "this crash happened and we can help you better.")
                          + QLatin1Char('\n') + text("Thank you and sorry for the inconvenience."));
    checkBox_tellVelmora->setText(text("Send Velmora my crash report"));
    pushButton_seeDetails->setText(text("View crash report details"));
    labelCommentsHeader->setText(text("You can add comments about what you did before Velmora stopped here :"));
    checkBox_mailMe->setText(text("Mail me with news about this issue"));
    // A hint, never a value: it is not sent.
    lineEdit_mail->setPlaceholderText(text("Please enter your e-mail address here..."));
    pushButton_GiveFeedback->setText(text("<< Back"));
    label_reportWillBeSent->setText(text("The crash report will be sent to Velmora"));
    pushButton_close->setText(text("Close"));
    pushButton_restart->setText(text("Restart Velmora"));
}

void Ui_ReportInProgressDialogClass::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("ReportInProgressDialogClass"));
    dialog->resize(289, 107);
    verticalLayout = new QVBoxLayout(dialog);
    progressBar = new QProgressBar(dialog);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    // A maximum of 0 turns the bar into a busy indicator with no percentage.
    progressBar->setMaximum(0);
    progressBar->setValue(-1);
    verticalLayout->addWidget(progressBar);
    labelSendingReport = new QLabel(dialog);
    labelSendingReport->setObjectName(QStringLiteral("labelSendingReport"));
    labelSendingReport->setAlignment(Qt::AlignCenter);
    verticalLayout->addWidget(labelSendingReport);
    buttonRow = new QHBoxLayout();
    buttonRow->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonCancel = new QPushButton(dialog);
    buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    buttonRow->addWidget(buttonCancel);
    verticalLayout->addLayout(buttonRow);
    retranslateUi(dialog);
}

void Ui_ReportInProgressDialogClass::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QStringLiteral("Dialog"));
    labelSendingReport->setText(QCoreApplication::translate("ReportInProgressDialogClass", "Sending the report..."));
    buttonCancel->setText(QCoreApplication::translate("ReportInProgressDialogClass", "Cancel"));
}

namespace desktop_ui {

ReportInProgressDialog::ReportInProgressDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    Platform::getInstance()->resetWindowIcon(this);
    Platform::getInstance()->setWindowShortcuts(this);
    // Wired explicitly, since this dialog's setupUi does not call connectSlotsByName.
    connect(buttonCancel, &QPushButton::clicked, this, &ReportInProgressDialog::onCancelButtonClicked);
}

void ReportInProgressDialog::onCancelButtonClicked()
{
    // The flag is read by sendReport after exec returns; close ends that exec.
    m_canceled = true;
    close();
}

// send and restart are stored as references, so the caller's two variables must outlive the
// window.
CrashReportWindow::CrashReportWindow(const QString& dumpPath, const QString& logPath, bool& send, bool& restart,
                                     QWidget* parent)
    : QDialog(parent)
    , m_dumpPath(dumpPath)
    , m_logPath(logPath)
    , m_send(send)
    , m_restart(restart)
{
    setupUi(this);
    Platform::getInstance()->resetWindowIcon(this);
    Platform::getInstance()->setWindowShortcuts(this);

    // A null output pointer only checks the dump; the bytes are read later, when the details page
    // first opens.
    const crash::DumpCheck check = crash::readDumpFile(
        QFile::encodeName(dumpPath).toStdString(),
        QFile::encodeName(settings::SettingsManager::getVelmoraDirectory()).toStdString(), nullptr);
    m_hasReport = check == crash::DumpCheck::Ok;
    // What the user did before the crash goes here first.
    plainTextEdit_comments->setFocus();
    // Only the dump's file name is shown, not its directory.
    label_details->setText(text("Crash report: %1").arg(QFileInfo(dumpPath).fileName()));
    if (!m_hasReport) {
        LOG_ENTRY(WARNING) << "Crash reporter: " << dumpPath << " is no crash dump of ours; nothing is sent";
        // Unticking comes before disabling and fires the toggled slot, which clears m_send and the
        // status line; the status below is set afterwards so that the slot does not wipe it.
        checkBox_tellVelmora->setChecked(false);
        checkBox_tellVelmora->setEnabled(false);
        showStatus(text("There is no crash report to send."), false);
    }
}

QString CrashReportWindow::getEmail() const
{
    return checkBox_mailMe->isChecked() ? lineEdit_mail->text().trimmed() : QString();
}

QString CrashReportWindow::getComments() const
{
    // Empty unless sending is ticked.
    return checkBox_tellVelmora->isChecked() ? plainTextEdit_comments->toPlainText() : QString();
}

QString CrashReportWindow::framesText() const
{
    std::string bytes;
    crash::Dump dump;
    // Reads the dump again, this time with its bytes; a failed read or parse yields an empty
    // string, and the details page then shows only the log.
    if (crash::readDumpFile(QFile::encodeName(m_dumpPath).toStdString(),
                            QFile::encodeName(settings::SettingsManager::getVelmoraDirectory()).toStdString(), &bytes)
            != crash::DumpCheck::Ok
        || !crash::parseDump(bytes, &dump))
        return QString();
    // The four-string arg fills %1 to %4, and each later arg fills the next lowest marker; the
    // fault address is hex with no padding.
    QString out = QStringLiteral("%1 %2.%3 ended by %4 (code %5) at 0x%6, thread %7 of process %8\n")
                      .arg(QString::fromStdString(dump.product), QString::fromStdString(dump.version),
                           QString::fromStdString(dump.build), QString::fromStdString(crash::signalName(dump.signal)))
                      .arg(dump.code)
                      .arg(dump.address, 0, 16)
                      .arg(dump.tid)
                      .arg(dump.pid);
    const std::vector<crash::Frame> frames = crash::resolveFrames(dump);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const crash::Frame& frame = frames[i];
        out += QStringLiteral("#%1  0x%2 %3").arg(i).arg(frame.address, 16, 16, QLatin1Char('0'))
                   .arg(frame.function.empty() ? QStringLiteral("??") : QString::fromStdString(frame.function));
        if (!frame.module.empty())
            out += QStringLiteral(" in ") + QFileInfo(QString::fromStdString(frame.module)).fileName();
        if (!frame.sourceFile.empty())
            out += QStringLiteral(" at %1:%2").arg(QFileInfo(QString::fromStdString(frame.sourceFile)).fileName())
                       .arg(frame.line);
        out += QLatin1Char('\n');
    }
    // The trailing blank line separates the frames from the log text that load appends.
    return out + QLatin1Char('\n');
}

bool CrashReportWindow::load(const QString& logPath)
{
    QString details = framesText();
    QFile file(logPath);
    // The return value reports only whether the log was read; the frames are shown either way.
    const bool loaded = file.exists() && file.open(QIODevice::ReadOnly);
    if (loaded) {
        QByteArray bytes = file.readAll();
        // Keeps only the text before the first NUL byte: a 100-byte log with a NUL at offset 40
        // keeps 40 bytes.
        const int zero = bytes.indexOf('\0');
        if (zero >= 0)
            bytes.truncate(zero);
        details += QString::fromLocal8Bit(bytes);
    }
    plainTextEdit_details->setPlainText(details);
    return loaded;
}

void CrashReportWindow::showStatus(const QString& status, bool error)
{
    label_reportWillBeSent->setText(status);
    // After a dynamic property changes, unpolish then polish makes the style sheet re-match its
    // property selectors.
    label_reportWillBeSent->setProperty("style", error ? QStringLiteral("errorMessage") : QString());
    label_reportWillBeSent->style()->unpolish(label_reportWillBeSent);
    label_reportWillBeSent->style()->polish(label_reportWillBeSent);
}

void CrashReportWindow::on_checkBox_tellVelmora_stateChanged(int) {}

void CrashReportWindow::on_checkBox_tellVelmora_toggled(bool on)
{
    pushButton_seeDetails->setEnabled(on);
    checkBox_mailMe->setEnabled(on);
    labelCommentsHeader->setEnabled(on);
    plainTextEdit_comments->setEnabled(on);
    // The mail field is usable only when both sending and the mail box are ticked.
    lineEdit_mail->setEnabled(on && checkBox_mailMe->isChecked());
    plainTextEdit_comments->selectAll();
    plainTextEdit_comments->setFocus();
    showStatus(on ? QStringLiteral("The crash report will be sent to Velmora") : QString(), false);
    // Writes through to the caller's variable.
    m_send = on;
}

void CrashReportWindow::on_checkBox_mailMe_toggled(bool on)
{
    lineEdit_mail->setEnabled(on);
    if (on) {
        lineEdit_mail->selectAll();
        lineEdit_mail->setFocus();
    }
}

void CrashReportWindow::on_pushButton_seeDetails_clicked()
{
    // Loaded once; the flag is set even when the log could not be read, so a missing log is not
    // retried.
    if (!m_detailsLoaded) {
        load(m_logPath);
        m_detailsLoaded = true;
    }
    stackedWidget->setCurrentWidget(pageDetails);
}

void CrashReportWindow::on_pushButton_GiveFeedback_clicked()
{
    stackedWidget->setCurrentWidget(pageFeedback);
}

void CrashReportWindow::on_pushButton_close_clicked()
{
    // The restart choice is recorded before sending, since sendReport reads it.
    m_restart = false;
    sendReport();
}

void CrashReportWindow::on_pushButton_restart_clicked()
{
    m_restart = true;
    sendReport();
}

void CrashReportWindow::sendReport()
{
    // If any one of these fails, the window closes without sending anything.
    if (!m_send || !m_hasReport || !checkBox_tellVelmora->isChecked()) {
        close();
        return;
    }
    const QString email = getEmail();
    // The address is checked only when the mail box is ticked; on failure the window stays open
    // with the field selected.
    if (checkBox_mailMe->isChecked() && !Validator().validateEmail(email)) {
        showStatus(text("Please enter a valid e-mail address, or untick the mail box."), true);
        lineEdit_mail->selectAll();
        lineEdit_mail->setFocus();
        return;
    }
    QBreakpad* breakpad = QBreakpad::getInstance();
    // While an upload is already under way the click does nothing and the window stays open.
    if (breakpad->busy())
        return;
    breakpad->report(m_dumpPath, m_logPath, email, getComments());
    if (m_restart) {
        // The upload goes on in the restarted client.
        close();
        return;
    }
    // UniqueConnection keeps repeated clicks from connecting the completion slot more than once.
    connect(breakpad, &QBreakpad::completed, this, &CrashReportWindow::on_report_completed, Qt::UniqueConnection);
    // exec below runs a nested event loop, so a second click can arrive while the dialog is open;
    // it must not open another one.
    if (m_progress)
        return;
    m_progress = new ReportInProgressDialog(this);
    m_progress->setSizeGripEnabled(false);
    // A sheet here is a window-modal dialog: it holds this window only.
    Platform::getInstance()->setSheetWindow(m_progress, false);
    // Blocks until the progress dialog closes, either through Cancel or through
    // on_report_completed.
    m_progress->exec();
    if (m_progress->isCanceled()) {
        // Disconnects first, so a completion arriving after the cancel never reaches
        // on_report_completed.
        disconnect(breakpad, &QBreakpad::completed, this, &CrashReportWindow::on_report_completed);
        breakpad->cancel();
        if (isVisible())
            close();
    }
    // Deletion is deferred to the event loop, and the pointer is cleared so the next sendReport
    // builds a fresh dialog.
    m_progress->deleteLater();
    m_progress = nullptr;
}

void CrashReportWindow::on_report_completed(bool success)
{
    // Closing the progress dialog makes its exec in sendReport return.
    if (m_progress)
        m_progress->close();
    if (success) {
        if (isVisible())
            close();
        return;
    }
    // Nothing sends a kept report later: say where it stays, so the user can
    // send it by other means.
    showStatus(text("The crash report could not be sent. It stays in %1.")
                   .arg(QDir::toNativeSeparators(m_dumpPath)),
               true);
}

} // namespace desktop_ui
