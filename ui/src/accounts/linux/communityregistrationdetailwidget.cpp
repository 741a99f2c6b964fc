/*
 * Builds the detail sheet's widget tree in code and gives it its fixed texts. setupUi creates
 * every child under the target widget, stores each pointer in a public member, picks the first
 * page of both stacked widgets and then calls retranslateUi. The members are therefore null until
 * setupUi has run, and the texts exist only after it. CommunityRegistrationDetailWidget inherits
 * the member set and calls setupUi on itself, so controllers reach the children directly through
 * those members. Qt parent ownership ties every child and layout to the sheet, so nothing here is
 * deleted by hand.
 */
#include "ui/accounts/linux/communityregistrationdetailwidget.h"

#include "logging/logmanager.h"
#include "ui/linux/platform.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPixmap>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace Ui {

namespace {
// Creates a label owned by parent and gives it an object name, which style sheet selectors and
// findChild lookups match; name must be a null-terminated Latin-1 string because QLatin1String
// reads it that way.
QLabel* sheetLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    return label;
}
// Same as sheetLabel but for push buttons: the parent owns the button and the name identifies it
// to style sheets.
QPushButton* sheetButton(QWidget* parent, const char* name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    return button;
}
} // namespace

void CommunityRegistrationDetailWidgetClass::setupUi(QWidget* widget)
{
    // Keeps a name the caller already set; only an unnamed widget gets the class name.
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("CommunityRegistrationDetailWidgetClass"));
    // Height is pinned at 273 because the minimum and maximum heights are equal, while width may
    // range from 443 to 506 and starts at 493.
    widget->resize(493, 273);
    widget->setMinimumSize(443, 273);
    widget->setMaximumSize(506, 273);
    widget->setLayoutDirection(Qt::LeftToRight);
    // Root column: data frame, separator line, then button bar, with no margins and one pixel
    // between them.
    auto* root = new QVBoxLayout(widget);
    root->setSpacing(1);
    root->setContentsMargins(0, 0, 0, 0);

    frameData = new QFrame(widget);
    frameData->setObjectName(QStringLiteral("frameData"));
    frameData->setFrameShape(QFrame::StyledPanel);
    auto* data = new QVBoxLayout(frameData);
    data->setSpacing(1);
    data->setContentsMargins(0, 0, 0, 0);

    // Header row: the icon on the left, then a column with the community name above the connection
    // feedback.
    auto* head = new QHBoxLayout();
    labelCommunityIconDetail = sheetLabel(frameData, "labelCommunityIconDetail");
    labelCommunityIconDetail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labelCommunityIconDetail->setMargin(0);
    head->addWidget(labelCommunityIconDetail, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout();
    labelCommunityNameDetail = sheetLabel(frameData, "labelCommunityNameDetail");
    labelCommunityNameDetail->setTextFormat(Qt::PlainText);
    titles->addWidget(labelCommunityNameDetail);
    // Two pages in a fixed order that setCurrentIndex relies on: index 0 is the error page, index
    // 1 the progress page with its cancel button.
    stackedWidgetConnectionFeedback = new QStackedWidget(frameData);
    stackedWidgetConnectionFeedback->setObjectName(QStringLiteral("stackedWidgetConnectionFeedback"));
    // Created without a parent; addWidget on the stacked widget reparents the page, which then
    // owns it.
    pageConnectionError = new QWidget();
    pageConnectionError->setObjectName(QStringLiteral("pageConnectionError"));
    auto* errorLayout = new QVBoxLayout(pageConnectionError);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    labelConnectionError = sheetLabel(pageConnectionError, "labelConnectionError");
    labelConnectionError->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labelConnectionError->setWordWrap(true);
    // The gateway's error text comes from outside: never markup.
    labelConnectionError->setTextFormat(Qt::PlainText);
    errorLayout->addWidget(labelConnectionError);
    stackedWidgetConnectionFeedback->addWidget(pageConnectionError);
    pageConnectionTransition = new QWidget();
    pageConnectionTransition->setObjectName(QStringLiteral("pageConnectionTransition"));
    auto* transition = new QHBoxLayout(pageConnectionTransition);
    transition->setContentsMargins(0, 0, 0, 0);
    labelConnectionMovie = sheetLabel(pageConnectionTransition, "labelConnectionMovie");
    labelConnectionMovie->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    transition->addWidget(labelConnectionMovie, 0, Qt::AlignTop);
    labelConnectionTransition = sheetLabel(pageConnectionTransition, "labelConnectionTransition");
    labelConnectionTransition->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Kept to one line, unlike the error text, so the progress text stays beside
    // labelConnectionMovie and the cancel button.
    labelConnectionTransition->setWordWrap(false);
    transition->addWidget(labelConnectionTransition, 0, Qt::AlignTop);
    buttonCancelConnection = sheetButton(pageConnectionTransition, "buttonCancelConnection");
    buttonCancelConnection->setFlat(true);
    // A dynamic property rather than a built-in one: style sheets can select the button with a
    // [style="imageButton"] attribute selector.
    buttonCancelConnection->setProperty("style", QStringLiteral("imageButton"));
    transition->addWidget(buttonCancelConnection, 0, Qt::AlignTop);
    // The expanding spacer takes the row's spare width, so the three items stay packed on the
    // left.
    transition->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    stackedWidgetConnectionFeedback->addWidget(pageConnectionTransition);
    titles->addWidget(stackedWidgetConnectionFeedback);
    head->addLayout(titles);
    data->addLayout(head);

    // Main body pages, again by index: 0 is pageNormal with the user id and password form, 1 is
    // pageFacebookConnect; controllers may also switch pages with setCurrentWidget.
    stackedWidget = new QStackedWidget(frameData);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    pageNormal = new QWidget();
    pageNormal->setObjectName(QStringLiteral("pageNormal"));
    auto* normal = new QVBoxLayout(pageNormal);
    normal->setContentsMargins(0, 0, 0, 0);
    frameDataInput = new QFrame(pageNormal);
    frameDataInput->setObjectName(QStringLiteral("frameDataInput"));
    frameDataInput->setFrameShape(QFrame::StyledPanel);
    // Column 0 holds captions, column 1 the fields, column 2 the validation icon holders and
    // column 3 a spacer; row 2 carries the validation message across all four columns.
    auto* grid = new QGridLayout(frameDataInput);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(9);
    labelUsername = sheetLabel(frameDataInput, "labelUsername");
    labelUsername->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(labelUsername, 0, 0);
    lineUsername = new QLineEdit(frameDataInput);
    lineUsername->setObjectName(QStringLiteral("lineUsername"));
    // Both fields share the fixed 182 by 22 size so they line up in column 1.
    lineUsername->setFixedSize(182, 22);
    lineUsername->setFocusPolicy(Qt::StrongFocus);
    grid->addWidget(lineUsername, 0, 1);
    widgetUsernameValidationIconHolder = new QWidget(frameDataInput);
    widgetUsernameValidationIconHolder->setObjectName(QStringLiteral("widgetUsernameValidationIconHolder"));
    // The fixed holder keeps column 2 at 27 pixels whether or not its icon label shows anything,
    // so the fields do not shift when an icon appears.
    widgetUsernameValidationIconHolder->setFixedSize(27, 18);
    // The icon label is parented to the holder but placed in no layout, so it sits at the holder's
    // top-left corner.
    labelUsernameValidationErrorIcon =
        sheetLabel(widgetUsernameValidationIconHolder, "labelUsernameValidationErrorIcon");
    grid->addWidget(widgetUsernameValidationIconHolder, 0, 2);
    labelPassword = sheetLabel(frameDataInput, "labelPassword");
    labelPassword->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(labelPassword, 1, 0);
    linePassword = new QLineEdit(frameDataInput);
    linePassword->setObjectName(QStringLiteral("linePassword"));
    linePassword->setFixedSize(182, 22);
    linePassword->setEchoMode(QLineEdit::Password);
    linePassword->setFocusPolicy(Qt::StrongFocus);
    grid->addWidget(linePassword, 1, 1);
    widgetPasswordValidationIconHolder = new QWidget(frameDataInput);
    widgetPasswordValidationIconHolder->setObjectName(QStringLiteral("widgetPasswordValidationIconHolder"));
    widgetPasswordValidationIconHolder->setFixedSize(27, 18);
    labelPasswordValidationErrorIcon =
        sheetLabel(widgetPasswordValidationIconHolder, "labelPasswordValidationErrorIcon");
    grid->addWidget(widgetPasswordValidationIconHolder, 1, 2);
    // The column 3 spacer absorbs extra width, keeping columns 0 to 2 at their preferred sizes on
    // the left.
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 3);
    auto* message = new QHBoxLayout();
    widgetValidationErrorMessageIconHolder = new QWidget(frameDataInput);
    widgetValidationErrorMessageIconHolder->setObjectName(QStringLiteral("widgetValidationErrorMessageIconHolder"));
    widgetValidationErrorMessageIconHolder->setFixedSize(25, 16);
    labelValidationErrorMessageIcon =
        sheetLabel(widgetValidationErrorMessageIconHolder, "labelValidationErrorMessageIcon");
    // In the 25-wide holder, the 16-wide icon placed at x 7 ends at 23, leaving 7 pixels to its
    // left and 2 to its right.
    labelValidationErrorMessageIcon->setGeometry(7, 0, 16, 16);
    labelValidationErrorMessageIcon->setFixedSize(16, 16);
    // Loaded from the application's Qt resources; if the path is not found the QPixmap is null and
    // the label shows nothing.
    labelValidationErrorMessageIcon->setPixmap(QPixmap(QStringLiteral(":/settings/AlertCautionIcon.png")));
    labelValidationErrorMessageIcon->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    message->addWidget(widgetValidationErrorMessageIconHolder);
    labelValidationErrorMessage = sheetLabel(frameDataInput, "labelValidationErrorMessage");
    labelValidationErrorMessage->setTextFormat(Qt::PlainText);
    // Stretch 1 gives the message all the width beyond the icon holder.
    message->addWidget(labelValidationErrorMessage, 1);
    grid->addLayout(message, 2, 0, 1, 4);
    normal->addWidget(frameDataInput);
    stackedWidget->addWidget(pageNormal);

    // Second main page: the Facebook user name line, then the re-authorize notice with its icon,
    // wrapped text and button.
    pageFacebookConnect = new QWidget();
    pageFacebookConnect->setObjectName(QStringLiteral("pageFacebookConnect"));
    auto* facebook = new QVBoxLayout(pageFacebookConnect);
    facebook->setContentsMargins(0, 0, 0, 0);
    labelFacebookUsername = sheetLabel(pageFacebookConnect, "labelFacebookUsername");
    labelFacebookUsername->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    labelFacebookUsername->setTextFormat(Qt::PlainText);
    facebook->addWidget(labelFacebookUsername);
    frameReauthorize = new QFrame(pageFacebookConnect);
    frameReauthorize->setObjectName(QStringLiteral("frameReauthorize"));
    auto* reauthorize = new QHBoxLayout(frameReauthorize);
    labelReauthorizeIcon = sheetLabel(frameReauthorize, "labelReauthorizeIcon");
    labelReauthorizeIcon->setPixmap(QPixmap(QStringLiteral(":/settings/AlertCautionIcon.png")));
    labelReauthorizeIcon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    reauthorize->addWidget(labelReauthorizeIcon, 0, Qt::AlignTop);
    auto* reauthorizeText = new QVBoxLayout();
    labelReauthorize = sheetLabel(frameReauthorize, "labelReauthorize");
    labelReauthorize->setWordWrap(true);
    reauthorizeText->addWidget(labelReauthorize);
    frameBtnReauthorize = new QFrame(frameReauthorize);
    frameBtnReauthorize->setObjectName(QStringLiteral("frameBtnReauthorize"));
    auto* reauthorizeButton = new QHBoxLayout(frameBtnReauthorize);
    reauthorizeButton->setContentsMargins(0, 0, 0, 0);
    buttonReauthorize = sheetButton(frameBtnReauthorize, "buttonReauthorize");
    reauthorizeButton->addWidget(buttonReauthorize);
    reauthorizeButton->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    reauthorizeText->addWidget(frameBtnReauthorize);
    // Stretch 1 lets the wrapped text column take the width next to the icon.
    reauthorize->addLayout(reauthorizeText, 1);
    facebook->addWidget(frameReauthorize);
    // The expanding vertical spacer pushes the page's content to the top.
    facebook->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    stackedWidget->addWidget(pageFacebookConnect);
    data->addWidget(stackedWidget);
    root->addWidget(frameData);

    line = new QFrame(widget);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    root->addWidget(line);

    // Button bar: Remove Account on the left, a spacer, then Close, Cancel, OK and Connect on the
    // right. All five are created visible, and a controller hides the ones a given account does
    // not use.
    frameButtons = new QFrame(widget);
    frameButtons->setObjectName(QStringLiteral("frameButtons"));
    frameButtons->setFrameShape(QFrame::StyledPanel);
    auto* buttons = new QHBoxLayout(frameButtons);
    buttons->setSpacing(12);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttonRemoveAccount = sheetButton(frameButtons, "buttonRemoveAccount");
    buttons->addWidget(buttonRemoveAccount);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonClose = sheetButton(frameButtons, "buttonClose");
    buttons->addWidget(buttonClose);
    buttonCancel = sheetButton(frameButtons, "buttonCancel");
    buttons->addWidget(buttonCancel);
    buttonOk = sheetButton(frameButtons, "buttonOk");
    buttons->addWidget(buttonOk);
    buttonConnect = sheetButton(frameButtons, "buttonConnect");
    buttons->addWidget(buttonConnect);
    root->addWidget(frameButtons);

    // Start on the progress page of the feedback stack and the Facebook page of the main stack,
    // following the index orders set above.
    stackedWidgetConnectionFeedback->setCurrentIndex(1);
    stackedWidget->setCurrentIndex(1);
    // Texts come last because retranslateUi writes to labels and buttons that must already exist.
    retranslateUi(widget);
}

// Sets the sheet's texts; calling it again rewrites them, replacing any text a controller had
// since put in these labels.
void CommunityRegistrationDetailWidgetClass::retranslateUi(QWidget* widget)
{
    // QCoreApplication::translate looks the strings up under this context, so it must equal the
    // context the translations were made for.
    const char* context = "CommunityRegistrationDetailWidgetClass";
    widget->setWindowTitle(QString());
    labelCommunityNameDetail->setText(QStringLiteral("Community"));
    labelConnectionError->setText(QStringLiteral("Connection error"));
    labelConnectionTransition->setText(QStringLiteral("Connecting..."));
    labelUsername->setText(QStringLiteral("Username:"));
    labelPassword->setText(QCoreApplication::translate(context, "Password:"));
    buttonRemoveAccount->setText(QCoreApplication::translate(context, "Remove Account"));
    buttonClose->setText(QCoreApplication::translate(context, "Close"));
    buttonCancel->setText(QCoreApplication::translate(context, "Cancel"));
    buttonOk->setText(QCoreApplication::translate(context, "OK"));
    buttonConnect->setText(QCoreApplication::translate(context, "Connect"));
    buttonReauthorize->setText(QCoreApplication::translate(context, "Re-authorize"));
    labelReauthorize->setText(QCoreApplication::translate(
        context, "Velmora now offers native Facebook support for increased reliability and performance. Please "
                 "re-authorize your account to upgrade."));
    labelFacebookUsername->setText(QString());
}

} // namespace Ui

namespace desktop_ui {

// Builds the sheet with explicit window flags; unlike the one-argument constructor, it does not
// install the platform window shortcuts.
CommunityRegistrationDetailWidget::CommunityRegistrationDetailWidget(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    // Memory-category log entry, paired with the destructor's, that marks the sheet's lifetime.
    LOG_ENTRY(MEMORY) << "CommunityRegistrationDetailWidget";
    setupUi(this);
}

CommunityRegistrationDetailWidget::CommunityRegistrationDetailWidget(QWidget* parent)
    : QWidget(parent)
{
    LOG_ENTRY(MEMORY) << "CommunityRegistrationDetailWidget";
    setupUi(this);
    // Runs after setupUi, so the sheet and all its children exist when the platform installs its
    // shortcuts on it.
    Platform::getInstance()->setWindowShortcuts(this);
}

// Only logs; QWidget's destructor deletes the children through parent ownership.
CommunityRegistrationDetailWidget::~CommunityRegistrationDetailWidget()
{
    LOG_ENTRY(MEMORY) << "~CommunityRegistrationDetailWidget";
}

} // namespace desktop_ui
