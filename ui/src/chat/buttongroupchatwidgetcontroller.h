// The toolbar of a group chat window: on the chat toolbar's shared logic,
// the member list's show/hide toggle ("btnShow" with "lblShow" under it),
// Add (invites a roster contact able to chat in groups into the room) and
// Call (a conference call with the members who are contacts, shown while
// somebody is present and the user may make such calls). Send and the chat
// tools stay hidden in a room. When the room session ends, Call, Add and
// Send are hidden for good.
#pragma once

#include "ui/chat/buttonchatwidget.h"

#include <memory>

class QLabel;
class QPushButton;

namespace chatsessions {
class ChatRoomMember;
class ChatSessionBase;
}

namespace desktop_ui {

class ButtonGroupChatWidgetController : public ButtonChatWidgetControllerBase
{
    Q_OBJECT
public:
    ButtonGroupChatWidgetController(ButtonChatWidget* view, std::shared_ptr<chatsessions::ChatSessionBase> session);
    ~ButtonGroupChatWidgetController() override;

    QPushButton* showButton() const;
    QLabel* showLabel() const;

public Q_SLOTS:
    void onRefreshMember(std::shared_ptr<chatsessions::ChatRoomMember> member);
    void onEndChatSession();
    void onSendClicked() override;

protected:
    void callParticipant() override;
    void addContact(QString jid) override;
    QList<QString> getParticipantListJid() override;

private:
    void buildChatToolsMenu();

    std::shared_ptr<chatsessions::ChatSessionBase> m_session;
    bool m_ended = false;
};

} // namespace desktop_ui
