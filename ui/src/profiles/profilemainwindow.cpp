/*
 * Builds the profile dialog in code and sets up its window behaviour. setupUi stacks two pages in
 * a QStackedWidget, the view page with the fixed-height header above the body and the
 * phone-contact editor, over a button strip with Cancel and Save, and starts on the view page. The
 * constructor sets the window flags, the platform icon, shortcuts and task-bar handling, and adds
 * an Escape shortcut that closes the window. Because the dialog deletes itself on close, closing
 * ends in the destructor, which emits notifyDestroying before undoing the task-bar setting;
 * closeEvent emits notifyClose before the close is handled.
 */
#include "ui/profiles/profilemainwindow.h"

#include "logging/logmanager.h"
#include "ui/linux/platform.h"
#include "ui/profiles/editphonecontactwidget.h"
#include "ui/profiles/profilebodywidget.h"
#include "ui/profiles/profileheaderwidget.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace desktop_ui {

namespace {
// Looks up each string of this file in the form class's translation context, the same context the
// window controller uses.
QString profileTr(const char* text)
{
    return QCoreApplication::translate("ProfileMainWindowClass", text);
}
} // namespace

void Ui_ProfileMainWindowClass::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("ProfileMainWindowClass"));
    // Equal minimum and maximum pin the width at 316; the height may range from 248 to 999 until
    // the controllers fix it.
    dialog->resize(316, 295);
    dialog->setMinimumSize(316, 248);
    dialog->setMaximumSize(316, 999);
    gridLayout_2 = new QGridLayout(dialog);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setSpacing(0);
    gridLayout_2->setContentsMargins(0, 0, 0, 0);
    frmBody = new QFrame(dialog);
    frmBody->setObjectName(QStringLiteral("frmBody"));
    frmBody->setFrameShape(QFrame::StyledPanel);
    frmBody->setFrameShadow(QFrame::Raised);
    verticalLayout = new QVBoxLayout(frmBody);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    stackedWidget = new QStackedWidget(frmBody);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    wdgProfileView = new QWidget();
    wdgProfileView->setObjectName(QStringLiteral("wdgProfileView"));
    verticalLayout_2 = new QVBoxLayout(wdgProfileView);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    headerWidget = new ProfileHeaderWidget(wdgProfileView);
    headerWidget->setObjectName(QStringLiteral("headerWidget"));
    // Header held at 66 and body at 164 make the view page 230 high, and the 32-high button strip
    // brings the content to 262.
    headerWidget->setMinimumHeight(66);
    headerWidget->setMaximumHeight(66);
    verticalLayout_2->addWidget(headerWidget);
    bodyWidget = new ProfileBodyWidget(wdgProfileView);
    bodyWidget->setObjectName(QStringLiteral("bodyWidget"));
    bodyWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    bodyWidget->setMinimumHeight(164);
    bodyWidget->setMaximumHeight(164);
    verticalLayout_2->addWidget(bodyWidget);
    stackedWidget->addWidget(wdgProfileView);
    // Made without parent: the stack takes it as a page, not a window.
    wdgPhoneEdit = new EditPhoneContactWidget(nullptr);
    wdgPhoneEdit->setObjectName(QStringLiteral("wdgPhoneEdit"));
    stackedWidget->addWidget(wdgPhoneEdit);
    verticalLayout->addWidget(stackedWidget);
    frmButtons = new QFrame(frmBody);
    frmButtons->setObjectName(QStringLiteral("frmButtons"));
    frmButtons->setMinimumHeight(32);
    // Height held at 32; the width cap of 400 exceeds the dialog's 316, so only the height limit
    // has effect.
    frmButtons->setMaximumSize(400, 32);
    frmButtons->setFrameShape(QFrame::NoFrame);
    frmButtons->setLineWidth(0);
    horizontalLayout = new QHBoxLayout(frmButtons);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(7);
    // 17 on the right keeps the buttons off the dialog's edge, and the expanding spacer before
    // them pushes both buttons to the right.
    horizontalLayout->setContentsMargins(0, 0, 17, 0);
    horizontalSpacer = new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);
    btnCancel = new QPushButton(frmButtons);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    btnCancel->setMinimumHeight(21);
    // A zero icon size leaves the button showing its text only.
    btnCancel->setIconSize(QSize(0, 0));
    horizontalLayout->addWidget(btnCancel);
    btnSave = new QPushButton(frmButtons);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setMinimumHeight(20);
    horizontalLayout->addWidget(btnSave);
    verticalLayout->addWidget(frmButtons);
    gridLayout_2->addWidget(frmBody, 0, 0);
    stackedWidget->setCurrentIndex(0);
    retranslateUi(dialog);
}

void Ui_ProfileMainWindowClass::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(profileTr("User profile"));
    btnCancel->setText(profileTr("Cancel"));
    btnSave->setText(profileTr("Save"));
}

ProfileMainWindow::ProfileMainWindow(QWidget* parent)
    : QDialog(parent)
{
    LOG_ENTRY(MEMORY) << "ProfileMainWindow";
    // Closing the dialog deletes it, so holders must guard their pointers; the controllers keep it
    // in a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    // CustomizeWindowHint turns off the default decorations, so only the title, minimise and close
    // hints listed here apply and there is no maximise button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint
                   | Qt::WindowCloseButtonHint);
    setupUi(this);
    Platform::getInstance()->setWindowIcon(this, ImageGenerator::WindowIconType(0));
    Platform::getInstance()->setWindowShortcuts(this);
    Platform::getInstance()->setDisableInTaskBar(this);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Window context: Escape works anywhere in this window, the editor page included.
    escape->setContext(Qt::WindowShortcut);
    // QWidget::close runs closeEvent, so Escape also emits notifyClose.
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

ProfileMainWindow::~ProfileMainWindow()
{
    Q_EMIT notifyDestroying();
    // Undoes setDisableInTaskBar from the constructor.
    Platform::getInstance()->cleanUpDisableInTaskBar(this);
    LOG_ENTRY(MEMORY) << "~ProfileMainWindow";
}

void ProfileMainWindow::setWindowSizeGripEnabled(const bool& enabled)
{
    // Wraps QDialog::setSizeGripEnabled; the controller's fixHeight switches the grip on and then
    // off.
    setSizeGripEnabled(enabled);
}

void ProfileMainWindow::closeEvent(QCloseEvent* event)
{
    // Emitted for every close that reaches this event, whether from the close button, Escape or
    // the controller's close().
    Q_EMIT notifyClose();
    // The plain widget handling: the dialog's reject is not run.
    QWidget::closeEvent(event);
}

} // namespace desktop_ui
