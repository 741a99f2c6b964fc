// The context menus of the contact tree's rows and of its empty area, as the
// rows and the contact-list controller build them. Their entries come with
// the contact pane's menus; until then each menu is empty.
#pragma once

#include "ui/containerpanestandins.h"
#include "ui/safemessagebox.h"

#include <QObject>
#include <QStringList>

#include <memory>

// Forward declarations suffice because the menus hold these types only through pointers.
class QItemSelectionModel;

namespace object_library {
class PhonebookEntry;
}
namespace roster {
class Contact;
class ContactGroup;
}

namespace desktop_ui {

class ContactActionMenu : public SafeMenu
{
    Q_OBJECT
public:
    // Bits of the same mask held in m_actions; remAction clears one by ANDing with its complement.
    static constexpr SafeMenu::ActionType SEND_FILE_ACTION = static_cast<SafeMenu::ActionType>(16);
    static constexpr SafeMenu::ActionType ADD_PARTICIPANT_ACTION = static_cast<SafeMenu::ActionType>(4096);

    // The contact and group name are stored for the getters; actions starts as the full mask of
    // offered entries.
    ContactActionMenu(QWidget* parent, std::shared_ptr<roster::Contact> contact, const QString& group,
                      unsigned int actions);

    std::shared_ptr<roster::Contact> getContact() const { return m_contact; }
    QString getGroupName() const { return m_group; }
    unsigned int getActions() const { return m_actions; }
    // With actions 4112, removing the 16 bit leaves 4096; removing a bit that is not set leaves
    // the mask unchanged.
    void remAction(const SafeMenu::ActionType& action) override { m_actions &= ~static_cast<unsigned int>(action); }

private:
    std::shared_ptr<roster::Contact> m_contact;
    QString m_group;
    unsigned int m_actions;
};

// A QObject owned by its parent through Qt's object tree.
class GroupActionMenuHandler : public QObject
{
    Q_OBJECT
public:
    explicit GroupActionMenuHandler(QObject* parent);
};

class GroupActionMenu : public SafeMenu
{
    Q_OBJECT
public:
    GroupActionMenu(QWidget* parent, GroupActionMenuHandler* handler, std::shared_ptr<roster::ContactGroup> group);
    std::shared_ptr<roster::ContactGroup> getGroup() const { return m_group; }

private:
    std::shared_ptr<roster::ContactGroup> m_group;
};

// Holding the shared entry keeps it alive for as long as the menu exists.
class PhoneItemActionMenu : public SafeMenu
{
    Q_OBJECT
public:
    PhoneItemActionMenu(QWidget* parent, std::shared_ptr<object_library::PhonebookEntry> entry);
    std::shared_ptr<object_library::PhonebookEntry> getEntry() const { return m_entry; }

private:
    std::shared_ptr<object_library::PhonebookEntry> m_entry;
};

class ContactListMenu : public SafeMenu
{
    Q_OBJECT
public:
    // Can be built without a parent widget.
    explicit ContactListMenu(QWidget* parent = nullptr);
};

class ContactListMultipleSelectionMenu : public SafeMenu
{
    Q_OBJECT
public:
    ContactListMultipleSelectionMenu(const QStringList& jids, QItemSelectionModel* selection);
    // Returns a copy of the JID texts given at construction.
    QStringList getJids() const { return m_jids; }

private:
    QStringList m_jids;
};

} // namespace desktop_ui
