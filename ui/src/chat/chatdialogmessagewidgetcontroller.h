// The controller of one chat panel: it puts the conversation into the
// panel's transcript page (live messages merged into the bubble of the same
// person, system and file lines, normal messages, a date separator when the
// day changed) and serves the message input box (sending with its emoticon
// limit, the typing states, the emoticon menu, the focus highlight, dropped
// files and enabling the input). Delivery marks move only for messages and
// files this transcript inserted.
//
// Without a panel (the styling helper's own use) it only answers whether
// the conversation is one-to-one and keeps the video ids.
#pragma once

#include "ui/chat/transcriptentry.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class QKeyEvent;
class QMimeData;
class QTimer;
class QUrl;

namespace chatsessions {
class ChatRoomMember;
class ChatSessionBase;
}

namespace desktop_ui {

class ChatDialogMessageWidget;
class EmoticonSelectorAction;
class SafeMenu;

class ChatDialogMessageWidgetController : public QObject
{
    Q_OBJECT
public:
    // The session may be empty.
    explicit ChatDialogMessageWidgetController(std::shared_ptr<chatsessions::ChatSessionBase> session,
                                               QObject* parent = nullptr);
    // Drives the panel, whose child it becomes.
    ChatDialogMessageWidgetController(ChatDialogMessageWidget* panel,
                                      std::shared_ptr<chatsessions::ChatSessionBase> session, int maximumTextLength);
    ~ChatDialogMessageWidgetController() override;

    static const int NO_TYPING_INTERVAL_MS = 5000;
    static const int MAXIMUM_EMOTICONS = 16;

    // The session's own answer; false without a session.
    bool isSimpleChatSession() const;

    // The ids of the video links of the transcript, in the order met.
    QList<QString>& getVideoHashes() { return m_videoHashes; }
    int getVideoHashesCount() const { return int(m_videoHashes.size()); }
    void appendVideoHashes(const QList<QString>& ids) { m_videoHashes.append(ids); }

    // ------------------------------------------------------- transcript
    void messageReceived(const QString& text, QDateTime time, std::shared_ptr<chatsessions::ChatRoomMember> sender);
    void insertChatMessageIntoDOM(const QString& bareJid, std::shared_ptr<chatsessions::ChatRoomMember> sender,
                                  const QString& text, QDateTime time, bool incoming, const QString& receiptId);
    void insertSystemMessages(const QString& text, QDateTime time, bool freeze);
    // A file line given as parts (texts, and links made by
    // TranscriptPart::fileStoreLink and localFileLink).
    void insertFileMessages(const TranscriptParts& message, QDateTime time, const QString& receiptId);
    void insertMessagesChat(const QString& text, std::shared_ptr<chatsessions::ChatRoomMember> sender, QDateTime time);
    // A new delivery state (0 sending, 1 accepted, 2 delivered, 3 failed) of
    // a message or, for kind 4, a file this transcript inserted.
    void messageDelivery(const QString& receiptId, int state, int kind);
    bool removeOffTheRecordMessages();
    bool hasCurrentParticipantAnyWallpaper() const;
    // The key of the bubble at the bottom ("I"/"O" and the sender's JID,
    // "::System::" after any other entry, empty at first).
    QString mergeKey() const { return m_mergeKey; }

    // ------------------------------------------------------------ input
    void setFocus();
    void setSendEnable(bool enable);
    void setTyping(const QString& text);
    void resetTyping();

    // What "today" is for the date separators, and the no-typing interval
    // (tests put their own in place; null restores the clock).
    void setTodayProvider(std::function<QDate()> today);
    void setNoTypingInterval(int milliseconds);
    QTimer* noTypingTimer() const { return m_noTypingTimer; }
    SafeMenu* emoticonMenu() const { return m_emoticonMenu; }
    EmoticonSelectorAction* emoticonAction() const { return m_emoticonAction; }

Q_SIGNALS:
    void notifyTyping(QString name);
    void notifySendFile(QString fileName);
    void notifyMoreHistoryClicked();

public Q_SLOTS:
    void on_buttonSendMessage_clicked();
    void onEmoticonSelected(QString keystroke);
    void onNoTypeActivity();
    void onResetTyping();
    void onShowEmoticon();
    void onBubbleFocused();
    void onBubbleUnfocused();
    void ontxtSendMessageDragStarted();
    void ontxtSendMessageDragEnded();
    void onMemberUpdated(const chatsessions::ChatRoomMember& member);
    void onDropFile(const QMimeData* source);
    void clearChatFlow();
    // A link of the transcript: web and mail addresses open on the desktop,
    // "history:more" asks for earlier messages, "filestore:" + key shows a
    // file of the file store, "history:" + id sends again a message that
    // failed here, "file:" opens only a file this transcript showed as
    // sent. Anything else is dropped.
    void onWebChatTranscriptLinkClicked(const QUrl& link);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool filterInputKey(QKeyEvent* key);
    // The web view's focus proxy (the widget the page renders into): the
    // controller watches it for keys and drops, again whenever the view
    // makes a new one.
    void watchTranscriptFocusProxy();
    bool filterTranscriptEvent(QEvent* event);
    void setBubbleFocused(bool focused);
    void updateLastMessageDate();
    void insertSystemMessageIntoDOM(const TranscriptEntry& entry, const QString& receiptId);
    void showEmoticonLimit(int count);
    std::shared_ptr<chatsessions::ChatRoomMember> firstParticipant() const;
    QDate today() const;

    QPointer<ChatDialogMessageWidget> m_panel;
    QPointer<QWidget> m_watchedProxy;
    std::shared_ptr<chatsessions::ChatSessionBase> m_session;
    int m_maximumTextLength = 0;
    QTimer* m_noTypingTimer = nullptr;
    QString m_mergeKey;
    QDate m_lastMessageDate;
    SafeMenu* m_emoticonMenu = nullptr;
    EmoticonSelectorAction* m_emoticonAction = nullptr;
    QList<QString> m_videoHashes;
    // The receipt ids of the messages and files put into the transcript.
    QSet<QString> m_messageIds;
    QSet<QString> m_fileIds;
    // Receipt ids whose messages failed, and the paths of files shown here
    // as sent.
    QSet<QString> m_failedIds;
    QSet<QString> m_sentFiles;
    std::function<QDate()> m_today;
};

} // namespace desktop_ui
