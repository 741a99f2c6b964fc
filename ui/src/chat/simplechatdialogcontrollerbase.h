// The logic of one one-to-one chat window, whatever the desktop: it holds
// the chat session with the partner, builds the window's header, toolbar
// and chat panel, loads the history, turns the partner's presence changes
// into notices, shows incoming messages, typing and delivery marks, switches
// off the record, starts file sends, shows file-store notices, and reports
// when its window closes. The registry creates one per partner and keeps it
// for the whole session; closing the window only hides it.
#pragma once

#include "object_library/chathistorydata.h"
#include "ui/chat/needingattentiondialogcontroller.h"
#include "ui/toolkit/sessionmanagerlistener.h"

#include <QDateTime>
#include <QPixmap>
#include <QString>

#include <memory>

namespace chatsessions {
class ChatRoomMember;
class SimpleChatSession;
}
namespace filestore_manager {
class FilestoreFile;
}
namespace object_library {
class ChatMessageData;
class JabberId;
}
namespace roster {
class Contact;
}

namespace desktop_ui {

class ButtonSimpleChatWidgetController;
class ChatDialogMessageWidgetController;
class ContactInformationWidgetController;
class SimpleChatDialog;

class SimpleChatDialogControllerBase : public SessionManagerListener, public NeedingAttentionDialogController
{
    Q_OBJECT
public:
    // The input takes at most this many characters.
    static constexpr int MaximumMessageLength = 2048;
    // A reopened chat stays quiet this long at least (5000 ms).
    static void setQuietInterval(int ms);

    SimpleChatDialogControllerBase(SimpleChatDialog* window, std::shared_ptr<object_library::JabberId> jid,
                                   bool const& quietStart);
    ~SimpleChatDialogControllerBase() override;

    void ShowDialog(bool activate) override;
    virtual bool insertNormalFile(std::shared_ptr<filestore_manager::FilestoreFile> file);
    virtual void insertFileMessage(QString const& path, QString const& notificationId);
    virtual void insertNormalMessage(QString const& text, QDateTime const& time);
    virtual void showWindowNotification() = 0;
    virtual void setSimpleChatInitialSize() {}
    virtual void setToolBarVisible() {}

    void closeDialog();
    bool isDialogOpen() const { return m_windowOpened; }
    QString getJabberId() const;
    std::shared_ptr<object_library::JabberId> jabberId() const { return m_jid; }
    std::shared_ptr<chatsessions::ChatRoomMember> getChatRoomMember() const;
    bool isValidToPersist() const;
    SimpleChatDialog* window() const { return m_window; }
    std::shared_ptr<chatsessions::SimpleChatSession> session() const { return m_session; }
    ChatDialogMessageWidgetController* transcript() const { return m_transcript; }
    ContactInformationWidgetController* header() const { return m_header; }
    ButtonSimpleChatWidgetController* toolbar() const { return m_buttons; }
    bool isQuietStart() const { return m_quietStart; }

    // Shows the window without taking the keyboard from the window in
    // front.
    static void showWithoutActivating(QWidget* window);

    void saveChatMessage(QString const& text, QDateTime time);
    void saveStatusMessage(object_library::ChatHistoryData::MessageType type, QDateTime time);

Q_SIGNALS:
    void notifySimpleChatWindowClosing(desktop_ui::SimpleChatDialogControllerBase* controller);
    void messageReceived(QString message, QDateTime time, std::shared_ptr<chatsessions::ChatRoomMember> user);
    void showTyping();
    void hideTyping();

public Q_SLOTS:
    void onSendFile(QString fileName);

protected Q_SLOTS:
    void onMessageGone();
    void onMessageComposing();
    void onMessageInactive();
    void onMessagePaused();
    void onMessageReceived(std::shared_ptr<object_library::ChatMessageData> message,
                           std::shared_ptr<chatsessions::ChatRoomMember> user);
    void onMessageDelivery(std::shared_ptr<object_library::ChatMessageData> message);
    void onMemberUpdated(const chatsessions::ChatRoomMember& member);
    void onMoreChatHistoryRequested();
    void onOffTheRecordSettingChanged(bool isOffTheRecord);
    void onChatHistoryCleared();
    void onSetWallpaper(const QPixmap& wallpaper);
    void onClearWallpaper();
    void onGobalWallpaperSaved(bool ok);
    void onGobalWallpaperRemoved();
    virtual void onChatWindowClosing();

protected:
    void timerEvent(QTimerEvent* event) override;
    void connectSimpleChatDialogSignals();
    void connectSimpleChatSessionSignals();
    void initalizeSubControllers();
    void SetDialogData();
    void retrieveChatHistory(bool initial);
    void checkUserStatus(bool const& save, bool const& show);
    void ShowDialogActivity();
    // Hands the transcript the account's wallpaper, or none.
    void showWallpaper();

    SimpleChatDialog* m_window = nullptr;

private:
    void showHistoryRecords(const QList<std::shared_ptr<object_library::ChatHistoryData>>& newestFirst, int remaining,
                            bool initial);

    ContactInformationWidgetController* m_header = nullptr;
    ChatDialogMessageWidgetController* m_transcript = nullptr;
    bool m_online = true;
    bool m_notifiable = false;
    bool m_windowOpened = false;
    bool m_quietStart = false;
    std::shared_ptr<chatsessions::SimpleChatSession> m_session;
    ButtonSimpleChatWidgetController* m_buttons = nullptr;
    QString m_typingName;
    QString m_lastReceivedText;
    std::shared_ptr<object_library::JabberId> m_jid;
    int m_quietTimer = 0;
    int m_historyShown = 0;
};

} // namespace desktop_ui
