// A child row of the contact tree for one roster contact inside one group
// row. It keeps the filter and sort strings, image names and flags the view
// reads, recomputing them when the contact's name or presence changes, and
// the avatar scaled for the row mode, fetched when a view first asks for it.
#pragma once

#include "ui/contactlist/contactlistitembase.h"

#include "roster/contactgroup.h"
#include "shared_holders/contactbase.h"

#include <QByteArray>
#include <QMap>

namespace shared {
class AvatarBase;
}

namespace desktop_ui {

class ContactItem : public ContactListItemBase, private shared::ContactObserver
{
    Q_OBJECT
public:
    ContactItem(ContactListModel* model, int row, GroupItemBase* parent, std::shared_ptr<roster::Contact> contact);
    ~ContactItem() override;

    std::shared_ptr<roster::Contact> getContact() override { return m_contact; }
    QSharedPointer<QMenu> getMenu(QWidget* parent) override;
    void disconnectSignals() override;
    int type() const override { return CONTACT_ITEM_TYPE; }
    QVariant data(int role) const override;

    static void setSortCriteria(roster::RosterSortOptions sorting) { s_sorting = sorting; }
    static roster::RosterSortOptions getSortCriteria() { return s_sorting; }
    static void fillSortingMaps();
    // The sort string of a contact in the given order.
    static QString sortString(const roster::Contact& contact, roster::RosterSortOptions sorting);
    static QString filterString(const roster::Contact& contact);

public Q_SLOTS:
    void onNameUpdate(const shared::ContactBase& contact);
    void onPresenceUpdate(const shared::ContactBase& contact);
    void onAvatarDataChanged(QByteArray data);
    void onAvatarReset();
    void onSortCriteriaReset();

private:
    void contactNameUpdated(const shared::ContactBase& contact) override { onNameUpdate(contact); }
    void contactPresenceUpdated(const shared::ContactBase& contact) override { onPresenceUpdate(contact); }

private:
    // The roles a change touched; null where nobody is told (while building).
    using Changed = QList<int>*;

    void setSortString(Changed changed = nullptr);
    void setFilterString(Changed changed = nullptr);
    void connectSignals();
    void loadGatewayData(Changed changed = nullptr);
    void loadStatusData(Changed changed = nullptr);
    void loadDeviceData(Changed changed = nullptr);
    void updatePersonalMessage(Changed changed = nullptr);
    void loadAvatarData();
    // Stores one role value, noting the role in `changed` when it differs.
    void storeText(QString& slot, int role, const QString& value, Changed changed);
    void storeFlag(bool& slot, int role, bool value, Changed changed);
    // Announces this row (with the changed roles only) and, when the
    // contact went on or off line, its group row's counts.
    void notifyWithGroup(const QList<int>& roles = QList<int>());
    static QString sortString(const roster::Contact& contact, roster::RosterSortOptions sorting, int show,
                              const QString& jid);
    static QString filterString(const roster::Contact& contact, int show, const QString& jid);

    std::shared_ptr<roster::Contact> m_contact;
    std::shared_ptr<shared::AvatarBase> m_avatar;
    QMetaObject::Connection m_avatarConnection;
    // The contact's address as text and its show value, read once per change.
    QString m_jidText;
    // The sort and filter strings, which the proxy reads most: kept beside
    // the row rather than in the item's role list.
    QString m_sortString;
    QString m_filterString;
    // The other values the delegate reads, beside the row as well: the
    // image names are shared by every row in the same state.
    QString m_gatewayImage;
    QString m_statusImage;
    QString m_personalMessage;
    bool m_mobile = false;
    bool m_notifiable = false;
    int m_show = 0;
    // Whether the group rows count this contact as on line.
    bool m_online = false;
    // What the stored sort and filter strings were made from: while it stays
    // the same (a change between two on-line shows, say), they are kept.
    QString m_stringsName;
    int m_stringsShow = -1;
    int m_stringsSorting = -1;
    bool m_stringsPending = false;
    // Whether the strings made from the contact's state are out of date.
    bool stringsOutOfDate();

    static roster::RosterSortOptions s_sorting;
    static QMap<int, QString> s_statusOrder;
    static QMap<int, QString> s_communitiesOrder;
};

} // namespace desktop_ui
