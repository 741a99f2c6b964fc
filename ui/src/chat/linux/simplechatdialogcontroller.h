// The one-to-one chat controller of this desktop: the window logic plus the
// reaction to a message while the user looks elsewhere (the tray badge and
// blink, the window manager's attention hint, or bringing the window up when
// the user is in the contact list), the typing line in the status bar,
// dragging the window by its header and status bar, and its placement.
#pragma once

#include "ui/chat/positiondialog.h"
#include "ui/chat/simplechatdialogcontrollerbase.h"

namespace desktop_ui {

class WindowDragEnabler;

class SimpleChatDialogController : public SimpleChatDialogControllerBase, public PositionDialog
{
    Q_OBJECT
public:
    SimpleChatDialogController(SimpleChatDialog* window, std::shared_ptr<object_library::JabberId> jid,
                               bool const& quietStart);
    ~SimpleChatDialogController() override;

    QWidget* getDialog() override;
    void showWindowNotification() override;
    void setToolBarVisible() override;

    // How long the window manager is asked to flag the window (1000 ms)
    // and how long the typing line stays (30000 ms).
    static void setAlertInterval(int ms);
    static void setTypingInterval(int ms);

public Q_SLOTS:
    void onChatWindowFocused();
    void onTyping(QString name);

protected Q_SLOTS:
    void onChatWindowClosing() override;

private:
    void ConnectSimpleChatDialogSignals();

    WindowDragEnabler* m_drag = nullptr;
};

} // namespace desktop_ui
