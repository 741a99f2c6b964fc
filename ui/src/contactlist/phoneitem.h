// A child row of the phone-book row for one phone-book entry: its name, its
// numbers in the filter string, its preferred number as sort key and, in
// compact rows, as tool tip.
#pragma once

#include "ui/contactlist/contactlistitembase.h"

namespace desktop_ui {

class PhoneItem : public ContactListItemBase
{
    Q_OBJECT
public:
    PhoneItem(ContactListModel* model, int row, GroupItemBase* parent,
              std::shared_ptr<object_library::PhonebookEntry> entry);
    ~PhoneItem() override;

    std::shared_ptr<object_library::PhonebookEntry> getPhonebookEntry() override { return m_entry; }
    QSharedPointer<QMenu> getMenu(QWidget* parent) override;
    void disconnectSignals() override;
    int type() const override { return PHONE_ITEM_TYPE; }
    QVariant data(int role) const override;

    void setFilterString();
    void setSortString();

public Q_SLOTS:
    void onViewChanged();
    void onPhonebookEntryUpdated();

private:
    std::shared_ptr<object_library::PhonebookEntry> m_entry;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace desktop_ui
