// Stand-ins for the own-profile window and the change of password until
// they are built: plain windows with the operations the window opener uses.
#pragma once

#include "ui/toolkit/standinwindow.h"

class QLineEdit;

namespace desktop_ui {

class SettingProfileWidget : public StandInWindow
{
    Q_OBJECT
public:
    explicit SettingProfileWidget(QWidget* parent);
};

class SettingProfileWidgetController : public StandInWindowController
{
    Q_OBJECT
public:
    explicit SettingProfileWidgetController(SettingProfileWidget* widget);
};

// The change-password dialog: exec() answers 1 once the user confirmed a
// new password, which newPassword() then gives.
class ChangePasswordWindowController : public QObject
{
    Q_OBJECT
public:
    ChangePasswordWindowController(QWidget* parent, const QString& currentPassword);
    ~ChangePasswordWindowController() override;
    int exec();
    void close();
    QString newPassword() const;
    QDialog* dialog() const { return m_dialog; }

private:
    QPointer<QDialog> m_dialog;
    QLineEdit* m_field = nullptr;
};

} // namespace desktop_ui
