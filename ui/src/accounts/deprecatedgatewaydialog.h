// The window that asks users of the older Facebook gateway to re-authorize
// with Facebook Connect: "Authorize" opens the connect page, "Later" asks
// again in a week.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace Ui {
class DeprecatedGatewayDialogClass
{
public:
    QFrame* frameMessage = nullptr;
    QLabel* lblVelmoraIcon = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* lblCommunityIcon = nullptr;
    QFrame* frameButtons = nullptr;
    QPushButton* btnLater = nullptr;
    QPushButton* btnAuthorize = nullptr;

    void setupUi(QWidget* widget);
    void retranslateUi(QWidget* widget);
};
} // namespace Ui

namespace desktop_ui {

class DeprecatedGatewayDialog : public QWidget, public Ui::DeprecatedGatewayDialogClass
{
    Q_OBJECT
public:
    DeprecatedGatewayDialog();
};

} // namespace desktop_ui
