// The new-account form of the first-run wizard's first page: user name,
// password twice, e-mail, phone, the captcha picture with its code field,
// and the legal links. The logic sits in its controller.
#pragma once

#include <QWidget>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace desktop_ui {
class PhoneNumberEntryWidget;
}

// Holds a pointer to every widget of the form, each null until setupUi has run on the form.
class Ui_CreateAccountWidgetClass
{
public:
    QVBoxLayout* verticalLayout_2 = nullptr;
    QWidget* widgetRegistrationData = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QLabel* labelUsernameError = nullptr;
    QLabel* labelUserErrorPic = nullptr;
    QLabel* labelUsername = nullptr;
    QLineEdit* lineUsername = nullptr;
    QLabel* labelPasswordError = nullptr;
    QLabel* labelPasswordErrorPic = nullptr;
    QLabel* labelPassword = nullptr;
    QLineEdit* linePassword = nullptr;
    QLabel* labelRepeatPasswordError = nullptr;
    QLabel* labelRepeatPasswordErrorPic = nullptr;
    QLabel* labelRepeatPassword = nullptr;
    QLineEdit* lineRepeatPassword = nullptr;
    QLabel* labelEmailError = nullptr;
    QLabel* labelEmailErrorPic = nullptr;
    QLabel* labelEmailTxt = nullptr;
    QLineEdit* lineEmail = nullptr;
    QLabel* labelEmailInstructions = nullptr;
    QLabel* labelPhoneErrorPic = nullptr;
    QLabel* labelPhoneTxt = nullptr;
    desktop_ui::PhoneNumberEntryWidget* widgetPhone = nullptr;
    QLabel* labelPhoneInstructions = nullptr;
    QLabel* labelPhoneError = nullptr;
    QLabel* labelPictureTxt = nullptr;
    QStackedWidget* widgetCaptcha = nullptr;
    QWidget* pageCaptchaPicture = nullptr;
    QLabel* labelCaptcha = nullptr;
    QPushButton* buttonReloadCaptcha = nullptr;
    QLabel* labelReloadCaptcha = nullptr;
    QWidget* pageCaptchaProgress = nullptr;
    QLabel* labelCaptchaProgress = nullptr;
    QLabel* labelCaptchaProgressDescription = nullptr;
    QLabel* labelCaptchaCodeErrorPic = nullptr;
    QLabel* labelTypeCharacters = nullptr;
    QLineEdit* lineCaptchaCode = nullptr;
    QLabel* labelCaptchaCodeError = nullptr;
    QLabel* labelPictureInstructions = nullptr;
    QLabel* lblTermsAndConditions = nullptr;

    // Creates all widgets as children of form and fills the pointers; it must run before any of
    // them is used.
    void setupUi(QWidget* form);
    // Sets the visible texts and empties the user name, password, repeat and e-mail fields.
    void retranslateUi(QWidget* form);
};

namespace Ui {
using CreateAccountWidgetClass = Ui_CreateAccountWidgetClass;
}

// Inherits the widget holder, so its widget pointers are plain members; the controller reads and
// changes them directly.
class CreateAccountWidget : public QWidget, public Ui::CreateAccountWidgetClass
{
    Q_OBJECT
public:
    explicit CreateAccountWidget(QWidget* parent);
    ~CreateAccountWidget() override;

    // The service's legal pages (https, the domain filled in by the opener).
    static const QString TERMS_OF_USE_URL;
    static const QString PRIVACY_STATEMENT_URL;

private:
    // Maps the link keys "terms" and "privacy" to the two legal pages and ignores any other key.
    void onLinkActivated(const QString& link);
};
