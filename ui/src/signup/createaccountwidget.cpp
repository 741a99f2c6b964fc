/*
 * Builds the new-account form by hand and wires its two legal links. setupUi places every widget
 * in one grid. Each field's error label sits in the row above the field, the caption with its
 * error picture sits in column 0, and the field sits in column 1. The captcha area is a stacked
 * widget with a picture page and a loading page. retranslateUi then sets the texts. The
 * CreateAccountWidget constructor runs setupUi, adjusts tab order and replaces the terms label
 * with linked text. Those links reach onLinkActivated rather than a browser. Object names matter,
 * because connectSlotsByName and the controller's key filter find widgets by name.
 */
#include "ui/signup/createaccountwidget.h"

#include "logging/logmanager.h"
#include "ui/calls/phonenumberentrywidget.h"
#include "ui/shell/openwindowscontroller.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

// Both URLs keep their %1 placeholder; nothing in this file calls arg on them.
const QString CreateAccountWidget::TERMS_OF_USE_URL = QStringLiteral("https://www.%1/en/legal/terms_of_use");
const QString CreateAccountWidget::PRIVACY_STATEMENT_URL = QStringLiteral("https://www.%1/en/legal/privacy_statement");

namespace {

// Uses the same translation context as the form's own texts, so a string translated once serves
// both.
QString formText(const char* text)
{
    return QCoreApplication::translate("CreateAccountWidgetClass", text);
}

// Plain text keeps error text from being read as markup. The style property is for the stylesheet.
// smallFont sets 11 points, and tall gives a 17-pixel minimum height so the row keeps its height
// while the label is empty.
QLabel* errorMessageLabel(QWidget* parent, const char* name, bool smallFont, bool tall)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("style", QStringLiteral("errorMessage"));
    if (smallFont) {
        QFont font = label->font();
        font.setPointSize(11);
        label->setFont(font);
    }
    if (tall)
        label->setMinimumHeight(17);
    return label;
}

// Every error picture uses the same image; the controller shows or hides it together with the
// matching message.
QLabel* errorPicture(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setPixmap(QPixmap(QStringLiteral(":/first_run/input_error_left.png")));
    return label;
}

// Right-aligned so that each caption sits against its field in column 1.
QLabel* caption(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A fixed width keeps the fields aligned whatever the window width; password fields hide what is
// typed.
QLineEdit* field(QWidget* parent, const char* name, int width, bool password)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFixedWidth(width);
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// A caption preceded by its error picture, in a row of its own.
QHBoxLayout* captionRow(const char* name, QLabel* picture, QLabel* text, int spacerWidth)
{
    // A positive spacerWidth adds an expanding spacer that pushes picture and caption to the
    // right; 0 adds none. Username uses 24 and phone uses 16.
    auto* row = new QHBoxLayout();
    row->setObjectName(QString::fromLatin1(name));
    if (spacerWidth > 0)
        row->addItem(new QSpacerItem(spacerWidth, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(picture);
    row->addWidget(text);
    return row;
}

} // namespace

void Ui_CreateAccountWidgetClass::setupUi(QWidget* form)
{
    // A name the caller already set is kept; only an unnamed form gets the default.
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("CreateAccountWidgetClass"));
    form->resize(511, 413);
    verticalLayout_2 = new QVBoxLayout(form);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setContentsMargins(40, 0, 38, 0);
    widgetRegistrationData = new QWidget(form);
    widgetRegistrationData->setObjectName(QStringLiteral("widgetRegistrationData"));
    verticalLayout_3 = new QVBoxLayout(widgetRegistrationData);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    // -1 leaves the right and bottom margins at the style's default.
    verticalLayout_3->setContentsMargins(0, 0, -1, -1);
    gridLayout_2 = new QGridLayout();
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setHorizontalSpacing(4);
    // Zero vertical spacing keeps each error label directly above its field, which the row pairs
    // rely on.
    gridLayout_2->setVerticalSpacing(0);
    QWidget* data = widgetRegistrationData;

    // Rows go in pairs from here on: error label in row 0 with its field in row 1, password in
    // rows 2 and 3, repeat in 4 and 5, e-mail in 6 and 7.
    labelUsernameError = errorMessageLabel(data, "labelUsernameError", true, true);
    gridLayout_2->addWidget(labelUsernameError, 0, 1);
    labelUserErrorPic = errorPicture(data, "labelUserErrorPic");
    labelUsername = caption(data, "labelUsername");
    gridLayout_2->addLayout(captionRow("horizontalLayout_6", labelUserErrorPic, labelUsername, 24), 1, 0);
    lineUsername = field(data, "lineUsername", 249, false);
    lineUsername->setLayoutDirection(Qt::LeftToRight);
    gridLayout_2->addWidget(lineUsername, 1, 1);

    labelPasswordError = errorMessageLabel(data, "labelPasswordError", true, true);
    gridLayout_2->addWidget(labelPasswordError, 2, 1);
    labelPasswordErrorPic = errorPicture(data, "labelPasswordErrorPic");
    labelPassword = caption(data, "labelPassword");
    gridLayout_2->addLayout(captionRow("horizontalLayout_7", labelPasswordErrorPic, labelPassword, 0), 3, 0);
    linePassword = field(data, "linePassword", 249, true);
    gridLayout_2->addWidget(linePassword, 3, 1);

    labelRepeatPasswordError = errorMessageLabel(data, "labelRepeatPasswordError", true, true);
    gridLayout_2->addWidget(labelRepeatPasswordError, 4, 1);
    labelRepeatPasswordErrorPic = errorPicture(data, "labelRepeatPasswordErrorPic");
    labelRepeatPassword = caption(data, "labelRepeatPassword");
    gridLayout_2->addLayout(captionRow("horizontalLayout_8", labelRepeatPasswordErrorPic, labelRepeatPassword, 0), 5,
                            0);
    lineRepeatPassword = field(data, "lineRepeatPassword", 249, true);
    gridLayout_2->addWidget(lineRepeatPassword, 5, 1);

    labelEmailError = errorMessageLabel(data, "labelEmailError", true, true);
    gridLayout_2->addWidget(labelEmailError, 6, 1);
    labelEmailErrorPic = errorPicture(data, "labelEmailErrorPic");
    labelEmailTxt = caption(data, "labelEmailTxt");
    gridLayout_2->addLayout(captionRow("horizontalLayout_9", labelEmailErrorPic, labelEmailTxt, 0), 7, 0);
    lineEmail = field(data, "lineEmail", 249, false);
    gridLayout_2->addWidget(lineEmail, 7, 1);
    labelEmailInstructions = new QLabel(data);
    labelEmailInstructions->setObjectName(QStringLiteral("labelEmailInstructions"));
    labelEmailInstructions->setFixedHeight(17);
    labelEmailInstructions->setMaximumWidth(252);
    labelEmailInstructions->setWordWrap(true);
    labelEmailInstructions->setProperty("style", QStringLiteral("smallFont"));
    gridLayout_2->addWidget(labelEmailInstructions, 8, 1);

    // The phone block differs: caption and field share row 9, with the instructions in row 10 and
    // the error in row 11, below the field.
    labelPhoneErrorPic = errorPicture(data, "labelPhoneErrorPic");
    labelPhoneTxt = caption(data, "labelPhoneTxt");
    gridLayout_2->addLayout(captionRow("horizontalLayout_12", labelPhoneErrorPic, labelPhoneTxt, 16), 9, 0);
    widgetPhone = new desktop_ui::PhoneNumberEntryWidget(data);
    widgetPhone->setObjectName(QStringLiteral("widgetPhone"));
    widgetPhone->setFixedWidth(252);
    gridLayout_2->addWidget(widgetPhone, 9, 1);
    labelPhoneInstructions = new QLabel(data);
    labelPhoneInstructions->setObjectName(QStringLiteral("labelPhoneInstructions"));
    labelPhoneInstructions->setMinimumHeight(26);
    labelPhoneInstructions->setMaximumWidth(252);
    labelPhoneInstructions->setWordWrap(true);
    labelPhoneInstructions->setProperty("style", QStringLiteral("smallFont"));
    gridLayout_2->addWidget(labelPhoneInstructions, 10, 1);
    labelPhoneError = errorMessageLabel(data, "labelPhoneError", false, false);
    gridLayout_2->addWidget(labelPhoneError, 11, 1);
    // A fixed 8-pixel row separates the phone block from the verification code.
    gridLayout_2->addItem(new QSpacerItem(20, 8, QSizePolicy::Minimum, QSizePolicy::Fixed), 12, 0);

    labelPictureTxt = caption(data, "labelPictureTxt");
    gridLayout_2->addWidget(labelPictureTxt, 13, 0);
    // Page 0 is the picture page and page 1 is the loading page, in the order they are added
    // below.
    widgetCaptcha = new QStackedWidget(data);
    widgetCaptcha->setObjectName(QStringLiteral("widgetCaptcha"));
    widgetCaptcha->setFixedSize(252, 56);
    // Created without a parent; addWidget on the stacked widget reparents the page.
    pageCaptchaPicture = new QWidget();
    pageCaptchaPicture->setObjectName(QStringLiteral("pageCaptchaPicture"));
    auto* horizontalLayout_4 = new QHBoxLayout(pageCaptchaPicture);
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    // The 16-pixel bottom margin here and the 12-pixel one on the loading page keep the content
    // clear of the 56-pixel stack's lower edge.
    horizontalLayout_4->setContentsMargins(0, 0, 0, 16);
    labelCaptcha = new QLabel(pageCaptchaPicture);
    labelCaptcha->setObjectName(QStringLiteral("labelCaptcha"));
    labelCaptcha->setFixedWidth(125);
    labelCaptcha->setAlignment(Qt::AlignCenter);
    horizontalLayout_4->addWidget(labelCaptcha);
    auto* verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    auto* horizontalLayout_3 = new QHBoxLayout();
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setSpacing(10);
    buttonReloadCaptcha = new QPushButton(pageCaptchaPicture);
    buttonReloadCaptcha->setObjectName(QStringLiteral("buttonReloadCaptcha"));
    buttonReloadCaptcha->setFixedSize(24, 24);
    buttonReloadCaptcha->setIcon(QIcon(QStringLiteral(":/first_run/refresh.png")));
    buttonReloadCaptcha->setLayoutDirection(Qt::RightToLeft);
    horizontalLayout_3->addWidget(buttonReloadCaptcha);
    labelReloadCaptcha = new QLabel(pageCaptchaPicture);
    labelReloadCaptcha->setObjectName(QStringLiteral("labelReloadCaptcha"));
    labelReloadCaptcha->setMinimumHeight(28);
    labelReloadCaptcha->setWordWrap(true);
    // This 11-point font is reused for the picture instructions further down.
    QFont small = labelReloadCaptcha->font();
    small.setPointSize(11);
    labelReloadCaptcha->setFont(small);
    horizontalLayout_3->addWidget(labelReloadCaptcha);
    verticalLayout->addLayout(horizontalLayout_3);
    horizontalLayout_4->addLayout(verticalLayout);
    widgetCaptcha->addWidget(pageCaptchaPicture);
    pageCaptchaProgress = new QWidget();
    pageCaptchaProgress->setObjectName(QStringLiteral("pageCaptchaProgress"));
    auto* horizontalLayout_5 = new QHBoxLayout(pageCaptchaProgress);
    horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
    horizontalLayout_5->setContentsMargins(0, 0, 0, 12);
    auto* layoutCaptchaInProgress = new QHBoxLayout();
    layoutCaptchaInProgress->setObjectName(QStringLiteral("layoutCaptchaInProgress"));
    labelCaptchaProgress = new QLabel(pageCaptchaProgress);
    labelCaptchaProgress->setObjectName(QStringLiteral("labelCaptchaProgress"));
    labelCaptchaProgress->setFixedHeight(16);
    layoutCaptchaInProgress->addWidget(labelCaptchaProgress);
    labelCaptchaProgressDescription = new QLabel(pageCaptchaProgress);
    labelCaptchaProgressDescription->setObjectName(QStringLiteral("labelCaptchaProgressDescription"));
    labelCaptchaProgressDescription->setProperty("style", QStringLiteral("smallFont"));
    layoutCaptchaInProgress->addWidget(labelCaptchaProgressDescription);
    horizontalLayout_5->addLayout(layoutCaptchaInProgress);
    widgetCaptcha->addWidget(pageCaptchaProgress);
    gridLayout_2->addWidget(widgetCaptcha, 13, 1);

    labelCaptchaCodeErrorPic = errorPicture(data, "labelCaptchaCodeErrorPic");
    labelTypeCharacters = caption(data, "labelTypeCharacters");
    auto* horizontalLayout_10 = captionRow("horizontalLayout_10", labelCaptchaCodeErrorPic, labelTypeCharacters, 16);
    gridLayout_2->addLayout(horizontalLayout_10, 14, 0);
    auto* horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    // 125 wide, the same as the picture label above it, so the code field lines up under the
    // picture.
    lineCaptchaCode = field(data, "lineCaptchaCode", 125, false);
    horizontalLayout_2->addWidget(lineCaptchaCode);
    labelCaptchaCodeError = errorMessageLabel(data, "labelCaptchaCodeError", true, false);
    horizontalLayout_2->addWidget(labelCaptchaCodeError);
    gridLayout_2->addLayout(horizontalLayout_2, 14, 1);
    labelPictureInstructions = new QLabel(data);
    labelPictureInstructions->setObjectName(QStringLiteral("labelPictureInstructions"));
    labelPictureInstructions->setMinimumHeight(26);
    labelPictureInstructions->setMaximumWidth(252);
    labelPictureInstructions->setWordWrap(true);
    labelPictureInstructions->setFont(small);
    gridLayout_2->addWidget(labelPictureInstructions, 15, 1);

    verticalLayout_3->addLayout(gridLayout_2);
    lblTermsAndConditions = new QLabel(data);
    lblTermsAndConditions->setObjectName(QStringLiteral("lblTermsAndConditions"));
    verticalLayout_3->addWidget(lblTermsAndConditions);
    verticalLayout_2->addWidget(widgetRegistrationData);
    verticalLayout_2->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // Starts on the picture page; which page shows later is decided elsewhere.
    widgetCaptcha->setCurrentIndex(0);
    retranslateUi(form);
    // Auto-connection matches on the object names set above, so renaming a widget silently drops
    // such a connection.
    QMetaObject::connectSlotsByName(form);
}

void Ui_CreateAccountWidgetClass::retranslateUi(QWidget* form)
{
    // The form lives inside another window, so it gets no title of its own.
    form->setWindowTitle(QString());
    labelUsernameError->setText(formText("Username already exists."));
    labelUsername->setText(formText("Choose Username:"));
    labelPassword->setText(formText("Password:"));
    labelRepeatPassword->setText(formText("Repeat Password:"));
    labelEmailTxt->setText(formText("Email:"));
    labelPhoneTxt->setText(formText("Phone:"));
    labelPhoneInstructions->setText(formText("(Optional) If you enter your phone number you can use special velmora "
                                             "features like VoIP calls and Nudging."));
    labelPictureTxt->setText(formText("Verification Code:"));
    // Only a placeholder until a pixmap or a failure message replaces it.
    labelCaptcha->setText(formText("TextLabel"));
    labelReloadCaptcha->setText(formText("Try another picture"));
    labelCaptchaProgressDescription->setText(formText("Loading picture..."));
    labelTypeCharacters->setText(formText("Type Characters:"));
    labelPictureInstructions->setText(formText("Enter the characters you see in the image above."));
    // The constructor overwrites this with the linked version; a later retranslateUi call would
    // put the plain text back.
    lblTermsAndConditions->setText(formText("Terms and Conditions"));
    // Retranslating also empties the four typed fields; the code and phone fields are left as they
    // are.
    lineUsername->clear();
    linePassword->clear();
    lineRepeatPassword->clear();
    lineEmail->clear();
}

CreateAccountWidget::CreateAccountWidget(QWidget* parent)
    : QWidget(parent)
{
    LOG_ENTRY(MEMORY) << "CreateAccountWidget()";
    setupUi(this);
    // Tab moves from e-mail into the phone number and then to the reload button, skipping what
    // lies between in the widget order.
    QWidget::setTabOrder(lineEmail, widgetPhone->cmbNumber);
    QWidget::setTabOrder(widgetPhone->cmbNumber, buttonReloadCaptcha);
    // The phone instructions text is set by retranslateUi but stays hidden.
    labelPhoneInstructions->hide();
    // The links go through the opener, which fills in the domain and opens
    // only the service's https pages.
    lblTermsAndConditions->setTextFormat(Qt::RichText);
    // The label is rich text, so each translated piece is HTML-escaped. The hrefs are the keys
    // "terms" and "privacy", not addresses.
    lblTermsAndConditions->setText(QStringLiteral("<html>%1 <a href=\"terms\">%2</a> %3 <a href=\"privacy\">%4</a></html>")
                                       .arg(formText("By registering you agree to our").toHtmlEscaped(),
                                            formText("Terms").toHtmlEscaped(), formText("and").toHtmlEscaped(),
                                            formText("Privacy Statement").toHtmlEscaped()));
    // The label opens nothing itself; linkActivated passes the href key to onLinkActivated.
    lblTermsAndConditions->setOpenExternalLinks(false);
    connect(lblTermsAndConditions, &QLabel::linkActivated, this, &CreateAccountWidget::onLinkActivated);
}

CreateAccountWidget::~CreateAccountWidget()
{
    LOG_ENTRY(MEMORY) << "~CreateAccountWidget()";
}

void CreateAccountWidget::onLinkActivated(const QString& link)
{
    // An href other than the two keys does nothing.
    if (link == QLatin1String("terms"))
        desktop_ui::OpenWindowsController::getInstance()->OpenURL(TERMS_OF_USE_URL);
    else if (link == QLatin1String("privacy"))
        desktop_ui::OpenWindowsController::getInstance()->OpenURL(PRIVACY_STATEMENT_URL);
}
