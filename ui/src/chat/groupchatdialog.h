// The group chat window: the chat panel in its centre, the group chat
// toolbar, a status bar that tells who is typing, and the member list in a
// dock on the window's left that the toolbar's toggle shows and hides. It
// deletes itself when closed; its controller goes with it.
#pragma once

#include <QMainWindow>

class QDockWidget;
class QGridLayout;
class QListWidget;
class QStatusBar;
class QToolBar;
class QVBoxLayout;

namespace desktop_ui {
class ChatDialogMessageWidget;
}

class Ui_GroupChatDialogClass
{
public:
    QWidget* centralwidget = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    desktop_ui::ChatDialogMessageWidget* chatDialogMessageWidget = nullptr;
    QStatusBar* statusbar = nullptr;
    QDockWidget* participantDockWidget = nullptr;
    QWidget* dockWidgetContents = nullptr;
    QGridLayout* gridLayout = nullptr;
    QListWidget* groupChatContactList = nullptr;
    QToolBar* toolBar = nullptr;

    void setupUi(QMainWindow* window);
};

namespace Ui {
using GroupChatDialogClass = Ui_GroupChatDialogClass;
}

namespace desktop_ui {

class GroupChatDialog : public QMainWindow, public Ui::GroupChatDialogClass
{
    Q_OBJECT
public:
    explicit GroupChatDialog(QWidget* parent = nullptr);
    ~GroupChatDialog() override;

    // No context menu for the toolbar and the member list's dock.
    QMenu* createPopupMenu() override { return nullptr; }
    virtual QWidget* getParticipantListView() { return nullptr; }
};

} // namespace desktop_ui
