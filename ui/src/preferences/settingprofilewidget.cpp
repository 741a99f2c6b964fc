/*
 * Builds the profile editor as a separate window. The public section holds the ID, display name,
 * message, gender, birth date, avatar with its buttons, city, state and country. The private
 * section holds email and phone, and a Cancel/OK bar sits below. Helpers make the right-aligned
 * captions, fixed-width line edits and bold section headers. setupUi ends by setting texts and
 * calling connectSlotsByName. The window deletes itself on close, and its destructor first deletes
 * any direct child SettingProfileWidgetController.
 */
#include "ui/preferences/settingprofilewidget.h"

#include "logging/logmanager.h"
#include "ui/calls/phonenumberentrywidget.h"
#include "ui/linux/platform.h"
#include "ui/preferences/settingprofilewidgetcontroller.h"
#include "ui/toolkit/avatarwidget.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace desktop_ui {

namespace {

// Right-aligned caption for the left column of a section grid.
QLabel* captionLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Every text field is 182 pixels wide and at least 22 high. maxLength caps input, for example 64
// characters for the display name and 48 for city.
QLineEdit* textField(QWidget* parent, const char* name, int maxLength)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFixedWidth(182);
    edit->setMinimumHeight(22);
    edit->setMaxLength(maxLength);
    return edit;
}

// A section's bold title with the rule beside it.
QHBoxLayout* sectionHeader(QWidget* parent, QLabel*& title, const char* titleName, QLabel*& line,
                           const char* lineName)
{
    auto* row = new QHBoxLayout();
    title = new QLabel(parent);
    title->setObjectName(QString::fromLatin1(titleName));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    line = new QLabel(parent);
    line->setObjectName(QString::fromLatin1(lineName));
    // The rule label expands and gets stretch 1, so it fills the rest of the row after the title.
    // Both labels reach the caller through the reference parameters.
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(title);
    row->addWidget(line, 1);
    return row;
}

} // namespace

void Ui_SettingProfileWidgetClass::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("SettingProfileWidgetClass"));
    form->resize(542, 504);
    // The title is set literally here; retranslateUi does not change it.
    form->setWindowTitle(QStringLiteral("Profile"));
    verticalLayout = new QVBoxLayout(form);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    fmCentral = new QFrame(form);
    fmCentral->setObjectName(QStringLiteral("fmCentral"));
    // Inside the central frame, the public frame, the private frame and a final stretch stack from
    // top to bottom.
    auto* centralLayout = new QVBoxLayout(fmCentral);

    frmPublic = new QFrame(fmCentral);
    frmPublic->setObjectName(QStringLiteral("frmPublic"));
    // The public frame keeps at least 284 pixels for its grid, avatar and buttons.
    frmPublic->setMinimumHeight(284);
    auto* publicLayout = new QVBoxLayout(frmPublic);
    publicLayout->setContentsMargins(0, 0, 0, 0);
    publicLayout->addLayout(sectionHeader(frmPublic, lblPublicText, "lblPublicText", line_Public, "line_Public"));
    gridPublic = new QGridLayout();
    gridPublic->setObjectName(QStringLiteral("gridPublic"));
    lblVelmoraId = captionLabel(frmPublic, "lblVelmoraId");
    lblVelmoraId->setMinimumHeight(24);
    gridPublic->addWidget(lblVelmoraId, 0, 0);
    txtVelmoraId = new QLabel(frmPublic);
    txtVelmoraId->setObjectName(QStringLiteral("txtVelmoraId"));
    // PlainText makes the ID show exactly as given, never read as rich text.
    txtVelmoraId->setTextFormat(Qt::PlainText);
    gridPublic->addWidget(txtVelmoraId, 0, 1);
    lblAvatarWidget = new AvatarWidget(frmPublic, false);
    lblAvatarWidget->setObjectName(QStringLiteral("lblAvatarWidget"));
    lblAvatarWidget->setFixedSize(105, 100);
    // The avatar starts at column 4 and spans rows 0 to 3 on the right of the grid.
    gridPublic->addWidget(lblAvatarWidget, 0, 4, 4, 1);
    lblDisplayName = captionLabel(frmPublic, "lblDisplayName");
    lblDisplayName->setMargin(2);
    gridPublic->addWidget(lblDisplayName, 1, 0);
    txtDisplayName = textField(frmPublic, "txtDisplayName", 64);
    gridPublic->addWidget(txtDisplayName, 1, 1);
    lblPersonalMessage = captionLabel(frmPublic, "lblPersonalMessage");
    lblPersonalMessage->setMargin(0);
    gridPublic->addWidget(lblPersonalMessage, 2, 0);
    txtPersonalMessage = textField(frmPublic, "txtPersonalMessage", 128);
    gridPublic->addWidget(txtPersonalMessage, 2, 1);
    lblGender = captionLabel(frmPublic, "lblGender");
    gridPublic->addWidget(lblGender, 3, 0);
    cmbGender = new QComboBox(frmPublic);
    cmbGender->setObjectName(QStringLiteral("cmbGender"));
    cmbGender->setFixedWidth(186);
    gridPublic->addWidget(cmbGender, 3, 1);
    lblBirthday = captionLabel(frmPublic, "lblBirthday");
    gridPublic->addWidget(lblBirthday, 4, 0);
    // The container stacks a date editor and a read-only line edit with no margins or spacing, all
    // in one grid cell.
    wdgContainer = new QWidget(frmPublic);
    wdgContainer->setObjectName(QStringLiteral("wdgContainer"));
    auto* dateLayout = new QVBoxLayout(wdgContainer);
    dateLayout->setContentsMargins(0, 0, 0, 0);
    dateLayout->setSpacing(0);
    cmbDate = new QDateEdit(wdgContainer);
    cmbDate->setObjectName(QStringLiteral("cmbDate"));
    cmbDate->setMaximumSize(182, 22);
    dateLayout->addWidget(cmbDate);
    lineDate = new QLineEdit(wdgContainer);
    lineDate->setObjectName(QStringLiteral("lineDate"));
    lineDate->setMinimumSize(182, 22);
    // The line edit cannot be typed in and shows an arrow cursor, but it still takes focus by tab,
    // click or wheel.
    lineDate->setReadOnly(true);
    lineDate->setCursor(Qt::ArrowCursor);
    lineDate->setFocusPolicy(Qt::WheelFocus);
    dateLayout->addWidget(lineDate);
    gridPublic->addWidget(wdgContainer, 4, 1);

    auto* avatarColumn = new QVBoxLayout();
    avatarProgress = new QProgressBar(frmPublic);
    avatarProgress->setObjectName(QStringLiteral("avatarProgress"));
    avatarProgress->setMaximumWidth(100);
    avatarProgress->setFixedHeight(10);
    // A range of 0 to 0 makes QProgressBar show a busy indicator instead of a percentage, and no
    // text is drawn.
    avatarProgress->setMaximum(0);
    avatarProgress->setValue(-1);
    avatarProgress->setTextVisible(false);
    // The bar is centered above the avatar buttons.
    avatarColumn->addWidget(avatarProgress, 0, Qt::AlignHCenter);
    btnAvatarChange = new QPushButton(frmPublic);
    btnAvatarChange->setObjectName(QStringLiteral("btnAvatarChange"));
    btnAvatarChange->setMinimumHeight(32);
    btnAvatarChange->setMaximumWidth(105);
    avatarColumn->addWidget(btnAvatarChange);
    btnWelkin = new QPushButton(frmPublic);
    btnWelkin->setObjectName(QStringLiteral("btnWelkin"));
    btnWelkin->setMaximumWidth(105);
    avatarColumn->addWidget(btnWelkin);
    btnAvatarRemove = new QPushButton(frmPublic);
    btnAvatarRemove->setObjectName(QStringLiteral("btnAvatarRemove"));
    btnAvatarRemove->setMaximumWidth(105);
    avatarColumn->addWidget(btnAvatarRemove);
    // The trailing stretch keeps the three buttons packed at the top of their column.
    avatarColumn->addStretch(1);
    // The button column starts at row 4, directly below the avatar's four rows, and spans rows 4
    // and 5.
    gridPublic->addLayout(avatarColumn, 4, 4, 2, 1);

    lblCity = captionLabel(frmPublic, "lblCity");
    gridPublic->addWidget(lblCity, 5, 0);
    txtCity = textField(frmPublic, "txtCity", 48);
    gridPublic->addWidget(txtCity, 5, 1);
    lblState = captionLabel(frmPublic, "lblState");
    gridPublic->addWidget(lblState, 6, 0);
    txtState = textField(frmPublic, "txtState", 48);
    gridPublic->addWidget(txtState, 6, 1);
    lblCountry = captionLabel(frmPublic, "lblCountry");
    gridPublic->addWidget(lblCountry, 7, 0);
    cmbMyCountry = new QComboBox(frmPublic);
    cmbMyCountry->setObjectName(QStringLiteral("cmbMyCountry"));
    cmbMyCountry->setFixedWidth(186);
    // The combo box keeps its fixed 186-pixel width even for long country names.
    cmbMyCountry->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    gridPublic->addWidget(cmbMyCountry, 7, 1);
    // The empty column 2 takes all extra width, which pushes the avatar column to the right edge.
    gridPublic->setColumnStretch(2, 1);
    publicLayout->addLayout(gridPublic);
    centralLayout->addWidget(frmPublic);

    frmPrivate = new QFrame(fmCentral);
    frmPrivate->setObjectName(QStringLiteral("frmPrivate"));
    auto* privateLayout = new QVBoxLayout(frmPrivate);
    privateLayout->setContentsMargins(0, 0, 0, 0);
    privateLayout->addLayout(sectionHeader(frmPrivate, lblPrivateText, "lblPrivateText", line_Private, "line_Private"));
    auto* gridPrivate = new QGridLayout();
    lblEmail = captionLabel(frmPrivate, "lblEmail");
    lblEmail->setWordWrap(true);
    gridPrivate->addWidget(lblEmail, 0, 0);
    txtEmail = new QLineEdit(frmPrivate);
    txtEmail->setObjectName(QStringLiteral("txtEmail"));
    txtEmail->setFixedWidth(182);
    // StrongFocus lets the email field take focus by tab and click but not by wheel.
    txtEmail->setFocusPolicy(Qt::StrongFocus);
    txtEmail->setMaxLength(96);
    gridPrivate->addWidget(txtEmail, 0, 1);
    lblPhoneNumber = captionLabel(frmPrivate, "lblPhoneNumber");
    gridPrivate->addWidget(lblPhoneNumber, 1, 0);
    phoneEntry = new PhoneNumberEntryWidget(frmPrivate);
    phoneEntry->setObjectName(QStringLiteral("phoneEntry"));
    phoneEntry->setMinimumSize(190, 30);
    // The phone entry is wider than the text fields above it at 228 pixels.
    phoneEntry->setFixedWidth(228);
    gridPrivate->addWidget(phoneEntry, 1, 1);
    lblPrivateInformation = new QLabel(frmPrivate);
    lblPrivateInformation->setObjectName(QStringLiteral("lblPrivateInformation"));
    QFont small = lblPrivateInformation->font();
    // The note uses a smaller 10-point font and wraps within columns 1 and 2.
    small.setPointSize(10);
    lblPrivateInformation->setFont(small);
    lblPrivateInformation->setWordWrap(true);
    gridPrivate->addWidget(lblPrivateInformation, 2, 1, 1, 2);
    gridPrivate->setColumnStretch(2, 1);
    privateLayout->addLayout(gridPrivate);
    centralLayout->addWidget(frmPrivate);
    centralLayout->addStretch(1);
    // The central frame gets stretch 1, so extra height goes there and the button bar keeps at
    // most 55 pixels.
    verticalLayout->addWidget(fmCentral, 1);

    frmButtons = new QFrame(form);
    frmButtons->setObjectName(QStringLiteral("frmButtons"));
    frmButtons->setMaximumHeight(55);
    auto* buttons = new QHBoxLayout(frmButtons);
    // The stretch pushes Cancel and OK to the right end of the bar.
    buttons->addStretch(1);
    btnCancel = new QPushButton(frmButtons);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // A zero icon size keeps any styled icon off the Cancel button.
    btnCancel->setIconSize(QSize(0, 0));
    buttons->addWidget(btnCancel);
    btnOk = new QPushButton(frmButtons);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setMinimumSize(82, 32);
    btnOk->setFixedHeight(32);
    buttons->addWidget(btnOk);
    verticalLayout->addWidget(frmButtons);

    // Tab runs down the public fields, then to email, the avatar buttons, OK and finally Cancel.
    QWidget::setTabOrder(txtDisplayName, txtPersonalMessage);
    QWidget::setTabOrder(txtPersonalMessage, cmbGender);
    QWidget::setTabOrder(cmbGender, cmbDate);
    QWidget::setTabOrder(cmbDate, lineDate);
    QWidget::setTabOrder(lineDate, txtCity);
    QWidget::setTabOrder(txtCity, txtState);
    QWidget::setTabOrder(txtState, cmbMyCountry);
    QWidget::setTabOrder(cmbMyCountry, txtEmail);
    QWidget::setTabOrder(txtEmail, btnAvatarChange);
    QWidget::setTabOrder(btnAvatarChange, btnAvatarRemove);
    QWidget::setTabOrder(btnAvatarRemove, btnOk);
    QWidget::setTabOrder(btnOk, btnCancel);
    // Texts are set after every widget exists, since retranslateUi touches them all.
    retranslateUi(form);
    // This connects signals of named children to the form's slots named
    // on_<objectName>_<signal>(), so the object names set above take part in the wiring.
    QMetaObject::connectSlotsByName(form);
}

void Ui_SettingProfileWidgetClass::retranslateUi(QWidget*)
{
    // Every text goes through the one translation context; the page argument is unused.
    const char* context = "SettingProfileWidgetClass";
    lblPublicText->setText(QCoreApplication::translate(context, "Public Profile"));
    lblVelmoraId->setText(QCoreApplication::translate(context, "Velmora ID:"));
    lblDisplayName->setText(QCoreApplication::translate(context, "Display Name:"));
    lblPersonalMessage->setText(QCoreApplication::translate(context, "Personal Message:"));
    lblGender->setText(QCoreApplication::translate(context, "Gender:"));
    lblBirthday->setText(QCoreApplication::translate(context, "Date of Birth:"));
    // The placeholder text is shown in the read-only field while no date of birth is set.
    lineDate->setText(QCoreApplication::translate(context, " - No Specified -"));
    lineDate->setCursorPosition(17);
    btnAvatarChange->setText(QCoreApplication::translate(context, "Change..."));
    btnWelkin->setText(QCoreApplication::translate(context, "Welkin..."));
    btnAvatarRemove->setText(QCoreApplication::translate(context, "Clear"));
    lblCity->setText(QCoreApplication::translate(context, "City:"));
    lblState->setText(QCoreApplication::translate(context, "State/Region:"));
    lblCountry->setText(QCoreApplication::translate(context, "Country:"));
    lblPrivateText->setText(QCoreApplication::translate(context, "Private Account Details"));
    lblEmail->setText(QCoreApplication::translate(context, "Email:"));
    lblPhoneNumber->setText(QCoreApplication::translate(context, "Phone Number:"));
    lblPrivateInformation->setText(QCoreApplication::translate(
        context, "Your phone number and email will be kept private, but those who know it will be able to search "
                 "for you on Velmora."));
    btnCancel->setText(QCoreApplication::translate(context, "Cancel"));
    btnOk->setText(QCoreApplication::translate(context, "OK"));
}

SettingProfileWidget::SettingProfileWidget(QWidget* parent)
    : QWidget(parent)
{
    // Closing the window deletes it together with its children, including the controller.
    setAttribute(Qt::WA_DeleteOnClose);
    // The window is top-level, with only the minimize and close buttons in its title bar.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setupUi(this);
    phoneEntry->setBlackUndefinedFlag();
    lblAvatarWidget->setHoverEffect(true);
    Platform::getInstance()->setWindowShortcuts(this);
    Platform::getInstance()->activateEscKey(this);
    Platform::getInstance()->setWindowIcon(this, ImageGenerator::WindowIconType(0));
}

SettingProfileWidget::~SettingProfileWidget()
{
    // The controller living as this window's child watches its fields'
    // events: it goes first, while the fields and this window are whole (the
    // fields send events while QWidget's destructor deletes them).
    const QList<SettingProfileWidgetController*> controllers =
        findChildren<SettingProfileWidgetController*>(Qt::FindDirectChildrenOnly);
    // The controllers are collected into a list before any of them is deleted, and only direct
    // children are included.
    qDeleteAll(controllers);
}

void SettingProfileWidget::changeEvent(QEvent* event)
{
    // A LanguageChange re-runs retranslateUi so the texts follow a language switch; the base class
    // still handles every event.
    if (event->type() == QEvent::LanguageChange)
        retranslateUi(this);
    QWidget::changeEvent(event);
}

} // namespace desktop_ui
