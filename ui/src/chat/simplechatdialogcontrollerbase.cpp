/*
 * Drives a one-to-one chat window. It finds or starts the chat session for a Jabber id and builds
 * controllers for the window's header, transcript and toolbar. It keeps these in step with session
 * events: messages, typing states, delivery receipts and member updates. It also handles history
 * paging, presence notices, wallpaper and file sending. m_online and m_notifiable hold the
 * partner's last known presence, so checkUserStatus writes a notice only when it changes. With
 * quietStart, presence notices are held back until a timer finds the partner's gateway connected.
 */
#include "ui/chat/simplechatdialogcontrollerbase.h"

#include "chatsessions/chathistorymanager.h"
#include "chatsessions/chatroommember.h"
#include "chatsessions/chatsessionmanager.h"
#include "chatsessions/simplechatsession.h"
#include "filestore_manager/filestorefile.h"
#include "gateway_manager/gatewaymanager.h"
#include "logging/logmanager.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "object_library/messagedata.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "shared_holders/avatarbase.h"
#include "ui/chat/buttonchatwidget.h"
#include "ui/chat/transcriptview.h"
#include "ui/chat/chatdialogmessagewidget.h"
#include "ui/chat/chatdialogmessagewidgetcontroller.h"
#include "ui/chat/chatwallpapercontroller.h"
#include "ui/chat/chatwindowcontroller.h"
#include "ui/chat/contactinformationwidget.h"
#include "ui/chat/linux/simplechatdialog.h"
#include "ui/chat/sendfileprogress.h"
#include "ui/linux/platform.h"
#include "ui/toolkit/communityhelper.h"
#include "ui/toolkit/safemessagebox.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace desktop_ui {

namespace {

// Delay before a quiet start checks the gateway; setQuietInterval changes it for controllers
// created afterwards.
int g_quietIntervalMs = 5000;

QString simpleChatText(const char* text)
{
    return QCoreApplication::translate("SimpleChatDialogClass", text);
}

// Presence notices name the partner in at most 27 characters.
QString noticeName(const QString& nickname)
{
    return nickname.size() > 27 ? nickname.left(24) + QStringLiteral("...") : nickname;
}

// A missing member counts as offline.
int statusOf(const std::shared_ptr<chatsessions::ChatRoomMember>& member)
{
    return member ? int(member->getStatus(true).getValue()) : int(object_library::STATUS_OFFLINE);
}

} // namespace

// Zero or negative values fall back to 5000 ms.
void SimpleChatDialogControllerBase::setQuietInterval(int ms)
{
    g_quietIntervalMs = ms > 0 ? ms : 5000;
}

// Each early return leaves the controller partly set up. Without jid nothing is stored, and
// without window only m_jid is kept. Without a session there are no signals, sub-controllers or
// history. The order of the calls at the end matters, because SetDialogData, history, status and
// wallpaper all need the sub-controllers built first.
SimpleChatDialogControllerBase::SimpleChatDialogControllerBase(SimpleChatDialog* window,
                                                               std::shared_ptr<object_library::JabberId> jid,
                                                               bool const& quietStart)
    : m_quietStart(quietStart)
{
    LOG_ENTRY(MEMORY) << "SimpleChatDialogControllerBase";
    if (!jid) {
        LOG_ENTRY(ERROR) << "SimpleChatDialogControllerBase" << "Jabber id is null";
        return;
    }
    m_jid = jid;
    if (!window) {
        LOG_ENTRY(ERROR) << "SimpleChatDialogControllerBase: received a null SimpleChatDialog";
        return;
    }
    m_window = window;
    Platform::getInstance()->setWindowIcon(m_window, ImageGenerator::ACTIVE_CHAT_WINDOW_ICON);

    auto* sessions = chatsessions::ChatSessionManager::getInstance();
    // A roster contact starts the session from the contact. Anyone else gets a participant made
    // from the Jabber id, and no session starts if that fails.
    if (auto contact = roster::RosterManager::getInstance()->getContact(jid->getBareJabberId())) {
        m_session = sessions->startSimpleChatSession(std::static_pointer_cast<shared::ContactBase>(contact));
    } else {
        LOG_ENTRY(INFO) << "Creatting a chat session with someone which is not a contact in roster"
                        << jid->toString();
        auto member = chatsessions::ChatRoomMemberFactory::getInstance()->createChatRoomParticipant(jid);
        if (member)
            m_session = sessions->startSimpleChatSession(member);
    }
    if (!m_session) {
        LOG_ENTRY(ERROR) << "SimpleChatDialogControllerBase: Chat Session Manager returned a null simplechatsession";
        return;
    }
    connectSimpleChatDialogSignals();
    connectSimpleChatSessionSignals();
    initalizeSubControllers();
    SetDialogData();
    retrieveChatHistory(true);
    checkUserStatus(false, false);
    showWallpaper();
    // Presence notices stay suppressed, since checkUserStatus returns early, until timerEvent
    // clears m_quietStart.
    if (m_quietStart)
        m_quietTimer = startTimer(g_quietIntervalMs);
}

SimpleChatDialogControllerBase::~SimpleChatDialogControllerBase()
{
    LOG_ENTRY(MEMORY) << "~SimpleChatDialogControllerBase";
}

// The wallpaper signals reach every controller, so a change made in one chat window updates all of
// them.
void SimpleChatDialogControllerBase::connectSimpleChatDialogSignals()
{
    connect(m_window, &SimpleChatDialog::notifyWindowClosing, this,
            &SimpleChatDialogControllerBase::onChatWindowClosing);
    auto* wallpapers = ChatWallpaperController::getInstance();
    connect(wallpapers, &ChatWallpaperController::notifyGobalWallpaperSaved, this,
            &SimpleChatDialogControllerBase::onGobalWallpaperSaved);
    connect(wallpapers, &ChatWallpaperController::notifyGlobalWallpaperRemoved, this,
            &SimpleChatDialogControllerBase::onGobalWallpaperRemoved);
}

void SimpleChatDialogControllerBase::connectSimpleChatSessionSignals()
{
    if (!m_session)
        return;
    auto* s = m_session.get();
    connect(s, &chatsessions::ChatSessionBase::notifyMessageGone, this, &SimpleChatDialogControllerBase::onMessageGone);
    connect(s, &chatsessions::ChatSessionBase::notifyMessageComposing, this,
            &SimpleChatDialogControllerBase::onMessageComposing);
    connect(s, &chatsessions::ChatSessionBase::notifyMessageInactive, this,
            &SimpleChatDialogControllerBase::onMessageInactive);
    connect(s, &chatsessions::ChatSessionBase::notifyMessagePaused, this,
            &SimpleChatDialogControllerBase::onMessagePaused);
    connect(s, &chatsessions::SimpleChatSession::notifyMessageReceived, this,
            &SimpleChatDialogControllerBase::onMessageReceived);
    connect(s, &chatsessions::ChatSessionBase::notifyChatHistoryDeleted, this,
            &SimpleChatDialogControllerBase::onChatHistoryCleared);
    if (auto member = getChatRoomMember()) {
        connect(member.get(), &chatsessions::ChatRoomMember::notifyMemberUpdated, this,
                &SimpleChatDialogControllerBase::onMemberUpdated);
        // Delivery receipts are followed only for members on VELMORA_GATEWAY.
        if (member->getGateway().getValue() == shared::VELMORA_GATEWAY)
            connect(s, &chatsessions::SimpleChatSession::notifyMessageDelivery, this,
                    &SimpleChatDialogControllerBase::onMessageDelivery);
    }
}

// Deletes any earlier sub-controllers before making new ones, so repeated calls leave none behind.
// All three need a session with at least one participant.
void SimpleChatDialogControllerBase::initalizeSubControllers()
{
    if (!m_session) {
        LOG_ENTRY(ERROR) << "SimpleChatDialogControllerBase: simplechatsession is null";
        return;
    }
    auto member = getChatRoomMember();
    if (!member) {
        LOG_ENTRY(ERROR) << "SimpleChatDialogControllerBase: simplechatsession haven't participant";
        return;
    }
    delete m_header;
    m_header = new ContactInformationWidgetController(m_window->header(), member);
    delete m_transcript;
    m_transcript = new ChatDialogMessageWidgetController(m_window->chatDialogMessageWidget, m_session,
                                                         MaximumMessageLength);
    connect(m_transcript, &ChatDialogMessageWidgetController::notifySendFile, this,
            &SimpleChatDialogControllerBase::onSendFile);
    connect(m_transcript, &ChatDialogMessageWidgetController::notifyMoreHistoryClicked, this,
            &SimpleChatDialogControllerBase::onMoreChatHistoryRequested);
    delete m_buttons;
    m_buttons = new ButtonSimpleChatWidgetController(m_window->chatToolbar(), member, m_session);
    connect(m_buttons, &ButtonSimpleChatWidgetController::notifyOffTheRecordChanged, this,
            &SimpleChatDialogControllerBase::onOffTheRecordSettingChanged);
    connect(m_buttons, &ButtonSimpleChatWidgetController::notifySetWallpaper, this,
            &SimpleChatDialogControllerBase::onSetWallpaper);
    connect(m_buttons, &ButtonSimpleChatWidgetController::notifyClearWallpaper, this,
            &SimpleChatDialogControllerBase::onClearWallpaper);
}

// A one-to-one session's partner is its first participant. The result is null when there is no
// session or the list is empty.
std::shared_ptr<chatsessions::ChatRoomMember> SimpleChatDialogControllerBase::getChatRoomMember() const
{
    if (!m_session)
        return nullptr;
    const auto participants = m_session->getParticipants();
    return participants.isEmpty() ? nullptr : participants.first();
}

QString SimpleChatDialogControllerBase::getJabberId() const
{
    return m_jid ? m_jid->getBareJabberId() : QString();
}

// A window counts when it is visible or minimized and also not hidden.
bool SimpleChatDialogControllerBase::isValidToPersist() const
{
    return m_window && (m_window->isVisible() || m_window->isMinimized()) && !m_window->isHidden();
}

// The nickname also becomes the name shown in typing notices, and refreshing the avatar updates
// the picture.
void SimpleChatDialogControllerBase::SetDialogData()
{
    auto member = getChatRoomMember();
    if (!m_window || !m_session || !member)
        return;
    // A window inside a tab window keeps the tab window's title.
    m_window->setWindowTitle(member->getNickName());
    m_typingName = member->getNickName();
    if (auto avatar = member->getAvatar())
        avatar->refresh();
}

// Loads a page of stored rows and puts them above the transcript. Only the first page gets the
// off-the-record notice, unless the newest row already is the recording-off entry. The first page
// also gets a day separator and a check of the stored presence against the live one. Later pages
// ask for 50 rows.
void SimpleChatDialogControllerBase::retrieveChatHistory(bool initial)
{
    using object_library::ChatHistoryData;
    auto member = getChatRoomMember();
    if (!m_session || !m_transcript || !member)
        return;
    // Count 0 lets the history keep its own page size for the first page.
    auto records = m_session->getChatHistory(initial ? 0 : 50);
    const int remaining = m_session->getRemainingChatHistoryCount();
    const QDateTime now = QDateTime::currentDateTime();
    if (initial && m_session->isOffTheRecord()
        && (records.isEmpty() || !records.first()
            || records.first()->getMessageType() != ChatHistoryData::RECORDING_OFF_ENTRY))
        m_transcript->insertSystemMessages(simpleChatText("Chat history will not be saved"), now, true);
    if (initial) {
        // A page that ends on an earlier day is followed by today's date.
        if (!records.isEmpty() && records.first() && records.first()->getTimestamp().isValid()
            && records.first()->getTimestamp().date() != now.date())
            records.prepend(std::make_shared<ChatHistoryData>(getJabberId(), QString(), now,
                                                              ChatHistoryData::DAY_SEPARATOR_ENTRY, false, -1,
                                                              QString(), object_library::NotificationState(0)));
        // The stored presence is checked against the live one. A newest row saying offline while
        // the partner is not offline clears m_online, so checkUserStatus saves and shows "online
        // again". Live offline without such a row, or a notifiable partner, also goes through
        // checkUserStatus. All of this does nothing during a quiet start.
        const int status = statusOf(member);
        const bool newestIsOffline = !records.isEmpty() && records.first()
                                     && records.first()->getMessageType() == ChatHistoryData::CONTACT_OFFLINE_ENTRY;
        if (newestIsOffline && status != object_library::STATUS_OFFLINE) {
            m_online = false;
            checkUserStatus(true, true);
        }
        if (status == object_library::STATUS_OFFLINE && !newestIsOffline)
            checkUserStatus(true, true);
        if (status == object_library::STATUS_NOTIFIABLE) {
            m_online = false;
            checkUserStatus(true, true);
        }
    }
    showHistoryRecords(records, remaining, initial);
}

// Stored rows, newest first, go above what the transcript shows, with the
// "Show Earlier Messages" block while older rows remain.
void SimpleChatDialogControllerBase::showHistoryRecords(
    const QList<std::shared_ptr<object_library::ChatHistoryData>>& newestFirst, int remaining, bool initial)
{
    if (!m_transcript)
        return;
    m_transcript->insertChatHistory(newestFirst, remaining, initial);
    // Keeps a running count of the history rows shown across all pages.
    m_historyShown += int(newestFirst.size());
}

// Compares live presence with m_online and m_notifiable and acts only on a change: save writes a
// status row and show adds a notice. For example, with m_online true, an offline status, save and
// show true and m_notifiable false, an offline row is saved and the offline notice shown, and
// m_online becomes false. Rows are not saved while the previous state was notifiable.
void SimpleChatDialogControllerBase::checkUserStatus(bool const& save, bool const& show)
{
    if (!m_window || !m_session || !m_transcript || m_quietStart)
        return;
    auto member = getChatRoomMember();
    if (!member)
        return;
    const int status = statusOf(member);
    const QString name = noticeName(member->getNickName());
    const QDateTime now = QDateTime::currentDateTime();
    // Notifiable counts as not online. Its notice appears only on entering that state, since
    // m_notifiable is still false then.
    if (status == object_library::STATUS_NOTIFIABLE) {
        if (!m_notifiable && show)
            m_transcript->insertSystemMessages(simpleChatText("%1 will receive a push notification.").arg(name), now,
                                               true);
        m_online = false;
    }
    if (m_online) {
        if (status == object_library::STATUS_OFFLINE) {
            if (save && !m_notifiable)
                saveStatusMessage(object_library::ChatHistoryData::CONTACT_OFFLINE_ENTRY, now);
            if (show)
                m_transcript->insertSystemMessages(
                    simpleChatText("%1 is offline and will receive your messages later").arg(name), now, true);
            m_online = false;
        }
        // The toolbar is refreshed only while the partner was last known as online.
        if (m_buttons)
            m_buttons->updateData();
    } else if (status != object_library::STATUS_OFFLINE && status != object_library::STATUS_NOTIFIABLE) {
        if (save && !m_notifiable)
            saveStatusMessage(object_library::ChatHistoryData::CONTACT_ONLINE_ENTRY, now);
        if (show)
            m_transcript->insertSystemMessages(simpleChatText("%1 is online again").arg(name), now, true);
        m_online = true;
    }
    // m_notifiable is updated last, so every check above sees the previous state.
    m_notifiable = status == object_library::STATUS_NOTIFIABLE;
}

// The quiet timer runs only once. Quiet start ends if the member's gateway is connected or the
// member is on VELMORA_GATEWAY. Otherwise m_quietStart stays true and checkUserStatus keeps
// returning early.
void SimpleChatDialogControllerBase::timerEvent(QTimerEvent* event)
{
    if (!m_quietStart || event->timerId() != m_quietTimer) {
        QObject::timerEvent(event);
        return;
    }
    auto member = getChatRoomMember();
    if (member) {
        auto gateway = gateway_manager::GatewayManager::getInstance()->getGatewayByType(member->getGateway());
        if ((gateway && CommunityHelper::getInstance()->isConnected(gateway))
            || member->getGateway().getValue() == shared::VELMORA_GATEWAY)
            m_quietStart = false;
    }
    killTimer(m_quietTimer);
    m_quietTimer = 0;
}

void SimpleChatDialogControllerBase::onMessageReceived(std::shared_ptr<object_library::ChatMessageData> message,
                                                       std::shared_ptr<chatsessions::ChatRoomMember> user)
{
    if (!m_transcript || !message)
        return;
    // Stored before ShowDialogActivity, which passes it to the chat notification.
    m_lastReceivedText = message->getBody();
    m_transcript->messageReceived(message->getBody(), message->getTimestamp(), user);
    ShowDialogActivity();
    if (user) {
        if (auto avatar = user->getAvatar())
            avatar->refresh();
    }
    // The controller is added to the attention stack only when checkForAttention agrees.
    if (checkForAttention())
        ChatWindowController::getInstance()->addChatDialogControllerToAttentionStack(this);
    Q_EMIT messageReceived(message->getBody(), message->getTimestamp(), user);
}

void SimpleChatDialogControllerBase::ShowDialogActivity()
{
    if (!m_window) {
        LOG_ENTRY(ERROR) << "ShowDialogActivity" << " simplechatdialog is null ";
        return;
    }
    auto* registry = ChatWindowController::getInstance();
    registry->ShowChatNotification(getJabberId(), m_lastReceivedText);
    // A hidden chat opens behind the window the user is in; with the
    // application in the background it waits for the tray click.
    if (!m_window->isVisible() && QApplication::activeWindow()) {
        if (!m_jid)
            LOG_ENTRY(ERROR) << "ShowDialogActivity" << "There is not chatroom member or JabberId";
        else
            registry->ShowSimpleChatDialog(m_jid, false, false);
    }
}

void SimpleChatDialogControllerBase::onMessageComposing()
{
    if (!m_transcript)
        return;
    m_transcript->setTyping(m_typingName);
    Q_EMIT showTyping();
}

void SimpleChatDialogControllerBase::onMessageGone()
{
    if (m_transcript)
        m_transcript->resetTyping();
    Q_EMIT hideTyping();
}

// Inactive and paused clear the typing notice in the same way as gone.
void SimpleChatDialogControllerBase::onMessageInactive()
{
    onMessageGone();
}

void SimpleChatDialogControllerBase::onMessagePaused()
{
    onMessageGone();
}

// The kind of a delivered item defaults to a file entry. A stored history row supplies its own
// type; without one, a message the session still holds counts as a chat message.
void SimpleChatDialogControllerBase::onMessageDelivery(std::shared_ptr<object_library::ChatMessageData> message)
{
    if (!m_transcript || !message)
        return;
    const QString id = message->getNotificationId();
    int kind = object_library::ChatHistoryData::FILE_ENTRY;
    if (const auto stored = chatsessions::ChatHistoryManager::getInstance()->getChatMessage(id))
        kind = stored->getMessageType();
    else if (m_session && m_session->containMessage(id, true))
        kind = object_library::ChatHistoryData::CHAT_MESSAGE_ENTRY;
    m_transcript->messageDelivery(id, int(message->getNotificationState()), kind);
}

// A member change refreshes the title, typing name and avatar, then saves and shows any presence
// change.
void SimpleChatDialogControllerBase::onMemberUpdated(const chatsessions::ChatRoomMember&)
{
    SetDialogData();
    checkUserStatus(true, true);
}

void SimpleChatDialogControllerBase::onMoreChatHistoryRequested()
{
    retrieveChatHistory(false);
}

// The status row is written before going off the record and after returning to recording. The
// notice in the transcript is shown in both cases.
void SimpleChatDialogControllerBase::onOffTheRecordSettingChanged(bool on)
{
    auto member = getChatRoomMember();
    if (!m_session || !member)
        return;
    const QString name = member->getNickName();
    const QDateTime now = QDateTime::currentDateTime();
    const QString text = on ? simpleChatText("From now on, chat history for %1 will not be saved").arg(name)
                            : simpleChatText("From now on, chat history for %1 will be saved").arg(name);
    if (on) {
        saveStatusMessage(object_library::ChatHistoryData::RECORDING_OFF_ENTRY, now);
        m_session->setOffTheRecord(true);
    } else {
        m_session->setOffTheRecord(false);
        saveStatusMessage(object_library::ChatHistoryData::RECORDING_ON_ENTRY, now);
    }
    if (m_transcript)
        m_transcript->insertSystemMessages(text, now, true);
}

// Follows the session's history deletion by emptying the transcript's message flow.
void SimpleChatDialogControllerBase::onChatHistoryCleared()
{
    if (m_transcript)
        m_transcript->clearChatFlow();
}

// Every chat window shows the one wallpaper of the signed-in account.
void SimpleChatDialogControllerBase::showWallpaper()
{
    if (!m_transcript)
        return;
    auto* wallpapers = ChatWallpaperController::getInstance();
    m_transcript->updateWallpaper(wallpapers->hasGlobalWallpaper() ? wallpapers->getGlobalWallpaper()
                                                                   : QSharedPointer<QPixmap>());
}

// A null pixmap is ignored.
void SimpleChatDialogControllerBase::onSetWallpaper(const QPixmap& wallpaper)
{
    if (wallpaper.isNull())
        return;
    // Saving announces itself to every chat window, this one included.
    ChatWallpaperController::getInstance()->saveGlobalWallpaper(wallpaper);
}

// The transcript is cleared directly as well, before the removal signal arrives through
// onGobalWallpaperRemoved.
void SimpleChatDialogControllerBase::onClearWallpaper()
{
    ChatWallpaperController::getInstance()->removeGlobalWallpaper();
    if (m_transcript)
        m_transcript->updateWallpaper(ChatWallpaperController::EmptyWallpaper);
}

// A failed save leaves the current wallpaper on screen.
void SimpleChatDialogControllerBase::onGobalWallpaperSaved(bool ok)
{
    if (ok)
        showWallpaper();
}

void SimpleChatDialogControllerBase::onGobalWallpaperRemoved()
{
    if (m_transcript)
        m_transcript->updateWallpaper(ChatWallpaperController::EmptyWallpaper);
}

void SimpleChatDialogControllerBase::saveChatMessage(QString const& text, QDateTime time)
{
    if (m_session)
        m_session->saveReceivedChatMessage(text, time);
}

void SimpleChatDialogControllerBase::saveStatusMessage(object_library::ChatHistoryData::MessageType type,
                                                       QDateTime time)
{
    if (m_session)
        m_session->saveStatusMessage(type, time);
}

// Refuses with a modal box when the contact lacks the file-transfer capability. Non-bot contacts
// that are offline get a wording specific to being offline. It also refuses when wdgSendFile's
// layout already holds more than 2 items. For example, with 3 items present a fourth file is
// refused. Otherwise it adds a new progress strip and starts its upload.
void SimpleChatDialogControllerBase::onSendFile(QString fileName)
{
    if (!m_window)
        return;
    auto contact = m_jid ? roster::RosterManager::getInstance()->getContact(m_jid->getBareJabberId()) : nullptr;
    const bool allowed = contact && (contact->getCapabilities() & ButtonChatWidgetControllerBase::FileTransferCapability);
    auto refuse = [this](const QString& text) {
        SafeMessageBox box(m_window, QMessageBox::NoIcon, QString(), text, QMessageBox::NoButton,
                           Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
        box.addButton(QCoreApplication::translate("DialogButtonMessage", "Close"), QMessageBox::AcceptRole);
        box.exec();
    };
    if (!allowed) {
        QString text = QCoreApplication::translate("ChatDialogMessageWidgetClass", "You can not send a file to this contact.");
        if (contact && contact->getGateway().getValue() != shared::BOT_GATEWAY
            && contact->getShowValue() == object_library::STATUS_OFFLINE)
            text = QCoreApplication::translate("ChatDialogMessageWidgetClass",
                                               "You can not send a file to this contact when he is offline.");
        refuse(text);
        return;
    }
    QLayout* area = m_window->wdgSendFile->layout();
    if (!area)
        return;
    if (area->count() > 2) {
        refuse(QCoreApplication::translate("ChatDialogMessageWidgetClass",
                                           "You can send a maximum of 3 files simultaneously.\nPlease wait until "
                                           "other file transfers are completed and try again."));
        return;
    }
    auto* progress = new SendFileProgress(m_window, m_jid, fileName);
    // The scroll position stored just below is restored once the strip is shown, so adding the
    // strip does not move the transcript.
    connect(progress, &SendFileProgress::notifyShown, this, [this] {
        if (m_window)
            m_window->chatDialogMessageWidget->webChatTranscript->restoreScrollbarPosition();
    });
    m_window->chatDialogMessageWidget->webChatTranscript->storeScrollbarPosition(0);
    // The strip starts at height 0 with the area's width; startUpload grows it to full height.
    progress->resize(m_window->wdgSendFile->width(), 0);
    area->addWidget(progress);
    progress->startUpload();
}

void SimpleChatDialogControllerBase::insertNormalMessage(QString const& text, QDateTime const& time)
{
    auto member = getChatRoomMember();
    if (!member || !m_transcript)
        return;
    saveChatMessage(text, time);
    m_transcript->insertMessagesChat(text, member, time);
}

// Shows the file's description, up to 200 characters, as a message from the member. A file not
// tagged "message" also gets a "sent you the file" line with a link. Returns false when the window
// is minimized or not active, and true otherwise, even when nothing was inserted.
bool SimpleChatDialogControllerBase::insertNormalFile(std::shared_ptr<filestore_manager::FilestoreFile> file)
{
    auto member = getChatRoomMember();
    if (file && member && m_transcript) {
        const QString description = file->getDescription();
        if (!description.isEmpty()) {
            m_transcript->insertMessagesChat(description.left(200), member, file->getTimestamp());
            // A longer description ends in a link to the whole file.
            if (description.size() > 200)
                m_transcript->insertFileMessages(
                    TranscriptParts{TranscriptPart::text(QStringLiteral("... ")),
                                    TranscriptPart::fileStoreLink(file->getKey(), simpleChatText("read more"))},
                    file->getTimestamp(), QString());
        }
        if (file->getTags() != QLatin1String("message")) {
            m_transcript->insertFileMessages(
                TranscriptParts{TranscriptPart::text(member->getNickName() + simpleChatText(" sent you the file ")),
                                TranscriptPart::fileStoreLink(file->getKey(), file->getName())},
                file->getTimestamp(), QString());
        }
    }
    if (m_window && (m_window->isMinimized() || !m_window->isActiveWindow()))
        return false;
    return true;
}

// With a path, a link to the local file is shown. With an empty path, a generic sent-message line
// is shown instead. The line carries notificationId so a later delivery receipt can find it.
void SimpleChatDialogControllerBase::insertFileMessage(QString const& path, QString const& notificationId)
{
    if (!m_transcript)
        return;
    TranscriptParts parts;
    if (!path.isEmpty()) {
        const QFileInfo info(path);
        parts << TranscriptPart::text(simpleChatText("You have sent the file") + QLatin1Char(' '))
              << TranscriptPart::localFileLink(info.absoluteFilePath(), info.fileName());
    } else {
        parts << TranscriptPart::text(simpleChatText("You have sent a message"));
    }
    m_transcript->insertFileMessages(parts, QDateTime::currentDateTime(), notificationId);
}

// Shows the window without asking to activate it. The earlier WA_ShowWithoutActivating value is
// put back afterwards, so later shows behave as before.
void SimpleChatDialogControllerBase::showWithoutActivating(QWidget* window)
{
    if (!window)
        return;
    QWidget* active = QApplication::activeWindow();
    QPointer<QWidget> focus = QApplication::focusWidget();
    const bool before = window->testAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->setAttribute(Qt::WA_ShowWithoutActivating, before);
    // Where the window system activates what it shows anyway, the window
    // the user was in takes the keyboard back.
    if (active && active != window->window()) {
        active->activateWindow();
        active->raise();
        if (focus)
            focus->setFocus();
    }
}

// A top-level, non-minimized window whose frame lies outside the virtual desktop is moved to the
// primary screen's available top-left and given its initial size. activate brings it forward with
// focus on the transcript. Otherwise a hidden window is shown without taking focus.
void SimpleChatDialogControllerBase::ShowDialog(bool activate)
{
    if (!m_window)
        return;
    SetDialogData();
    setToolBarVisible();
    if (!m_window->isMinimized() && !m_window->parentWidget()) {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (screen && !screen->virtualGeometry().contains(m_window->frameGeometry())) {
            m_window->move(screen->availableGeometry().topLeft());
            setSimpleChatInitialSize();
        }
    }
    if (activate) {
        m_windowOpened = true;
        Platform::getInstance()->Focus(m_window);
        m_window->activateWindow();
        m_window->raise();
        if (m_transcript)
            m_transcript->setFocus();
    } else if (!m_window->isVisible()) {
        showWithoutActivating(m_window);
    }
    showWallpaper();
}

// Off-the-record messages are removed from the transcript before owners are told the window is
// closing.
void SimpleChatDialogControllerBase::onChatWindowClosing()
{
    if (m_transcript)
        m_transcript->removeOffTheRecordMessages();
    Q_EMIT notifySimpleChatWindowClosing(this);
}

// The window and sub-controller pointers are cleared before the window is closed and deleted. Any
// slot of this controller reached during close() then finds them null and skips its window and
// transcript work.
void SimpleChatDialogControllerBase::closeDialog()
{
    if (!m_window)
        return;
    SimpleChatDialog* window = m_window;
    m_window = nullptr;
    m_header = nullptr;
    m_buttons = nullptr;
    m_transcript = nullptr;
    window->close();
    delete window;
}

} // namespace desktop_ui
