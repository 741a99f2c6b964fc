/*
 * The controller behind a chat panel fills the transcript page with live messages, system and file
 * notices, and pages of stored history, keeps the pictures and wallpaper the page shows, and runs
 * the input row. Live entries go in at the bottom through insertChatMessageIntoDOM and
 * insertSystemMessageIntoDOM, history goes in at the top through insertChatHistory, and a merge
 * key decides whether a live line joins the block above it. Sets of receipt ids record which
 * delivery marks, failed messages and file links belong to this transcript, so delivery updates
 * and link clicks act only on those; clearChatFlow empties them together with the page. One event
 * filter serves the frame (wallpaper), the transcript content and its focus proxy (typing and
 * drops), and the input box (keys and typing state). The panel's notifyDestroying signal clears
 * m_panel, which most entry points check before touching the panel.
 */
#include "ui/chat/chatdialogmessagewidgetcontroller.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "chatsessions/chatroommember.h"
#include "object_library/chathistorydata.h"
#include "shared_holders/avatarbase.h"
#include "ui/chat/avatarcachenetworkaccessmanager.h"
#include "ui/toolkit/avatarwidget.h"
#include "ui/toolkit/displaytoolkit.h"
#include "chatsessions/chatsessionbase.h"
#include "filestore_manager/filestoremanager.h"
#include "object_library/messagedata.h"
#include "ui/shell/openwindowscontroller.h"
#include "logging/logmanager.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "ui/chat/transcriptview.h"
#include "ui/chat/chatdialogmessagewidget.h"
#include "ui/chat/chatstylinghelper.h"
#include "ui/chat/chatwallpapercontroller.h"
#include "ui/chat/emoticonselector.h"
#include "ui/chat/sendmessagetextedit.h"
#include "ui/toolkit/safemessagebox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QUrl>

namespace desktop_ui {

namespace {

// Stored as the merge key after any system entry, so the next chat line always starts a new block;
// chat keys begin with "I" or "O", so they can never equal it.
const QString kSystemKey = QStringLiteral("::System::");
// Class given to entries inserted at the bottom while the session is off the record; otherwise the
// class passed is empty.
const QString kOffTheRecordClass = QStringLiteral("offTheRecord");

// The key a sender's lines are merged under: the bare address, except for
// an occupant known only by its room address, whose bare part is the room's
// and so everybody's there.
QString bareJidOf(const std::shared_ptr<chatsessions::ChatRoomMember>& member)
{
    // A null member, or one without an address, yields an empty key; lines from such senders still
    // merge with each other when they share a direction.
    const auto jid = member ? member->getJabberId() : nullptr;
    if (!jid)
        return QString();
    // A room participant keeps its full address so two occupants of one room get different keys;
    // any other sender uses the bare address, so lines from all of a contact's resources merge.
    return jid->getType() == object_library::JabberId::JID_ROOM_PARTICIPANT ? jid->toString()
                                                                             : jid->getBareJabberId();
}

// The entries of stored history carry this class.
const QString kHistoryClass = QStringLiteral("history");
// The largest page of history asked for at once.
const int kHistoryPageSize = 50;

// A nickname longer than this is cut in history lines.
const int kLongestHistoryName = 27;

// The value of a stored file link, its entities undone in one pass.
QString unescapeStoredLinkValue(const QString& value)
{
    // Only these five entities are undone; any other ampersand sequence is copied as it stands.
    // The expression is static, so it is built once and shared by all calls.
    static const QRegularExpression entity(QStringLiteral("&(amp|lt|gt|quot|#39);"));
    QString out;
    qsizetype from = 0;
    // A single pass never rescans its own output: "&amp;lt;" becomes "&lt;", not "<".
    for (auto it = entity.globalMatch(value); it.hasNext();) {
        const auto match = it.next();
        // Copies the literal text between the end of the previous match and the start of this one.
        out += value.mid(from, match.capturedStart() - from);
        const QString name = match.captured(1);
        out += name == QLatin1String("amp")    ? QStringLiteral("&")
               : name == QLatin1String("lt")   ? QStringLiteral("<")
               : name == QLatin1String("gt")   ? QStringLiteral(">")
               : name == QLatin1String("quot") ? QStringLiteral("\"")
                                               : QStringLiteral("'");
        from = match.capturedEnd();
    }
    // Appends the tail after the last match; a value with no entities comes back unchanged.
    return out + value.mid(from);
}

// A translated text with one file name marker: the text around the marker,
// and the link for the marker itself.
TranscriptParts withFileLink(const QString& before, const TranscriptPart& link, const QString& after)
{
    // Empty text on either side adds no part, so a translation that begins or ends with the marker
    // begins or ends with the link itself.
    TranscriptParts parts;
    if (!before.isEmpty())
        appendPart(parts, TranscriptPart::text(before));
    appendPart(parts, link);
    if (!after.isEmpty())
        appendPart(parts, TranscriptPart::text(after));
    return parts;
}

} // namespace

// Without a panel m_panel stays null, so every method that checks it does nothing; only the
// session and the date provider are set.
ChatDialogMessageWidgetController::ChatDialogMessageWidgetController(
    std::shared_ptr<chatsessions::ChatSessionBase> session, QObject* parent)
    : QObject(parent)
    , m_session(std::move(session))
{
    LOG_ENTRY(MEMORY) << "ChatDialogMessageWidgetController()";
    // A null provider installs the default, which reads the system's current date.
    setTodayProvider(nullptr);
}

// The controller becomes the panel's QObject child, so destroying the panel deletes it too.
ChatDialogMessageWidgetController::ChatDialogMessageWidgetController(
    ChatDialogMessageWidget* panel, std::shared_ptr<chatsessions::ChatSessionBase> session, int maximumTextLength)
    : QObject(panel)
    , m_panel(panel)
    , m_session(std::move(session))
    , m_maximumTextLength(maximumTextLength)
{
    LOG_ENTRY(MEMORY) << "ChatDialogMessageWidgetController()";
    setTodayProvider(nullptr);
    // With a null panel nothing is connected, filtered or created.
    if (!panel)
        return;

    // The panel's children report events to this filter while the panel is
    // being destroyed; from then on it is no longer looked at.
    connect(panel, &ChatDialogMessageWidget::notifyDestroying, this, [this] {
        // Every filter installed below is taken off again, so no event from these children reaches
        // eventFilter after this point.
        if (m_panel) {
            m_panel->frame->removeEventFilter(this);
            m_panel->txtSendMessage->removeEventFilter(this);
            if (QWidget* content = m_panel->webChatTranscript->content())
                content->removeEventFilter(this);
        }
        if (m_watchedProxy)
            m_watchedProxy->removeEventFilter(this);
        m_watchedProxy = nullptr;
        // Cleared last; the methods that touch the panel check m_panel first and from now on
        // return early.
        m_panel = nullptr;
    });
    // The cache is a child of this controller; it serves both the avatar pictures and the
    // wallpaper picture to the page, each under its own key.
    m_avatarCache = new AvatarCacheNetworkAccessManager(this);
    // The wallpaper is painted on the frame behind the view, and by the page
    // itself as its background. The page stays opaque: a see-through web
    // view is composed over its parent unreliably without a GPU (at times
    // not at all), so the page shows the picture on its own.
    panel->frame->installEventFilter(this);
    panel->webChatTranscript->show();
    panel->txtSendMessage->setMaximumTextLength(maximumTextLength);
    // Key presses in the input box reach filterInputKey through this filter; setSendEnable later
    // adds or removes this same filter.
    panel->txtSendMessage->installEventFilter(this);

    // The menu and its emoticon action are parented to the button, so they go when the panel's
    // children go.
    m_emoticonMenu = new SafeMenu(panel->btnEmoticon);
    m_emoticonMenu->setObjectName(QStringLiteral("emoticonSelectionMenu"));
    m_emoticonAction = new EmoticonSelectorAction(panel->btnEmoticon);
    m_emoticonMenu->addAction(m_emoticonAction);
    connect(m_emoticonAction, &EmoticonSelectorAction::notifyEmoticonSelected, this,
            &ChatDialogMessageWidgetController::onEmoticonSelected);

    connect(panel->btnEmoticon, &QPushButton::clicked, this, &ChatDialogMessageWidgetController::onShowEmoticon);
    connect(panel->txtSendMessage, &SendMessageTextEdit::notifyFocused, this,
            &ChatDialogMessageWidgetController::onBubbleFocused);
    connect(panel->txtSendMessage, &SendMessageTextEdit::notifyUnfocused, this,
            &ChatDialogMessageWidgetController::onBubbleUnfocused);
    connect(panel->txtSendMessage, &SendMessageTextEdit::notifyDragStarted, this,
            &ChatDialogMessageWidgetController::ontxtSendMessageDragStarted);
    connect(panel->txtSendMessage, &SendMessageTextEdit::notifyDragEnded, this,
            &ChatDialogMessageWidgetController::ontxtSendMessageDragEnded);
    connect(panel->txtSendMessage, &SendMessageTextEdit::notifyDropFile, this,
            &ChatDialogMessageWidgetController::onDropFile);

    // ChildAdded events on the content make eventFilter look again for a focus proxy, which may
    // only appear after the page has been built.
    panel->webChatTranscript->content()->installEventFilter(this);
    // Hooks the focus proxy that exists now, if there is one.
    watchTranscriptFocusProxy();
    connect(panel->webChatTranscript, &TranscriptView::linkClicked, this,
            &ChatDialogMessageWidgetController::onWebChatTranscriptLinkClicked);
    connect(this, &ChatDialogMessageWidgetController::notifyWallpaperUpdated, panel->webChatTranscript,
            &TranscriptView::onWallpaperUpdated);

    // The timer has no parent, so the destructor deletes it. Being single-shot it fires once after
    // the last restart, and onNoTypeActivity then reports inactivity to the session.
    m_noTypingTimer = new QTimer();
    m_noTypingTimer->setSingleShot(true);
    m_noTypingTimer->setInterval(NO_TYPING_INTERVAL_MS);
    connect(m_noTypingTimer, &QTimer::timeout, this, &ChatDialogMessageWidgetController::onNoTypeActivity);

    // Input starts enabled or disabled from the first participant's capability check; with no
    // participant the box keeps its initial state.
    if (const auto participant = firstParticipant())
        setSendEnable(participant->hasCapability(1));
    connectAvatars();
}

// Gives the page the user's own picture and the first participant's picture, and keeps both
// current through change signals.
void ChatDialogMessageWidgetController::connectAvatars()
{
    const auto user = account_manager::AccountManager::getInstance()->getCurrentUser();
    // The pictures known now go into the page at once, not only at their
    // next change.
    if (const auto avatar = user ? user->getAvatar() : nullptr) {
        // The own picture goes to the input row's avatar widget here and into the page's avatar
        // cache on the next line.
        onAvatarDataChanged(avatar->getData());
        setAvatarResource(avatar);
        // Two connections to one signal: the first refreshes the input row's picture, the second
        // the cached page picture for the avatar's address.
        connect(avatar.get(), &shared::AvatarBase::notifyAvatarDataChanged, this,
                &ChatDialogMessageWidgetController::onAvatarDataChanged);
        connect(avatar.get(), &shared::AvatarBase::notifyAvatarDataChanged, this,
                &ChatDialogMessageWidgetController::onParticipantAvatarChanged);
    } else if (const auto jid = user ? user->getJabberId() : nullptr) {
        // Without a picture of one's own the bubbles show the default one.
        setAvatarResource(jid->getBareJabberId(), QByteArray());
    }
    if (const auto participant = firstParticipant()) {
        // Member updates re-check sending and may clear the typing notice, through
        // onMemberUpdated.
        connect(participant.get(), &chatsessions::ChatRoomMember::notifyMemberUpdated, this,
                &ChatDialogMessageWidgetController::onMemberUpdated);
        if (const auto avatar = participant->getAvatar()) {
            setAvatarResource(avatar);
            connect(avatar.get(), &shared::AvatarBase::notifyAvatarDataChanged, this,
                    &ChatDialogMessageWidgetController::onParticipantAvatarChanged);
        } else if (m_session && m_session->isSimpleChatsession() && participant->getJabberId()) {
            // Only in a simple chat session does a contact without a picture get the default
            // picture registered under its bare address.
            setAvatarResource(participant->getJabberId()->getBareJabberId(), QByteArray());
        }
    }
}

ChatDialogMessageWidgetController::~ChatDialogMessageWidgetController()
{
    LOG_ENTRY(MEMORY) << "~ChatDialogMessageWidgetController()";
    // Only the timer is freed by hand; it was made without a parent, while the other objects
    // created here belong to this controller or to the panel.
    delete m_noTypingTimer;
}

bool ChatDialogMessageWidgetController::isSimpleChatSession() const
{
    return m_session && m_session->isSimpleChatsession();
}

void ChatDialogMessageWidgetController::setTodayProvider(std::function<QDate()> today)
{
    // A fixed provider can be installed in place of the system date; passing null returns to the
    // system date.
    m_today = today ? std::move(today) : [] { return QDate::currentDate(); };
}

void ChatDialogMessageWidgetController::setNoTypingInterval(int milliseconds)
{
    // Has no effect before the timer exists, as with a controller built without a panel.
    if (m_noTypingTimer)
        m_noTypingTimer->setInterval(milliseconds);
}

QDate ChatDialogMessageWidgetController::today() const
{
    return m_today();
}

std::shared_ptr<chatsessions::ChatRoomMember> ChatDialogMessageWidgetController::firstParticipant() const
{
    if (!m_session)
        return nullptr;
    const auto participants = m_session->getParticipants();
    // The first entry of the session's participant list, or null when the list is empty or there
    // is no session.
    return participants.isEmpty() ? nullptr : participants.first();
}

bool ChatDialogMessageWidgetController::hasCurrentParticipantAnyWallpaper() const
{
    // Only the global wallpaper is asked; the session and its participants play no part.
    return ChatWallpaperController::getInstance()->hasGlobalWallpaper();
}

// -------------------------------------------------------------- transcript

void ChatDialogMessageWidgetController::updateLastMessageDate()
{
    // Records today's date on every insert and adds a date separator when at least one day has
    // passed since the previous insert. Worked: previous day 10, today day 11 gives daysTo 1, so a
    // separator for day 11 goes in. On the first insert the previous date is invalid and no
    // separator is added; a clock that moved backwards gives a negative count and none either.
    const QDate previous = m_lastMessageDate;
    const QDate now = today();
    m_lastMessageDate = now;
    if (previous.isValid() && previous.daysTo(now) >= 1)
        insertSystemMessageIntoDOM(
            ChatStylingHelper::getInstance()->getStyledDateSeparatorMessage(now, hasCurrentParticipantAnyWallpaper()),
            QString());
}

// The merge key is "I" or "O" for the direction followed by the sender key. Worked: two incoming
// lines from the same contact both give "I" plus its address, so the second becomes a child of the
// first block; an outgoing line in between gives an "O" key and starts a new block.
void ChatDialogMessageWidgetController::insertChatMessageIntoDOM(const QString& bareJid,
                                                                 std::shared_ptr<chatsessions::ChatRoomMember> sender,
                                                                 const QString& text, QDateTime time, bool incoming,
                                                                 const QString& receiptId)
{
    if (!m_panel)
        return;
    // Runs before the key comparison: a separator added here sets the merge key to the system key,
    // so a message on a new day always starts a new block below it.
    updateLastMessageDate();
    TranscriptView* view = m_panel->webChatTranscript;
    const QString key = (incoming ? QStringLiteral("I") : QStringLiteral("O")) + bareJid;
    ChatStylingHelper* styling = ChatStylingHelper::getInstance();
    if (key == m_mergeKey) {
        // A continued line: the styling is asked for the entry without a header.
        view->insertChildMessageAtTheBottom(
            styling->getSytledChatMessage(text, time, sender, incoming, false, *this, receiptId));
    } else {
        // A new block with a header, carrying the off-the-record class when that applies.
        view->insertTopLevelElementAtTheBottom(
            styling->getSytledChatMessage(text, time, sender, incoming, true, *this, receiptId),
            m_session && m_session->isOffTheRecord() ? kOffTheRecordClass : QString());
    }
    // Only messages with a receipt id are tracked; their mark starts at state 0 and later moves
    // through messageDelivery.
    if (!receiptId.isEmpty()) {
        m_messageIds.insert(receiptId);
        view->updateNotificationState(receiptId, 0);
    }
    m_mergeKey = key;
}

void ChatDialogMessageWidgetController::messageReceived(const QString& text, QDateTime time,
                                                        std::shared_ptr<chatsessions::ChatRoomMember> sender)
{
    if (!m_panel)
        return;
    // An incoming message clears any typing notice before it is shown.
    Q_EMIT notifyTyping(QString());
    insertChatMessageIntoDOM(bareJidOf(sender), sender, text, time, true, QString());
}

void ChatDialogMessageWidgetController::insertSystemMessageIntoDOM(const TranscriptEntry& entry,
                                                                   const QString& receiptId)
{
    if (m_panel) {
        // Date separators are themselves inserted by updateLastMessageDate, so they skip the date
        // check.
        if (entry.kind() != TranscriptEntry::DATE_SEPARATOR)
            updateLastMessageDate();
        m_panel->webChatTranscript->insertTopLevelElementAtTheBottom(
            entry, m_session && m_session->isOffTheRecord() ? kOffTheRecordClass : QString());
        // A receipt id marks a file entry: it is tracked for messageDelivery, and when the session
        // has exactly one participant whose gateway value is 14 its file mark is set to 1 at once.
        if (!receiptId.isEmpty()) {
            m_fileIds.insert(receiptId);
            const auto participants = m_session ? m_session->getParticipants() : QList<std::shared_ptr<chatsessions::ChatRoomMember>>();
            if (participants.size() == 1 && participants.first() && int(participants.first()->getGateway().getValue()) == 14)
                m_panel->webChatTranscript->updateFileNotificationState(receiptId, 1);
        }
    }
    // Set even when there is no panel, so the next chat line starts a new block.
    m_mergeKey = kSystemKey;
}

void ChatDialogMessageWidgetController::insertSystemMessages(const QString& text, QDateTime time, bool /*freeze*/)
{
    insertSystemMessageIntoDOM(ChatStylingHelper::getInstance()->getStyledSystemMessage(
                                   text, time, hasCurrentParticipantAnyWallpaper()),
                               QString());
}

void ChatDialogMessageWidgetController::insertFileMessages(const TranscriptParts& message, QDateTime time,
                                                           const QString& receiptId)
{
    // Local file links are recorded so that a later click on a file link to the same path is
    // allowed to open it.
    for (const TranscriptPart& part : message) {
        const QUrl address(part.address());
        if (part.kind() == TranscriptPart::LINK && address.isLocalFile())
            m_sentFiles.insert(address.toLocalFile());
    }
    insertSystemMessageIntoDOM(ChatStylingHelper::getInstance()->getStyledFileMessage(
                                   message, time, hasCurrentParticipantAnyWallpaper(), receiptId),
                               receiptId);
}

void ChatDialogMessageWidgetController::insertMessagesChat(const QString& text,
                                                           std::shared_ptr<chatsessions::ChatRoomMember> sender,
                                                           QDateTime time)
{
    // An invalid time is replaced by the current time.
    if (!time.isValid())
        time = QDateTime::currentDateTime();
    // Goes in as a system entry, so it ends chat merging like any other system entry.
    insertSystemMessageIntoDOM(ChatStylingHelper::getInstance()->getStyledNormalMessage(text, time, sender), QString());
}

void ChatDialogMessageWidgetController::messageDelivery(const QString& receiptId, int state, int kind)
{
    // Kind 4 is handled as a file receipt and every other kind as a chat receipt; ids this
    // transcript never inserted are ignored.
    if (!m_panel)
        return;
    // Only marks of entries this transcript inserted move.
    if (kind == 4) {
        LOG_ENTRY(DEBUG) << "is a file";
        if (m_fileIds.contains(receiptId))
            m_panel->webChatTranscript->updateFileNotificationState(receiptId, state);
    } else {
        LOG_ENTRY(DEBUG) << "is a chat";
        if (m_messageIds.contains(receiptId)) {
            m_panel->webChatTranscript->updateNotificationState(receiptId, state);
            // State 3 makes the message resendable through its history link; states 0 to 2 take it
            // out of the failed set again, and any other state leaves the set as it is.
            if (state == 3)
                m_failedIds.insert(receiptId);
            else if (state >= 0 && state <= 2)
                m_failedIds.remove(receiptId);
        }
    }
}

bool ChatDialogMessageWidgetController::removeOffTheRecordMessages()
{
    if (!m_panel)
        return false;
    const bool last = m_panel->webChatTranscript->removeOffTheRecordMessages();
    // When the view reports true the merge key is cleared, so the next line starts a new block.
    if (last)
        m_mergeKey.clear();
    return last;
}

void ChatDialogMessageWidgetController::clearChatFlow()
{
    // Every tracked set is emptied along with the page, so ids from the cleared transcript can no
    // longer move marks, be resent or open files, and the next history page cannot continue an old
    // block.
    if (m_panel)
        m_panel->webChatTranscript->clearChatFlow();
    m_mergeKey.clear();
    m_previousHistoryRow.reset();
    m_videoHashes.clear();
    m_messageIds.clear();
    m_fileIds.clear();
    m_failedIds.clear();
    m_sentFiles.clear();
}

void ChatDialogMessageWidgetController::onWebChatTranscriptLinkClicked(const QUrl& link)
{
    const QString text = link.toString();
    const QString scheme = link.scheme().toLower();
    // Checked before the "history" scheme below, which this link also has and which would
    // otherwise treat it as a resend request.
    if (text == QLatin1String("history:more")) {
        Q_EMIT notifyMoreHistoryClicked();
        return;
    }
    if (scheme == QLatin1String("filestore")) {
        // The decoded path is the filestore key; a key the file store no longer knows shows an
        // information box instead of the preview window.
        const QString key = link.path(QUrl::FullyDecoded);
        const auto file = filestore_manager::FilestoreManager::getInstance()->getFile(key);
        if (file) {
            OpenWindowsController::getInstance()->OpenMessagePreviewWindow(file);
            return;
        }
        SafeMessageBox box(m_panel, QMessageBox::Information,
                           QCoreApplication::translate("SimpleChatDialogClass", "Information"),
                           QCoreApplication::translate("SimpleChatDialogClass", "The requested file is no longer available"));
        box.addButton(QCoreApplication::translate("DialogButtonMessage", "OK"), QMessageBox::AcceptRole);
        box.exec();
        return;
    }
    // This link is ignored.
    if (text == QLatin1String("about:blank#"))
        return;
    if (scheme == QLatin1String("history")) {
        // Only a message that failed in this transcript is sent again.
        const QString id = text.mid(8);
        if (!m_panel || !isSimpleChatSession() || !m_failedIds.contains(id)) {
            LOG_ENTRY(DEBUG) << "onWebChatTranscriptLinkClicked" << " no failed message here: " << id;
            return;
        }
        // Removed before resending, so a second click on the same link does nothing until a new
        // failure is reported for it.
        m_failedIds.remove(id);
        const auto message = m_session->resendMessage(id);
        if (!message)
            return;
        const auto own = m_session->getOwnParticipant();
        // The resent message goes in at the bottom as an outgoing line carrying the notification
        // id the session returned.
        insertChatMessageIntoDOM(bareJidOf(own), own, message->getBody(), QDateTime::currentDateTime(), false,
                                 message->getNotificationId());
        return;
    }
    // Only http, https and mailto links open freely; a file link opens only when its path was sent
    // in this transcript, and every other scheme is logged and dropped.
    bool allowed = scheme == QLatin1String("http") || scheme == QLatin1String("https")
                   || scheme == QLatin1String("mailto");
    if (scheme == QLatin1String("file"))
        allowed = m_sentFiles.contains(link.toLocalFile());
    if (!allowed) {
        LOG_ENTRY(WARNING) << "onWebChatTranscriptLinkClicked" << " link dropped, scheme: " << scheme;
        return;
    }
    // When the system cannot open the link, an information box says so.
    if (!QDesktopServices::openUrl(link)) {
        SafeMessageBox box(m_panel, QMessageBox::Information,
                           QCoreApplication::translate("SimpleChatDialogClass", "Information"),
                           QCoreApplication::translate("MessagePreviewWidgetClass", "Unable to open the file."));
        box.addButton(QCoreApplication::translate("DialogButtonMessage", "OK"), QMessageBox::AcceptRole);
        box.exec();
    }
}

// ---------------------------------------------------------------- history

QString ChatDialogMessageWidgetController::showMoreText()
{
    return QCoreApplication::translate("ChatDialogMessageWidgetClass", "Show Earlier Messages");
}

QString ChatDialogMessageWidgetController::showMoreToolTip(int remaining)
{
    // Worked: 120 remaining gives "Show 50 more messages (total 120)"; 7 remaining gives "Show 7
    // more messages (total 7)".
    return QCoreApplication::translate("ChatDialogMessageWidgetClass", "Show %1 more messages (total %2)")
        .arg(QString::number(qMin(remaining, kHistoryPageSize)), QString::number(remaining));
}

bool ChatDialogMessageWidgetController::parseStoredFileLink(const QString& stored, QString* name, QString* key)
{
    // The whole string must be exactly one anchor with a single-quoted filestore address. Worked:
    // "<a href='filestore:k1'>a.txt</a>" gives key "k1" and name "a.txt". Quotes and angle
    // brackets cannot occur inside either group, so the stored text carries them as entities,
    // which are undone below.
    static const QRegularExpression form(QStringLiteral("^<a href='filestore:([^'<>\"]*)'>([^<>'\"]*)</a>$"));
    const auto match = form.match(stored);
    if (!match.hasMatch())
        return false;
    // Either output pointer may be null; only the others are filled.
    if (key)
        *key = unescapeStoredLinkValue(match.captured(1));
    if (name)
        *name = unescapeStoredLinkValue(match.captured(2));
    return true;
}

TranscriptEntry ChatDialogMessageWidgetController::historyEntry(const object_library::ChatHistoryData& row,
                                                                const QString& name, bool wallpaper)
{
    using object_library::ChatHistoryData;
    ChatStylingHelper* styling = ChatStylingHelper::getInstance();
    const char* context = "SimpleChatDialogClass";
    // File rows and day separators return their own entry types; every other type falls through to
    // a system message built below.
    switch (row.getMessageType()) {
    case ChatHistoryData::FILE_ENTRY: {
        const QString sent = QCoreApplication::translate(context, "You have sent the file %1");
        const QString received = QCoreApplication::translate(context, "%1 sent you the file %2");
        QString fileName;
        QString key;
        TranscriptParts parts;
        // The stored link is split around the translation's marker, so the file name becomes a
        // clickable link while the words around it stay text.
        if (parseStoredFileLink(row.getMessage(), &fileName, &key)) {
            const TranscriptPart link = TranscriptPart::fileStoreLink(key, fileName);
            // A true direction is the user's own send, as the chat rows in insertChatHistory also
            // read it.
            if (row.getDirection()) {
                // Worked: "You have sent the file %1" splits into "You have sent the file ", the
                // link, and empty text. A translation without the marker shows as text with no
                // link.
                const int at = int(sent.indexOf(QLatin1String("%1")));
                parts = at < 0 ? TranscriptParts{TranscriptPart::text(sent)}
                               : withFileLink(sent.left(at), link, sent.mid(at + 2));
            } else {
                // The name goes where the translation puts it, as text.
                const auto named = [&name](QString text) { return text.replace(QLatin1String("%1"), name); };
                // The contact's name is replaced into "%1" in each half as plain text, and the
                // link goes where "%2" stands in the translation.
                const int at = int(received.indexOf(QLatin1String("%2")));
                parts = at < 0 ? TranscriptParts{TranscriptPart::text(named(received))}
                               : withFileLink(named(received.left(at)), link, named(received.mid(at + 2)));
            }
        } else {
            // An older row: its stored text is shown as text.
            parts = {TranscriptPart::text(row.getDirection() ? sent.arg(row.getMessage())
                                                             : received.arg(name, row.getMessage()))};
        }
        // Tracking the id lets later delivery updates move this file's mark.
        if (!row.getNotificationId().isEmpty())
            m_fileIds.insert(row.getNotificationId());
        return styling->getStyledFileMessage(parts, row.getTimestamp(), wallpaper, row.getNotificationId());
    }
    case ChatHistoryData::DAY_SEPARATOR_ENTRY:
        return styling->getStyledDateSeparatorMessage(row.getTimestamp().date(), wallpaper);
    default:
        break;
    }
    // Text rows are trimmed, the notices fill in the contact's name, and an unknown type yields a
    // system entry with empty text.
    QString text;
    switch (row.getMessageType()) {
    case ChatHistoryData::TEXT_ENTRY:
        text = row.getMessage().trimmed();
        break;
    case ChatHistoryData::CONTACT_OFFLINE_ENTRY:
        text = QCoreApplication::translate(context, "%1 is offline and will receive your messages later").arg(name);
        break;
    case ChatHistoryData::CONTACT_ONLINE_ENTRY:
        text = QCoreApplication::translate(context, "%1 is online again").arg(name);
        break;
    case ChatHistoryData::RECORDING_ON_ENTRY:
        text = QCoreApplication::translate(context, "Chat history will be saved");
        break;
    case ChatHistoryData::RECORDING_OFF_ENTRY:
        text = QCoreApplication::translate(context, "Chat history will not be saved");
        break;
    default:
        break;
    }
    return styling->getStyledSystemMessage(text, row.getTimestamp(), wallpaper);
}

// Rows arrive newest first and each goes in at the top, so after the loop the oldest row is
// topmost and rows.last() is the oldest. m_previousHistoryRow outlives a call, so the first row of
// a page can continue the block of the previous page's last chat row.
QString ChatDialogMessageWidgetController::insertChatHistory(
    const QList<std::shared_ptr<object_library::ChatHistoryData>>& rows, int remaining, bool initial)
{
    using object_library::ChatHistoryData;
    if (!m_panel)
        return QString();
    TranscriptView* view = m_panel->webChatTranscript;
    ChatStylingHelper* styling = ChatStylingHelper::getInstance();
    // The button is removed first and added again at the end only when rows remain, so it always
    // sits above the oldest row.
    view->removeShowMoreButton();

    const auto contact = firstParticipant();
    const auto own = m_session ? m_session->getOwnParticipant() : nullptr;
    QString name = contact ? contact->getNickName() : QString();
    // Worked: a 30-character nickname becomes its first 24 characters plus "...", 27 in all; names
    // of up to 27 characters are kept whole.
    if (name.size() > kLongestHistoryName)
        name = name.left(24) + QStringLiteral("...");
    // True with no contact or when the contact's gateway value is 14; only then are file marks
    // from history set.
    const bool ownNetwork = !contact || int(contact->getGateway().getValue()) == 14;
    const bool wallpaper = hasCurrentParticipantAnyWallpaper();

    QString last;
    for (const auto& row : rows) {
        if (!row)
            continue;
        const QString id = row->getNotificationId();
        // Only request-type notifications with an id get a delivery mark.
        const bool receipt = !id.isEmpty() && row->getNotificationType() == object_library::NOTIFICATION_TYPE_REQUEST;
        if (row->getMessageType() == ChatHistoryData::CHAT_MESSAGE_ENTRY) {
            const bool outgoing = row->getDirection();
            const auto sender = outgoing ? own : contact;
            // Two consecutive chat rows in the same direction join one block: the older one goes
            // in as a child at the top.
            const bool continued = m_previousHistoryRow && m_previousHistoryRow->getDirection() == outgoing;
            const TranscriptEntry entry = styling->getSytledChatMessage(row->getMessage(), row->getTimestamp(), sender,
                                                                        !outgoing, !continued, *this, id);
            if (continued)
                view->insertChildMessageAtTheTop(entry);
            else
                view->insertTopLevelElementAtTheTop(entry, kHistoryClass);
            if (receipt) {
                m_messageIds.insert(id);
                const int state = int(row->getNotificationState());
                view->updateNotificationState(id, state);
                // Timed-out outgoing rows can be resent through their history link.
                if (state == object_library::NOTIFICATION_STATE_TIMED_OUT && outgoing)
                    m_failedIds.insert(id);
            }
            m_previousHistoryRow = row;
            // Holds the plain text of the row last handled, the oldest one, which the caller
            // receives.
            last = plainTextOf(entry.values().value(QStringLiteral("message")));
            continue;
        }
        const TranscriptEntry entry = historyEntry(*row, name, wallpaper);
        view->insertTopLevelElementAtTheTop(entry, kHistoryClass);
        if (ownNetwork && receipt)
            view->updateFileNotificationState(id, int(row->getNotificationState()));
        // A non-chat row ends merging, so the next chat row starts a new block.
        m_previousHistoryRow.reset();
        last = plainTextOf(entry.values().value(QStringLiteral("message")));
    }

    // With nothing older stored, the oldest row's day heads the transcript when it lies before
    // today; otherwise the button offers the next page.
    if (remaining <= 0) {
        // Nothing older is stored: the oldest row's day heads the transcript
        // when it lies before today.
        const auto oldest = rows.isEmpty() ? nullptr : rows.last();
        if (oldest && oldest->getTimestamp().date().isValid()
            && oldest->getTimestamp().date().daysTo(today()) > 0)
            view->insertTopLevelElementAtTheTop(
                styling->getStyledDateSeparatorMessage(oldest->getTimestamp().date(), wallpaper));
    } else {
        view->insertShowMoreButton(TranscriptEntry::showMore(showMoreText(), showMoreToolTip(remaining)));
    }
    if (initial)
        view->moveScrollbarPositionToBottom();
    return last;
}

// ------------------------------------------------- avatars and wallpaper

void ChatDialogMessageWidgetController::setAvatarResource(const QString& bareJid, const QByteArray& data)
{
    // The picture falls back from the given data to the default avatar data and then to the
    // bundled file, and is rounded to 32 by 32 and encoded as PNG under the address's avatar key.
    if (!m_avatarCache || bareJid.isEmpty())
        return;
    // Data that make no picture (none known yet) show the default picture:
    // a transparent square in the frame would look like a missing one.
    QPixmap picture;
    if (!picture.loadFromData(data) && !picture.loadFromData(shared::AvatarBase::getDefaultAvatarData()))
        picture.load(QStringLiteral(":/avatars/default-avatar-48.png"));
    const QPixmap rounded = AvatarWidget::getRoundedAvatar(32, 32, 2, picture);
    const QByteArray png = DisplayToolKit::getInstance()->pixmapToByteArray(rounded, "PNG");
    const QString key = ChatStylingHelper::avatarKey(bareJid);
    // When the same bytes are already cached the page is not reloaded, so repeated change signals
    // with unchanged pictures cost nothing.
    if (m_avatarCache->hasAvatar(key) && m_avatarBytes.value(key) == png)
        return;
    m_avatarBytes.insert(key, png);
    m_avatarCache->addAvatar(key, png);
    // Every avatar in the page is reloaded so that it picks up the new bytes.
    if (m_panel)
        m_panel->webChatTranscript->reloadChatAvatars();
}

void ChatDialogMessageWidgetController::setAvatarResource(std::shared_ptr<shared::AvatarBase> avatar)
{
    // A null avatar, or one without an address, is ignored.
    if (!avatar || !avatar->getJabberId())
        return;
    setAvatarResource(avatar->getJabberId()->getBareJabberId(), avatar->getData());
}

void ChatDialogMessageWidgetController::onParticipantAvatarChanged(QByteArray data)
{
    // sender() is the avatar whose signal fired; a direct call with no such sender does nothing.
    const auto* avatar = qobject_cast<shared::AvatarBase*>(sender());
    if (!avatar || !avatar->getJabberId())
        return;
    setAvatarResource(avatar->getJabberId()->getBareJabberId(), data);
}

void ChatDialogMessageWidgetController::onAvatarDataChanged(QByteArray data)
{
    if (!m_panel)
        return;
    QPixmap picture;
    // Unreadable data leaves the current picture in place; there is no fallback to the default
    // here.
    if (!picture.loadFromData(data))
        return;
    m_panel->avatarWidget->setPixmap(picture, AvatarWidget::defaultGateway);
    m_panel->avatarWidget->update();
}

void ChatDialogMessageWidgetController::updateWallpaper(QSharedPointer<QPixmap> wallpaper)
{
    // The picture is cropped to the frame's current size now, and recropped on each resize in
    // paintWallpaper.
    m_wallpaper = wallpaper;
    const bool has = wallpaper && !wallpaper->isNull();
    if (has && m_panel)
        m_scaledWallpaper =
            DisplayToolKit::getInstance()->cropPixmap(*wallpaper, m_panel->frame->rect(), Qt::SmoothTransformation);
    else
        m_scaledWallpaper = QPixmap();
    Q_EMIT notifyWallpaperUpdated(has);
    if (m_panel) {
        m_panel->frame->update();
        // The page draws the same picture as its own background, centred
        // and covering the view as on the frame.
        if (!m_wallpaperKey.isEmpty())
            m_avatarCache->removePicture(m_wallpaperKey);
        m_wallpaperKey.clear();
        if (has) {
            // The counter is shared by all controllers, so every new picture gets a fresh address
            // and the page never reuses a cached address for different bytes; the old key is
            // removed first.
            static int served = 0;
            m_wallpaperKey = QStringLiteral("wallpaper_%1.png").arg(++served);
            m_avatarCache->addPicture(m_wallpaperKey, DisplayToolKit::getInstance()->pixmapToByteArray(*wallpaper, "PNG"));
        }
        // A null or empty picture clears the page's background picture.
        m_panel->webChatTranscript->setWallpaperPicture(
            has ? ChatStylingHelper::avatarAddress(m_wallpaperKey) : QString());
    }
}

bool ChatDialogMessageWidgetController::paintWallpaper(QEvent* event)
{
    if (!m_wallpaper || m_wallpaper->isNull())
        return false;
    QWidget* frame = m_panel->frame;
    // A resize recrops the picture to the new size and returns false, so the frame still handles
    // the event itself.
    if (event->type() == QEvent::Resize) {
        m_scaledWallpaper = DisplayToolKit::getInstance()->cropPixmap(
            *m_wallpaper, QRect(QPoint(0, 0), static_cast<QResizeEvent*>(event)->size()), Qt::SmoothTransformation);
        frame->update();
        return false;
    }
    // Only paint events are drawn; returning true from them keeps the frame's own painting from
    // running.
    if (event->type() != QEvent::Paint)
        return false;
    // The middle of the scaled picture, centred over the frame.
    const auto half = [](int value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); };
    const QRect target(0, 0, frame->width(), frame->height());
    const QRect source(-half(frame->width() - m_scaledWallpaper.width()),
                       -half(frame->height() - m_scaledWallpaper.height()), frame->width(), frame->height());
    QPainter painter(frame);
    painter.drawPixmap(target, m_scaledWallpaper, source);
    return true;
}

void ChatDialogMessageWidgetController::storeScrollbarPosition(const int& offset)
{
    if (m_panel)
        m_panel->webChatTranscript->storeScrollbarPosition(offset);
}

void ChatDialogMessageWidgetController::restoreScrollbarPosition()
{
    if (m_panel)
        m_panel->webChatTranscript->restoreScrollbarPosition();
}

// ------------------------------------------------------------------- input

void ChatDialogMessageWidgetController::setFocus()
{
    if (m_panel)
        m_panel->txtSendMessage->setFocus(Qt::OtherFocusReason);
}

void ChatDialogMessageWidgetController::setSendEnable(bool enable)
{
    if (m_panel) {
        // The key filter follows the enabled state, so a disabled box sends no typing notices and
        // no messages.
        if (enable)
            m_panel->txtSendMessage->installEventFilter(this);
        else
            m_panel->txtSendMessage->removeEventFilter(this);
        m_panel->txtSendMessage->setEnabled(enable);
    }
    const auto participant = firstParticipant();
    // A first participant with member status 3 empties and disables the box whatever enable was.
    if (m_panel && participant && participant->getMemberStatus() == 3) {
        m_panel->txtSendMessage->setText(QString());
        m_panel->txtSendMessage->setEnabled(false);
    }
}

void ChatDialogMessageWidgetController::setTyping(const QString& text)
{
    // An empty text clears the typing notice, as resetTyping does.
    Q_EMIT notifyTyping(text);
}

void ChatDialogMessageWidgetController::resetTyping()
{
    Q_EMIT notifyTyping(QString());
}

void ChatDialogMessageWidgetController::onResetTyping()
{
    resetTyping();
}

void ChatDialogMessageWidgetController::onNoTypeActivity()
{
    // Tells the session that typing has stopped.
    if (m_session)
        m_session->sendInactive();
}

void ChatDialogMessageWidgetController::onMemberUpdated(const chatsessions::ChatRoomMember& member)
{
    setSendEnable(member.hasCapability(1));
    // An offline participant can no longer be typing, so its notice is cleared.
    if (member.getStatus(m_session ? m_session->isSimpleChatsession() : true).getValue()
        == object_library::STATUS_OFFLINE)
        resetTyping();
}

void ChatDialogMessageWidgetController::on_buttonSendMessage_clicked()
{
    if (!m_panel)
        return;
    const QString text = m_panel->txtSendMessage->toPlainText();
    // Text of only whitespace is not sent and stays in the box.
    if (text.trimmed().isEmpty())
        return;
    const int emoticons = ChatStylingHelper::getInstance()->countEmoticons(text);
    // Too many emoticons show a warning, and the text stays in the box so it can be edited.
    if (emoticons > MAXIMUM_EMOTICONS) {
        showEmoticonLimit(emoticons);
        return;
    }
    // Without a session the receipt id is empty, so the line is shown but never tracked.
    const QString receiptId = m_session ? m_session->sendMessage(text) : QString();
    const auto own = m_session ? m_session->getOwnParticipant() : nullptr;
    insertChatMessageIntoDOM(bareJidOf(own), own, text, QDateTime::currentDateTime(), false, receiptId);
    m_panel->txtSendMessage->setText(QString());
}

void ChatDialogMessageWidgetController::showEmoticonLimit(int count)
{
    const QString text = QCoreApplication::translate(
        "ChatDialogMessageWidgetClass",
        "There are %0 emoticons in this message, and to prevent spamming, we only allow 16. Please remove some.");
    SafeMessageBox box(nullptr, QMessageBox::Warning,
                       QCoreApplication::translate("ChatDialogMessageWidgetClass", "Velmora"),
                       QString(text).replace(QStringLiteral("%0"), QString::number(count)));
    box.setWindowIcon();
    box.addButton(QCoreApplication::translate("DialogButtonMessage", "OK"), QMessageBox::AcceptRole);
    box.exec();
}

void ChatDialogMessageWidgetController::onEmoticonSelected(QString keystroke)
{
    if (!m_panel)
        return;
    m_panel->txtSendMessage->textCursor().insertText(keystroke);
    m_panel->txtSendMessage->setFocus();
}

void ChatDialogMessageWidgetController::onShowEmoticon()
{
    if (!m_panel || !m_emoticonMenu)
        return;
    QPushButton* button = m_panel->btnEmoticon;
    // The menu opens below the button, shifted 88 pixels to the left.
    m_emoticonMenu->exec(button->mapToGlobal(QPoint(-88, button->height())));
}

void ChatDialogMessageWidgetController::setBubbleFocused(bool focused)
{
    if (!m_panel)
        return;
    // All three bubble pieces get the same "Focused" property; setting the style again makes style
    // rules based on that property apply.
    for (QWidget* piece : {static_cast<QWidget*>(m_panel->lblBubbleLeft), static_cast<QWidget*>(m_panel->lblBubbleRight),
                           m_panel->speechbubblewidget}) {
        piece->setProperty("Focused", focused);
        piece->setStyle(QApplication::style());
    }
}

void ChatDialogMessageWidgetController::onBubbleFocused()
{
    setBubbleFocused(true);
}

void ChatDialogMessageWidgetController::onBubbleUnfocused()
{
    setBubbleFocused(false);
}

void ChatDialogMessageWidgetController::ontxtSendMessageDragStarted()
{
    // Only an unfocused box is highlighted during a drag, so the end of a drag never unhighlights
    // a box that has focus.
    if (m_panel && !m_panel->txtSendMessage->hasFocus())
        setBubbleFocused(true);
}

void ChatDialogMessageWidgetController::ontxtSendMessageDragEnded()
{
    if (m_panel && !m_panel->txtSendMessage->hasFocus())
        setBubbleFocused(false);
}

void ChatDialogMessageWidgetController::onDropFile(const QMimeData* source)
{
    // Exactly one local file that exists; its path as it stands.
    if (!source || !source->hasUrls())
        return;
    const QList<QUrl> urls = source->urls();
    // Exactly one local URL is taken; several files or remote URLs are dropped.
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return;
    const QString path = urls.first().toLocalFile();
    // Directories and missing paths are rejected.
    if (!QFileInfo(path).isFile()) {
        LOG_ENTRY(DEBUG) << "onDropFile" << " not an existing file";
        return;
    }
    Q_EMIT notifySendFile(path);
}

void ChatDialogMessageWidgetController::watchTranscriptFocusProxy()
{
    if (!m_panel || !m_panel->webChatTranscript->content())
        return;
    QWidget* proxy = m_panel->webChatTranscript->content()->focusProxy();
    // The same proxy as before changes nothing; a new one takes the filter over from the old.
    if (proxy == m_watchedProxy)
        return;
    if (m_watchedProxy)
        m_watchedProxy->removeEventFilter(this);
    m_watchedProxy = proxy;
    if (proxy)
        proxy->installEventFilter(this);
}

bool ChatDialogMessageWidgetController::filterTranscriptEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Typing into the transcript types into the input box.
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift is allowed, so Shift+A arrives as "A"; Ctrl, Alt or Meta chords and keys without
        // printable text stay with the page.
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (!plain || key->text().isEmpty() || !key->text().at(0).isPrint())
            return false;
        SendMessageTextEdit* box = m_panel->txtSendMessage;
        // A disabled box leaves the key to the page.
        if (!box->isEnabled())
            return false;
        box->setFocus(Qt::OtherFocusReason);
        // A copy of the press goes to the box after it takes focus, and the original is consumed,
        // so the first key typed is not lost.
        QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
        QCoreApplication::sendEvent(box, &copy);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Only files are taken, and the page never gets a drop: anything
        // else is taken here with no action, so that it goes nowhere.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // Every drag is accepted, only files with a copy action, so nothing reaches the page's own
        // drop handling.
        drag->setDropAction(SendMessageTextEdit::holdsLocalFiles(drag->mimeData()) ? Qt::CopyAction
                                                                                    : Qt::IgnoreAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (SendMessageTextEdit::holdsLocalFiles(drop->mimeData())) {
            drop->setDropAction(Qt::CopyAction);
            // Accepted files take the same checks as a drop on the input box.
            onDropFile(drop->mimeData());
        } else {
            drop->setDropAction(Qt::IgnoreAction);
        }
        drop->accept();
        return true;
    }
    default:
        return false;
    }
}

bool ChatDialogMessageWidgetController::eventFilter(QObject* watched, QEvent* event)
{
    // Frame events go only to the wallpaper painter.
    if (m_panel && watched == m_panel->frame)
        return paintWallpaper(event);
    if (m_panel && watched == m_panel->webChatTranscript->content() && event->type() == QEvent::ChildAdded)
        QTimer::singleShot(0, this, &ChatDialogMessageWidgetController::watchTranscriptFocusProxy);
    if (m_panel && watched == m_watchedProxy && watched)
        return filterTranscriptEvent(event);
    if (m_panel && watched == m_panel->txtSendMessage && event->type() == QEvent::KeyPress)
        return filterInputKey(static_cast<QKeyEvent*>(event));
    return QObject::eventFilter(watched, event);
}

bool ChatDialogMessageWidgetController::filterInputKey(QKeyEvent* key)
{
    // Alt+Tab is swallowed.
    if ((key->modifiers() & Qt::AltModifier) && key->key() == Qt::Key_Tab) {
        LOG_ENTRY(DEBUG) << "Alt tab";
        return true;
    }
    const bool ending = key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // The composing notice is sent only when the timer is idle, that is for the first key after a
    // pause, and never for Escape, Return or Enter.
    if (!ending && m_noTypingTimer && !m_noTypingTimer->isActive() && m_session)
        m_session->sendComposing();
    // Meta chords are only logged; they reach the timer restart below and then the box.
    if (key->modifiers() & Qt::MetaModifier) {
        LOG_ENTRY(DEBUG) << "control pressed";
    } else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // Return or Enter without Ctrl sends the text, stops the timer and reports inactivity at
        // once, and the key is consumed.
        if (!(key->modifiers() & Qt::ControlModifier)) {
            on_buttonSendMessage_clicked();
            if (m_noTypingTimer)
                m_noTypingTimer->stop();
            onNoTypeActivity();
            return true;
        }
        // A line break, and only one.
        m_panel->txtSendMessage->textCursor().insertText(QStringLiteral("\n"));
        if (m_noTypingTimer)
            m_noTypingTimer->start();
        return true;
    } else if (key->matches(QKeySequence::Copy) && !m_panel->txtSendMessage->textCursor().hasSelection()) {
        m_panel->webChatTranscript->onCopyPressed();
        return true;
    }
    // Any other key restarts the pause and then goes on to the box.
    if (m_noTypingTimer) {
        m_noTypingTimer->stop();
        m_noTypingTimer->start();
    }
    return false;
}

} // namespace desktop_ui
