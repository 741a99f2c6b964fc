// The accounts list: one row per community (IM gateway) account the user
// can hold, in a scroll area, with the count of accounts and of accounts
// online underneath. The settings window and the first-run wizard embed it.
#pragma once

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace Ui {
class CommunitiesWidgetClass
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* scrollAreaWidgetContents = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QLabel* labelAccountsOnline = nullptr;

    void setupUi(QWidget* widget);
};
} // namespace Ui

namespace desktop_ui {

class CommunitiesWidget : public QWidget, public Ui::CommunitiesWidgetClass
{
    Q_OBJECT
public:
    explicit CommunitiesWidget(QWidget* parent);
    ~CommunitiesWidget() override;
};

} // namespace desktop_ui
