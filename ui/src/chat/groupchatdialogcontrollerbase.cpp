/*
 * Drives one group chat window from a room session. Both constructors end in initGroupChatDialog,
 * which makes the controller the window's child, builds the message panel controller, wires the
 * session's signals and the global wallpaper, and posts a no-history notice. The first constructor
 * takes an existing room; the second asks the session manager to start one for a list of contacts.
 * After that, session signals feed the slots: received messages reach the transcript and may flag
 * the window for attention, joins and leaves update the member list, the title and whether sending
 * is allowed, and an ended or refused session stops input and drops the session's signals.
 * reStartChatroom swaps in a new room session; the destructor sends "gone" to the room and
 * announces the id.
 */
#include "ui/chat/groupchatdialogcontrollerbase.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "chatsessions/chatroomchatsession.h"
#include "chatsessions/chatroommember.h"
#include "chatsessions/chatsessionmanager.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "shared_holders/avatarbase.h"
#include "shared_holders/contactbase.h"
#include "ui/chat/chatdialogmessagewidget.h"
#include "ui/chat/chatdialogmessagewidgetcontroller.h"
#include "ui/chat/chatwallpapercontroller.h"
#include "ui/chat/chatwindowcontroller.h"
#include "ui/chat/groupchatdialog.h"
#include "ui/chat/groupchatmemberlist.h"
#include "ui/linux/platform.h"
#include "ui/shell/openwindowscontroller.h"

#include <QCoreApplication>

namespace desktop_ui {

namespace {
// Translates under the window's "GroupChatDialogClass" context, so these texts share a context
// with the window title.
QString groupText(const char* text)
{
    return QCoreApplication::translate("GroupChatDialogClass", text);
}
} // namespace

GroupChatDialogControllerBase::GroupChatDialogControllerBase(GroupChatDialog* window,
                                                             std::shared_ptr<chatsessions::ChatroomChatSession> room)
{
    LOG_ENTRY(MEMORY) << "GroupChatDialogControllerBase";
    // With a null room the controller keeps no session and no window: getId returns an empty
    // string, and the destructor only emits.
    if (!room) {
        LOG_ENTRY(ERROR) << "GroupChatDialogControllerBase: groupchatsession is null on constructor";
        return;
    }
    session = std::move(room);
    m_id = session->getId();
    // initGroupChatDialog leaves dialog null when it refuses, and then no title is set.
    initGroupChatDialog(window);
    if (!dialog)
        return;
    // A room session is titled with the node of its address, first letter upper-cased: a node
    // "friends" gives "Friends". Any other session is titled with its participants.
    if (session->isChatroomChatSession()) {
        QString node = object_library::JabberId(session->getId()).getNode();
        if (!node.isEmpty())
            node[0] = node[0].toUpper();
        dialog->setWindowTitle(node);
    } else {
        setWindowsTitle();
    }
}

GroupChatDialogControllerBase::GroupChatDialogControllerBase(GroupChatDialog* window,
                                                             QList<std::shared_ptr<shared::ContactBase>> contacts)
{
    LOG_ENTRY(MEMORY) << "GroupChatDialogControllerBase";
    // The session manager may return no session. Then m_id stays empty, and initGroupChatDialog
    // logs and returns without taking the window.
    createGroupChatSession(std::move(contacts));
    if (session)
        m_id = session->getId();
    initGroupChatDialog(window);
}

GroupChatDialogControllerBase::~GroupChatDialogControllerBase()
{
    LOG_ENTRY(MEMORY) << "~GroupChatDialogControllerBase";
    // The room is left before the id is announced; getId still reads the live session here, so
    // listeners get the room's id.
    if (session)
        session->sendGone();
    Q_EMIT notifyDestroyed(getId());
}

void GroupChatDialogControllerBase::createGroupChatSession(QList<std::shared_ptr<shared::ContactBase>> contacts)
{
    session = chatsessions::ChatSessionManager::getInstance()->startChatroomChatSession(contacts);
}

ChatDialogMessageWidgetController* GroupChatDialogControllerBase::transcript() const
{
    // Null once the message controller has been deleted, because the field is a QPointer.
    return messageController.data();
}

GroupChatMemberListController* GroupChatDialogControllerBase::memberList() const
{
    return memberListController.data();
}

QString GroupChatDialogControllerBase::getId() const
{
    // Read from the session on each call, not from m_id.
    return session ? session->getId() : QString();
}

void GroupChatDialogControllerBase::initGroupChatDialog(GroupChatDialog* window)
{
    // Without both a window and a session nothing is wired and dialog stays null, which the other
    // methods check before touching the window.
    if (!window || !session) {
        LOG_ENTRY(ERROR) << " GroupChatDialogControllerBase: can not init when dialog or groupchatsession is null";
        return;
    }
    dialog = window;
    // As the window's child the controller dies with it: closing deletes the window, and the
    // window takes the controller along.
    setParent(dialog);
    Platform::getInstance()->setWindowIcon(dialog, ImageGenerator::ACTIVE_CHAT_WINDOW_ICON);
    // The panel controller is made first because checkSendCapability, showWallpaper and the notice
    // below all do nothing without it.
    initMessageController();
    connectChatroomSignals();
    connectChatroomChatSessionSignals();
    checkSendCapability();
    auto* wallpapers = ChatWallpaperController::getInstance();
    connect(wallpapers, &ChatWallpaperController::notifyGobalWallpaperSaved, this,
            &GroupChatDialogControllerBase::onGobalWallpaperSaved);
    connect(wallpapers, &ChatWallpaperController::notifyGlobalWallpaperRemoved, this,
            &GroupChatDialogControllerBase::onGobalWallpaperRemoved);
    showWallpaper();
    if (messageController)
        messageController->insertSystemMessages(groupText("This is a group chat. No history will be kept."),
                                                QDateTime::currentDateTime(), false);
}

void GroupChatDialogControllerBase::initMessageController()
{
    // Any earlier panel controller is deleted first, so a repeated call leaves exactly one.
    delete messageController.data();
    messageController = nullptr;
    if (!dialog || !session)
        return;
    // The panel controller gets the window's message widget, the session and the 200-character cap
    // per message.
    messageController = new ChatDialogMessageWidgetController(dialog->chatDialogMessageWidget, session, MaximumTextLength);
    if (auto user = account_manager::AccountManager::getInstance()->getCurrentUser()) {
        if (auto avatar = user->getAvatar()) {
            messageController->setAvatarResource(avatar);
            // The user's own avatar changes reach the panel while the message controller lives,
            // since it is the receiver of the connection.
            connect(avatar.get(), &shared::AvatarBase::notifyAvatarDataChanged, messageController,
                    &ChatDialogMessageWidgetController::onParticipantAvatarChanged);
        }
    }
    connect(messageController, &ChatDialogMessageWidgetController::notifySendFile, this,
            &GroupChatDialogControllerBase::onSendFile);
}

void GroupChatDialogControllerBase::initMemberContainerController()
{
    // Any earlier list controller is deleted first; its rows are cleared from the list just below.
    delete memberListController.data();
    memberListController = nullptr;
    if (!dialog)
        return;
    // The rows belong to the list: an earlier session's members go with it.
    dialog->groupChatContactList->clear();
    // The list controller's QObject parent is the QListWidget, so it lives as long as the list
    // does.
    memberListController = new GroupChatMemberListController(dialog->groupChatContactList, dialog);
    if (!session)
        return;
    // The room's bare address lets the list tell occupant-only addresses, which sit inside the
    // room, from members whose real address is known.
    memberListController->setRoomJid(object_library::JabberId(session->getId()).getBareJabberId());
    // Members already in the session are listed in the session's order, and null entries are
    // skipped.
    for (const auto& member : session->getParticipants()) {
        if (member)
            memberListController->addMember(member);
    }
}

void GroupChatDialogControllerBase::connectChatroomChatSessionSignals()
{
    if (!session)
        return;
    // The raw pointer serves only for connecting; the shared pointer in session keeps the session
    // alive.
    auto* s = session.get();
    connect(s, &chatsessions::ChatSessionBase::notifyMessageGone, this, &GroupChatDialogControllerBase::onMessageGone);
    connect(s, &chatsessions::ChatSessionBase::notifyMessageComposing, this,
            &GroupChatDialogControllerBase::onMessageComposing);
    connect(s, &chatsessions::ChatSessionBase::notifyMessageInactive, this,
            &GroupChatDialogControllerBase::onMessageInactive);
    connect(s, &chatsessions::ChatSessionBase::notifyMessagePaused, this,
            &GroupChatDialogControllerBase::onMessagePaused);
    connect(s, &chatsessions::ChatSessionBase::notifyMessageReceived, this,
            &GroupChatDialogControllerBase::onMessageReceived);
    connect(s, &chatsessions::ChatSessionBase::notifyEndChatSession, this,
            &GroupChatDialogControllerBase::onEndChatSession);
}

void GroupChatDialogControllerBase::connectChatroomSignals()
{
    if (!session)
        return;
    connect(session.get(), &chatsessions::ChatSessionBase::notifyContactLeave, this,
            &GroupChatDialogControllerBase::onContactLeave);
    connect(session.get(), &chatsessions::ChatSessionBase::notifyContactAdded, this,
            &GroupChatDialogControllerBase::onContactAdded);
}

void GroupChatDialogControllerBase::disconnectSessionSignals()
{
    if (session)
        disconnect(session.get(), nullptr, this, nullptr);
}

QString GroupChatDialogControllerBase::elideNickname(const QString& nickname)
{
    // A name over 27 characters keeps its first 24 and gains "...": a 30-character name comes out
    // at 27 characters, and a 27-character name is left as it is.
    return nickname.size() > 27 ? nickname.left(24) + QStringLiteral("...") : nickname;
}

void GroupChatDialogControllerBase::onMessageReceived(QString message, QDateTime time,
                                                      std::shared_ptr<chatsessions::ChatRoomMember> user)
{
    // The window is brought up before the message is added, so a hidden window appears with the
    // new text in it.
    ShowDialogActivity();
    if (messageController)
        messageController->messageReceived(message, time, user);
    // checkForAttention comes from the base class; when it is true, the controller is pushed on
    // the chat window controller's attention stack.
    if (checkForAttention())
        ChatWindowController::getInstance()->addChatDialogControllerToAttentionStack(this);
}

void GroupChatDialogControllerBase::ShowDialogActivity()
{
    if (!dialog)
        return;
    // A hidden window appears minimized and without focus, so an incoming message does not take
    // the keyboard from the user.
    if (!dialog->isVisible())
        Platform::getInstance()->ShowWindowMinimizedNoFocus(dialog);
    // A window just shown minimized also passes this test, so it gets the subclass's notification
    // as well.
    if (dialog->isMinimized() || !dialog->isActiveWindow())
        showWindowNotification();
}

void GroupChatDialogControllerBase::onContactAdded(std::shared_ptr<chatsessions::ChatRoomMember> member)
{
    if (!memberListController || !member)
        return;
    memberListController->addMember(member);
    if (messageController) {
        // A room's bubbles ask for a member's picture under the member's
        // address in the room (its bare address is the room's own).
        const auto avatar = member->getAvatar();
        // A member with no address gets an empty key, and no avatar update is connected for it
        // below.
        const QString occupant = member->getJabberId() ? member->getJabberId()->toString() : QString();
        // A member without an avatar gets empty bytes under its key.
        messageController->setAvatarResource(occupant, avatar ? avatar->getData() : QByteArray());
        messageController->insertSystemMessages(
            groupText("%1 joined the group chat.").arg(elideNickname(member->getNickName())),
            QDateTime::currentDateTime(), true);
        if (avatar && !occupant.isEmpty()) {
            // The lambda keeps a QPointer, so an update arriving after the panel controller is
            // gone does nothing. The connection's context is that controller too, so Qt drops the
            // connection when it is deleted.
            QPointer<ChatDialogMessageWidgetController> target = messageController.data();
            connect(avatar.get(), &shared::AvatarBase::notifyAvatarDataChanged, messageController,
                    [target, occupant](const QByteArray& data) {
                        if (target)
                            target->setAvatarResource(occupant, data);
                    });
        }
    }
    // Sending may become possible now that someone is in the room, and the title is rebuilt from
    // the session's participants.
    checkSendCapability();
    setWindowsTitle();
}

void GroupChatDialogControllerBase::onContactLeave(std::shared_ptr<chatsessions::ChatRoomMember> member)
{
    if (!memberListController || !member)
        return;
    // A member that had no row, because it had no address or was never listed, gives no leave line
    // and leaves the title as it is.
    if (!memberListController->removeMember(member))
        return;
    if (messageController)
        messageController->insertSystemMessages(
            groupText("%1 left the group chat.").arg(elideNickname(member->getNickName())),
            QDateTime::currentDateTime(), true);
    checkSendCapability();
    setWindowsTitle();
}

void GroupChatDialogControllerBase::setWindowsTitle()
{
    if (!dialog)
        return;
    QString title;
    // Each participant adds "nickname - ": members "alpha" and "beta" give "alpha - beta -
    // Groupchat". With no session or no participants, the title is just the translated
    // "Groupchat".
    if (session) {
        for (const auto& member : session->getParticipants()) {
            if (member)
                title += member->getNickName() + QStringLiteral(" - ");
        }
    }
    title += groupText("Groupchat");
    dialog->setWindowTitle(title);
}

void GroupChatDialogControllerBase::checkSendCapability()
{
    if (!messageController || !session)
        return;
    // Sending is allowed only while the session lists at least one participant; focus returns to
    // the input either way.
    messageController->setSendEnable(!session->getParticipants().isEmpty());
    messageController->setFocus();
}

void GroupChatDialogControllerBase::onEndChatSession()
{
    if (messageController) {
        auto user = account_manager::AccountManager::getInstance()->getCurrentUser();
        // A show value of 4 picks the invisible text; any other value, or no current user, picks
        // the idle text.
        const bool invisible = user && user->getShowValue() == 4;
        messageController->insertSystemMessages(
            invisible ? groupText("You have been automatically removed from this group because you are invisible")
                      : groupText("You have been automatically removed from this group chat \n because you have "
                                  "been idle for too long."),
            QDateTime::currentDateTime(), true);
        messageController->setSendEnable(false);
    }
    // From here on the session's signals no longer reach the controller; reStartChatroom connects
    // a new session again.
    disconnectSessionSignals();
}

void GroupChatDialogControllerBase::onRoomRefused(const QString& why)
{
    if (messageController) {
        messageController->insertSystemMessages(why, QDateTime::currentDateTime(), true);
        messageController->setSendEnable(false);
    }
    disconnectSessionSignals();
}

void GroupChatDialogControllerBase::reStartChatroom(std::shared_ptr<chatsessions::ChatSessionBase> newSession)
{
    // Only a chatroom session is taken; any other kind leaves the controller unchanged.
    auto room = std::dynamic_pointer_cast<chatsessions::ChatroomChatSession>(newSession);
    if (!room)
        return;
    // The old session's signals are cut before the pointer is replaced, since
    // disconnectSessionSignals works on whatever session is current.
    disconnectSessionSignals();
    session = room;
    m_id = session->getId();
    // The member list is rebuilt for the new session, and the ended session's rows are cleared.
    initMemberContainerController();
    connectChatroomSignals();
    connectChatroomChatSessionSignals();
    // initializeButtons is pure virtual and comes from the desktop-specific subclass.
    initializeButtons();
    if (messageController) {
        // What the user types from now on goes to the room through the new
        // session, not the ended one.
        messageController->setChatSession(session);
        messageController->insertSystemMessages(groupText("\nYou have been added to this group chat."),
                                                QDateTime::currentDateTime(), true);
    }
    // The input takes text again once somebody is in the room: the new
    // session's occupants arrive after it.
    checkSendCapability();
}

void GroupChatDialogControllerBase::onSendFile(QString fileName)
{
    // Blank or whitespace-only names are ignored, as is a call without a session.
    if (fileName.trimmed().isEmpty() || !session)
        return;
    QList<std::shared_ptr<shared::ContactBase>> contacts;
    // Only participants found in the roster are passed on. Members without an address or not in
    // the roster are left out, and if none remain no window opens.
    for (const auto& member : session->getParticipants()) {
        if (!member || !member->getJabberId())
            continue;
        if (auto contact = roster::RosterManager::getInstance()->getContact(member->getJabberId()))
            contacts << contact;
    }
    if (!contacts.isEmpty())
        OpenWindowsController::getInstance()->OpenSendMessageWindow(contacts, fileName);
}

void GroupChatDialogControllerBase::showWallpaper()
{
    if (!messageController)
        return;
    auto* wallpapers = ChatWallpaperController::getInstance();
    // With no global wallpaper, a null QSharedPointer is passed to the panel.
    messageController->updateWallpaper(wallpapers->hasGlobalWallpaper() ? wallpapers->getGlobalWallpaper()
                                                                         : QSharedPointer<QPixmap>());
}

void GroupChatDialogControllerBase::onSetWallpaper(QPixmap wallpaper)
{
    // The panel is updated at once here, and again by onGobalWallpaperSaved when the save reports
    // success.
    ChatWallpaperController::getInstance()->saveGlobalWallpaper(wallpaper);
    showWallpaper();
}

void GroupChatDialogControllerBase::onClearWallpaper()
{
    ChatWallpaperController::getInstance()->removeGlobalWallpaper();
    if (messageController)
        messageController->updateWallpaper(ChatWallpaperController::EmptyWallpaper);
}

// A failed save leaves the panel's wallpaper as it was.
void GroupChatDialogControllerBase::onGobalWallpaperSaved(bool success)
{
    if (success)
        showWallpaper();
}

void GroupChatDialogControllerBase::onGobalWallpaperRemoved()
{
    if (messageController)
        messageController->updateWallpaper(ChatWallpaperController::EmptyWallpaper);
}

void GroupChatDialogControllerBase::ShowDialog(bool focus)
{
    // The toolbar and the window state are touched only when there are both a session and a
    // window.
    if (session && dialog) {
        setToolBarVisible();
        // Any state other than active or full screen, such as minimized, is replaced by
        // WindowActive.
        if (dialog->windowState() != Qt::WindowActive && dialog->windowState() != Qt::WindowFullScreen)
            dialog->setWindowState(Qt::WindowActive);
    }
    if (dialog) {
        if (focus) {
            // Recorded for wasShownWithFocus; this method only ever sets it to true.
            shownWithFocus = true;
            Platform::getInstance()->Focus(dialog);
            dialog->activateWindow();
            dialog->raise();
        } else {
            // Without focus the window is shown without taking the keyboard, and the subclass's
            // notification draws the user's eye.
            Platform::getInstance()->ShowWindowNoFocus(dialog);
            showWindowNotification();
        }
    }
    showWallpaper();
    if (messageController)
        messageController->setFocus();
}

void GroupChatDialogControllerBase::closeDialog()
{
    if (dialog)
        dialog->close();
}

void GroupChatDialogControllerBase::onSessionEnded(error_codes::SessionEndedCause cause)
{
    // Sign-out: the window goes once this slot has returned (the controller
    // is the window's child).
    if (cause == error_codes::SIGNED_OUT && dialog)
        dialog->deleteLater();
}

} // namespace desktop_ui
