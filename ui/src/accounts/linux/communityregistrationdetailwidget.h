// The detail sheet of one community account: user id and password to
// connect, change or remove the account, the connection's progress or
// error, and (for Facebook Connect) the re-authorization page. A sheet over
// the window that holds the accounts list; its row controller drives it.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QWidget>

namespace Ui {
class CommunityRegistrationDetailWidgetClass
{
public:
    QFrame* frameData = nullptr;
    QLabel* labelCommunityIconDetail = nullptr;
    QLabel* labelCommunityNameDetail = nullptr;
    QStackedWidget* stackedWidgetConnectionFeedback = nullptr;
    QWidget* pageConnectionError = nullptr;
    QLabel* labelConnectionError = nullptr;
    QWidget* pageConnectionTransition = nullptr;
    QLabel* labelConnectionMovie = nullptr;
    QLabel* labelConnectionTransition = nullptr;
    QPushButton* buttonCancelConnection = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    QWidget* pageNormal = nullptr;
    QFrame* frameDataInput = nullptr;
    QLabel* labelUsername = nullptr;
    QLineEdit* lineUsername = nullptr;
    QWidget* widgetUsernameValidationIconHolder = nullptr;
    QLabel* labelUsernameValidationErrorIcon = nullptr;
    QLabel* labelPassword = nullptr;
    QLineEdit* linePassword = nullptr;
    QWidget* widgetPasswordValidationIconHolder = nullptr;
    QLabel* labelPasswordValidationErrorIcon = nullptr;
    QWidget* widgetValidationErrorMessageIconHolder = nullptr;
    QLabel* labelValidationErrorMessageIcon = nullptr;
    QLabel* labelValidationErrorMessage = nullptr;
    QWidget* pageFacebookConnect = nullptr;
    QLabel* labelFacebookUsername = nullptr;
    QFrame* frameReauthorize = nullptr;
    QLabel* labelReauthorizeIcon = nullptr;
    QLabel* labelReauthorize = nullptr;
    QFrame* frameBtnReauthorize = nullptr;
    QPushButton* buttonReauthorize = nullptr;
    QFrame* line = nullptr;
    QFrame* frameButtons = nullptr;
    QPushButton* buttonRemoveAccount = nullptr;
    QPushButton* buttonClose = nullptr;
    QPushButton* buttonCancel = nullptr;
    QPushButton* buttonOk = nullptr;
    QPushButton* buttonConnect = nullptr;

    void setupUi(QWidget* widget);
    void retranslateUi(QWidget* widget);
};
} // namespace Ui

namespace desktop_ui {

class CommunityRegistrationDetailWidget : public QWidget, public Ui::CommunityRegistrationDetailWidgetClass
{
    Q_OBJECT
public:
    CommunityRegistrationDetailWidget(QWidget* parent, Qt::WindowFlags flags);
    explicit CommunityRegistrationDetailWidget(QWidget* parent);
    ~CommunityRegistrationDetailWidget() override;
};

} // namespace desktop_ui
