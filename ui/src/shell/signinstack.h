// The sign-in screen: a page stack with the credentials form, a progress
// page while signing in and an error page with one message (both built the
// first time they are shown). The view has no
// sign-in logic; its controller fills and reads it. Its own behaviour is
// where the keyboard focus goes when the form appears.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>

class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;

// The form of the sign-in screen: every page, field, check box and button
// by the name the style sheet and the controller know it by.
class Ui_SignInStackClass
{
public:
    QWidget* pageSignIn = nullptr;
    QVBoxLayout* verticalLayout_9 = nullptr;
    QLabel* labelVelmoraLogo = nullptr;
    QVBoxLayout* layoutSignin = nullptr;
    QVBoxLayout* credentialslayout = nullptr;
    QLabel* signinLabelUsername = nullptr;
    QLineEdit* signinLineUsername = nullptr;
    QPushButton* signinButtonCreateAccount = nullptr;
    QLabel* label_2 = nullptr;
    QLineEdit* signinLinePassword = nullptr;
    QPushButton* signinButtonForgotPassword = nullptr;
    QGridLayout* checkgridlayout = nullptr;
    QHBoxLayout* checklayout1 = nullptr;
    QCheckBox* signinCheckRememberUsername = nullptr;
    QHBoxLayout* checklayout2 = nullptr;
    QCheckBox* signinCheckRememberPassword = nullptr;
    QHBoxLayout* checklayout3 = nullptr;
    QCheckBox* signinCheckRunStartup = nullptr;
    QHBoxLayout* buttonlayout = nullptr;
    QPushButton* signinButtonSignIn = nullptr;
    QFrame* frameSigninAs = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QLabel* signinLabelShowStatusSelection = nullptr;
    QComboBox* signinComboShowStatus = nullptr;

    QWidget* pageSignInProgress = nullptr;
    QVBoxLayout* verticalLayout_12 = nullptr;
    QLabel* labelVelmoraLogo_2 = nullptr;
    QVBoxLayout* verticalLayout_11 = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QProgressBar* signinProgressBar = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* signinprogressLabel = nullptr;
    QLabel* signinprogressLabelUsername = nullptr;
    QHBoxLayout* horizontalLayout_7 = nullptr;
    QPushButton* signinprogressButtonCancel = nullptr;

    QWidget* pageSignInError = nullptr;
    QVBoxLayout* verticalLayout_15 = nullptr;
    QLabel* labelVelmoraLogo_3 = nullptr;
    QVBoxLayout* verticalLayout_14 = nullptr;
    QLabel* labelSignInErrorMessage = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QPushButton* signinErrorButtonReturn = nullptr;

    // Builds the credentials form; the progress and error pages are built
    // the first time they are needed (their members stay null until then).
    void setupUi(QStackedWidget* SignInStackClass);
    void setupProgressPage(QStackedWidget* SignInStackClass);
    void setupErrorPage(QStackedWidget* SignInStackClass);
    void retranslateUi(QStackedWidget* SignInStackClass);

private:
    void retranslateProgressPage();
    void retranslateErrorPage();
    // The tab order of the widgets built so far.
    void orderTabs();
};

namespace Ui {
class SignInStackClass : public Ui_SignInStackClass
{
};
} // namespace Ui

namespace desktop_ui {

class SignInStack : public QStackedWidget, public Ui::SignInStackClass
{
    Q_OBJECT
public:
    explicit SignInStack(QWidget* parent);
    ~SignInStack() override;

    // The progress and the error page, built on the first call: the first
    // window shows the credentials form alone.
    QWidget* ensureProgressPage();
    QWidget* ensureErrorPage();

    // Arms the one move of the focus to the password field.
    void setFirstTimeShowing();
    void determineFocus();
    bool firstTimeShowing() const { return m_firstTimeShowing; }

    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    // The buttons of the two pages built later, so that a controller can
    // listen before they exist.
    void progressCancelClicked();
    void errorReturnClicked();

private:
    bool m_firstTimeShowing = true;
};

} // namespace desktop_ui
