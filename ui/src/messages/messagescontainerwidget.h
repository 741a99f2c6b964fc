// The messages page of the main window: search field, category button with
// the load indicator, and a stack of the message list and the empty page.
#pragma once

#include <QWidget>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QListView;
class QPushButton;
class QSpacerItem;
class QStackedWidget;
class QVBoxLayout;

namespace desktop_ui {
class SearchFieldWrapper;
}

class Ui_MessagesContainerWidget
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* messagesHeader = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    desktop_ui::SearchFieldWrapper* searchField = nullptr;
    QFrame* filterContainer = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* btnSelectFilter = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QLabel* lblProgress = nullptr;
    QFrame* frameTable = nullptr;
    QGridLayout* gridLayout_3 = nullptr;
    QStackedWidget* stkMessages = nullptr;
    QWidget* pageMessages = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QListView* tableMessages = nullptr;
    QWidget* pageNoMessages = nullptr;
    QHBoxLayout* verticalLayout_4 = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QWidget* widget = nullptr;
    QLabel* lblImgNoMessages = nullptr;
    QLabel* lblNoMessages = nullptr;
    QLabel* lblNoMessagesText = nullptr;
    QWidget* widget_2 = nullptr;

    void setupUi(QWidget* MessagesContainerWidget);
    void retranslateUi(QWidget* MessagesContainerWidget);
};

namespace Ui {
class MessagesContainerWidget : public Ui_MessagesContainerWidget
{
};
} // namespace Ui

namespace desktop_ui {

class MessagesContainerWidget : public QWidget, public Ui::MessagesContainerWidget
{
    Q_OBJECT
public:
    explicit MessagesContainerWidget(QWidget* parent);
    ~MessagesContainerWidget() override;

Q_SIGNALS:
    // The pane is going: its widgets are still whole.
    void notifyDestroying();

protected:
    void changeEvent(QEvent* event) override;
};

} // namespace desktop_ui
