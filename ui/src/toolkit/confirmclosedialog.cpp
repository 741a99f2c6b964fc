/*
 * Builds the close-confirmation dialog's widgets in code, then connects its buttons and the end of
 * the session to the dialog's result. setupUi must run before anything reads the checkbox or sets
 * the message, because every widget field starts null. "Close all" and the end of the session both
 * accept; "Cancel" ends with result 0. retranslateUi leaves untranslated placeholders in the
 * message and the checkbox, and this dialog never replaces them.
 */
#include "ui/toolkit/confirmclosedialog.h"

#include <QCoreApplication>

#include "logging/logmanager.h"
#include "session_manager/sessionmanager.h"
#include "ui/linux/platform.h"

void Ui_ConfirmCloseDialogClass::setupUi(QDialog* dialog)
{
    // A name the caller already gave is kept; only an unnamed dialog gets the class name.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("ConfirmCloseDialogClass"));
    dialog->resize(410, 120);

    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    // The header frame stacks the message, the checkbox and an expanding spacer. The spacer takes
    // any extra height, so the message and checkbox stay at the top.
    frmHeader = new QFrame(dialog);
    frmHeader->setObjectName(QStringLiteral("frmHeader"));
    frmHeader->setFrameShape(QFrame::StyledPanel);
    frmHeader->setFrameShadow(QFrame::Raised);
    verticalLayout_2 = new QVBoxLayout(frmHeader);
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));

    lblMessage = new QLabel(frmHeader);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
    lblMessage->setWordWrap(true);
    // The owners put window and contact names here.
    lblMessage->setTextFormat(Qt::PlainText);
    verticalLayout_2->addWidget(lblMessage);

    chkBoxDoNotAskAgain = new QCheckBox(frmHeader);
    chkBoxDoNotAskAgain->setObjectName(QStringLiteral("chkBoxDoNotAskAgain"));
    verticalLayout_2->addWidget(chkBoxDoNotAskAgain);

    verticalSpacer = new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_2->addItem(verticalSpacer);
    verticalLayout->addWidget(frmHeader);

    frmButtons = new QFrame(dialog);
    frmButtons->setObjectName(QStringLiteral("frmButtons"));
    // The button bar is fixed at 45 pixels high. 16777215 is Qt's largest widget size, so only the
    // height is capped.
    frmButtons->setMinimumSize(QSize(0, 45));
    frmButtons->setMaximumSize(QSize(16777215, 45));
    frmButtons->setFrameShape(QFrame::StyledPanel);
    frmButtons->setFrameShadow(QFrame::Raised);
    horizontalLayout = new QHBoxLayout(frmButtons);
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    // The expanding spacer pushes both buttons to the right edge, with "Close all" before
    // "Cancel".
    horizontalSpacer = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);
    btnCloseAll = new QPushButton(frmButtons);
    btnCloseAll->setObjectName(QStringLiteral("btnCloseAll"));
    horizontalLayout->addWidget(btnCloseAll);
    btnCancel = new QPushButton(frmButtons);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    horizontalLayout->addWidget(btnCancel);
    verticalLayout->addWidget(frmButtons);

    // Texts are set only after every widget exists, because retranslateUi writes to them.
    // connectSlotsByName then binds any on_<object>_<signal> slots by the object names set above.
    retranslateUi(dialog);
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_ConfirmCloseDialogClass::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("ConfirmCloseDialogClass", "Confirm close"));
    lblMessage->setText(QStringLiteral("Set the text dynamically."));
    chkBoxDoNotAskAgain->setText(QStringLiteral("Set the text dynamically."));
    btnCloseAll->setText(QCoreApplication::translate("ConfirmCloseDialogClass", "Close all"));
    btnCancel->setText(QCoreApplication::translate("ConfirmCloseDialogClass", "Cancel"));
}

namespace desktop_ui {

ConfirmCloseDialog::ConfirmCloseDialog(QWidget* parent)
    : QDialog(parent)
{
    LOG_ENTRY(MEMORY) << "ConfirmCloseDialog";
    setupUi(this);
    // The title bar gets only a close button. Window modality blocks the parent window, not the
    // whole application.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::WindowModal);
    Platform::getInstance()->setWindowIcon(this, ImageGenerator::ONLINE_WINDOW_ICON);
    Platform::getInstance()->setWindowShortcuts(this);
    connect(btnCloseAll, &QPushButton::clicked, this, &ConfirmCloseDialog::onCloseAllClicked);
    connect(btnCancel, &QPushButton::clicked, this, &ConfirmCloseDialog::onCancelClicked);
    // An ended session answers the question with "Close all", so a dialog that is still open
    // closes with the session.
    connect(session_manager::SessionManager::getInstance(), &session_manager::SessionManager::notifySessionEnded, this,
            &ConfirmCloseDialog::onSessionEnded);
}

ConfirmCloseDialog::~ConfirmCloseDialog()
{
    LOG_ENTRY(MEMORY) << "~ConfirmCloseDialog";
}

bool ConfirmCloseDialog::isDoNotAskNextTimeChecked() const
{
    // Only a full check counts; a partially checked box reads as unchecked.
    return chkBoxDoNotAskAgain->checkState() == Qt::Checked;
}

void ConfirmCloseDialog::onCloseAllClicked()
{
    accept();
}

void ConfirmCloseDialog::onCancelClicked()
{
    // done(0) ends exec() with 0, which is the value of QDialog::Rejected.
    done(0);
}

void ConfirmCloseDialog::onSessionEnded(error_codes::SessionEndedCause)
{
    accept();
}

} // namespace desktop_ui
