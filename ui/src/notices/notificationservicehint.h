// Said once when the desktop has no notification service: pop-ups cannot
// be shown. "Do not show this again" is written to the application setting
// "GrowlInstallationWarning" (false while ticked) the moment it changes.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QT_BEGIN_NAMESPACE

class Ui_NotificationServiceHint
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* lblIcon = nullptr;
    QVBoxLayout* textLayout = nullptr;
    QLabel* lblHeader = nullptr;
    QLabel* lblInstructions = nullptr;
    QCheckBox* chkShow = nullptr;
    QHBoxLayout* buttonLayout = nullptr;
    QPushButton* btnClose = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui {
class NotificationServiceHint : public Ui_NotificationServiceHint
{
};
} // namespace Ui

QT_END_NAMESPACE

namespace desktop_ui {

class NotificationServiceHint : public QDialog, public Ui::NotificationServiceHint
{
    Q_OBJECT
public:
    // Top-level, not modal, deleted when closed.
    NotificationServiceHint();

protected:
    void changeEvent(QEvent* event) override;

private Q_SLOTS:
    void on_btnClose_clicked();
    void on_chkShow_toggled(bool checked);
};

} // namespace desktop_ui
