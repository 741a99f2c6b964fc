/*
 * Process-wide registry of chat windows. One-to-one chat controllers are keyed by the partner's
 * bare address, and group chat controllers by room id. A tab controller exists only from
 * onEstablished until closeAllChats, and the one-to-one opening paths return early without it.
 * Signals from the session and message managers create or reuse a controller, place it in a screen
 * cascade and show it, either in a tab window or in its own window. Windows shown without
 * activation go onto an attention stack. Open chats are saved once per session, either on
 * suspension or at the session's end, and reopened at the next establishment.
 */
#include "ui/chat/chatwindowcontroller.h"

#include "chatsessions/chatroom.h"
#include "chatsessions/chatroomchatsession.h"
#include "chatsessions/chatroommember.h"
#include "chatsessions/chatsessionmanager.h"
#include "chatsessions/simplechatsession.h"
#include "command_library/errordescription.h"
#include "filestore_manager/filestorefile.h"
#include "logging/logmanager.h"
#include "messaging/messagemanager.h"
#include "object_library/jabberid.h"
#include "object_library/messagedata.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "shared_holders/contactbase.h"
#include "ui/chat/chattabbarcontroller.h"
#include "ui/chat/chatwindowpersistencecontroller.h"
#include "ui/chat/groupchatdialog.h"
#include "ui/chat/linux/groupchatdialogcontroller.h"
#include "ui/chat/linux/simplechatdialog.h"
#include "ui/chat/linux/simplechatdialogcontroller.h"
#include "ui/linux/dock.h"
#include "ui/notices/notificationmanager.h"
#include "ui/shell/mainwindow.h"
#include "ui/shell/mainwindowcontroller.h"

#include <QApplication>
#include <QMessageBox>
#include <QMutexLocker>
#include <QScreen>

namespace desktop_ui {

ChatWindowController* ChatWindowController::getInstance()
{
    // A function-local static, so the constructor, which connects to the session and message
    // managers, runs on the first call.
    static ChatWindowController instance;
    return &instance;
}

ChatWindowController::ChatWindowController()
{
    LOG_ENTRY(MEMORY) << "ChatWindowController";
    auto* sessions = chatsessions::ChatSessionManager::getInstance();
    connect(sessions, &chatsessions::ChatSessionManager::notifyNewSimpleChatSession, this,
            &ChatWindowController::onNewSimpleChatSessionStarted);
    connect(sessions, &chatsessions::ChatSessionManager::notifyNewChatroomChatSession, this,
            &ChatWindowController::onNewChatroomChatSession);
    auto* messages = messaging::MessageManager::getInstance();
    connect(messages, &messaging::MessageManager::notifyMessageReceived, this,
            &ChatWindowController::onNormalMessageReceived);
    connect(messages, &messaging::MessageManager::notifyAnnouncementMessageReceived, this,
            &ChatWindowController::onAnnouncementMessageReceived);
    m_slots.clear();
    m_attention.clear();
    // Group windows cascade from the one-to-one start when their own start lies outside the
    // primary screen's available area.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        if (!screen->availableGeometry().contains(m_groupCascadeStart))
            m_groupCascadeStart = m_simpleCascadeStart;
    }
}

ChatWindowController::~ChatWindowController()
{
    LOG_ENTRY(MEMORY) << "~ChatWindowController";
}

// ----------------------------------------------------------------- opening

void ChatWindowController::ShowSimpleChatDialog(std::shared_ptr<object_library::JabberId> jid,
                                                bool const& activate, bool const& quietStart)
{
    if (!jid)
        return;
    // The request is recorded and signalled before the tab check, so this happens even while no
    // session exists.
    m_requested << jid->getBareJabberId();
    Q_EMIT notifyChatRequested(jid->getBareJabberId());
    // Without a session there is nothing to chat through.
    if (!m_tabs)
        return;
    // An existing controller for the bare address is reused, so repeated calls show the same
    // window.
    SimpleChatDialogController* controller = createSimpleChat(jid, quietStart);
    openSimpleChatWindow(controller, activate);
}

SimpleChatDialogController* ChatWindowController::createSimpleChat(std::shared_ptr<object_library::JabberId> jid,
                                                                   bool quietStart)
{
    if (!jid)
        return nullptr;
    const QString bare = jid->getBareJabberId();
    // One controller per contact, whatever resource the address names.
    if (SimpleChatDialogController* existing = m_simple.value(bare))
        return existing;
    // The controller gets a fresh bare address, so the chat speaks to the contact rather than to
    // the resource that wrote.
    auto bareJid = std::make_shared<object_library::JabberId>(bare);
    auto* window = new SimpleChatDialog(nullptr);
    auto* controller = new SimpleChatDialogController(window, bareJid, quietStart);
    // Closing only takes the chat off the attention stack; the controller stays in m_simple until
    // closeAllChats.
    connect(controller, &SimpleChatDialogControllerBase::notifySimpleChatWindowClosing, this,
            &ChatWindowController::onSimpleChatWindowClosing);
    m_simple.insert(bare, controller);
    // Placed when it is made, even if it is going to show in a tab.
    setPosition(controller, m_simpleCascadeStart);
    return controller;
}

void ChatWindowController::openSimpleChatWindow(SimpleChatDialogController* controller, bool activate)
{
    if (!controller || !m_tabs)
        return;
    // A tab is used when the setting asks for tabs, or when the chat already sits in a tab window.
    if (chatsessions::ChatSessionManager::getInstance()->isOpenChatInTabbedWindow()
        || isSimpleChatInTabbedWindow(controller))
        m_tabs->showSimpleChat(controller, activate);
    else
        controller->ShowDialog(activate);
}

bool ChatWindowController::isSimpleChatInTabbedWindow(SimpleChatDialogController* controller)
{
    return m_tabs && m_tabs->containsSimpleChatDialogController(controller);
}

SimpleChatDialogController* ChatWindowController::simpleChatController(const QString& bareJid) const
{
    return m_simple.value(bareJid);
}

QList<SimpleChatDialogController*> ChatWindowController::getSimpleChatControllers() const
{
    return m_simple.values();
}

void ChatWindowController::ShowGroupChatDialog(QList<std::shared_ptr<shared::ContactBase>> contacts)
{
    QMutexLocker locker(&m_lock);
    if (contacts.isEmpty()) {
        LOG_ENTRY(ERROR) << "ChatWindowController::ShowGroupChatDialog() -> contacts list is empty!!";
        return;
    }
    // Contacts without an address are left out of the signalled list.
    QStringList jids;
    for (const auto& contact : contacts) {
        if (contact && contact->getJabberId())
            jids << contact->getJabberId()->getBareJabberId();
    }
    Q_EMIT notifyGroupChatRequested(jids);
    auto* window = new GroupChatDialog(nullptr);
    auto* controller = new GroupChatDialogController(window, contacts);
    // Without a session the dialog is dropped and nothing is registered or placed.
    if (!controller->chatSession()) {
        // No room could be asked for: nothing to show.
        window->deleteLater();
        return;
    }
    const QString id = controller->getId();
    m_group.insert(id, controller);
    connect(controller, &GroupChatDialogControllerBase::notifyDestroyed, this,
            &ChatWindowController::onGroupChatControllerDestroyed);
    // Repeated calls for one room connect only once, because watchRoomErrors uses a unique
    // connection.
    watchRoomErrors(controller->chatSession());
    setPosition(controller, m_groupCascadeStart);
    controller->ShowDialog(true);
}

void ChatWindowController::ShowGroupChatDialog(std::shared_ptr<chatsessions::ChatroomChatSession> session)
{
    if (!session) {
        LOG_ENTRY(ERROR) << "ChatWindowController::ShowGroupChatDialog() -> newchatsession cannot be null!!";
        return;
    }
    openRoomWindow(session, false);
}

void ChatWindowController::onNewChatroomChatSession(std::shared_ptr<chatsessions::ChatroomChatSession> session)
{
    if (!session) {
        LOG_ENTRY(ERROR) << "ChatWindowController::onNewChatroomChatSession() -> newchatsession cannot be null!!";
        return;
    }
    // An invitation: the window waits for the user instead of taking the
    // keyboard from what she is doing (unless she asked for the room).
    openRoomWindow(session, true);
}

void ChatWindowController::openRoomWindow(std::shared_ptr<chatsessions::ChatroomChatSession> session, bool invited)
{
    QMutexLocker locker(&m_lock);
    const QString id = session->getId();
    // A room that already has a window restarts it with the new session instead of opening a
    // second window.
    GroupChatDialogController* controller = m_group.value(id);
    if (!controller) {
        auto* window = new GroupChatDialog(nullptr);
        controller = new GroupChatDialogController(window, session);
        m_group.insert(id, controller);
        // Only rooms not joined on request wait on the attention stack.
        if (!session->isJoinedOnRequest())
            addChatDialogControllerToAttentionStack(controller);
        connect(controller, &GroupChatDialogControllerBase::notifyDestroyed, this,
                &ChatWindowController::onGroupChatControllerDestroyed);
        setPosition(controller, m_groupCascadeStart);
    } else {
        controller->reStartChatroom(session);
    }
    watchRoomErrors(session);
    // A room the user has just asked for (Join on its invitation) comes
    // forward with the keyboard.
    controller->ShowDialog(session->isJoinedOnRequest() || (!invited && !session->isChatroomChatSession()));
}

void ChatWindowController::showChatRoomDialog(const QString& roomJid)
{
    if (roomJid.trimmed().isEmpty())
        return;
    auto room = std::make_shared<chatsessions::Chatroom>(std::make_shared<object_library::JabberId>(roomJid), true);
    // Both signals are connected before the session is started, so one raised during the start is
    // still caught.
    connect(room.get(), &chatsessions::Chatroom::notifyChatroomError, this, &ChatWindowController::onChatroomError);
    connect(room.get(), &chatsessions::Chatroom::notifyChatroomReady, this, &ChatWindowController::onChatroomReady);
    chatsessions::ChatSessionManager::getInstance()->startChatroomChatSession(room, QString());
}

void ChatWindowController::onChatroomReady(QString chatroomId)
{
    // Looked up by the room's address; if no session is found, nothing is shown.
    auto session = chatsessions::ChatSessionManager::getInstance()->getChatroomChatSession(
        std::make_shared<object_library::JabberId>(chatroomId));
    if (session)
        ShowGroupChatDialog(session);
}

void ChatWindowController::watchRoomErrors(const std::shared_ptr<chatsessions::ChatroomChatSession>& session)
{
    if (session && session->getChatroom())
        connect(session->getChatroom().get(), &chatsessions::Chatroom::notifyChatroomError, this,
                &ChatWindowController::onChatroomError, Qt::UniqueConnection);
}

QString ChatWindowController::roomErrorText(error_codes::ChatRoomError error,
                                            const command_library::ErrorDescription* description)
{
    // The causes a room gives for refusing somebody that the room error's
    // code leaves unnamed.
    const char* cause = nullptr;
    // Without a description the switch gets -1, which matches no case, so cause stays null.
    switch (description ? int(description->getCondition().getValue()) : -1) {
    case command_library::FORBIDDEN:
        cause = "You are banned from this group chat";
        break;
    case command_library::REGISTRATION_REQUIRED:
        cause = "Only the members of this group chat may join it";
        break;
    case command_library::CONFLICT:
        cause = "Somebody in this group chat already uses your nickname";
        break;
    case command_library::NOT_ALLOWED:
        cause = "You are not allowed to join this group chat";
        break;
    case command_library::REMOTE_SERVER_NOT_FOUND:
    case command_library::REMOTE_SERVER_TIMEOUT:
        cause = "The server of this group chat could not be reached";
        break;
    default:
        break;
    }
    // The cause is used only when the room's code is unidentified. For example, FORBIDDEN together
    // with ROOM_FULL_ERROR gives the full-room text.
    if (cause && error == error_codes::ROOM_UNIDENTIFIED_ERROR)
        return QCoreApplication::translate("GroupChatDialogClass", cause);
    const char* text = "An unidentified error occurred";
    switch (error) {
    case error_codes::ROOM_FULL_ERROR:
        text = "The maximum number of participants has been reached. Please try again later";
        break;
    case error_codes::ROOM_PASSWORD_REQUIRED_ERROR:
        text = "Password is required";
        break;
    case error_codes::ROOM_NOT_FOUND_ERROR:
        text = "This chatroom does not exist anymore";
        break;
    case error_codes::ROOM_RESERVED_NICKNAME_ERROR:
        text = "A reserved chatroom ID needs to be used";
        break;
    case error_codes::ROOM_ALREADY_CREATED_ERROR:
        text = "You already created a chatroom with this name";
        break;
    default:
        break;
    }
    return QCoreApplication::translate("GroupChatDialogClass", text);
}

void ChatWindowController::onChatroomError(QString chatroomId, error_codes::ChatRoomError error)
{
    // sender() is the Chatroom that raised the signal; when the slot is called directly it is null
    // and no description is used.
    const auto* room = qobject_cast<chatsessions::Chatroom*>(sender());
    const auto description = room ? room->getLastError() : nullptr;
    const QString text = roomErrorText(error, description.get());
    // The room's window, when one is open, says why it stays empty and
    // keeps what the user typed; the session's end that follows adds
    // nothing of its own there.
    GroupChatDialogController* controller = nullptr;
    // Room ids are compared without case, and the loop does not stop, so the last match in key
    // order wins.
    for (auto it = m_group.cbegin(); it != m_group.cend(); ++it) {
        if (it.key().compare(chatroomId, Qt::CaseInsensitive) == 0)
            controller = it.value();
    }
    if (controller)
        controller->onRoomRefused(text);
    LOG_ENTRY(WARNING) << "ChatWindowController::onChatroomError: " << chatroomId << " "
                       << (description ? description->getCondition().getDescription() : QString()) << ": " << text;
    // The session goes only after its window has been told why.
    chatsessions::ChatSessionManager::getInstance()->removeGroupChatSession(chatroomId);
    // Shown without waiting on it: the room's own signal is on the stack.
    // Over the room's window when it shows.
    QWidget* over = controller && controller->window() && controller->window()->isVisible() ? controller->window()
                                                                                            : nullptr;
    auto* box = new QMessageBox(QMessageBox::Information, QCoreApplication::translate("GroupChatDialogClass", "Error"),
                                text, QMessageBox::Ok, over);
    box->setObjectName(QStringLiteral("groupChatErrorBox"));
    box->setTextFormat(Qt::PlainText);
    // The box deletes itself on close, so no one else has to free it.
    box->setAttribute(Qt::WA_DeleteOnClose, true);
    box->setWindowModality(over ? Qt::WindowModal : Qt::ApplicationModal);
    box->show();
}

void ChatWindowController::onGroupChatControllerDestroyed(QString id)
{
    // An unknown id is ignored.
    GroupChatDialogController* controller = m_group.take(id);
    if (!controller)
        return;
    // Cast to the base types the lists store, so the same pointers are found and removed.
    m_slots.removeAll(static_cast<PositionDialog*>(controller));
    m_attention.removeAll(static_cast<NeedingAttentionDialogController*>(controller));
}

GroupChatDialogController* ChatWindowController::groupChatController(const QString& roomId) const
{
    return m_group.value(roomId);
}

QList<GroupChatDialogController*> ChatWindowController::getGroupChatControllers() const
{
    return m_group.values();
}

void ChatWindowController::onNewSimpleChatSessionStarted(std::shared_ptr<chatsessions::SimpleChatSession> session)
{
    if (!session) {
        LOG_ENTRY(ERROR) << "ChatWindowController::onNewSimpleChatSessionStarted() -> newchatsession cannot be null!!";
        return;
    }
    QMutexLocker locker(&m_lock);
    if (!m_tabs)
        return;
    const auto participants = session->getParticipants();
    // The first participant is taken as the partner; a session without a usable one is ignored.
    if (participants.isEmpty() || !participants.first() || !participants.first()->getJabberId())
        return;
    // Made and placed, not shown: the chat shows itself with the message.
    createSimpleChat(participants.first()->getJabberId(), false);
}

// ------------------------------------------------------------- messages

void ChatWindowController::insertNormalMessage(const std::shared_ptr<object_library::NormalMessageData>& message)
{
    // Example: subject "Hi" and body "there" give "Hi\nthere".
    const QString text = message->getSubject().isEmpty() ? message->getBody()
                                                         : message->getSubject() + QLatin1Char('\n') + message->getBody();
    // A message without a valid timestamp is dated now.
    const QDateTime time = message->getTimestamp().isValid() ? message->getTimestamp() : QDateTime::currentDateTime();
    // Nothing is inserted when no chat exists, which happens while there is no session, because
    // ShowSimpleChatDialog then returns before making one.
    if (SimpleChatDialogController* controller = m_simple.value(message->getFrom()->getBareJabberId()))
        controller->insertNormalMessage(text, time);
}

void ChatWindowController::onNormalMessageReceived(std::shared_ptr<object_library::NormalMessageData> message)
{
    if (!message || !message->getFrom()) {
        LOG_ENTRY(ERROR) << "ChatWindowController::onNormalMessageReceived() -> msg->getFrom() cannot be null!!";
        return;
    }
    // Messages with an empty body are dropped.
    if (message->getBody().isEmpty()) {
        LOG_ENTRY(ERROR) << "ChatWindowController::onNormalMessageReceived() -> msg->getBody().isEmpty() cannot be EMPTY!!";
        return;
    }
    // Only senders in the roster get a chat; other messages are dropped.
    auto contact = roster::RosterManager::getInstance()->getContact(message->getFrom()->getBareJabberId());
    if (!contact) {
        LOG_ENTRY(DEBUG) << "onNormalMessageReceived" << " msg from jid is not in roster";
        return;
    }
    QMutexLocker locker(&m_lock);
    if (!contact->getJabberId()) {
        LOG_ENTRY(ERROR) << "ChatWindowController::ShowSimpleChatDialog() -> contact cannot be null!!";
        return;
    }
    // The chat opens without taking the focus, and the message then goes into it.
    ShowSimpleChatDialog(contact->getJabberId(), false, false);
    insertNormalMessage(message);
}

void ChatWindowController::onAnnouncementMessageReceived(std::shared_ptr<object_library::NormalMessageData> message)
{
    if (!message || !message->getFrom() || message->getBody().isEmpty()) {
        LOG_ENTRY(ERROR) << "onAnnouncementMessageReceived" << "missing msg info.";
        return;
    }
    // Only senders whose address is marked as an announcement are handled here.
    if (!message->getFrom()->isAnnouncement()) {
        LOG_ENTRY(DEBUG) << "onAnnouncementMessageReceived" << " msg from jid is not an announcement.";
        return;
    }
    QMutexLocker locker(&m_lock);
    // Announcements open activated, from the sender's address as received, without a roster
    // lookup.
    ShowSimpleChatDialog(message->getFrom(), true, false);
    insertNormalMessage(message);
}

// ---------------------------------------------------------------- files

bool ChatWindowController::receivedFileMessage(std::shared_ptr<filestore_manager::FilestoreFile> file)
{
    if (!file || !file->getSender()) {
        LOG_ENTRY(ERROR) << "ChatWindowController::receivedFileMessage() -> file->getSender cannot be null!!";
        return false;
    }
    auto contact = roster::RosterManager::getInstance()->getContact(file->getSender()->getBareJabberId());
    if (!contact)
        return false;
    if (!contact->getJabberId()) {
        LOG_ENTRY(ERROR) << "ChatWindowController::ShowSimpleChatDialog() -> contact cannot be null!!";
        return false;
    }
    QMutexLocker locker(&m_lock);
    // A file goes only into a chat that is already open; false tells the caller that none took it.
    SimpleChatDialogController* controller = m_simple.value(contact->getJabberId()->getBareJabberId());
    return controller ? controller->insertNormalFile(file) : false;
}

void ChatWindowController::sendFileMessage(QList<std::shared_ptr<object_library::JabberId>> recipients, QString path,
                                           QString const& notificationId)
{
    // Null recipients are skipped.
    for (const auto& jid : recipients) {
        if (jid)
            sendFileMessage(jid, path, notificationId);
    }
}

void ChatWindowController::sendFileMessage(std::shared_ptr<object_library::JabberId> recipient, QString path,
                                           QString const& notificationId)
{
    if (!recipient)
        return;
    QMutexLocker locker(&m_lock);
    // Only chats that already exist get the file message; no chat is opened for it.
    if (SimpleChatDialogController* controller = m_simple.value(recipient->getBareJabberId()))
        controller->insertFileMessage(path, notificationId);
}

void ChatWindowController::onFileDropped(QString data, QString filename)
{
    // The dropped data is compared with each chat's address, and every match sends the file.
    for (SimpleChatDialogController* controller : m_simple) {
        if (controller && controller->getJabberId() == data)
            controller->onSendFile(filename);
    }
}

// ---------------------------------------------------- placement, attention

void ChatWindowController::setPosition(PositionDialog* dialog, QPoint const& start)
{
    if (!dialog) {
        LOG_ENTRY(ERROR) << "ChatWindowController::setPosition() -> controller cannot be null!!";
        return;
    }
    QWidget* window = dialog->getDialog();
    QRect geometry = window ? window->geometry() : QRect();
    QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // Without any screen, a 1024x768 area is assumed.
    QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    QPoint position = start;
    int index = 0;
    // m_slots holds one dialog per cascade step, where slot n sits at start plus n steps on both
    // axes. A slot that is empty, or whose dialog has moved off its spot, is taken over at once.
    if (!m_slots.isEmpty()) {
        const QList<PositionDialog*> slotsCopy = m_slots;
        int n = 0;
        for (PositionDialog* entry : slotsCopy) {
            const QPoint candidate = start + QPoint(CascadeStep * n, CascadeStep * n);
            if (!entry || entry->isMoved(candidate)) {
                m_slots[n] = dialog;
                dialog->setPosition(candidate);
                return;
            }
            ++n;
        }
        // With every slot in place, the next step is tried. Example: two held slots give start
        // plus two steps; if the window fits there, right margin excluded, it becomes slot 2,
        // otherwise the cascade starts again at start.
        const QPoint candidate = start + QPoint(CascadeStep * n, CascadeStep * n);
        if (available.width() > CascadeRightMargin)
            available.setRight(available.right() - CascadeRightMargin);
        geometry.moveTopLeft(candidate);
        if (available.contains(geometry)) {
            position = candidate;
            index = n;
        } else {
            m_slots.clear();
            position = start;
            index = 0;
        }
    }
    // qMin keeps the index within the list; after a reset it is 0.
    m_slots.insert(qMin(index, int(m_slots.size())), dialog);
    dialog->setPosition(position);
}

void ChatWindowController::ShowChatNotification(QString const& bareJid, QString const& text)
{
    SimpleChatDialogController* controller = m_simple.value(bareJid);
    if (!controller || !m_tabs || !controller->window())
        return;
    SimpleChatDialog* chat = controller->window();
    QWidget* active = QApplication::activeWindow();
    const bool tabbed = m_tabs->containsSimpleChatDialogController(controller);
    // A tabbed chat counts as visible only when its tab shows; otherwise its own window's
    // visibility counts.
    const bool visible = tabbed ? m_tabs->isVisible(bareJid) : chat->isVisible();
    // The window the chat shows in: its own or its tab window.
    QWidget* holder = chat->window();
    auto* notifications = NotificationManager::getInstance();
    auto sound = [&] { notifications->playNotificationsSound(); };
    auto popup = [&] { notifications->notifyIncomingChatMessage(bareJid, text); };
    auto attention = [&] { controller->showWindowNotification(); };

    // Hidden and untabbed while the application is active: sound and popup, plus a window alert
    // unless the active window has the main window's object name.
    if (!visible && !tabbed && active) {
        sound();
        popup();
        MainWindowController* shell = MainWindowController::getInstance();
        QWidget* mainWindow = shell ? shell->getMainWindow() : nullptr;
        if (mainWindow && mainWindow->objectName() != active->objectName())
            attention();
        return;
    }
    // No active window means the application is in the background, so every kind of notice is
    // given.
    if (!active) {
        sound();
        popup();
        attention();
        return;
    }
    // The active window is compared by class name: any window other than a tab window or a chat
    // window gets the full notice.
    const QString className = QString::fromLatin1(active->metaObject()->className());
    if (className != QLatin1String("desktop_ui::PrettyTabWidget")
        && className != QLatin1String("desktop_ui::SimpleChatDialog")) {
        sound();
        popup();
        attention();
        return;
    }
    // Another chat or tab window is active: sound and alert, without a popup.
    if (!holder->isActiveWindow()) {
        sound();
        attention();
        return;
    }
    // The chat's tab window is active but another tab is selected. In the remaining case the user
    // is looking at the chat and nothing is signalled.
    if (tabbed && m_tabs->getSelectedTab() != bareJid) {
        sound();
        attention();
        return;
    }
}

void ChatWindowController::addChatDialogControllerToAttentionStack(NeedingAttentionDialogController* controller)
{
    if (!controller)
        return;
    // Removing before appending moves the controller to the top without leaving duplicates.
    m_attention.removeAll(controller);
    m_attention.append(controller);
}

bool ChatWindowController::showWindowNeedingAttention()
{
    if (m_attention.isEmpty())
        return false;
    // The newest entry comes first and is taken off even when it no longer needs attention; that
    // case returns false.
    NeedingAttentionDialogController* controller = m_attention.takeLast();
    if (!controller || !controller->checkForAttention())
        return false;
    // The flags are cleared before the window is shown.
    controller->setNeedsAttention(false);
    controller->setActiveNeedsAttention(false);
    // A chat in a tab comes forward in its tab window.
    auto* simple = dynamic_cast<SimpleChatDialogController*>(controller);
    if (simple && isSimpleChatInTabbedWindow(simple))
        m_tabs->showSimpleChat(simple, true);
    else
        controller->ShowDialog(true);
    // The dock's notification count drops by one for each window brought forward.
    MacDockHelper::getInstance()->substractNotification();
    return true;
}

void ChatWindowController::onSimpleChatWindowClosing(SimpleChatDialogControllerBase* controller)
{
    if (!controller)
        return;
    // Only the attention stack changes; the controller stays registered.
    m_attention.removeAll(static_cast<NeedingAttentionDialogController*>(controller));
}

// ------------------------------------------------------ saving, reopening

void ChatWindowController::ShowPersistedSimpleChatDialog(std::shared_ptr<object_library::JabberId> jid,
                                                         QByteArray const& geometry, int tabWindowIndex,
                                                         int indexInTabWindow)
{
    // With tabs, the chat is made quietly and put back at its saved tab window and position; the
    // saved geometry is not used.
    if (chatsessions::ChatSessionManager::getInstance()->isOpenChatInTabbedWindow() && m_tabs) {
        if (!jid) {
            LOG_ENTRY(ERROR) << "ShowPersistedSimpleChatDialog" << "Jabber id is null";
            return;
        }
        SimpleChatDialogController* controller = createSimpleChat(jid, true);
        m_tabs->showPersistedSimpleChat(controller, tabWindowIndex, indexInTabWindow);
        return;
    }
    // Without tabs, the chat opens in its own window, activated and quiet, and then gets its saved
    // geometry back.
    ShowSimpleChatDialog(jid, true, true);
    if (!jid)
        return;
    SimpleChatDialogController* controller = m_simple.value(jid->getBareJabberId());
    if (controller && controller->window())
        controller->window()->restoreGeometry(geometry);
}

// ---------------------------------------------------------- the session

void ChatWindowController::onEstablished()
{
    // The custom deleter frees the tab controller at reset time, rather than leaving it to its
    // QObject parent.
    m_tabs = std::shared_ptr<ChatTabbarController>(new ChatTabbarController(this), [](ChatTabbarController* tabs) {
        // The tabs' QObject parent is the registry: delete it now, while the
        // registry is alive.
        delete tabs;
    });
    connect(m_tabs.get(), &ChatTabbarController::fileDropped, this, &ChatWindowController::onFileDropped);
    ChatWindowPersistenceController::getInstance()->showPersistedChatWindows(m_reopenRate);
    // Arms the single save for this session, done either at suspension or at the session's end.
    m_savePending = true;
}

void ChatWindowController::onSessionEnded(error_codes::SessionEndedCause)
{
    QMutexLocker locker(&m_lock);
    // Whatever ended the session (a sign-out and a quit too), the chats open
    // now come back at the next sign-in, unless they were saved already
    // (before sleep).
    if (m_savePending) {
        ChatWindowPersistenceController::getInstance()->persistChatWindows();
        // Cleared so that a later suspension or session end does not save a second time.
        m_savePending = false;
    }
    closeAllChats();
}

void ChatWindowController::closeAllChats()
{
    QMutexLocker locker(&m_lock);
    // Iterated over a copy, so the loop does not depend on m_group staying unchanged while dialogs
    // close.
    const QMap<QString, GroupChatDialogController*> rooms = m_group;
    for (GroupChatDialogController* controller : rooms) {
        if (controller)
            controller->closeDialog();
    }
    // Tab windows close before the chat controllers whose pages they show are deleted.
    if (m_tabs)
        m_tabs->closeAllTabWindows();
    m_group.clear();
    m_attention.clear();
    const QMap<QString, SimpleChatDialogController*> chats = m_simple;
    // Emptied before the deletes, so any lookup made during a delete finds nothing.
    m_simple.clear();
    for (SimpleChatDialogController* controller : chats) {
        if (!controller)
            continue;
        controller->closeDialog();
        // One-to-one controllers are deleted here, while group controllers are only closed.
        delete controller;
    }
    m_slots.clear();
    // Reset last; from now on the one-to-one opening paths return early until the next
    // onEstablished.
    m_tabs.reset();
}

// Sign-in errors leave the windows as they are.
void ChatWindowController::onSignInError(error_codes::SignInError) {}

void ChatWindowController::onSuspended(SignInStackState, SignInStackState newState, QString)
{
    // Saves on entering the suspended state, so a session end after waking does not overwrite the
    // list with the chats open at that later point.
    if (m_savePending && newState == SIGNIN_SUSPENDED) {
        ChatWindowPersistenceController::getInstance()->persistChatWindows();
        m_savePending = false;
    }
}

} // namespace desktop_ui
