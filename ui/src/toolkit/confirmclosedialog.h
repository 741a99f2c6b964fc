// The question asked before a window with several tabs is closed: "Close
// all" or "Cancel", with a do-not-ask-again box. The end of the session
// answers it with "Close all".
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "error_codes/errorcodes.h"

QT_BEGIN_NAMESPACE

class Ui_ConfirmCloseDialogClass
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* frmHeader = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QLabel* lblMessage = nullptr;
    QCheckBox* chkBoxDoNotAskAgain = nullptr;
    QSpacerItem* verticalSpacer = nullptr;
    QFrame* frmButtons = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QPushButton* btnCloseAll = nullptr;
    QPushButton* btnCancel = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui {
class ConfirmCloseDialogClass : public Ui_ConfirmCloseDialogClass
{
};
} // namespace Ui

QT_END_NAMESPACE

namespace desktop_ui {

class ConfirmCloseDialog : public QDialog, public Ui::ConfirmCloseDialogClass
{
    Q_OBJECT
public:
    explicit ConfirmCloseDialog(QWidget* parent = nullptr);
    ~ConfirmCloseDialog() override;

    bool isDoNotAskNextTimeChecked() const;

private Q_SLOTS:
    void onCloseAllClicked();
    void onCancelClicked();
    void onSessionEnded(error_codes::SessionEndedCause cause);
};

} // namespace desktop_ui
