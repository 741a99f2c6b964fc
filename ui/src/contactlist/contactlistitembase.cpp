/*
 * Backs the contact tree's rows. Each row derives its model index from its group row and row
 * number. Change notices go through ContactListModel. Group rows own their children through shared
 * pointers. Inserts and removals reach the views only once the model has announced the group row
 * itself.
 */
#include "ui/contactlist/contactlistitembase.h"

#include "ui/contactlist/contactlistmodel.h"

namespace desktop_ui {

bool ContactListItemBase::s_compactView = false;

ContactListItemBase::ContactListItemBase(ContactListModel* model, int row, GroupItemBase* parent)
    : m_parent(parent)
    , m_model(model)
    , m_row(row)
{
}

ContactListItemBase::~ContactListItemBase() = default;

QModelIndex ContactListItemBase::getIndex() const
{
    // A row without a model has no index. A child's index is built under its group row's own
    // index, so it follows the group wherever that row sits.
    if (!m_model)
        return QModelIndex();
    if (m_parent)
        return m_model->index(m_row, 0, m_parent->getIndex());
    return m_model->index(m_row, 0, QModelIndex());
}

void ContactListItemBase::notifyDataChanged(const QList<int>& roles)
{
    // A group row checks its own announced flag; a child checks its group's. A child whose group
    // is gone has no group to check, so it stays silent.
    const GroupItemBase* group = m_parent ? m_parent.data() : dynamic_cast<const GroupItemBase*>(this);
    if (!m_model || !group || !group->isAnnounced())
        return;
    // Rows of a group the views don't know yet send nothing.
    m_model->emitDataChanged(getIndex(), roles);
}

void ContactListItemBase::onParentDestroy()
{
    // During ~GroupItemBase the group's QObject part still exists, so the QPointer alone would not
    // yet be cleared. Clearing it here keeps the child from reaching a group that is being torn
    // down.
    m_parent = nullptr;
    disconnectSignals();
}

GroupItemBase* ContactListItemBase::getParent() const
{
    return m_parent.data();
}

GroupItemBase::GroupItemBase(ContactListModel* model, int row)
    : ContactListItemBase(model, row, nullptr)
{
}

GroupItemBase::~GroupItemBase()
{
    for (const auto& item : std::as_const(m_items))
        item->onParentDestroy();
    m_items.clear();
}

void GroupItemBase::beginInsert(int first, int last)
{
    // Both halves test the same condition, so appendChildren always gets a matching pair or
    // neither.
    if (m_announced && getModel())
        getModel()->beginInsertRows(getIndex(), first, last);
}

void GroupItemBase::endInsert()
{
    if (m_announced && getModel())
        getModel()->endInsertRows();
}

void GroupItemBase::removeChild(int row)
{
    if (row < 0 || row >= m_items.size())
        return;
    const bool announce = m_announced && getModel();
    // The going row stops following its sources first, so it sends no notices while its removal is
    // under way.
    m_items.at(row)->disconnectSignals();
    if (announce)
        getModel()->beginRemoveRows(getIndex(), row, row);
    // The taken item stays alive until the function returns, after endRemoveRows, so it is
    // destroyed only once the views have been told. Example: removing row 1 of 4 renumbers the old
    // rows 2 and 3 to 1 and 2.
    const ItemPtr released = m_items.takeAt(row);
    for (int i = row; i < m_items.size(); ++i)
        m_items.at(i)->setRow(i);
    if (announce)
        getModel()->endRemoveRows();
}

void GroupItemBase::removeAllChildren()
{
    if (m_items.isEmpty())
        return;
    const bool announce = m_announced && getModel();
    for (const auto& item : std::as_const(m_items))
        item->disconnectSignals();
    if (announce)
        getModel()->beginRemoveRows(getIndex(), 0, static_cast<int>(m_items.size()) - 1);
    // The old list is held until after endRemoveRows. Example: with 5 children, rows 0 to 4 are
    // announced as one removal.
    const QList<ItemPtr> released = std::exchange(m_items, {});
    if (announce)
        getModel()->endRemoveRows();
}

} // namespace desktop_ui
