// What the main window shows while signed in: a stack of panes (contacts,
// dial pad, file-store messages) above a bottom bar with their buttons and
// the Welkin button.
#pragma once

#include "ui/calls/dialpadcontainerwidget.h"
#include "ui/messages/messagescontainerwidget.h"
#include "ui/contactlist/contactlistcontainer.h"

#include <QFrame>
#include <QPushButton>
#include <QStackedWidget>
#include <QWidget>

class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;

class Ui_MainContainerClass
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QStackedWidget* mainContainerStack = nullptr;
    QWidget* pageContacts = nullptr;
    QGridLayout* gridLayoutContacts = nullptr;
    desktop_ui::ContactListContainer* contactListContainer = nullptr;
    QWidget* pageChatrooms = nullptr;
    QGridLayout* gridLayoutChatrooms = nullptr;
    QWidget* chatroomListContainer = nullptr;
    QWidget* pageDialpad = nullptr;
    QVBoxLayout* verticalLayoutDialpad = nullptr;
    desktop_ui::DialPadContainerWidget* dialpadContainer = nullptr;
    QWidget* pageMessages = nullptr;
    QGridLayout* gridLayoutMessages = nullptr;
    desktop_ui::MessagesContainerWidget* messagesContainer = nullptr;
    QFrame* frameBottomBar = nullptr;
    QHBoxLayout* layTabs = nullptr;
    QWidget* wdgLeftBorder = nullptr;
    QWidget* widget_2 = nullptr;
    QVBoxLayout* verticalLayoutButtons = nullptr;
    QHBoxLayout* horizontalLayoutButtons = nullptr;
    QPushButton* btnContacts = nullptr;
    QPushButton* btnDialpad = nullptr;
    QPushButton* btnMessages = nullptr;
    QPushButton* btnWelkin = nullptr;
    QWidget* wdgRightBorder = nullptr;

    void setupUi(QWidget* MainContainerClass);
    // The dial pad is built the first time it is needed (its page shown, a
    // call's status to show): its number entry and country list cost more
    // than the rest of the container. Returns the pad, built or not before.
    desktop_ui::DialPadContainerWidget* setupDialpad();
    void retranslateUi(QWidget* MainContainerClass);
};

namespace Ui {
class MainContainerClass : public Ui_MainContainerClass
{
};
} // namespace Ui

namespace desktop_ui {

class MainContainer : public QWidget, public Ui::MainContainerClass
{
    Q_OBJECT
public:
    explicit MainContainer(QWidget* parent);
};

} // namespace desktop_ui
