/*
 * Implements a two-level tree: the top rows are the group items in m_groups, and each child index
 * carries its parent group's pointer as internal pointer while a top-level index carries null, a
 * rule that index, parent, rowCount, data and getItem all decode. onEstablished fills the list
 * inside one model reset, with the phone-book row at 0 and roster groups after it, and
 * onSessionEnded empties it inside another. In between, the roster's group signals insert or
 * remove single top rows. A single local file dropped onto a contact or a group row opens the send
 * window for its contacts.
 */
#include "ui/contactlist/contactlistmodel.h"

#include "ui/contactlist/contactgroupitem.h"
#include "ui/contactlist/contactitem.h"
#include "ui/shell/openwindowscontroller.h"
#include "ui/contactlist/phonebookgroupitem.h"

#include "logging/logmanager.h"
#include "roster/contact.h"
#include "roster/contactgroup.h"
#include "roster/roster.h"
#include "roster/rostermanager.h"
#include "session_manager/sessionmanager.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace desktop_ui {

ContactListModel::ContactListModel()
{
    LOG_ENTRY(MEMORY) << "ContactListModel()";
    auto* session = session_manager::SessionManager::getInstance();
    // The connections are kept so that the destructor can drop exactly these two.
    m_sessionConnections << connect(session, &session_manager::SessionManager::notifySessionEstablished, this,
                                    &ContactListModel::onEstablished)
                         << connect(session, &session_manager::SessionManager::notifySessionEnded, this,
                                    &ContactListModel::onSessionEnded);
}

ContactListModel::~ContactListModel()
{
    LOG_ENTRY(MEMORY) << "~ContactListModel()";
    for (const auto& connection : std::as_const(m_sessionConnections))
        disconnect(connection);
}

GroupItemBase* ContactListModel::groupAt(int row) const
{
    // Any out-of-range row, negative included, gives null rather than failing, so every caller
    // must test the result.
    return row >= 0 && row < m_groups.size() ? m_groups.at(row).get() : nullptr;
}

QModelIndex ContactListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    // A child row remembers its group, e.g. row 2 under the top row 3 becomes createIndex(2, 0,
    // groupAt(3)).
    if (parent.isValid())
        return createIndex(row, column, groupAt(parent.row()));
    return createIndex(row, column, nullptr);
}

QModelIndex ContactListModel::parent(const QModelIndex& child) const
{
    // A null internal pointer marks a top row, whose parent is the invisible root.
    if (!child.isValid() || !child.internalPointer())
        return QModelIndex();
    const auto* group = static_cast<GroupItemBase*>(child.internalPointer());
    // The parent is rebuilt from the group's stored row, so that row must match the group's
    // position in m_groups; onGroupDeleted renumbers to keep this true.
    return createIndex(group->getRow(), 0, nullptr);
}

int ContactListModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return static_cast<int>(m_groups.size());
    // A child row has no children of its own: the tree has only two levels.
    if (parent.internalPointer())
        return 0;
    const GroupItemBase* group = groupAt(parent.row());
    return group ? static_cast<int>(group->getItems().size()) : 0;
}

int ContactListModel::columnCount(const QModelIndex&) const
{
    return 1;
}

ContactListModel::ItemPtr ContactListModel::getItem(const QModelIndex& index) const
{
    // An index of another model, such as a proxy's, is refused; callers must map it to this model
    // first.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    if (!index.internalPointer()) {
        if (index.row() < 0 || index.row() >= m_groups.size())
            return nullptr;
        return m_groups.at(index.row());
    }
    const auto* group = static_cast<GroupItemBase*>(index.internalPointer());
    const auto& items = group->getItems();
    return index.row() >= 0 && index.row() < items.size() ? items.at(index.row()) : nullptr;
}

QVariant ContactListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (!index.internalPointer()) {
        const GroupItemBase* group = groupAt(index.row());
        return group ? group->data(role) : QVariant();
    }
    const auto* group = static_cast<GroupItemBase*>(index.internalPointer());
    const auto& items = group->getItems();
    if (index.row() < 0 || index.row() >= items.size())
        return QVariant();
    return items.at(index.row())->data(role);
}

QModelIndex ContactListModel::getGroupAllIndex() const
{
    // Row 0 is the phone-book row, so the search starts at 1; without a matching name, e.g. before
    // a session, the index is invalid.
    for (int row = 1; row < m_groups.size(); ++row) {
        if (m_groups.at(row)->getName() == QLatin1String(roster::RosterManager::ALL_GROUP_NAME))
            return index(row, 0, QModelIndex());
    }
    return QModelIndex();
}

void ContactListModel::emitDataChanged(const QModelIndex& index, const QList<int>& roles)
{
    if (index.isValid())
        Q_EMIT dataChanged(index, index, roles);
}

Qt::ItemFlags ContactListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Dropping is offered only while a file drag is under way, and never on the All group or the
    // phone-book row.
    const Qt::ItemFlags base = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    switch (index.data(TYPE_ROLE).toInt()) {
    case CONTACT_ITEM_TYPE:
        return m_dragFile ? base | Qt::ItemIsDropEnabled : base;
    case GROUP_ITEM_TYPE:
        if (index == getGroupAllIndex() || index == getGroupPhonebookIndex())
            return base;
        return m_dragFile ? base | Qt::ItemIsDropEnabled : base;
    default:
        return base;
    }
}

Qt::DropActions ContactListModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

QStringList ContactListModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData* ContactListModel::mimeData(const QModelIndexList& indexes) const
{
    QString jid;
    // Only the last contact row among the indexes is kept; with no contact row the data holds an
    // empty JID.
    for (const QModelIndex& index : indexes) {
        if (index.isValid() && index.data(TYPE_ROLE).toInt() == CONTACT_ITEM_TYPE)
            jid = index.data(JID_ROLE).toString();
    }
    auto* data = new QMimeData;
    data->setData(QStringLiteral("application/jid"), jid.toLatin1());
    return data;
}

bool ContactListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                    const QModelIndex& parent)
{
    // An ignored drop counts as handled, as Qt expects.
    if (action == Qt::IgnoreAction)
        return true;
    if (!data || !parent.isValid() || !data->hasFormat(QStringLiteral("text/uri-list")))
        return false;
    // Only one local file is sent; several files or other addresses do nothing.
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return false;
    const QString path = urls.first().toLocalFile();
    const QFileInfo file(path);
    if (!file.exists() || !file.isFile())
        return false;
    // A contact row gives that contact if the roster still knows it, a group row gives all its
    // contacts, and any other row gives nobody.
    Recipients recipients;
    auto* manager = roster::RosterManager::getInstance();
    switch (parent.data(TYPE_ROLE).toInt()) {
    case CONTACT_ITEM_TYPE:
        if (const auto contact = manager->getContact(parent.data(JID_ROLE).toString()))
            recipients << contact;
        break;
    case GROUP_ITEM_TYPE:
        if (const auto group = manager->getRoster()->getGroup(parent.data(GROUP_NAME_ROLE).toString())) {
            for (const auto& contact : group->getContacts())
                recipients << contact;
        }
        break;
    default:
        break;
    }
    if (!recipients.isEmpty())
        OpenWindowsController::getInstance()->OpenSendMessageWindow(recipients, path);
    // Past the checks the result is false whether a window opened or not.
    return false;
}

void ContactListModel::connectRoster()
{
    auto* roster = roster::RosterManager::getInstance()->getRoster();
    // onEstablished calls this for every session; Qt::UniqueConnection keeps the same slot from
    // being connected twice to the roster.
    connect(roster, &roster::Roster::notifyGroupAdded, this, &ContactListModel::onGroupAdded, Qt::UniqueConnection);
    connect(roster, &roster::Roster::notifyGroupDeleted, this, &ContactListModel::onGroupDeleted,
            Qt::UniqueConnection);
    connect(roster, &roster::Roster::notifyArrivalStarted, this, &ContactListModel::onRosterArrivalStarted,
            Qt::UniqueConnection);
    connect(roster, &roster::Roster::notifyArrivalEnded, this, &ContactListModel::onRosterArrivalEnded,
            Qt::UniqueConnection);
}

namespace {

// Visits only the rows that are ContactItems; other row kinds fail the cast and are skipped.
template <typename Visit>
void forEachContactRow(const QList<ContactListModel::GroupPtr>& groups, Visit visit)
{
    for (const auto& group : groups) {
        const QList<ContactListModel::ItemPtr> items = group->getItems();
        for (const auto& item : items) {
            if (auto* contact = dynamic_cast<ContactItem*>(item.get()))
                visit(contact);
        }
    }
}

} // namespace

void ContactListModel::onResetAvatar()
{
    // The loop runs over a copy of the group list taken when the slot starts.
    forEachContactRow(QList<GroupPtr>(m_groups), [](ContactItem* row) { row->onAvatarReset(); });
}

void ContactListModel::onResetSortCriteria()
{
    forEachContactRow(QList<GroupPtr>(m_groups), [](ContactItem* row) { row->onSortCriteriaReset(); });
}

void ContactListModel::onRosterArrivalStarted()
{
    m_gathering = true;
}

void ContactListModel::onRosterArrivalEnded()
{
    // One insertion per group instead of one per contact: the proxy sorts a
    // run of thousands of rows once rather than placing each on its own.
    m_gathering = false;
    // A copy again, so the loop runs over the groups present when the arrival ended.
    const QList<GroupPtr> groups = m_groups;
    for (const auto& group : groups) {
        if (auto* contacts = dynamic_cast<ContactGroupItem*>(group.get()))
            contacts->takeInGathered();
    }
}

void ContactListModel::loadGroups()
{
    const auto groups = roster::RosterManager::getInstance()->getRoster()->getGroups();
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
        if (it.value())
            m_groups.append(std::make_shared<ContactGroupItem>(this, static_cast<int>(m_groups.size()), it.value()));
    }
}

void ContactListModel::onEstablished()
{
    // The whole tree reaches the views in one reset: the rows built here
    // take in their children silently.
    beginResetModel();
    m_groups.clear();
    // The phone-book row must be row 0: getGroupPhonebookIndex and the loops starting at 1 rely on
    // it.
    m_groups.append(std::make_shared<PhoneBookGroupItem>(this));
    loadGroups();
    connectRoster();
    // Rows are marked announced only after all of them are in the list, still inside the reset.
    for (const auto& group : std::as_const(m_groups))
        group->setAnnounced(true);
    endResetModel();
    Q_EMIT notifyModelInitialized();
}

void ContactListModel::onSessionEnded(error_codes::SessionEndedCause)
{
    // Listeners hear of the coming reset while the rows still exist.
    Q_EMIT notifyModelToBeInvalidated();
    // Emptied inside a reset, so that neither proxy nor view keeps an index
    // into a released row.
    beginResetModel();
    m_gathering = false;
    // m_groups is already empty when the rows are marked unannounced; the local copy keeps them
    // alive until the slot returns.
    const QList<GroupPtr> released = std::exchange(m_groups, {});
    for (const auto& group : released)
        group->setAnnounced(false);
    endResetModel();
}

void ContactListModel::onGroupAdded(QString name)
{
    QMutexLocker locker(&m_mutex);
    // A group already shown under that name is ignored; row 0 is skipped as the phone-book row.
    for (int row = 1; row < m_groups.size(); ++row) {
        if (m_groups.at(row)->getName() == name)
            return;
    }
    const auto group = roster::RosterManager::getInstance()->getRoster()->getGroup(name);
    // An empty list means no session has been established, since onEstablished always adds the
    // phone-book row, so the group is not added.
    if (!group || m_groups.isEmpty())
        return;
    // The row takes in the group's members before it is announced with them.
    const int row = static_cast<int>(m_groups.size());
    auto item = std::make_shared<ContactGroupItem>(this, row, group);
    beginInsertRows(QModelIndex(), row, row);
    m_groups.append(item);
    endInsertRows();
    item->setAnnounced(true);
}

void ContactListModel::onGroupDeleted(QString name)
{
    QMutexLocker locker(&m_mutex);
    for (int row = 1; row < m_groups.size(); ++row) {
        if (m_groups.at(row)->getName() != name)
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        const GroupPtr released = m_groups.takeAt(row);
        released->setAnnounced(false);
        // Rows after the removed one move up, e.g. removing row 2 of five turns rows 3 and 4 into
        // 2 and 3; row 0 never moves, so renumbering starts at 1.
        for (int i = 1; i < m_groups.size(); ++i)
            m_groups.at(i)->setRow(i);
        endRemoveRows();
        return;
    }
}

} // namespace desktop_ui
