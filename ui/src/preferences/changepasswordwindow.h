// The change-password dialog: the current password and the new one twice,
// checked while the user types. It changes nothing itself: its opener reads
// the accepted new password and hands it to the service account.
#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace desktop_ui {

class Ui_ChangePasswordWindowClass
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* currentPasswordLbl = nullptr;
    QLineEdit* currentPasswordInput = nullptr;
    QLabel* oldPasswordInfo = nullptr;
    QLabel* newPasswordLbl_0 = nullptr;
    QLineEdit* newPasswordInput = nullptr;
    QLabel* newPasswordLbl_1 = nullptr;
    QLineEdit* confirmNewPasswordInput = nullptr;
    QLabel* newPasswordInfo = nullptr;
    QWidget* widget = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* cancelBtn = nullptr;
    QPushButton* okBtn = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class ChangePasswordWindow : public QDialog, public Ui_ChangePasswordWindowClass
{
    Q_OBJECT
public:
    explicit ChangePasswordWindow(QWidget* parent);

    // Empties both message lines and the three fields, ready for next time.
    void clearErrorMesage();

    // Every end of the dialog (OK, Cancel, Escape, the close button, Ctrl+W,
    // close()) leaves it empty.
    void done(int result) override;

Q_SIGNALS:
    void notifyOldPasswordEnter();
    void notifyNewPasswordInput();
    void notifyNewPasswordReInput();
    void notifyButtonOk();

public Q_SLOTS:
    void on_currentPasswordInput_textChanged(const QString& text);
    void on_newPasswordInput_textChanged(const QString& text);
    void on_confirmNewPasswordInput_textChanged(const QString& text);
    void on_okBtn_clicked();
    void on_cancelBtn_clicked();
};

class ChangePasswordWindowController : public QObject
{
    Q_OBJECT
public:
    ChangePasswordWindowController(QWidget* parent, const QString& currentPassword);
    ~ChangePasswordWindowController() override;

    // 1 after OK, 0 otherwise (and without a dialog). The current password
    // checked is the session's at this call.
    int exec();
    void close();
    bool validatePassword();
    QString getNewPassword() const { return m_newPassword; }
    QString newPassword() const { return m_newPassword; }
    ChangePasswordWindow* dialog() const { return m_window; }

public Q_SLOTS:
    void onTextChange();
    void onButtonOk();
    void onWindowDestroyed();

private:
    QPointer<ChangePasswordWindow> m_window;
    QString m_currentPassword;
    QString m_newPassword;
};

} // namespace desktop_ui
