/*
 * Drives the group-chat toolbar from one chat session. The constructor hides Send and the chat
 * tools, shows the member-list toggle, builds a tools menu that holds only the wallpaper items,
 * and subscribes to members leaving, members joining and the session ending. Each member change
 * refreshes Add through the base class and works out Call again from the session's participants
 * and the current user's capabilities. When the session ends, the controller disconnects from it
 * and sets m_ended. From then on, refreshes and invitations do nothing, so the hidden buttons stay
 * hidden.
 */
#include "ui/chat/buttongroupchatwidgetcontroller.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "chatsessions/chatroomchatsession.h"
#include "chatsessions/chatroommember.h"
#include "chatsessions/chatsessionbase.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "ui/shell/openwindowscontroller.h"
#include "ui/toolkit/safemessagebox.h"

#include <QLabel>
#include <QPushButton>

namespace desktop_ui {

ButtonGroupChatWidgetController::ButtonGroupChatWidgetController(ButtonChatWidget* view,
                                                                 std::shared_ptr<chatsessions::ChatSessionBase> session)
    : ButtonChatWidgetControllerBase(view), m_session(std::move(session))
{
    // Without a view there are no buttons to set, and the session's signals are never connected
    // either.
    if (!m_view)
        return;
    setButtonSendState(true);
    setButtonChatToolsState(true);
    setButtonHideState(false);
    buildChatToolsMenu();
    if (m_session) {
        auto* s = m_session.get();
        connect(s, &chatsessions::ChatSessionBase::notifyContactLeave, this,
                &ButtonGroupChatWidgetController::onRefreshMember);
        connect(s, &chatsessions::ChatSessionBase::notifyContactAdded, this,
                &ButtonGroupChatWidgetController::onRefreshMember);
        connect(s, &chatsessions::ChatSessionBase::notifyEndChatSession, this,
                &ButtonGroupChatWidgetController::onEndChatSession);
    }
    // The first refresh passes no member; the slot ignores its argument anyway and reads the
    // session's participant list.
    onRefreshMember(nullptr);
}

ButtonGroupChatWidgetController::~ButtonGroupChatWidgetController() = default;

QPushButton* ButtonGroupChatWidgetController::showButton() const
{
    return m_view ? m_view->btnShow : nullptr;
}

QLabel* ButtonGroupChatWidgetController::showLabel() const
{
    return m_view ? m_view->lblShow : nullptr;
}

void ButtonGroupChatWidgetController::buildChatToolsMenu()
{
    // Only the wallpaper items; the chat-tools button stays hidden in a room.
    delete m_chatTools;
    // Whatever menu an earlier build left has just been deleted (deleting null does nothing). This
    // runs only after the constructor has checked m_view.
    m_chatTools = new SafeMenu(m_view);
    addWallpaperMenuItems(m_chatTools);
    m_view->btnChatTools->setMenu(m_chatTools);
}

void ButtonGroupChatWidgetController::onRefreshMember(std::shared_ptr<chatsessions::ChatRoomMember>)
{
    if (m_ended)
        return;
    refreshAddButton();
    // Call shows only when someone is present and the user may call. With no current user the
    // capability check is skipped. Example: two participants and a user without the 0x10 bit give
    // mayCall false, so Call is hidden.
    const bool present = m_session && !m_session->getParticipants().isEmpty();
    const auto user = account_manager::AccountManager::getInstance()->getCurrentUser();
    const bool mayCall = !user || user->hasCapability(ConferenceCallCapability);
    setButtonCallState(!(present && mayCall));
}

void ButtonGroupChatWidgetController::onEndChatSession()
{
    // Cuts every connection from the session to this controller, so a late leave or join signal
    // cannot reach onRefreshMember.
    if (m_session)
        disconnect(m_session.get(), nullptr, this, nullptr);
    m_ended = true;
    setButtonCallState(true);
    setButtonAddState(true);
    setButtonSendState(true);
}

// Send is hidden in a room, so a click has nothing to do.
void ButtonGroupChatWidgetController::onSendClicked() {}

void ButtonGroupChatWidgetController::callParticipant()
{
    if (!m_session)
        return;
    QList<std::shared_ptr<shared::ContactBase>> contacts;
    // Members without a jabber id, and members not in the roster, are skipped; if none remain, no
    // call window opens.
    for (const auto& member : m_session->getParticipants()) {
        if (!member || !member->getJabberId())
            continue;
        if (auto contact = roster::RosterManager::getInstance()->getContact(member->getJabberId()))
            contacts << contact;
    }
    if (!contacts.isEmpty())
        OpenWindowsController::getInstance()->OpenStartConferenceCallWindow(contacts);
}

void ButtonGroupChatWidgetController::addContact(QString jid)
{
    // Only a ChatroomChatSession can take an invitation; other session kinds, and an ended
    // session, ignore it.
    auto room = std::dynamic_pointer_cast<chatsessions::ChatroomChatSession>(m_session);
    if (!room || m_ended)
        return;
    if (auto contact = roster::RosterManager::getInstance()->getContact(jid))
        room->addContact(contact);
}

QList<QString> ButtonGroupChatWidgetController::getParticipantListJid()
{
    // With no session the list is empty, which leaves the base class nothing to exclude.
    return m_session ? m_session->getParticipantListJid() : QList<QString>();
}

} // namespace desktop_ui
