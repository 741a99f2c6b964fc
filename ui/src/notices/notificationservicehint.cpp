/*
 * Builds and runs the dialog that tells the user the desktop has no notification service. The Ui_
 * class lays out an icon, a bold header, wrapped instructions, a checkbox and a Close button, and
 * fills in their texts. The dialog class connects to those widgets by object name and rewrites the
 * texts when the language changes. Toggling the checkbox writes the warning setting at once, so
 * the choice holds whether or not Close is pressed.
 */
#include "ui/notices/notificationservicehint.h"

#include "settings/settingsmanager.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPixmap>

void Ui_NotificationServiceHint::setupUi(QDialog* dialog)
{
    // A name set by the caller is kept; only an unnamed dialog gets the default name.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName("NotificationServiceHint");
    // The size is fixed at 509 by 221 pixels, and the constructor also turns off the size grip.
    dialog->setFixedSize(509, 221);
    verticalLayout = new QVBoxLayout(dialog);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setSpacing(1);
    auto* iconColumn = new QVBoxLayout();
    lblIcon = new QLabel(dialog);
    lblIcon->setObjectName("lblIcon");
    lblIcon->setFixedSize(64, 64);
    lblIcon->setPixmap(QPixmap(QStringLiteral(":/dockicons/online.png")));
    lblIcon->setScaledContents(true);
    iconColumn->addWidget(lblIcon);
    // The stretch keeps the icon at the top of its column as the text column grows.
    iconColumn->addStretch();
    horizontalLayout->addLayout(iconColumn);
    textLayout = new QVBoxLayout();
    textLayout->setSpacing(9);
    lblHeader = new QLabel(dialog);
    lblHeader->setObjectName("lblHeader");
    QFont bold = lblHeader->font();
    bold.setBold(true);
    lblHeader->setFont(bold);
    // Plain text format keeps translated strings from being read as rich text.
    lblHeader->setTextFormat(Qt::PlainText);
    textLayout->addWidget(lblHeader);
    lblInstructions = new QLabel(dialog);
    lblInstructions->setObjectName("lblInstructions");
    lblInstructions->setWordWrap(true);
    lblInstructions->setTextFormat(Qt::PlainText);
    lblInstructions->setAlignment(Qt::AlignJustify | Qt::AlignTop);
    textLayout->addWidget(lblInstructions);
    chkShow = new QCheckBox(dialog);
    chkShow->setObjectName("chkShow");
    textLayout->addWidget(chkShow);
    horizontalLayout->addLayout(textLayout);
    verticalLayout->addLayout(horizontalLayout);
    verticalLayout->addStretch();
    buttonLayout = new QHBoxLayout();
    buttonLayout->addStretch();
    btnClose = new QPushButton(dialog);
    btnClose->setObjectName("btnClose");
    btnClose->setDefault(true);
    buttonLayout->addWidget(btnClose);
    verticalLayout->addLayout(buttonLayout);
    // The texts are filled in only after every widget exists, because retranslateUi writes to each
    // of them.
    retranslateUi(dialog);
    // This connects the slots named on_<object>_<signal>, which is why each widget gets an object
    // name; renaming a widget disconnects its slot.
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_NotificationServiceHint::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QString());
    lblIcon->setText(QString());
    lblHeader->setText(QCoreApplication::translate("NotificationServiceHint", "Desktop notifications unavailable"));
    lblInstructions->setText(QCoreApplication::translate(
        "NotificationServiceHint",
        "Velmora shows notifications for chat messages and more through the desktop's notification service, "
        "and none is running.\n\nStart the notification service of your desktop (or install one) to see them."));
    chkShow->setText(QCoreApplication::translate("NotificationServiceHint", "Do not show this again"));
    btnClose->setText(QCoreApplication::translate("NotificationServiceHint", "Close"));
}

namespace desktop_ui {

// With no parent the dialog is its own top-level window, and the flags give it a title bar without
// the usual title-bar buttons.
NotificationServiceHint::NotificationServiceHint()
    : QDialog(nullptr, Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setupUi(this);
    // The dialog is freed when closed, so a caller must not use its pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(false);
}

void NotificationServiceHint::changeEvent(QEvent* event)
{
    // The base class runs first; on a language change, every text is set again from the current
    // translator.
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslateUi(this);
}

void NotificationServiceHint::on_btnClose_clicked()
{
    close();
}

void NotificationServiceHint::on_chkShow_toggled(bool checked)
{
    // The value is stored inverted: ticking the box means do not warn again, so the setting
    // becomes false.
    settings::SettingsManager::setApplicationSetting(settings::GrowlInstallationWarning, !checked);
}

} // namespace desktop_ui
