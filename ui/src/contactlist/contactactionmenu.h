// The context menu of one contact: chats, calls, sending files and
// contacts, the profile, group membership and removal. The contact rows,
// the send button of a one-to-one chat and the member list of a group chat
// build it with every action type and then take away the ones they do not
// offer; the menu itself disables what the contact cannot do. A companion
// handler holds the contact and the group and carries the actions out.
#pragma once

#include "ui/toolkit/safemessagebox.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <memory>

class QAction;

namespace roster {
class Contact;
}
namespace shared {
class ContactBase;
}

namespace desktop_ui {

// A text from outside (a group or contact name) as a menu entry: "&" is
// doubled, so the name is shown as it is and never gains a shortcut.
QString menuEntryText(const QString& outsideText);

class ContactActionMenuHandler : public QObject
{
    Q_OBJECT
public:
    ContactActionMenuHandler(std::shared_ptr<roster::Contact> contact, const QString& group, QObject* parent);
    ~ContactActionMenuHandler() override;

    // An empty contact is ignored.
    void setContact(std::shared_ptr<roster::Contact> contact);
    void setGroupName(const QString& group);
    std::shared_ptr<roster::Contact> getContact() const { return m_contact; }
    QString getGroupName() const { return m_group; }

public Q_SLOTS:
    void onChatTriggered();
    void onCallTriggered();
    void onSendMessageTriggered();
    void onViewProfileTriggered();
    void onRemoveFromGroupTriggered();
    void onDeleteContactTriggered();
    void onStartGroupchatTriggered();
    void onSendContactsTriggered();
    // The target group is the one the item carries as data, never the one
    // its text names.
    void onCopyToGroupTriggered(QAction* item);
    // Takes the contact out of the menu's group into the item's in one
    // roster change, so the server never keeps it in both; nothing for the
    // group "All" or without a group.
    void onMoveToGroupTriggered(QAction* item);

private:
    std::shared_ptr<roster::Contact> m_contact;
    QString m_group;
};

class ContactActionMenu : public SafeMenu
{
    Q_OBJECT
public:
    // The types the contact rows take away (kept for their builders).
    static constexpr SafeMenu::ActionType SEND_FILE_ACTION = SafeMenu::ACTION_SEND_FILE;
    static constexpr SafeMenu::ActionType ADD_PARTICIPANT_ACTION = SafeMenu::ACTION_ADD_PARTICIPANT;

    ContactActionMenu(QWidget* parent, std::shared_ptr<roster::Contact> contact, const QString& group,
                      SafeMenu::ActionTypes flags);
    // The same with the types as plain bits (0xffff for all of them).
    ContactActionMenu(QWidget* parent, std::shared_ptr<roster::Contact> contact, const QString& group,
                      unsigned int flags);
    // Any contact: a roster member gets the menu of its roster contact; any
    // other gets the bare menu, every action enabled and doing nothing.
    ContactActionMenu(QWidget* parent, std::shared_ptr<shared::ContactBase> contact, const QString& group,
                      SafeMenu::ActionTypes flags);
    ~ContactActionMenu() override;

    void remAction(const SafeMenu::ActionType& type) override;
    bool testAction(const SafeMenu::ActionType& type) const;

    std::shared_ptr<roster::Contact> getContact() const { return m_contact; }
    QString getGroupName() const { return m_group; }
    SafeMenu::ActionTypes getActions() const { return m_flags; }
    // The action of a type, null when the menu has none of that type.
    QAction* action(SafeMenu::ActionType type) const { return m_actions.value(type); }
    ContactActionMenuHandler* handler() { return &m_handler; }
    SafeMenu* copyMenu() const { return m_copyMenu; }
    SafeMenu* moveMenu() const { return m_moveMenu; }
    int otherGroupCount() const { return m_otherGroups; }

private:
    void initMenu(std::shared_ptr<roster::Contact> contact, const QString& group);
    void createActions();
    void applyCapabilities();
    void fillGroupMenus();
    void addActions();
    void testAndAddAction(SafeMenu::ActionType type);

    std::shared_ptr<roster::Contact> m_contact;
    QString m_group;
    int m_otherGroups = 0;
    ContactActionMenuHandler m_handler;
    SafeMenu::ActionTypes m_flags;
    QMap<SafeMenu::ActionType, QAction*> m_actions;
    SafeMenu* m_copyMenu = nullptr;
    SafeMenu* m_moveMenu = nullptr;
};

} // namespace desktop_ui
