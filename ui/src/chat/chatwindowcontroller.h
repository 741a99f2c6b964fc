// The registry of chat windows: one one-to-one chat controller per partner
// (keyed by bare address) for the length of a session, and the only place
// that makes them. Everything that wants a chat window goes through it: the
// contact list, the cards, notification clicks, the chat sessions when a
// partner starts a chat, the message manager for normal and announcement
// messages, and the file store. It decides between a tab and a window of
// its own, places new windows in a cascade, decides how an incoming
// message claims the user's attention, keeps the stack of windows waiting
// for the user, and follows the session: at establishment it makes the tab
// controller and reopens the chats saved at the end of the last session;
// at the end (a sign-out and a quit included) it saves the open chats,
// then closes and forgets every chat window.
// Group chats: one window per room, made from chosen contacts or for a
// room session the user was brought into; a group window ends its own life
// and is forgotten when it reports notifyDestroyed.
#pragma once

#include "ui/shell/signinstackcontrollerbase.h"
#include "ui/toolkit/sessionmanagerlistener.h"

#include <QList>
#include <QMap>
#include <QPoint>
#include <QRecursiveMutex>
#include <QStringList>
#include <QVector>

#include <memory>

namespace chatsessions {
class ChatroomChatSession;
class SimpleChatSession;
}
namespace command_library {
class ErrorDescription;
}
namespace filestore_manager {
class FilestoreFile;
}
namespace object_library {
class JabberId;
class NormalMessageData;
}
namespace shared {
class ContactBase;
}

namespace desktop_ui {

class ChatTabbarController;
class GroupChatDialogController;
class NeedingAttentionDialogController;
class PositionDialog;
class SimpleChatDialogController;
class SimpleChatDialogControllerBase;

class ChatWindowController : public SessionManagerListener
{
    Q_OBJECT
public:
    static ChatWindowController* getInstance();

    // The first one-to-one window opens here; every new one 20 pixels
    // further down and right, until the screen is used up.
    static QPoint oneToOneCascadeStart() { return QPoint(70, 160); }
    static constexpr int CascadeStep = 20;
    static constexpr int CascadeRightMargin = 69;

    // Opens or shows the partner's chat. activate brings it to the front
    // with the keyboard; quietStart is for chats reopened after sign-in.
    // Nothing for an empty address or without an established session.
    void ShowSimpleChatDialog(std::shared_ptr<object_library::JabberId> jid, bool const& activate,
                              bool const& quietStart);

    // A group chat with the contacts invited.
    void ShowGroupChatDialog(QList<std::shared_ptr<shared::ContactBase>> contacts);
    // Opens the window of a room session, or brings the room's window back
    // to life with it.
    void ShowGroupChatDialog(std::shared_ptr<chatsessions::ChatroomChatSession> session);
    // Joins a named room; its window opens when the room is ready.
    void showChatRoomDialog(const QString& roomJid);
    // The window of a room, or none; every open room window.
    GroupChatDialogController* groupChatController(const QString& roomId) const;
    QList<GroupChatDialogController*> getGroupChatControllers() const;

    // Puts the file-store notice into the sender's open chat; true when
    // the user sees it there.
    bool receivedFileMessage(std::shared_ptr<filestore_manager::FilestoreFile> file);
    // Puts the sent-file notice into each recipient's chat, if open.
    void sendFileMessage(QList<std::shared_ptr<object_library::JabberId>> recipients, QString path,
                         QString const& notificationId);
    void sendFileMessage(std::shared_ptr<object_library::JabberId> recipient, QString path,
                         QString const& notificationId);

    // Brings forward the chat that waits for the user last; false when
    // none does.
    bool showWindowNeedingAttention();
    void addChatDialogControllerToAttentionStack(NeedingAttentionDialogController* controller);
    // Sound, pop-up and window attention for a message of the partner, as
    // far as the user is not looking at the chat already.
    void ShowChatNotification(QString const& bareJid, QString const& text);
    void ShowPersistedSimpleChatDialog(std::shared_ptr<object_library::JabberId> jid, QByteArray const& geometry,
                                       int tabWindowIndex, int indexInTabWindow);
    QList<SimpleChatDialogController*> getSimpleChatControllers() const;
    std::shared_ptr<ChatTabbarController> getChatTabbarController() const { return m_tabs; }
    // The controller of a partner's chat, or none.
    SimpleChatDialogController* simpleChatController(const QString& bareJid) const;
    // Places a new window in the cascade from start.
    void setPosition(PositionDialog* dialog, QPoint const& start);

    // What was asked for, for tests: the addresses, oldest first, and the
    // attention stack's size.
    QStringList requestedChats() const { return m_requested; }
    int attentionStackSize() const { return int(m_attention.size()); }
    int cascadeSlotCount() const { return int(m_slots.size()); }
    // How many saved chats reopen per second at establishment (10).
    void setReopenRate(int windowsPerSecond) { m_reopenRate = windowsPerSecond; }

    // Closes every chat, as at the end of the session (the application's
    // quit).
    void closeAllChats();

    // What the user is told when a room refuses her or fails: the room
    // error's own text, or the cause the server gave where the error's code
    // has no text of its own for it.
    static QString roomErrorText(error_codes::ChatRoomError error,
                                 const command_library::ErrorDescription* description);

Q_SIGNALS:
    void notifyChatRequested(QString jid);
    // The bare addresses of the invited contacts.
    void notifyGroupChatRequested(QStringList jids);

public Q_SLOTS:
    void onEstablished() override;
    void onSessionEnded(error_codes::SessionEndedCause cause) override;
    void onSignInError(error_codes::SignInError error) override;
    void onSuspended(desktop_ui::SignInStackState oldState, desktop_ui::SignInStackState newState, QString text);

protected Q_SLOTS:
    void onNewSimpleChatSessionStarted(std::shared_ptr<chatsessions::SimpleChatSession> newchatsession);
    void onNormalMessageReceived(std::shared_ptr<object_library::NormalMessageData> message);
    void onAnnouncementMessageReceived(std::shared_ptr<object_library::NormalMessageData> message);
    void onSimpleChatWindowClosing(desktop_ui::SimpleChatDialogControllerBase* controller);
    void onFileDropped(QString data, QString filename);
    void onNewChatroomChatSession(std::shared_ptr<chatsessions::ChatroomChatSession> session);
    void onChatroomReady(QString chatroomId);
    void onChatroomError(QString chatroomId, error_codes::ChatRoomError error);
    void onGroupChatControllerDestroyed(QString id);

private:
    ChatWindowController();
    ~ChatWindowController() override;

    SimpleChatDialogController* createSimpleChat(std::shared_ptr<object_library::JabberId> jid, bool quietStart);
    void openSimpleChatWindow(SimpleChatDialogController* controller, bool activate);
    bool isSimpleChatInTabbedWindow(SimpleChatDialogController* controller);
    void openRoomWindow(std::shared_ptr<chatsessions::ChatroomChatSession> session, bool invited);
    // A room window's room tells its refusal or failure (onChatroomError).
    void watchRoomErrors(const std::shared_ptr<chatsessions::ChatroomChatSession>& session);
    void insertNormalMessage(const std::shared_ptr<object_library::NormalMessageData>& message);

    QRecursiveMutex m_lock;
    QPoint m_simpleCascadeStart{70, 160};
    QPoint m_groupCascadeStart{200, 360};
    // Set while an established session has chats to save: a sign-out before
    // the establishment must not overwrite what the last session saved.
    bool m_savePending = false;
    QMap<QString, SimpleChatDialogController*> m_simple;
    QMap<QString, GroupChatDialogController*> m_group;
    QList<PositionDialog*> m_slots;
    QVector<NeedingAttentionDialogController*> m_attention;
    std::shared_ptr<ChatTabbarController> m_tabs;
    QStringList m_requested;
    int m_reopenRate = 10;
};

} // namespace desktop_ui
