/*
 * Builds and drives the change-password dialog. setupUi lays out three password fields and two
 * message lines, and connectSlotsByName wires the on_<name>_<signal> slots by object name, so the
 * names set here and the slot names must agree. Each slot re-emits a plain signal. The controller
 * re-validates all three fields on each keystroke to enable OK, and on OK it keeps the new
 * password before ending the dialog with result 1.
 */
#include "ui/preferences/changepasswordwindow.h"

#include "logging/logmanager.h"
#include "session_manager/sessionmanager.h"
#include "ui/linux/platform.h"
#include "ui/toolkit/validator.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace desktop_ui {

namespace {

QString passwordText(const char* text)
{
    return QCoreApplication::translate("ChangePasswordWindowClass", text);
}

// An error line: plain text, so a message is never read as rich text; wrapped, because it spans
// both grid columns; and tagged with a "style" property that a style sheet can select on.
QLabel* messageLine(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("style", QStringLiteral("errorMessage"));
    return label;
}

// The object name matters: connectSlotsByName finds the on_<name>_textChanged slots through it.
QLineEdit* passwordField(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

} // namespace

void Ui_ChangePasswordWindowClass::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("ChangePasswordWindowClass"));
    // Equal minimum and maximum sizes fix the dialog at 342 by 196, so it cannot be resized.
    dialog->setMinimumSize(342, 196);
    dialog->setMaximumSize(342, 196);
    dialog->resize(342, 196);
    dialog->setSizeGripEnabled(false);
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    currentPasswordLbl = new QLabel(dialog);
    currentPasswordLbl->setObjectName(QStringLiteral("currentPasswordLbl"));
    gridLayout->addWidget(currentPasswordLbl, 0, 0);
    currentPasswordInput = passwordField(dialog, "currentPasswordInput");
    gridLayout->addWidget(currentPasswordInput, 0, 1);
    oldPasswordInfo = messageLine(dialog, "oldPasswordInfo");
    QFont small = oldPasswordInfo->font();
    small.setPointSize(10);
    oldPasswordInfo->setFont(small);
    gridLayout->addWidget(oldPasswordInfo, 1, 0, 1, 2);
    newPasswordLbl_0 = new QLabel(dialog);
    newPasswordLbl_0->setObjectName(QStringLiteral("newPasswordLbl_0"));
    gridLayout->addWidget(newPasswordLbl_0, 2, 0);
    newPasswordInput = passwordField(dialog, "newPasswordInput");
    gridLayout->addWidget(newPasswordInput, 2, 1);
    newPasswordLbl_1 = new QLabel(dialog);
    newPasswordLbl_1->setObjectName(QStringLiteral("newPasswordLbl_1"));
    gridLayout->addWidget(newPasswordLbl_1, 3, 0);
    confirmNewPasswordInput = passwordField(dialog, "confirmNewPasswordInput");
    gridLayout->addWidget(confirmNewPasswordInput, 3, 1);
    newPasswordInfo = messageLine(dialog, "newPasswordInfo");
    QFont lucida(QStringLiteral("Lucida Grande"));
    lucida.setPointSize(10);
    newPasswordInfo->setFont(lucida);
    gridLayout->addWidget(newPasswordInfo, 4, 0, 1, 2);
    verticalLayout->addLayout(gridLayout);

    widget = new QWidget(dialog);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setFixedHeight(42);
    horizontalLayout = new QHBoxLayout(widget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    cancelBtn = new QPushButton(widget);
    cancelBtn->setObjectName(QStringLiteral("cancelBtn"));
    // Without auto-default, Cancel does not take Return while it has focus, so Return goes to the
    // default OK button.
    cancelBtn->setAutoDefault(false);
    horizontalLayout->addWidget(cancelBtn);
    okBtn = new QPushButton(widget);
    okBtn->setObjectName(QStringLiteral("okBtn"));
    // OK starts disabled; onTextChange enables it only once validatePassword accepts all three
    // fields.
    okBtn->setEnabled(false);
    okBtn->setDefault(true);
    horizontalLayout->addWidget(okBtn);
    verticalLayout->addWidget(widget);

    QWidget::setTabOrder(currentPasswordInput, newPasswordInput);
    QWidget::setTabOrder(newPasswordInput, confirmNewPasswordInput);
    QWidget::setTabOrder(confirmNewPasswordInput, okBtn);
    QWidget::setTabOrder(okBtn, cancelBtn);
    retranslateUi(dialog);
    // This must come after the widgets exist and carry their names, or the on_..._clicked and
    // on_..._textChanged slots stay unconnected.
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_ChangePasswordWindowClass::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(passwordText("Change password"));
    currentPasswordLbl->setText(passwordText("Current password:"));
    newPasswordLbl_0->setText(passwordText("New password:"));
    newPasswordLbl_1->setText(passwordText("Confirm new password:"));
    cancelBtn->setText(passwordText("Cancel"));
    okBtn->setText(passwordText("OK"));
}

ChangePasswordWindow::ChangePasswordWindow(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    Platform::getInstance()->resetWindowIcon(this);
    Platform::getInstance()->setWindowShortcuts(this);
    Platform::getInstance()->setSheetWindow(this, true);
    Platform::getInstance()->removeWhatsThisIcon(this);
}

// Clearing a non-empty field emits textChanged and so re-runs the controller's check. The messages
// are cleared first, and because validatePassword returns early on an empty field, they stay empty
// and OK ends up disabled.
void ChangePasswordWindow::clearErrorMesage()
{
    oldPasswordInfo->clear();
    newPasswordInfo->clear();
    currentPasswordInput->clear();
    newPasswordInput->clear();
    confirmNewPasswordInput->clear();
    currentPasswordInput->setFocus(Qt::OtherFocusReason);
}

void ChangePasswordWindow::done(int result)
{
    // QDialog::done runs first, so the exec loop ends with the result; the fields are emptied
    // afterwards.
    QDialog::done(result);
    clearErrorMesage();
}

void ChangePasswordWindow::on_currentPasswordInput_textChanged(const QString&)
{
    Q_EMIT notifyOldPasswordEnter();
}

void ChangePasswordWindow::on_newPasswordInput_textChanged(const QString&)
{
    Q_EMIT notifyNewPasswordInput();
}

void ChangePasswordWindow::on_confirmNewPasswordInput_textChanged(const QString&)
{
    Q_EMIT notifyNewPasswordReInput();
}

// The signal reaches the controller directly, so it copies the new password and calls done(1)
// before the fields are cleared here.
void ChangePasswordWindow::on_okBtn_clicked()
{
    Q_EMIT notifyButtonOk();
    clearErrorMesage();
}

void ChangePasswordWindow::on_cancelBtn_clicked()
{
    done(0);
    clearErrorMesage();
}

// The new password starts as the current one, so getNewPassword returns the current password
// unless OK was accepted.
ChangePasswordWindowController::ChangePasswordWindowController(QWidget* parent, const QString& currentPassword)
    : m_window(new ChangePasswordWindow(parent))
    , m_currentPassword(currentPassword)
    , m_newPassword(currentPassword)
{
    LOG_ENTRY(MEMORY) << "ChangePasswordWindowController()";
    // Keeps m_window null once the dialog is deleted by anyone else, such as its parent; every
    // method checks it first.
    connect(m_window.data(), &QObject::destroyed, this, &ChangePasswordWindowController::onWindowDestroyed);
    m_window->setSizeGripEnabled(false);
    connect(m_window.data(), &ChangePasswordWindow::notifyOldPasswordEnter, this,
            &ChangePasswordWindowController::onTextChange);
    connect(m_window.data(), &ChangePasswordWindow::notifyNewPasswordInput, this,
            &ChangePasswordWindowController::onTextChange);
    connect(m_window.data(), &ChangePasswordWindow::notifyNewPasswordReInput, this,
            &ChangePasswordWindowController::onTextChange);
    connect(m_window.data(), &ChangePasswordWindow::notifyButtonOk, this, &ChangePasswordWindowController::onButtonOk);
}

ChangePasswordWindowController::~ChangePasswordWindowController()
{
    LOG_ENTRY(MEMORY) << "~ChangePasswordWindowController()";
    // A dialog still running returns from its loop once it is gone.
    delete m_window.data();
}

int ChangePasswordWindowController::exec()
{
    if (!m_window)
        return 0;
    // The password the session holds now: after an accepted change the
    // old one no longer counts.
    const QString sessionPassword = session_manager::SessionManager::getInstance()->getPassword();
    // An empty session password keeps the one given to the constructor.
    if (!sessionPassword.isEmpty())
        m_currentPassword = sessionPassword;
    // OK is disabled again for each run, because the fields start empty.
    m_window->okBtn->setEnabled(false);
    // A local guard, because the dialog may be deleted while its modal loop runs (the destructor
    // does so); the result is then reported as 0.
    QPointer<ChangePasswordWindow> window = m_window;
    const int result = window->exec();
    if (!window)
        return 0;
    // Only Accepted (1) counts; any other code passed to done maps to 0.
    return result == 1 ? 1 : 0;
}

void ChangePasswordWindowController::close()
{
    if (m_window)
        m_window->done(0);
}

// The checks run in a fixed order, and each failure writes its message and returns false: an empty
// field (no message), the two new entries differing, a wrong current password, Validator refusing
// the new password, and new equal to current. For example, a right current password with "abc"
// entered twice that Validator refuses shows the "not valid" message on the new-password line.
bool ChangePasswordWindowController::validatePassword()
{
    if (!m_window) {
        LOG_ENTRY(ERROR) << "ChangePasswordWindowController::validatePassword window null";
        return false;
    }
    const QString current = m_window->currentPasswordInput->text();
    const QString fresh = m_window->newPasswordInput->text();
    const QString confirmation = m_window->confirmNewPasswordInput->text();
    // There is no message for an empty field, so a message from an earlier keystroke stays until a
    // later check clears or replaces it.
    if (current.isEmpty() || fresh.isEmpty() || confirmation.isEmpty())
        return false;
    if (confirmation != fresh) {
        m_window->newPasswordInfo->setText(passwordText("The passwords you entered do not match."));
        return false;
    }
    m_window->newPasswordInfo->clear();
    if (current != m_currentPassword) {
        m_window->oldPasswordInfo->setText(passwordText("The password you entered does not match your current password."));
        return false;
    }
    m_window->oldPasswordInfo->clear();
    if (!Validator().validatePassword(fresh)) {
        m_window->newPasswordInfo->setText(passwordText("The password you entered is not valid."));
        return false;
    }
    m_window->newPasswordInfo->clear();
    // Reached only after Validator accepted the new password; this message goes on the
    // old-password line.
    if (fresh == current) {
        m_window->oldPasswordInfo->setText(passwordText("The new and old password are the same."));
        return false;
    }
    m_window->newPasswordInfo->clear();
    return true;
}

void ChangePasswordWindowController::onTextChange()
{
    if (!m_window) {
        LOG_ENTRY(ERROR) << "ChangePasswordWindowController::onTextChange window null";
        return;
    }
    m_window->okBtn->setEnabled(validatePassword());
}

void ChangePasswordWindowController::onButtonOk()
{
    if (!m_window) {
        LOG_ENTRY(ERROR) << "ChangePasswordWindowController::onButtonOk window null";
        return;
    }
    // Copied before done(1), because done empties every field.
    m_newPassword = m_window->newPasswordInput->text();
    m_window->done(1);
}

void ChangePasswordWindowController::onWindowDestroyed()
{
    m_window = nullptr;
}

} // namespace desktop_ui
