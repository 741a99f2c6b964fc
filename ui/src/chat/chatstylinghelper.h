// The process-wide helper that turns every entry of a conversation into a
// typed transcript entry (ui/chat/transcriptentry.h) for the transcript page:
// chat messages (a new bubble or one more row of the previous one), normal
// messages, system lines, file lines and date separators. It holds the
// page's style sheet, its delivery-mark script and its templates, read once
// from the resources.
//
// Message texts are marked up in two stages: tagging rewrites the plain text
// with bracketed tags ("[url=", "[emoticon=", "[newline=" ... "]"), then the
// tags become typed parts. Openers a user typed are removed (again and again,
// so that removing one cannot join its neighbours into a new one) before
// tagging, so only tags the tagging made become links, pictures and breaks.
// A link is made only of a word the display toolkit takes for a web address,
// and only for http and https.
#pragma once

#include "ui/chat/transcriptentry.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QPair>
#include <QVector>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace chatsessions {
class ChatRoomMember;
}

namespace desktop_ui {

class ChatDialogMessageWidgetController;

class ChatStylingHelper
{
public:
    // The time of every entry: hour on a 12-hour clock, minutes, AM or PM.
    static const QString CHAT_TIME_FORMAT;
    // The host of the video site's watch pages.
    static const QString VIDEO_SITE_HOST;

    static ChatStylingHelper* getInstance();

    QString getStyleSheet() const { return m_styleSheet; }
    // The page's delivery-mark functions.
    QString getVideoScripts() const { return m_videoScripts; }
    // Every template by its name (see TranscriptEntry::templateName).
    QVariantMap getTemplates() const;
    QString getTemplate(const QString& name) const { return m_templates.value(name); }

    TranscriptEntry getSytledChatMessage(QString message, QDateTime time,
                                         std::shared_ptr<chatsessions::ChatRoomMember> sender, bool incoming,
                                         bool newBubble, ChatDialogMessageWidgetController& controller,
                                         QString deliveryId);
    // Always an incoming one-to-one bubble.
    TranscriptEntry getStyledNormalMessage(QString message, QDateTime time,
                                           std::shared_ptr<chatsessions::ChatRoomMember> sender);
    TranscriptEntry getStyledSystemMessage(QString message, QDateTime time, bool wallpaper);
    // The message is given as parts (texts, and links made by
    // TranscriptPart::fileStoreLink and localFileLink); nothing in it is
    // marked up. With an id, the line carries the file's delivery icon.
    TranscriptEntry getStyledFileMessage(TranscriptParts message, QDateTime time, bool wallpaper, QString id);
    // An invalid date gives today's.
    TranscriptEntry getStyledDateSeparatorMessage(QDate date, bool wallpaper);

    // The sender's name (marked up), the "says" line and the avatar address.
    void replaceUserData(TranscriptEntry& entry, std::shared_ptr<chatsessions::ChatRoomMember> sender);
    void replaceSystemBubbleClass(TranscriptEntry& entry);

    // The avatar picture key of a sender: "avatar_" + the JID + ".png", the
    // bare JID in a one-to-one chat, the member's own JID in a room (a
    // room occupant's bare JID is the room's).
    static QString avatarKey(const QString& jid);
    static QString avatarKeyOf(const std::shared_ptr<chatsessions::ChatRoomMember>& sender, bool oneToOne);
    // The key of the signed-in user's own picture (empty when nobody is
    // signed in).
    static QString ownAvatarKey();
    // The page's address of a key: "avatar:" + the key percent-encoded.
    static QString avatarAddress(const QString& key);

    // Markup: emoticons, links, line breaks.
    TranscriptParts processMessage(QString text) const;
    // Links only, as rich text for a tool tip, every value escaped.
    QString processURL(QString text) const;
    int countEmoticons(const QString& text) const;
    QString tagURLs(QString text) const;
    QString tagEmoticons(const QString& text) const;
    QString tagEmoticonsInSubstring(const QString& text) const;
    TranscriptParts replaceTags(const QString& text) const;

    // Video links: the ids of the watch links of a plain text, each exactly
    // 11 letters, digits, "_" or "-".
    QList<QString> extractVideoHashes(const QString& text) const;
    void replaceVideos(TranscriptEntry& entry, const int& start, const QList<QString>& ids) const;

    // The 25 emoticon names; the index of shortcuts.
    QStringList emoticonNames() const;
    QMap<QString, QString> emoticonIndex() const { return m_emoticonIndex; }

private:
    ChatStylingHelper();
    ChatStylingHelper(const ChatStylingHelper&) = delete;
    ChatStylingHelper& operator=(const ChatStylingHelper&) = delete;

    // The links a tagging made, by tag value, so that the replacement does
    // not parse them again.
    using LinkParts = QHash<QString, TranscriptPart>;

    void initializeEmoticonIndex();
    void initializeRegex();
    static QString timeText(const QDateTime& time);
    // Whether a word the link expression found may become a link.
    static bool isAcceptedLink(const QString& word);
    QString tagURLs(const QString& text, LinkParts* made) const;
    TranscriptParts replaceTags(const QString& text, const LinkParts* made) const;
    // The part of a url tag's value: a link for http and https, else text.
    static TranscriptPart linkPartOf(const QString& value);
    bool isLinkCharacter(QChar c) const;
    // The leftmost link at or after `from`: its start and length (length 0:
    // none).
    QPair<int, int> nextLink(const QString& text, int from) const;
    // The leftmost, then longest, shortcut at or after `from`: its start and
    // length (length 0: none).
    QPair<int, int> nextEmoticon(QStringView text, int from) const;
    // Tags the emoticons of a text that holds no tag, onto `out`.
    void appendEmoticonsTagged(QString& out, QStringView text) const;

    QString m_styleSheet;
    QString m_videoScripts;
    QMap<QString, QString> m_templates;
    QString m_videoTemplate;
    QMap<QString, QString> m_emoticonIndex;
    QSet<QString> m_emoticonNames;
    // The link expression as a table: which characters go on a link.
    QVector<bool> m_linkCharacters;
    QString m_otherLinkCharacters;
    // The emoticon expression as a table: the shortcuts by their first two
    // characters (all are ASCII and at least two long), longest first, each
    // with its emoticon's name.
    QVector<QList<QPair<QString, QString>>> m_shortcutsByHead;
};

} // namespace desktop_ui
