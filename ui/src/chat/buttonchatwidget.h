// The chat toolbar of a one-to-one window: call, send a file, add a
// participant (a group chat with the partner) and the chat-history menu
// (keep history, the chat wallpaper). Which buttons show follows the
// partner's capabilities and presence; each button carries its label under
// it.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QWidget>

#include <memory>

class QAction;
class QHBoxLayout;
class QToolButton;

namespace chatsessions {
class ChatRoomMember;
class SimpleChatSession;
}

namespace desktop_ui {

class SafeMenu;

class ButtonChatWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ButtonChatWidget(QWidget* parent = nullptr);

    QHBoxLayout* horizontalLayout = nullptr;
    QToolButton* btnCall = nullptr;
    QToolButton* btnSend = nullptr;
    QToolButton* btnAdd = nullptr;
    QToolButton* btnChatTools = nullptr;
};

class ButtonSimpleChatWidgetController : public QObject
{
    Q_OBJECT
public:
    // Capability bits that decide the buttons.
    static constexpr unsigned long GroupChatCapability = 0x4;
    static constexpr unsigned long VoiceCapability = 0x8;
    static constexpr unsigned long FileTransferCapability = 0x40;

    ButtonSimpleChatWidgetController(ButtonChatWidget* view, std::shared_ptr<chatsessions::ChatRoomMember> member,
                                     std::shared_ptr<chatsessions::SimpleChatSession> session);
    ~ButtonSimpleChatWidgetController() override;

    // Shows and hides the buttons from the partner's present capabilities.
    void updateData();

    ButtonChatWidget* view() const { return m_view; }
    SafeMenu* chatToolsMenu() const { return m_chatTools; }
    QAction* keepHistoryAction() const { return m_keepHistory; }

Q_SIGNALS:
    void notifyOffTheRecordChanged(bool offTheRecord);
    void notifySetWallpaper(const QPixmap& wallpaper);
    void notifyClearWallpaper();
    // The user asked to send a file from the toolbar.
    void notifySendFileRequested();

public Q_SLOTS:
    void onCallClicked();
    void onAddClicked();
    void onSendClicked();
    void onChatToolsClicked();
    void onOffTheRecordTriggered(bool keep);
    void onSetWallpaperTriggered();

private:
    void buildChatToolsMenu();

    ButtonChatWidget* m_view;
    std::shared_ptr<chatsessions::ChatRoomMember> m_member;
    std::shared_ptr<chatsessions::SimpleChatSession> m_session;
    SafeMenu* m_chatTools = nullptr;
    QAction* m_keepHistory = nullptr;
    QAction* m_setWallpaper = nullptr;
    QAction* m_clearWallpaper = nullptr;
};

} // namespace desktop_ui
