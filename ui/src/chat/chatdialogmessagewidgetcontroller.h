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
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSharedPointer>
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

namespace object_library {
class ChatHistoryData;
}

namespace shared {
class AvatarBase;
}

namespace desktop_ui {

class AvatarCacheNetworkAccessManager;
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
    // Messages typed from now on go through this session (a room rejoined).
    void setChatSession(std::shared_ptr<chatsessions::ChatSessionBase> session) { m_session = std::move(session); }
    std::shared_ptr<chatsessions::ChatSessionBase> chatSession() const { return m_session; }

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
    // A page of stored rows, newest first, put above what the transcript
    // shows; the number of older rows still stored, and whether this is the
    // first page. Chat rows of the same direction on either side of a page
    // boundary share one bubble. Above the page stands the block offering
    // the earlier messages while rows remain, else a separator for the
    // oldest row's day when that lies before today. Returns the text of the
    // last entry built.
    QString insertChatHistory(const QList<std::shared_ptr<object_library::ChatHistoryData>>& rows, int remaining,
                              bool initial);
    // The show-more block's link text and tool tip for a remaining count.
    static QString showMoreText();
    static QString showMoreToolTip(int remaining);
    // A stored file row's text read back: the file's name and its file-store
    // key, or false for any other form.
    static bool parseStoredFileLink(const QString& stored, QString* name, QString* key);
    // A new delivery state (0 sending, 1 accepted, 2 delivered, 3 failed) of
    // a message or, for kind 4, a file this transcript inserted.
    void messageDelivery(const QString& receiptId, int state, int kind);
    bool removeOffTheRecordMessages();
    bool hasCurrentParticipantAnyWallpaper() const;
    // The key of the bubble at the bottom ("I"/"O" and the sender's JID,
    // "::System::" after any other entry, empty at first).
    QString mergeKey() const { return m_mergeKey; }

    // The picture of a bare JID (or, in a room, a member's own JID) in the
    // transcript: rounded, and reloaded in the page only when it changed.
    void setAvatarResource(const QString& bareJid, const QByteArray& data);
    void setAvatarResource(std::shared_ptr<shared::AvatarBase> avatar);
    // Sets or, null, clears the wallpaper drawn behind the transcript.
    void updateWallpaper(QSharedPointer<QPixmap> wallpaper);
    // The wallpaper scaled to cover the panel's frame (null without one).
    QPixmap scaledWallpaper() const { return m_scaledWallpaper; }
    // The avatar-cache key the page's own copy is served under; empty
    // without a wallpaper.
    QString wallpaperKey() const { return m_wallpaperKey; }
    void storeScrollbarPosition(const int& offset);
    void restoreScrollbarPosition();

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
    AvatarCacheNetworkAccessManager* avatarCache() const { return m_avatarCache; }
    SafeMenu* emoticonMenu() const { return m_emoticonMenu; }
    EmoticonSelectorAction* emoticonAction() const { return m_emoticonAction; }

Q_SIGNALS:
    void notifyTyping(QString name);
    void notifySendFile(QString fileName);
    void notifyMoreHistoryClicked();
    void notifyWallpaperUpdated(bool hasWallpaper);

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
    // The user's own picture beside the input box.
    void onAvatarDataChanged(QByteArray data);
    // New data of the avatar that sent the signal.
    void onParticipantAvatarChanged(QByteArray data);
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
    TranscriptEntry historyEntry(const object_library::ChatHistoryData& row, const QString& name, bool wallpaper);
    void connectAvatars();
    bool paintWallpaper(QEvent* event);
    QDate today() const;

    QPointer<ChatDialogMessageWidget> m_panel;
    QPointer<QWidget> m_watchedProxy;
    AvatarCacheNetworkAccessManager* m_avatarCache = nullptr;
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
    // The chat row at the top of the transcript after the last history page.
    std::shared_ptr<object_library::ChatHistoryData> m_previousHistoryRow;
    // The picture bytes last given for each avatar key.
    QHash<QString, QByteArray> m_avatarBytes;
    QSharedPointer<QPixmap> m_wallpaper;
    QPixmap m_scaledWallpaper;
    // The key the page's own copy of the wallpaper is served under.
    QString m_wallpaperKey;
};

} // namespace desktop_ui
