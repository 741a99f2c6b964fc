#include "ui/preferences/settingwindowstandins.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace desktop_ui {

SettingProfileWidget::SettingProfileWidget(QWidget* parent)
    : StandInWindow(QStringLiteral("Profile"), parent)
{
}

SettingProfileWidgetController::SettingProfileWidgetController(SettingProfileWidget* widget)
    : StandInWindowController(widget)
{
}

ChangePasswordWindowController::ChangePasswordWindowController(QWidget* parent, const QString&)
    : m_dialog(new QDialog(parent))
{
    m_dialog->setObjectName(QStringLiteral("Change password"));
    m_dialog->setWindowTitle(QStringLiteral("Change password"));
    auto* layout = new QVBoxLayout(m_dialog);
    m_field = new QLineEdit(m_dialog);
    m_field->setObjectName(QStringLiteral("newPassword"));
    m_field->setEchoMode(QLineEdit::Password);
    layout->addWidget(m_field);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, m_dialog);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, m_dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, m_dialog, &QDialog::reject);
}

ChangePasswordWindowController::~ChangePasswordWindowController()
{
    // m_dialog is a QPointer, so if the parent has already destroyed the dialog this deletes null,
    // which does nothing.
    delete m_dialog;
}

int ChangePasswordWindowController::exec()
{
    if (!m_dialog)
        return 0;
    m_field->clear();
    const int result = m_dialog->exec();
    // Ok with an empty field answers 0, the same as Cancel.
    return result == QDialog::Accepted && !m_field->text().isEmpty() ? 1 : 0;
}

void ChangePasswordWindowController::close()
{
    // reject() ends a running exec() with Rejected, so that exec() answers 0.
    if (m_dialog)
        m_dialog->reject();
}

QString ChangePasswordWindowController::newPassword() const
{
    return m_field ? m_field->text() : QString();
}

} // namespace desktop_ui
