// The rows of the contact tree. Each row is a QObject that follows its
// sources (a roster group, a contact, the phone book) and a QStandardItem
// used only as the store of its role values; rows are never put into a
// QStandardItemModel. ContactListModel answers the view from them, and the
// group rows announce their own child changes through it.
#pragma once

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QStandardItem>
#include <QString>

#include <memory>

class QMenu;
class QWidget;

namespace object_library {
class PhonebookEntry;
}
namespace roster {
class Contact;
}

namespace desktop_ui {

class ContactListModel;
class GroupItemBase;

// Type codes answered under Qt::UserRole, and the numbered data roles.
enum ContactListItemType : int {
    CONTACT_ITEM_TYPE = 33,
    GROUP_ITEM_TYPE = 34,
    PHONE_ITEM_TYPE = 35,
};

enum ContactListRole : int {
    TYPE_ROLE = Qt::UserRole,  // 32
    AVATAR_ROLE = 36,
    NAME_ROLE = 37,
    PERSONAL_MESSAGE_ROLE = 38,
    PRESENCE_ROLE = 39,
    GATEWAY_IMAGE_ROLE = 40,
    STATUS_IMAGE_ROLE = 41,
    MOBILE_ROLE = 42,
    COMPACT_ROLE = 43,
    GROUP_NAME_ROLE = 44,
    GROUP_COUNT_ROLE = 45,
    FILTER_ROLE = 47,
    SORT_ROLE = 48,
    PHONE_NUMBER_ROLE = 49,
    JID_ROLE = 50,
    NOTIFIABLE_ROLE = 51,
    BOT_ROLE = 52,
    GROUP_ONLINE_COUNT_ROLE = 53,
};

class ContactListItemBase : public QObject, public QStandardItem
{
    Q_OBJECT
public:
    ContactListItemBase(ContactListModel* model, int row, GroupItemBase* parent);
    ~ContactListItemBase() override;

    virtual std::shared_ptr<roster::Contact> getContact() { return nullptr; }
    virtual std::shared_ptr<object_library::PhonebookEntry> getPhonebookEntry() { return nullptr; }
    virtual void updateContactsCounts(int const&) {}
    virtual QSharedPointer<QMenu> getMenu(QWidget* parent) = 0;
    virtual void disconnectSignals() {}

    GroupItemBase* getParent() const;
    ContactListModel* getModel() const { return m_model; }
    int getRow() const { return m_row; }
    void setRow(int row) { m_row = row; }
    QModelIndex getIndex() const;
    // Announces a change of this one row; with roles, of those roles only.
    void notifyDataChanged(const QList<int>& roles = QList<int>());

    static void setCompactView(bool compact) { s_compactView = compact; }
    static bool isCompactView() { return s_compactView; }

public Q_SLOTS:
    // The group row is going: forgets it and stops following the sources.
    void onParentDestroy();

protected:
    // The item's own role store, bypassing the overrides of data().
    QVariant stored(int role) const { return QStandardItem::data(role); }

private:
    // Cleared when the group row goes. The group row tells its children as
    // it goes (onParentDestroy); the guard covers a row it had already let
    // go, without a connection per row for a roster of thousands.
    QPointer<GroupItemBase> m_parent;
    ContactListModel* m_model;
    int m_row;
    static bool s_compactView;
};

// A top-level row with child rows. Its child changes are announced to the
// views only once the model holds the row itself: while the row is being
// built (inside the model's reset at sign-in, or before the model announces
// a new group row) the children are taken in silently and reach the views
// with the row.
class GroupItemBase : public ContactListItemBase
{
    Q_OBJECT
public:
    using ItemPtr = std::shared_ptr<ContactListItemBase>;

    GroupItemBase(ContactListModel* model, int row);
    ~GroupItemBase() override;

    virtual QString getName() const = 0;
    const QList<ItemPtr>& getItems() const { return m_items; }

    // Set by the model once the views know this row.
    void setAnnounced(bool announced) { m_announced = announced; }
    bool isAnnounced() const { return m_announced; }

protected:
    // Appends children made by `make(row)` for rows count() .. count()+n-1,
    // announcing them as one run; a null result is skipped.
    template <typename Make>
    void appendChildren(int n, Make make);
    // Takes out the child at `row` and renumbers those after it.
    void removeChild(int row);
    // Takes out every child.
    void removeAllChildren();

    QMutex m_mutex;

private:
    void beginInsert(int first, int last);
    void endInsert();

    QList<ItemPtr> m_items;
    bool m_announced = false;
};

template <typename Make>
void GroupItemBase::appendChildren(int n, Make make)
{
    if (n <= 0)
        return;
    const int first = m_items.size();
    QList<ItemPtr> made;
    made.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (ItemPtr item = make(first + static_cast<int>(made.size()), i))
            made.append(std::move(item));
    }
    if (made.isEmpty())
        return;
    beginInsert(first, first + static_cast<int>(made.size()) - 1);
    m_items.append(made);
    endInsert();
}

} // namespace desktop_ui
