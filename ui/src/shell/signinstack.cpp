/*
 * Builds the sign-in panel as a stack of pages: the credentials form is built at index 0 when the
 * stack is made, and the progress and error pages are built only when first asked for.
 * Ui_SignInStackClass holds every widget and layout pointer and does the building and the
 * translated texts. SignInStack calls setupUi on itself, uses the same members directly, wraps the
 * lazy builders so each page's button is connected to a signal only when that page is built, and
 * picks which field gets focus. Each page builder returns at once when its page exists, and every
 * build ends with orderTabs, which re-chains tab order over whatever widgets exist. retranslateUi
 * may run again later and reaches the optional pages only once they are built.
 */
#include "ui/shell/signinstack.h"

#include "ui/toolkit/sharedpicture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Starts from the default font and sets the point size; normalWeight forces QFont::Normal,
// otherwise the default weight stays. Link buttons and the password label pass true, the check
// boxes and the username label pass false.
QFont pointFont(int points, bool normalWeight)
{
    QFont font;
    font.setPointSize(points);
    if (normalWeight)
        font.setWeight(QFont::Normal);
    return font;
}

// Each page gets its own logo label, named by the caller (labelVelmoraLogo, _2, _3), so the three
// copies stay distinct objects in one stack.
QLabel* logo(QWidget* page, const char* name)
{
    auto* label = new QLabel(page);
    label->setObjectName(QString::fromLatin1(name));
    // One decoded picture serves the logo of every page.
    label->setPixmap(desktop_ui::sharedPicture(QStringLiteral(":/backgrounds/signin-header-logo.png")));
    // The picture keeps its own size and is centred in the label rather than stretched to fill it.
    label->setScaledContents(false);
    label->setAlignment(Qt::AlignCenter);
    label->setProperty("style", QStringLiteral("velmoraLogo"));
    return label;
}

// A flat button dressed as a link: the fixed vertical policy and the 22-pixel cap keep it one text
// line high, and the pointing-hand cursor marks it as clickable.
QPushButton* linkButton(QWidget* page, const char* name)
{
    auto* button = new QPushButton(page);
    button->setObjectName(QString::fromLatin1(name));
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    button->setMaximumHeight(22);
    button->setFont(pointFont(13, true));
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    button->setProperty("style", QStringLiteral("hyperlink"));
    return button;
}

// Makes a fresh horizontal row holding the new box and places it in column 0 of the grid at the
// given row. The row is also written back through rowLayout, so the caller's checklayout member
// ends up pointing at it.
QCheckBox* checkBox(QWidget* page, QGridLayout* grid, int row, QHBoxLayout*& rowLayout, const char* layoutName,
                    const char* name)
{
    rowLayout = new QHBoxLayout();
    rowLayout->setObjectName(QString::fromLatin1(layoutName));
    auto* box = new QCheckBox(page);
    box->setObjectName(QString::fromLatin1(name));
    box->setFont(pointFont(13, false));
    box->setFixedHeight(20);
    rowLayout->addWidget(box);
    grid->addLayout(rowLayout, row, 0);
    return box;
}

// A row with the widget centred between two stretching spacers.
QHBoxLayout* centred(QWidget* widget, const char* layoutName)
{
    auto* row = new QHBoxLayout();
    row->setObjectName(QString::fromLatin1(layoutName));
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(widget);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    return row;
}

} // namespace

// Builds page 0 only; the other pages come from setupProgressPage and setupErrorPage. An object
// name already set on the stack is kept, and the class name is used only when none is set.
void Ui_SignInStackClass::setupUi(QStackedWidget* stack)
{
    if (stack->objectName().isEmpty())
        stack->setObjectName(QStringLiteral("SignInStackClass"));
    stack->resize(347, 551);
    stack->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    // The stack starts at 347 by 551 pixels and may shrink to 264 by 480 but no further.
    stack->setMinimumSize(264, 480);
    stack->setStyleSheet(QString());

    // Page 0: the credentials form.
    pageSignIn = new QWidget();
    pageSignIn->setObjectName(QStringLiteral("pageSignIn"));
    // The outer column has no margins or spacing, so the logo reaches the page edges; the form
    // beneath gets its own 12-pixel margins through layoutSignin.
    verticalLayout_9 = new QVBoxLayout(pageSignIn);
    verticalLayout_9->setObjectName(QStringLiteral("verticalLayout_9"));
    verticalLayout_9->setSpacing(0);
    verticalLayout_9->setContentsMargins(0, 0, 0, 0);
    labelVelmoraLogo = logo(pageSignIn, "labelVelmoraLogo");
    verticalLayout_9->addWidget(labelVelmoraLogo);

    layoutSignin = new QVBoxLayout();
    layoutSignin->setObjectName(QStringLiteral("layoutSignin"));
    layoutSignin->setContentsMargins(12, 12, 12, 12);
    credentialslayout = new QVBoxLayout();
    credentialslayout->setObjectName(QStringLiteral("credentialslayout"));
    // Two pixels between each label, field and link keep one credential grouped; the 10-pixel
    // fixed spacer below separates the username group from the password group.
    credentialslayout->setSpacing(2);
    signinLabelUsername = new QLabel(pageSignIn);
    signinLabelUsername->setObjectName(QStringLiteral("signinLabelUsername"));
    signinLabelUsername->setFont(pointFont(13, false));
    signinLabelUsername->setTextInteractionFlags(Qt::NoTextInteraction);
    credentialslayout->addWidget(signinLabelUsername);
    signinLineUsername = new QLineEdit(pageSignIn);
    signinLineUsername->setObjectName(QStringLiteral("signinLineUsername"));
    signinLineUsername->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    signinLineUsername->setMinimumHeight(22);
    credentialslayout->addWidget(signinLineUsername);
    signinButtonCreateAccount = linkButton(pageSignIn, "signinButtonCreateAccount");
    credentialslayout->addWidget(signinButtonCreateAccount);
    credentialslayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));
    label_2 = new QLabel(pageSignIn);
    label_2->setObjectName(QStringLiteral("label_2"));
    label_2->setFont(pointFont(13, true));
    label_2->setMinimumSize(0, 0);
    label_2->setTextInteractionFlags(Qt::NoTextInteraction);
    credentialslayout->addWidget(label_2);
    signinLinePassword = new QLineEdit(pageSignIn);
    signinLinePassword->setObjectName(QStringLiteral("signinLinePassword"));
    signinLinePassword->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    signinLinePassword->setMinimumHeight(22);
    signinLinePassword->setFrame(true);
    signinLinePassword->setEchoMode(QLineEdit::Password);
    credentialslayout->addWidget(signinLinePassword);
    signinButtonForgotPassword = linkButton(pageSignIn, "signinButtonForgotPassword");
    credentialslayout->addWidget(signinButtonForgotPassword);
    layoutSignin->addLayout(credentialslayout);

    checkgridlayout = new QGridLayout();
    checkgridlayout->setObjectName(QStringLiteral("checkgridlayout"));
    checkgridlayout->setSpacing(0);
    {
        // Reads the grid's current margins and writes them back with only the right margin set to
        // 0; getContentsMargins fills left, top, right, bottom in that order, whatever order the
        // locals are declared in.
        int left, top, bottom, right;
        checkgridlayout->getContentsMargins(&left, &top, &right, &bottom);
        checkgridlayout->setContentsMargins(left, top, 0, bottom);
    }
    // Rows 0, 1 and 2 of the grid hold remember-username, remember-password and run-at-startup,
    // and their row layouts come back in checklayout1 to checklayout3.
    signinCheckRememberUsername =
        checkBox(pageSignIn, checkgridlayout, 0, checklayout1, "checklayout1", "signinCheckRememberUsername");
    signinCheckRememberPassword =
        checkBox(pageSignIn, checkgridlayout, 1, checklayout2, "checklayout2", "signinCheckRememberPassword");
    signinCheckRememberPassword->setProperty("style", QStringLiteral("smallFont"));
    signinCheckRunStartup = checkBox(pageSignIn, checkgridlayout, 2, checklayout3, "checklayout3", "signinCheckRunStartup");
    layoutSignin->addLayout(checkgridlayout);
    // This expanding spacer takes the spare height between the check boxes and the Sign In button.
    layoutSignin->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    signinButtonSignIn = new QPushButton(pageSignIn);
    signinButtonSignIn->setObjectName(QStringLiteral("signinButtonSignIn"));
    signinButtonSignIn->setMinimumWidth(124);
    signinButtonSignIn->setDefault(true);
    buttonlayout = centred(signinButtonSignIn, "buttonlayout");
    layoutSignin->addLayout(buttonlayout);
    // A spacer with a 300-pixel preferred height under the button pushes the status frame toward
    // the foot of the page, yet can shrink when the page is short.
    layoutSignin->addItem(new QSpacerItem(0, 300, QSizePolicy::Minimum, QSizePolicy::Preferred));

    // A framed row at the foot of the form centres the status label (at most 70 pixels wide) and
    // its combo box between two expanding spacers.
    frameSigninAs = new QFrame(pageSignIn);
    frameSigninAs->setObjectName(QStringLiteral("frameSigninAs"));
    frameSigninAs->setFrameShape(QFrame::StyledPanel);
    frameSigninAs->setFrameShadow(QFrame::Raised);
    horizontalLayout_4 = new QHBoxLayout(frameSigninAs);
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    horizontalLayout_4->setContentsMargins(6, 6, 6, 6);
    horizontalLayout_4->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    signinLabelShowStatusSelection = new QLabel(frameSigninAs);
    signinLabelShowStatusSelection->setObjectName(QStringLiteral("signinLabelShowStatusSelection"));
    signinLabelShowStatusSelection->setMaximumWidth(70);
    horizontalLayout_4->addWidget(signinLabelShowStatusSelection);
    signinComboShowStatus = new QComboBox(frameSigninAs);
    signinComboShowStatus->setObjectName(QStringLiteral("signinComboShowStatus"));
    horizontalLayout_4->addWidget(signinComboShowStatus);
    horizontalLayout_4->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layoutSignin->addWidget(frameSigninAs);
    verticalLayout_9->addLayout(layoutSignin);
    stack->addWidget(pageSignIn);

    // Buddies let each label's mnemonic move focus to its field; orderTabs here chains only page
    // 0's widgets, since the other pages' pointers are still null.
    signinLabelUsername->setBuddy(signinLineUsername);
    label_2->setBuddy(signinLinePassword);
    orderTabs();

    // Texts are set only after every widget of page 0 exists, because retranslateUi writes to each
    // of them.
    retranslateUi(stack);
    // Return in either field presses Sign In.
    QObject::connect(signinLinePassword, &QLineEdit::returnPressed, signinButtonSignIn, &QPushButton::click);
    QObject::connect(signinLineUsername, &QLineEdit::returnPressed, signinButtonSignIn, &QPushButton::click);
    stack->setCurrentIndex(0);
}

void Ui_SignInStackClass::setupProgressPage(QStackedWidget* stack)
{
    // The null check makes a repeated call return at once, so the page, its layouts and its texts
    // are made only once per stack.
    if (pageSignInProgress)
        return;
    pageSignInProgress = new QWidget();
    pageSignInProgress->setObjectName(QStringLiteral("pageSignInProgress"));
    verticalLayout_12 = new QVBoxLayout(pageSignInProgress);
    verticalLayout_12->setObjectName(QStringLiteral("verticalLayout_12"));
    verticalLayout_12->setContentsMargins(0, 0, 0, 0);
    labelVelmoraLogo_2 = logo(pageSignInProgress, "labelVelmoraLogo_2");
    verticalLayout_12->addWidget(labelVelmoraLogo_2);
    verticalLayout_11 = new QVBoxLayout();
    verticalLayout_11->setObjectName(QStringLiteral("verticalLayout_11"));
    verticalLayout_11->setContentsMargins(12, 12, 12, 12);
    verticalLayout_11->addItem(new QSpacerItem(198, 50, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addItem(new QSpacerItem(40, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    signinProgressBar = new QProgressBar(pageSignInProgress);
    signinProgressBar->setObjectName(QStringLiteral("signinProgressBar"));
    signinProgressBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    signinProgressBar->setMinimumWidth(100);
    signinProgressBar->setMaximumHeight(9);
    // With minimum and maximum both 0 the bar shows a busy indicator instead of a percentage; the
    // 9-pixel height cap keeps it a thin strip.
    signinProgressBar->setMaximum(0);
    signinProgressBar->setValue(-1);
    horizontalLayout->addWidget(signinProgressBar);
    horizontalLayout->addItem(new QSpacerItem(40, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_11->addLayout(horizontalLayout);
    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    signinprogressLabel = new QLabel(pageSignInProgress);
    signinprogressLabel->setObjectName(QStringLiteral("signinprogressLabel"));
    signinprogressLabel->setAlignment(Qt::AlignCenter);
    signinprogressLabel->setWordWrap(true);
    signinprogressLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    verticalLayout->addWidget(signinprogressLabel);
    signinprogressLabelUsername = new QLabel(pageSignInProgress);
    signinprogressLabelUsername->setObjectName(QStringLiteral("signinprogressLabelUsername"));
    signinprogressLabelUsername->setAlignment(Qt::AlignCenter);
    // The user name as typed: never markup.
    signinprogressLabelUsername->setTextFormat(Qt::PlainText);
    signinprogressLabelUsername->setProperty("style", QStringLiteral("smallFont"));
    verticalLayout->addWidget(signinprogressLabelUsername);
    verticalLayout_11->addLayout(verticalLayout);
    signinprogressButtonCancel = new QPushButton(pageSignInProgress);
    signinprogressButtonCancel->setObjectName(QStringLiteral("signinprogressButtonCancel"));
    signinprogressButtonCancel->setMinimumWidth(124);
    signinprogressButtonCancel->setDefault(false);
    horizontalLayout_7 = centred(signinprogressButtonCancel, "horizontalLayout_7");
    verticalLayout_11->addLayout(horizontalLayout_7);
    verticalLayout_11->addItem(new QSpacerItem(198, 100, QSizePolicy::Minimum, QSizePolicy::Expanding));
    verticalLayout_12->addLayout(verticalLayout_11);
    // Second in the stack, before the error page when that came first.
    stack->insertWidget(stack->indexOf(pageSignIn) + 1, pageSignInProgress);

    // Only this page's texts are set here; orderTabs then appends the Cancel button to the end of
    // the chain.
    retranslateProgressPage();
    orderTabs();
}

void Ui_SignInStackClass::setupErrorPage(QStackedWidget* stack)
{
    // Same guard as the progress page. The error page is appended at the end of the stack, so it
    // lands at index 1 when built before the progress page and at index 2 after it.
    if (pageSignInError)
        return;
    pageSignInError = new QWidget();
    pageSignInError->setObjectName(QStringLiteral("pageSignInError"));
    verticalLayout_15 = new QVBoxLayout(pageSignInError);
    verticalLayout_15->setObjectName(QStringLiteral("verticalLayout_15"));
    verticalLayout_15->setContentsMargins(0, 0, 0, 0);
    labelVelmoraLogo_3 = logo(pageSignInError, "labelVelmoraLogo_3");
    verticalLayout_15->addWidget(labelVelmoraLogo_3);
    verticalLayout_14 = new QVBoxLayout();
    verticalLayout_14->setObjectName(QStringLiteral("verticalLayout_14"));
    verticalLayout_14->setContentsMargins(12, 12, 12, 12);
    // Equal 120-pixel expanding spacers above and below the message and the Return button centre
    // them vertically on the page.
    verticalLayout_14->addItem(new QSpacerItem(148, 120, QSizePolicy::Minimum, QSizePolicy::Expanding));
    labelSignInErrorMessage = new QLabel(pageSignInError);
    labelSignInErrorMessage->setObjectName(QStringLiteral("labelSignInErrorMessage"));
    labelSignInErrorMessage->setScaledContents(false);
    labelSignInErrorMessage->setAlignment(Qt::AlignCenter);
    labelSignInErrorMessage->setWordWrap(true);
    labelSignInErrorMessage->setTextInteractionFlags(Qt::NoTextInteraction);
    // Messages may carry what a server said: plain text only.
    labelSignInErrorMessage->setTextFormat(Qt::PlainText);
    verticalLayout_14->addWidget(labelSignInErrorMessage);
    signinErrorButtonReturn = new QPushButton(pageSignInError);
    signinErrorButtonReturn->setObjectName(QStringLiteral("signinErrorButtonReturn"));
    signinErrorButtonReturn->setDefault(true);
    horizontalLayout_2 = centred(signinErrorButtonReturn, "horizontalLayout_2");
    verticalLayout_14->addLayout(horizontalLayout_2);
    verticalLayout_14->addItem(new QSpacerItem(148, 120, QSizePolicy::Minimum, QSizePolicy::Expanding));
    verticalLayout_15->addLayout(verticalLayout_14);
    stack->addWidget(pageSignInError);

    retranslateErrorPage();
    orderTabs();
}

// Links each non-null widget after the previous non-null one, so a missing page is skipped without
// breaking the chain. With only page 0 built, six widgets give five setTabOrder calls; with both
// other pages built, eight give seven. Run-at-startup follows Sign In here, ahead of the two
// remember boxes placed above it on screen.
void Ui_SignInStackClass::orderTabs()
{
    // The form's order; the pages not built yet are left out until they are.
    QWidget* previous = nullptr;
    for (QWidget* widget : {static_cast<QWidget*>(signinLineUsername), static_cast<QWidget*>(signinLinePassword),
                            static_cast<QWidget*>(signinButtonSignIn), static_cast<QWidget*>(signinCheckRunStartup),
                            static_cast<QWidget*>(signinCheckRememberUsername),
                            static_cast<QWidget*>(signinCheckRememberPassword),
                            static_cast<QWidget*>(signinErrorButtonReturn),
                            static_cast<QWidget*>(signinprogressButtonCancel)}) {
        if (!widget)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

// Every string goes through QCoreApplication::translate under the fixed context, so calling this
// again after a language change refreshes the texts. The optional pages are refreshed only once
// their pointers are set; a page built later translates itself during its own setup.
void Ui_SignInStackClass::retranslateUi(QStackedWidget* stack)
{
    const char* context = "SignInStackClass";
    auto tr = [context](const char* text) { return QCoreApplication::translate(context, text); };
    stack->setWindowTitle(QString());
    labelVelmoraLogo->setText(QString());
    signinLabelUsername->setText(tr("Velmora Username:"));
    signinButtonCreateAccount->setText(tr("Create a Velmora Username"));
    label_2->setText(tr("Password:"));
    signinLinePassword->setInputMask(QString());
    signinButtonForgotPassword->setText(tr("Forgot Password? "));
    signinCheckRememberUsername->setText(tr("Remember my username"));
    signinCheckRememberPassword->setText(tr("Remember my password"));
    signinCheckRunStartup->setText(tr("Sign me in when Velmora starts"));
    signinButtonSignIn->setText(tr("Sign In"));
    signinLabelShowStatusSelection->setText(tr("Sign in as:"));
    if (pageSignInProgress)
        retranslateProgressPage();
    if (pageSignInError)
        retranslateErrorPage();
}

// The user-name label is set to empty on each call, so a name written into it earlier is blanked
// by any later retranslation.
void Ui_SignInStackClass::retranslateProgressPage()
{
    const char* context = "SignInStackClass";
    auto tr = [context](const char* text) { return QCoreApplication::translate(context, text); };
    labelVelmoraLogo_2->setText(QString());
    signinProgressBar->setStyleSheet(QString());
    signinprogressLabel->setText(tr("Signing in..."));
    signinprogressLabelUsername->setText(QString());
    signinprogressButtonCancel->setText(tr("Cancel"));
}

void Ui_SignInStackClass::retranslateErrorPage()
{
    const char* context = "SignInStackClass";
    auto tr = [context](const char* text) { return QCoreApplication::translate(context, text); };
    labelVelmoraLogo_3->setText(QString());
    // Sets the generic failure text the page starts with; a later retranslation writes it back
    // over any message set since.
    labelSignInErrorMessage->setText(
        tr("An error occured while we were trying to sign you in with your Velmora account. \nPlease try again later."));
    signinErrorButtonReturn->setText(tr("Back to sign in screen"));
}

namespace desktop_ui {

// Page 0 must exist before the filters are installed, since they are attached to its password
// field and its page. The focus flag starts set, so the form's first showing may move focus to the
// password field.
SignInStack::SignInStack(QWidget* parent)
    : QStackedWidget(parent)
{
    setupUi(this);
    signinLinePassword->installEventFilter(this);
    pageSignIn->installEventFilter(this);
    m_firstTimeShowing = true;
}

SignInStack::~SignInStack() = default;

// The Cancel connection is made inside the same null check that builds the page, so repeated calls
// neither rebuild the page nor add duplicate connections; later calls just return the page.
QWidget* SignInStack::ensureProgressPage()
{
    if (!pageSignInProgress) {
        setupProgressPage(this);
        connect(signinprogressButtonCancel, &QPushButton::clicked, this, &SignInStack::progressCancelClicked);
    }
    return pageSignInProgress;
}

// Same pattern for the error page: Return is connected to errorReturnClicked only on the call that
// builds the page.
QWidget* SignInStack::ensureErrorPage()
{
    if (!pageSignInError) {
        setupErrorPage(this);
        connect(signinErrorButtonReturn, &QPushButton::clicked, this, &SignInStack::errorReturnClicked);
    }
    return pageSignInError;
}

// Sets the flag again, so the next showing of the form or closing of the input panel may move
// focus once more.
void SignInStack::setFirstTimeShowing()
{
    m_firstTimeShowing = true;
}

// Acts only while the flag is set and the password is not remembered. With a username already
// filled in, focus moves to the password field and the flag is cleared; with an empty username
// nothing happens and the flag stays set, so a later showing tries again.
void SignInStack::determineFocus()
{
    if (!m_firstTimeShowing || signinCheckRememberPassword->isChecked())
        return;
    if (!signinLineUsername->text().isEmpty()) {
        signinLinePassword->setFocus(Qt::OtherFocusReason);
        m_firstTimeShowing = false;
    }
}

// Two events are handled here: the software input panel closing on the password field and the
// sign-in page being shown. Both run determineFocus and return true, so the field and the page
// never receive those two events themselves; every other event goes on to the base filter.
bool SignInStack::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == signinLinePassword && event->type() == QEvent::CloseSoftwareInputPanel)
        || (watched == pageSignIn && event->type() == QEvent::Show)) {
        determineFocus();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace desktop_ui
