// The item model behind the contact tree: the phone-book row first, then one
// row per roster group ("All" included), each with its child rows. It builds
// the rows when the session is established and drops them when it ends,
// both inside one model reset, follows the roster's new and deleted groups,
// answers the view from the rows and turns a file dropped onto a contact or
// a group into the window that sends it.
#pragma once

#include "ui/contactlist/contactlistitembase.h"

#include "error_codes/errorcodes.h"

#include <QAbstractItemModel>
#include <QList>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>

namespace shared {
class ContactBase;
}

namespace desktop_ui {

class ContactListModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    using ItemPtr = std::shared_ptr<ContactListItemBase>;
    using GroupPtr = std::shared_ptr<GroupItemBase>;
    using Recipients = QList<std::shared_ptr<shared::ContactBase>>;

    ContactListModel();
    ~ContactListModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    bool isEmpty() const { return m_groups.isEmpty(); }
    ItemPtr getItem(const QModelIndex& index) const;
    QModelIndex getGroupAllIndex() const;
    QModelIndex getGroupPhonebookIndex() const { return index(0, 0, QModelIndex()); }
    // Announces a change of one row; with roles, of those roles only.
    void emitDataChanged(const QModelIndex& index, const QList<int>& roles = QList<int>());
    void setIsDragFile(bool dragging) { m_dragFile = dragging; }
    // While a roster arrives, the group rows gather their new contacts and
    // take them in as one run at its end.
    bool isGatheringContacts() const { return m_gathering; }
    bool isDragFile() const { return m_dragFile; }

Q_SIGNALS:
    void notifyModelInitialized();
    void notifyModelToBeInvalidated();

public Q_SLOTS:
    void onEstablished();
    void onSessionEnded(error_codes::SessionEndedCause cause);
    void onGroupDeleted(QString group);
    void onGroupAdded(QString group);
    void onRosterArrivalStarted();
    void onRosterArrivalEnded();
    // The controller's resets, passed to every contact row.
    void onResetAvatar();
    void onResetSortCriteria();

private:
    friend class GroupItemBase;
    friend class ContactListItemBase;

    void loadGroups();
    GroupItemBase* groupAt(int row) const;
    void connectRoster();

    QList<GroupPtr> m_groups;
    QMutex m_mutex;
    bool m_dragFile = false;
    bool m_rosterConnected = false;
    bool m_gathering = false;
    QList<QMetaObject::Connection> m_sessionConnections;
};

} // namespace desktop_ui
