// The header line of one community account in the accounts list: the
// gateway's icon and name on the left, the account's user id, a state icon
// or spinner and a short status on the right. No logic of its own; its row
// controller fills it.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QWidget>

namespace Ui {
class CommunityRegistrationWidgetClass
{
public:
    QFrame* headerFrame = nullptr;
    QLabel* labelCommunityIcon = nullptr;
    QLabel* labelCommunityName = nullptr;
    QLabel* labelReauthorize = nullptr;
    QLabel* labelConnectedUsername = nullptr;
    QLabel* labelConnectionSatusMessage = nullptr;
    QLabel* labelMovie = nullptr;
    QLabel* labelConnectionStatusIcon = nullptr;

    void setupUi(QWidget* widget);
    void retranslateUi(QWidget* widget);
};
} // namespace Ui

namespace desktop_ui {

class CommunityRegistrationWidget : public QWidget, public Ui::CommunityRegistrationWidgetClass
{
    Q_OBJECT
public:
    explicit CommunityRegistrationWidget(QWidget* parent);
    ~CommunityRegistrationWidget() override;
};

} // namespace desktop_ui
