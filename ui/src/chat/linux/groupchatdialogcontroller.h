// The group chat controller of this desktop: the window logic plus the
// member list's dock on the window's left with its toolbar toggle, the
// typing line in the status bar, focus handling, dragging the window by
// its status bar, its placement, and the tray badge when activity arrives
// in a room window the user is not looking at.
#pragma once

#include "ui/chat/groupchatdialogcontrollerbase.h"
#include "ui/chat/positiondialog.h"

#include <QRecursiveMutex>

namespace desktop_ui {

class ButtonChatWidget;
class ButtonGroupChatWidgetController;
class WindowDragEnabler;

class GroupChatDialogController : public GroupChatDialogControllerBase, public PositionDialog
{
    Q_OBJECT
public:
    GroupChatDialogController(GroupChatDialog* dialog, QList<std::shared_ptr<shared::ContactBase>> contacts);
    GroupChatDialogController(GroupChatDialog* dialog, std::shared_ptr<chatsessions::ChatroomChatSession> session);
    ~GroupChatDialogController() override;

    QWidget* getDialog() override;
    void showWindowNotification() override;
    void initializeButtons() override;
    void setToolBarVisible() override;

    ButtonGroupChatWidgetController* toolbarController() const { return m_buttonsController; }

    // The delays of the set-up: the dock comes 500 ms after the window is
    // built, the window's activation 20 ms after that.
    static void setSetUpDelays(int dockMs, int focusMs);
    // How long the typing line stays (30000 ms).
    static void setTypingInterval(int ms);

public Q_SLOTS:
    void onChatWindowFocused();
    void onBtnExpandContactsToggled(bool hide);
    void onTyping(QString name);
    void initDockWidget();
    void onFocus();
    void onContactAdded(std::shared_ptr<chatsessions::ChatRoomMember> member) override;
    void onContactLeave(std::shared_ptr<chatsessions::ChatRoomMember> member) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initialize();

    ButtonChatWidget* m_buttons = nullptr;
    ButtonGroupChatWidgetController* m_buttonsController = nullptr;
    WindowDragEnabler* m_drag = nullptr;
    QRecursiveMutex m_attentionLock;
};

} // namespace desktop_ui
