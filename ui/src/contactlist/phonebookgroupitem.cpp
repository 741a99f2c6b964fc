/*
 * Keeps the phone-book group row in step with the phone-book feed taken at construction. If the
 * manager has already started, the constructor loads at once; otherwise it waits for the startup
 * signal. Loading fills the children only once the phone book reports LOADED_STATE, either
 * immediately or through a state-change connection. Added and removed entries then grow or shrink
 * the child list one row at a time, and updateFilter refreshes the group's filter text after each
 * change.
 */
#include "ui/contactlist/phonebookgroupitem.h"

#include "ui/contactlist/contactlistcontroller.h"
#include "ui/contactlist/contactlistmenus.h"
#include "ui/contactlist/phonebookfeed.h"
#include "ui/contactlist/phoneitem.h"

#include "logging/logmanager.h"
#include "object_library/phonebookentry.h"

#include <QCoreApplication>

namespace desktop_ui {

PhoneBookGroupItem::PhoneBookGroupItem(ContactListModel* model)
    : GroupItemBase(model, 0)
    , m_feed(PhonebookFeed::getInstance())
{
    LOG_ENTRY(MEMORY) << "PhoneBookGroupItem";
    setData(GROUP_ITEM_TYPE, TYPE_ROLE);
    setData(QStringLiteral("0"), SORT_ROLE);
    setData(QCoreApplication::translate("PhoneBookGroupItem", "Phone Numbers"), GROUP_NAME_ROLE);
    // With no feed, the group stays an empty row with its name and sort key only.
    if (!m_feed)
        return;
    if (m_feed->isStarted()) {
        loadPhonebook();
    } else {
        connect(m_feed, &PhonebookFeed::notifyStartupSuccess, this, &PhoneBookGroupItem::onPhonebookManagerStarted);
        connect(m_feed, &PhonebookFeed::notifyStartupFailure, this,
                &PhoneBookGroupItem::onPhonebookManagerStartFailed);
    }
}

PhoneBookGroupItem::~PhoneBookGroupItem()
{
    LOG_ENTRY(MEMORY) << "~PhoneBookGroupItem";
}

QString PhoneBookGroupItem::getName() const
{
    return QStandardItem::data(GROUP_NAME_ROLE).toString();
}

QSharedPointer<QMenu> PhoneBookGroupItem::getMenu(QWidget* parent)
{
    return QSharedPointer<QMenu>(new VelmoraOutActionMenu(parent, true));
}

void PhoneBookGroupItem::loadPhonebook()
{
    if (!m_feed)
        return;
    // The state connection is made only when a phone book exists; UniqueConnection keeps repeated
    // loads from doubling any connection.
    if (m_feed->hasPhonebook()) {
        if (m_feed->getPhonebookState() == shared::LOADED_STATE)
            loadPhones();
        else
            connect(m_feed, &PhonebookFeed::notifyPhonebookStateChanged, this,
                    &PhoneBookGroupItem::onPhonebookStateChanged, Qt::UniqueConnection);
    }
    connect(m_feed, &PhonebookFeed::notifyPhonebookEntryRemoved, this, &PhoneBookGroupItem::onPhonebookEntryRemoved,
            Qt::UniqueConnection);
    connect(m_feed, &PhonebookFeed::notifyPhonebookEntryAdded, this, &PhoneBookGroupItem::onPhonebookEntryAdded,
            Qt::UniqueConnection);
}

void PhoneBookGroupItem::loadPhones()
{
    if (!m_feed)
        return;
    const QList<PhonebookFeed::EntryPtr> entries = m_feed->getEntries();
    // A phone book loaded again replaces the rows of the earlier load.
    removeAllChildren();
    if (entries.isEmpty()) {
        updateFilter();
        return;
    }
    updateFilter();
    // The factory returns nullptr for a null entry, so that slot gets no PhoneItem.
    appendChildren(static_cast<int>(entries.size()), [&](int row, int i) -> ItemPtr {
        if (!entries.at(i))
            return nullptr;
        return std::make_shared<PhoneItem>(getModel(), row, this, entries.at(i));
    });
}

void PhoneBookGroupItem::updateFilter()
{
    const bool filled = m_feed && m_feed->hasPhonebook() && !m_feed->getEntries().isEmpty();
    // The filter text is set only while the phone book has entries; an empty or absent phone book
    // clears it.
    setData(filled ? QStringLiteral("[O|P]") : QString(), FILTER_ROLE);
    notifyDataChanged();
}

void PhoneBookGroupItem::onPhonebookStateChanged(shared::DataContainerStates, shared::DataContainerStates newState)
{
    if (newState == shared::LOADED_STATE)
        loadPhones();
}

void PhoneBookGroupItem::onPhonebookEntryAdded(std::shared_ptr<object_library::PhonebookEntry> entry)
{
    // The mutex serialises the add and remove slots against each other while they change the child
    // list.
    QMutexLocker locker(&m_mutex);
    if (!entry)
        return;
    updateFilter();
    // first is read before appending, so it is true only when the group had no children. Only then
    // is the controller told to expand the phone-book group.
    const bool first = getItems().isEmpty();
    appendChildren(1, [&](int row, int) -> ItemPtr { return std::make_shared<PhoneItem>(getModel(), row, this, entry); });
    if (first)
        ContactListController::getInstance()->groupPhonebookExpanded(true);
}

void PhoneBookGroupItem::onPhonebookEntryRemoved(std::shared_ptr<object_library::PhonebookEntry> entry)
{
    QMutexLocker locker(&m_mutex);
    const QList<ItemPtr>& items = getItems();
    for (int row = 0; row < items.size(); ++row) {
        // Rows are matched by pointer identity of the shared entry, and only the first match is
        // removed. A null entry matches no row, but the filter is still refreshed.
        if (entry && items.at(row)->getPhonebookEntry() == entry) {
            removeChild(row);
            break;
        }
    }
    updateFilter();
}

void PhoneBookGroupItem::onPhonebookManagerStarted()
{
    loadPhonebook();
}

void PhoneBookGroupItem::onPhonebookManagerStartFailed(error_codes::SignInError error)
{
    LOG_ENTRY(WARNING) << "onPhonebookManagerStartFailed" << " The phonebook manager failed to start "
                       << static_cast<int>(error);
}

} // namespace desktop_ui
