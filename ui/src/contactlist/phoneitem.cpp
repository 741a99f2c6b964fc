/*
 * A phone-book entry's child row: derives its sort key, filter text and tool tip from the entry
 * and redoes them when the entry reports an update. Rows re-check the tool tip on the controller's
 * avatar-reset signal. data serves name, compact flag and preferred number live from the entry,
 * and every other role from stored values.
 */
#include "ui/contactlist/phoneitem.h"

#include "ui/contactlist/contactlistcontroller.h"
#include "ui/contactlist/contactlistmenus.h"

#include "logging/logmanager.h"
#include "object_library/phonebookentry.h"

namespace desktop_ui {

PhoneItem::PhoneItem(ContactListModel* model, int row, GroupItemBase* parent,
                     std::shared_ptr<object_library::PhonebookEntry> entry)
    : ContactListItemBase(model, row, parent)
    , m_entry(std::move(entry))
{
    LOG_ENTRY(MEMORY) << "PhoneStandarItem()";
    setData(PHONE_ITEM_TYPE, TYPE_ROLE);
    setSortString();
    setFilterString();
    // Connections are collected so that disconnectSignals, also run by the destructor, can cut
    // them all.
    m_connections << connect(ContactListController::getInstance(), &ContactListController::notifyResetAvatar, this,
                             &PhoneItem::onViewChanged);
    if (m_entry)
        m_connections << connect(m_entry.get(), &object_library::PhonebookEntry::notifyPhonebookEntryUpdated, this,
                                 &PhoneItem::onPhonebookEntryUpdated);
    // Sets the first tool tip for the current view mode.
    onViewChanged();
}

PhoneItem::~PhoneItem()
{
    LOG_ENTRY(MEMORY) << "~PhoneStandarItem()";
    disconnectSignals();
}

void PhoneItem::disconnectSignals()
{
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
}

QSharedPointer<QMenu> PhoneItem::getMenu(QWidget* parent)
{
    return QSharedPointer<QMenu>(new PhoneItemActionMenu(parent, m_entry));
}

void PhoneItem::setSortString()
{
    if (!m_entry)
        return;
    const auto preferred = m_entry->getPreferedPhoneNumber();
    // Name followed directly by the preferred number: "Ann" with "555" sorts as "Ann555"; without
    // a preferred number the key is the name alone.
    setData(m_entry->getName() + (preferred ? preferred->getPhoneNumber() : QString()), SORT_ROLE);
}

void PhoneItem::setFilterString()
{
    QString filter = QStringLiteral("[O|C]");
    if (m_entry) {
        filter += m_entry->getName();
        // Each non-null number is appended after " | ": name Ann with numbers 1 and 2 gives
        // "[O|C]Ann | 1 | 2".
        for (const auto& number : m_entry->getPhonebookNumbers()) {
            if (number)
                filter += QStringLiteral(" | ") + number->getPhoneNumber();
        }
    }
    setData(filter, FILTER_ROLE);
}

void PhoneItem::onViewChanged()
{
    // Normal rows show the number on the row, so their tool tip is cleared. Compact rows show the
    // preferred number as the tool tip when there is one.
    if (!isCompactView()) {
        setData(QString(), Qt::ToolTipRole);
        return;
    }
    if (!m_entry)
        return;
    if (const auto preferred = m_entry->getPreferedPhoneNumber())
        setData(preferred->getPhoneNumber(), Qt::ToolTipRole);
}

void PhoneItem::onPhonebookEntryUpdated()
{
    setSortString();
    setFilterString();
    onViewChanged();
    notifyDataChanged();
}

QVariant PhoneItem::data(int role) const
{
    switch (role) {
    case NAME_ROLE:
        return m_entry ? QVariant(m_entry->getName()) : stored(role);
    case COMPACT_ROLE:
        return isCompactView();
    case PHONE_NUMBER_ROLE: {
        const auto preferred = m_entry ? m_entry->getPreferedPhoneNumber() : nullptr;
        // With no entry or no preferred number, an invalid QVariant is returned, which the painter
        // reads as an empty string.
        return preferred ? QVariant(preferred->getPhoneNumber()) : QVariant();
    }
    default:
        return stored(role);
    }
}

} // namespace desktop_ui
