/*
 * Keeps one group row of the contact tree in step with the roster: the constructor creates a child
 * row per current member, then listens for contacts being added and removed. Every member is
 * recorded in m_members under m_mutex so that no contact gets two rows. While the model is
 * gathering contacts, additions are only queued in m_gathered, and takeInGathered must be called
 * afterwards to turn them into rows in one batch. Removals arrive either as a contact or as an
 * address, and both end in removeByJidText, which matches on the address text.
 */
#include "ui/contactlist/contactgroupitem.h"

#include "ui/contactlist/contactitem.h"
#include "ui/contactlist/contactlistcontroller.h"
#include "ui/contactlist/contactlistmenus.h"
#include "ui/contactlist/contactlistmodel.h"

#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "roster/contact.h"
#include "roster/contactgroup.h"
#include "roster/rostermanager.h"

#include <QCoreApplication>

namespace desktop_ui {

ContactGroupItem::ContactGroupItem(ContactListModel* model, int row, std::shared_ptr<roster::ContactGroup> group)
    : GroupItemBase(model, row)
    , m_group(std::move(group))
{
    LOG_ENTRY(MEMORY) << "ContactGroupItem()";
    auto* manager = roster::RosterManager::getInstance();
    // A null group gets no children and no connections; data() then answers every role with an
    // empty value.
    if (!m_group)
        return;
    m_isAll = m_group->getName() == QLatin1String(roster::RosterManager::ALL_GROUP_NAME);
    loadContacts();
    // The "All" row hears additions from the roster manager as a whole, and a named group hears
    // them only from its own group; both kinds also hear the manager's removals by address below.
    if (m_isAll) {
        connect(manager, &roster::RosterManager::notifyContactAdded, this, &ContactGroupItem::onContactAdded);
        // The leading digit orders the group rows: named groups get "1", so "1work" sorts before
        // the "All" row's "2" plus its name.
        setData(QStringLiteral("2") + m_group->getName().toLower(), SORT_ROLE);
        setData(QStringLiteral("[O|A]"), FILTER_ROLE);
    } else {
        connect(m_group.get(), &roster::ContactGroup::notifyContactAdded, this, &ContactGroupItem::onContactAdded);
        connect(m_group.get(), &roster::ContactGroup::notifyContactRemoved, this,
                qOverload<std::shared_ptr<roster::Contact>>(&ContactGroupItem::onContactRemoved));
        setData(QStringLiteral("1") + m_group->getName().toLower(), SORT_ROLE);
        setData(QStringLiteral("[O|G]"), FILTER_ROLE);
    }
    connect(manager, &roster::RosterManager::notifyContactRemoved, this,
            qOverload<std::shared_ptr<object_library::JabberId>>(&ContactGroupItem::onContactRemoved));
}

ContactGroupItem::~ContactGroupItem()
{
    LOG_ENTRY(MEMORY) << "~ContactGroupItem() Name:" << (m_group ? m_group->getName() : QString());
}

QString ContactGroupItem::getName() const
{
    return m_group ? m_group->getName() : QString();
}

QSharedPointer<QMenu> ContactGroupItem::getMenu(QWidget* parent)
{
    auto* handler = new GroupActionMenuHandler(this);
    return QSharedPointer<QMenu>(new GroupActionMenu(parent, handler, m_group));
}

QVariant ContactGroupItem::data(int role) const
{
    if (!m_group) {
        LOG_ENTRY(ERROR) << "data( int role ) - group is null";
        return QVariant();
    }
    switch (role) {
    case TYPE_ROLE:
        return type();
    case GROUP_NAME_ROLE:
        // The "All" row shows a translated title rather than the stored group name.
        return m_isAll ? QCoreApplication::translate("RosterGroups", "All") : m_group->getName();
    case GROUP_COUNT_ROLE:
        return m_group->count();
    case GROUP_ONLINE_COUNT_ROLE:
        return m_group->countOnLine();
    default:
        return stored(role);
    }
}

void ContactGroupItem::loadContacts()
{
    const QList<std::shared_ptr<roster::Contact>> members = m_group->getContacts();
    // Contacts that are null or already recorded produce a null item instead of a row.
    appendChildren(static_cast<int>(members.size()), [&](int row, int i) -> ItemPtr {
        const auto& contact = members.at(i);
        if (!contact || m_members.contains(contact.get()))
            return nullptr;
        m_members.insert(contact.get());
        return std::make_shared<ContactItem>(getModel(), row, this, contact);
    });
}

void ContactGroupItem::onContactAdded(std::shared_ptr<roster::Contact> contact)
{
    {
        QMutexLocker locker(&m_mutex);
        if (!contact || m_members.contains(contact.get()))
            return;
        // During gathering the contact is recorded at once, so a repeated addition is refused, but
        // its row waits for takeInGathered.
        if (getModel() && getModel()->isGatheringContacts()) {
            m_members.insert(contact.get());
            m_gathered.append(contact);
            return;
        }
        appendChildren(1, [&](int row, int) -> ItemPtr {
            m_members.insert(contact.get());
            return std::make_shared<ContactItem>(getModel(), row, this, contact);
        });
        auto* controller = ContactListController::getInstance();
        // A row count of 1 means this addition made the "All" row non-empty, which the controller
        // handles with groupAllExpanded; every other case only asks for an update.
        if (m_isAll && getModel() && getModel()->rowCount(getIndex()) == 1)
            controller->groupAllExpanded();
        else
            controller->update();
    }
}

void ContactGroupItem::takeInGathered()
{
    QMutexLocker locker(&m_mutex);
    if (m_gathered.isEmpty())
        return;
    // The queue is swapped out for an empty one, so additions queued later start a fresh batch;
    // its contacts are already in m_members.
    const QList<std::shared_ptr<roster::Contact>> gathered = std::exchange(m_gathered, {});
    // Taken before appending, so the "All" row triggers groupAllExpanded only when this batch
    // gives it its first rows.
    const bool wasEmpty = getItems().isEmpty();
    appendChildren(static_cast<int>(gathered.size()), [&](int row, int i) -> ItemPtr {
        return std::make_shared<ContactItem>(getModel(), row, this, gathered.at(i));
    });
    auto* controller = ContactListController::getInstance();
    if (m_isAll && wasEmpty)
        controller->groupAllExpanded();
    else
        controller->update();
}

void ContactGroupItem::onContactRemoved(std::shared_ptr<roster::Contact> contact)
{
    if (contact && contact->getJabberId())
        removeByJidText(contact->getJabberId()->toString());
}

void ContactGroupItem::onContactRemoved(std::shared_ptr<object_library::JabberId> jid)
{
    if (jid)
        removeByJidText(jid->toString());
}

void ContactGroupItem::removeByJidText(const QString& jid)
{
    QMutexLocker locker(&m_mutex);
    // A queued contact has no row yet, so dropping it from the queue needs no controller update.
    for (int i = 0; i < m_gathered.size(); ++i) {
        const auto& contact = m_gathered.at(i);
        if (contact && contact->getJabberId() && contact->getJabberId()->toString() == jid) {
            m_members.remove(contact.get());
            m_gathered.removeAt(i);
            return;
        }
    }
    const QList<ItemPtr>& items = getItems();
    // Only the first row whose full address text matches is removed.
    for (int row = 0; row < items.size(); ++row) {
        const auto contact = items.at(row)->getContact();
        if (!contact || !contact->getJabberId() || contact->getJabberId()->toString() != jid)
            continue;
        m_members.remove(contact.get());
        removeChild(row);
        ContactListController::getInstance()->update();
        return;
    }
}

} // namespace desktop_ui
