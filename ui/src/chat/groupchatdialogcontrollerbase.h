// The window logic of one group chat, whatever the desktop: it holds the
// room's session, builds the chat panel (200 characters at most per
// message) and the member list in the window, shows the room's messages,
// announces joins and leaves, keeps the title naming the members present,
// follows the end and the restart of the room session, hands dropped files
// to the send wizard, shows the global wallpaper, and leaves the room when
// the window goes. The registry forgets it on notifyDestroyed(id).
#pragma once

#include "ui/chat/needingattentiondialogcontroller.h"
#include "ui/toolkit/sessionmanagerlistener.h"

#include <QDateTime>
#include <QPixmap>
#include <QPointer>

#include <memory>

namespace chatsessions {
class ChatRoomMember;
class ChatroomChatSession;
class ChatSessionBase;
}
namespace shared {
class ContactBase;
}

namespace desktop_ui {

class ChatDialogMessageWidgetController;
class GroupChatDialog;
class GroupChatMemberListController;

class GroupChatDialogControllerBase : public SessionManagerListener, public NeedingAttentionDialogController
{
    Q_OBJECT
public:
    static constexpr int MaximumTextLength = 200;

    GroupChatDialogControllerBase(GroupChatDialog* dialog, std::shared_ptr<chatsessions::ChatroomChatSession> session);
    GroupChatDialogControllerBase(GroupChatDialog* dialog, QList<std::shared_ptr<shared::ContactBase>> contacts);
    ~GroupChatDialogControllerBase() override;

    QString getId() const;
    void reStartChatroom(std::shared_ptr<chatsessions::ChatSessionBase> session);
    void ShowDialog(bool focus) override;
    void ShowDialogActivity();
    void closeDialog();
    void checkSendCapability();
    void setWindowsTitle();
    void showWallpaper();

    virtual void showWindowNotification() = 0;
    virtual void initializeButtons() = 0;
    virtual void setToolBarVisible() {}

    std::shared_ptr<chatsessions::ChatroomChatSession> chatSession() const { return session; }
    GroupChatDialog* window() const { return dialog; }
    ChatDialogMessageWidgetController* transcript() const;
    GroupChatMemberListController* memberList() const;
    bool wasShownWithFocus() const { return shownWithFocus; }

    // A nickname as join and leave lines show it: 27 characters at most.
    static QString elideNickname(const QString& nickname);

Q_SIGNALS:
    // Named apart from QObject::destroyed: the room's id as the window goes.
    void notifyDestroyed(QString id);

public Q_SLOTS:
    void onMessageGone() {}
    void onMessageComposing() {}
    void onMessageInactive() {}
    void onMessagePaused() {}
    void onMessageReceived(QString message, QDateTime time, std::shared_ptr<chatsessions::ChatRoomMember> user);
    void onEndChatSession();
    // The room refused the user or failed: the window says why, takes no
    // more text (what was typed stays) and no longer follows the session.
    void onRoomRefused(const QString& why);
    virtual void onContactAdded(std::shared_ptr<chatsessions::ChatRoomMember> member);
    virtual void onContactLeave(std::shared_ptr<chatsessions::ChatRoomMember> member);
    void onSessionEnded(error_codes::SessionEndedCause cause) override;
    void onSignInError(error_codes::SignInError) override {}
    void onSendFile(QString fileName);
    void onSetWallpaper(QPixmap wallpaper);
    void onClearWallpaper();
    void onGobalWallpaperSaved(bool success);
    void onGobalWallpaperRemoved();

protected:
    void createGroupChatSession(QList<std::shared_ptr<shared::ContactBase>> contacts);
    void initGroupChatDialog(GroupChatDialog* dialog);
    void initMessageController();
    void initMemberContainerController();
    void connectChatroomSignals();
    void connectChatroomChatSessionSignals();
    void disconnectSessionSignals();

    std::shared_ptr<chatsessions::ChatroomChatSession> session;
    GroupChatDialog* dialog = nullptr;
    QPointer<ChatDialogMessageWidgetController> messageController;
    QPointer<GroupChatMemberListController> memberListController;
    bool shownWithFocus = false;
    QString m_id;
};

} // namespace desktop_ui
