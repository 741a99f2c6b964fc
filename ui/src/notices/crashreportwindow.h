// The crash reporter window: the only window of a copy of the client started
// with --report after a crash. The user chooses whether the report goes out,
// may add comments and an address for news about the issue, looks at the
// crash's frames and the log, and then ends ("Close") or goes on into a
// normal start ("Restart Velmora"). Nothing is sent unless the user presses
// one of those two with "Send Velmora my crash report" ticked; the window's
// own close and Escape send nothing.
#pragma once

#include <QDialog>
#include <QString>

QT_BEGIN_NAMESPACE
class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpacerItem;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

class Ui_CrashReportWindowClass
{
public:
    QGridLayout* gridLayout = nullptr;
    QLabel* label_Title1 = nullptr;
    QLabel* label_Title2 = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    QWidget* pageFeedback = nullptr;
    QVBoxLayout* feedbackLayout = nullptr;
    QHBoxLayout* feedbackTopRow = nullptr;
    QCheckBox* checkBox_tellVelmora = nullptr;
    QPushButton* pushButton_seeDetails = nullptr;
    QWidget* widget_tellVelmora = nullptr;
    QGridLayout* tellVelmoraLayout = nullptr;
    QLabel* labelCommentsHeader = nullptr;
    QPlainTextEdit* plainTextEdit_comments = nullptr;
    QCheckBox* checkBox_mailMe = nullptr;
    QLineEdit* lineEdit_mail = nullptr;
    QWidget* pageDetails = nullptr;
    QVBoxLayout* detailsLayout = nullptr;
    QHBoxLayout* detailsTopRow = nullptr;
    QLabel* label_details = nullptr;
    QPushButton* pushButton_GiveFeedback = nullptr;
    QPlainTextEdit* plainTextEdit_details = nullptr;
    QHBoxLayout* buttonRow = nullptr;
    QLabel* label_reportWillBeSent = nullptr;
    QPushButton* pushButton_close = nullptr;
    QPushButton* pushButton_restart = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class Ui_ReportInProgressDialogClass
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* labelSendingReport = nullptr;
    QHBoxLayout* buttonRow = nullptr;
    QPushButton* buttonCancel = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui {
class CrashReportWindowClass : public Ui_CrashReportWindowClass
{
};
class ReportInProgressDialogClass : public Ui_ReportInProgressDialogClass
{
};
} // namespace Ui

QT_END_NAMESPACE

namespace desktop_ui {

class ReportInProgressDialog : public QDialog, public Ui::ReportInProgressDialogClass
{
    Q_OBJECT
public:
    explicit ReportInProgressDialog(QWidget* parent);
    bool isCanceled() const { return m_canceled; }

public Q_SLOTS:
    void onCancelButtonClicked();

private:
    bool m_canceled = false;
};

class CrashReportWindow : public QDialog, public Ui::CrashReportWindowClass
{
    Q_OBJECT
public:
    // The send flag follows the send box (and is false when there is no
    // dump of ours to send); the restart flag is set by Close (false) and
    // Restart (true).
    CrashReportWindow(const QString& dumpPath, const QString& logPath, bool& send, bool& restart,
                      QWidget* parent = nullptr);

    // The address when "Mail me..." is ticked, else empty.
    QString getEmail() const;
    // The comments when the report is to be sent, else empty.
    QString getComments() const;
    // Puts the dump's frames and the log file on the details page.
    bool load(const QString& logPath);
    void sendReport();

    // Whether the file given with --report is a dump of ours that can go.
    bool hasReport() const { return m_hasReport; }
    ReportInProgressDialog* progressSheet() const { return m_progress; }

public Q_SLOTS:
    void on_checkBox_tellVelmora_stateChanged(int);
    void on_checkBox_tellVelmora_toggled(bool on);
    void on_checkBox_mailMe_toggled(bool on);
    void on_pushButton_seeDetails_clicked();
    void on_pushButton_close_clicked();
    void on_pushButton_restart_clicked();
    void on_pushButton_GiveFeedback_clicked();

public:
    // Connected to QBreakpad::completed while the progress sheet is up.
    void on_report_completed(bool success);

private:
    void showStatus(const QString& text, bool error);
    QString framesText() const;

    QString m_dumpPath;
    QString m_logPath;
    bool& m_send;
    bool& m_restart;
    bool m_detailsLoaded = false;
    bool m_hasReport = false;
    ReportInProgressDialog* m_progress = nullptr;
};

} // namespace desktop_ui
