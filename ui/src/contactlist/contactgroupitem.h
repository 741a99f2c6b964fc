// A top-level row of the contact tree for one roster group, the pseudo-group
// "All" (every contact) included, with one child row per member.
#pragma once

#include "ui/contactlist/contactlistitembase.h"

#include <QSet>

namespace object_library {
class JabberId;
}
namespace roster {
class ContactGroup;
}

namespace desktop_ui {

class ContactGroupItem : public GroupItemBase
{
    Q_OBJECT
public:
    ContactGroupItem(ContactListModel* model, int row, std::shared_ptr<roster::ContactGroup> group);
    ~ContactGroupItem() override;

    void updateContactsCounts(int const&) override {}
    QSharedPointer<QMenu> getMenu(QWidget* parent) override;
    QString getName() const override;
    int type() const override { return GROUP_ITEM_TYPE; }
    QVariant data(int role) const override;

    std::shared_ptr<roster::ContactGroup> getGroup() const { return m_group; }
    // Makes the rows of the contacts gathered while the roster arrived.
    void takeInGathered();
    bool isAllGroup() const { return m_isAll; }

public Q_SLOTS:
    void onContactAdded(std::shared_ptr<roster::Contact> contact);
    void onContactRemoved(std::shared_ptr<roster::Contact> contact);
    void onContactRemoved(std::shared_ptr<object_library::JabberId> jid);

private:
    void loadContacts();
    void removeByJidText(const QString& jid);

    std::shared_ptr<roster::ContactGroup> m_group;
    bool m_isAll = false;
    // The contacts that have a row here, so that none gets a second one.
    QSet<const roster::Contact*> m_members;
    // Contacts added while the model gathers them, without rows yet.
    QList<std::shared_ptr<roster::Contact>> m_gathered;
};

} // namespace desktop_ui
