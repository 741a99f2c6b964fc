// The context menus of the contact tree other than a single contact's: the
// menu of the list itself (where no row lies under the pointer), the menu of
// a selection of several contacts, the menu of a roster group row and the
// menu of a phone-book entry row. Each is built for one request and run
// modally by its builder.
#pragma once

#include "ui/contactlist/contactactionmenu.h"
// The phone-book group row's paid-call menu comes with these.
#include "ui/contactlist/velmoraoutactionmenu.h"
#include "ui/toolkit/safemessagebox.h"
#include "ui/toolkit/safemessagebox.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class QItemSelectionModel;

namespace object_library {
class PhonebookEntry;
}
namespace roster {
class Contact;
class ContactGroup;
}

namespace desktop_ui {

// Carries out the group menu's actions on one roster group.
class GroupActionMenuHandler : public QObject
{
    Q_OBJECT
public:
    explicit GroupActionMenuHandler(QObject* parent);
    ~GroupActionMenuHandler() override;

    // An empty group is ignored.
    void setContactGroup(std::shared_ptr<roster::ContactGroup> group);
    std::shared_ptr<roster::ContactGroup> getContactGroup() const { return m_group; }

public Q_SLOTS:
    void onCallTriggered();
    void onChatTriggered();
    void onMessageTriggered();
    void onCreateGroupTriggered();
    void onRemoveGroupTriggered();
    void onEditGroupTriggered();
    void onAddInviteTriggered();

private:
    // The group's members that have every bit of the mask, by name.
    QList<std::shared_ptr<shared::ContactBase>> members(unsigned long capabilities) const;

    std::shared_ptr<roster::ContactGroup> m_group;
};

class GroupActionMenu : public SafeMenu
{
    Q_OBJECT
public:
    // Stays empty without a handler or a group; the handler belongs to the
    // builder.
    GroupActionMenu(QWidget* parent, GroupActionMenuHandler* handler, std::shared_ptr<roster::ContactGroup> group);
    ~GroupActionMenu() override;

    std::shared_ptr<roster::ContactGroup> getGroup() const { return m_group; }

private:
    void build();

    std::shared_ptr<roster::ContactGroup> m_group;
    GroupActionMenuHandler* m_handler;
};

// Carries out the phone-entry menu's actions on one phone-book entry.
class PhoneItemActionMenuHandler : public QObject
{
    Q_OBJECT
public:
    PhoneItemActionMenuHandler(QObject* parent, std::shared_ptr<object_library::PhonebookEntry> entry);
    ~PhoneItemActionMenuHandler() override;

public Q_SLOTS:
    void onEditPhoneItem();
    void onDeletePhoneItem();
    void onCallPhoneItem();
    void onViewPhoneItem();

private:
    std::shared_ptr<object_library::PhonebookEntry> m_entry;
};

class PhoneItemActionMenu : public SafeMenu
{
    Q_OBJECT
public:
    PhoneItemActionMenu(QWidget* parent, std::shared_ptr<object_library::PhonebookEntry> entry);
    ~PhoneItemActionMenu() override;

    void remAction(const SafeMenu::ActionType& type) override;

    std::shared_ptr<object_library::PhonebookEntry> getEntry() const { return m_entry; }
    QAction* action(SafeMenu::ActionType type) const { return m_actions.value(type); }
    PhoneItemActionMenuHandler* handler() const { return m_handler; }

private:
    std::shared_ptr<object_library::PhonebookEntry> m_entry;
    SafeMenu::ActionTypes m_flags;
    QMap<SafeMenu::ActionType, QAction*> m_actions;
    PhoneItemActionMenuHandler* m_handler;
};

class ContactListMenu : public SafeMenu
{
    Q_OBJECT
public:
    explicit ContactListMenu(QWidget* parent = nullptr);
    ~ContactListMenu() override;

public Q_SLOTS:
    void onAddInviteContactTriggered();
    void onAddPhoneContactTriggered();
    void onNewGroupTriggered();
};

class ContactListMultipleSelectionMenu : public SafeMenu
{
    Q_OBJECT
public:
    ContactListMultipleSelectionMenu(const QStringList& jids, QItemSelectionModel* selection);
    ~ContactListMultipleSelectionMenu() override;

    QStringList getJids() const { return m_jids; }
    SafeMenu* copyMenu() const { return m_copyMenu; }

    // A group chat with those of the contacts who can join one, after the
    // user was told about the others.
    void OpenGroupChat(const QStringList& jids);

public Q_SLOTS:
    void onGroupchatTriggered();
    void onCopyTriggered(QAction* item);
    void onDeleteTriggered();
    void onSendFileTriggered();

private:
    // The contacts of the service among the addresses, in their order.
    static QList<std::shared_ptr<roster::Contact>> serviceContacts(const QStringList& jids);
    void clearSelection();

    QStringList m_jids;
    QPointer<QItemSelectionModel> m_selection;
    SafeMenu* m_copyMenu = nullptr;
};

} // namespace desktop_ui
