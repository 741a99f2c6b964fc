/*
 * Constructors of the contact tree's menus: each passes its parent to SafeMenu and keeps the
 * contact, group name, action mask, group, entry or JID list it was given for its getters. The
 * multiple-selection menu is built without a parent widget.
 */
#include "ui/contactlistmenus.h"

#include "object_library/phonebookentry.h"
#include "roster/contact.h"
#include "roster/contactgroup.h"

namespace desktop_ui {

// actions is a bit mask from which remAction later clears bits.
ContactActionMenu::ContactActionMenu(QWidget* parent, std::shared_ptr<roster::Contact> contact, const QString& group,
                                     unsigned int actions)
    : SafeMenu(parent)
    , m_contact(std::move(contact))
    , m_group(group)
    , m_actions(actions)
{
}

GroupActionMenuHandler::GroupActionMenuHandler(QObject* parent)
    : QObject(parent)
{
}

GroupActionMenu::GroupActionMenu(QWidget* parent, GroupActionMenuHandler*, std::shared_ptr<roster::ContactGroup> group)
    : SafeMenu(parent)
    , m_group(std::move(group))
{
}

PhoneItemActionMenu::PhoneItemActionMenu(QWidget* parent, std::shared_ptr<object_library::PhonebookEntry> entry)
    : SafeMenu(parent)
    , m_entry(std::move(entry))
{
}

ContactListMenu::ContactListMenu(QWidget* parent)
    : SafeMenu(parent)
{
}

ContactListMultipleSelectionMenu::ContactListMultipleSelectionMenu(const QStringList& jids, QItemSelectionModel*)
    : SafeMenu(nullptr)
    , m_jids(jids)
{
}

} // namespace desktop_ui
