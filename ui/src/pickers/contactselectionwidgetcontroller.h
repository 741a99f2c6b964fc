// The contact picker's logic: fills the two lists, moves contacts between
// them, and follows the roster and the presences of its contacts while it
// lives. Contacts are keyed by the text of their bare address; the chosen
// ones are handed out in ascending order of that key.
#pragma once

#include "ui/pickers/contactselectionwidget.h"
#include "object_library/availabilitydata.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>

#include <memory>

class QListWidget;
class QListWidgetItem;

namespace object_library {
class JabberId;
}
namespace roster {
class Contact;
}
namespace shared {
class ContactBase;
}

namespace desktop_ui {


class ContactSelectionWidgetController : public QObject
{
    Q_OBJECT
public:
    using ContactPtr = std::shared_ptr<shared::ContactBase>;
    using ContactList = QList<ContactPtr>;
    using PresenceList = QList<object_library::PresenceStatusEnum>;

    static constexpr int DEFAULT_UPPER_LIMIT = 65535;

    explicit ContactSelectionWidgetController(ContactSelectionWidget* view);
    ~ContactSelectionWidgetController() override;

    // Fills the picker anew with the contacts (ordered by network), keeping
    // those in a held-back presence out of both lists. A contact that arrives
    // later (added to the roster, or back from a held-back presence) is shown
    // only when it has every bit of the capability mask (0: everybody);
    // until then it waits, still followed, with the held-back ones.
    void initialize(ContactList contacts, PresenceList heldBack, bool gatewayIcons, unsigned long capabilities = 0);
    // Moves the offered ones among the contacts into the selection.
    void selectContacts(ContactList contacts);
    ContactList getSelectedContacts() const;
    void setSelectedUpperLimit(int limit);
    int selectedUpperLimit() const { return m_upperLimit; }
    void clearFocus();
    // Empties both lists and forgets every contact and connection.
    void cleanup();

    // The keys of the three sets, for the windows' own checks.
    QStringList availableKeys() const { return m_available.keys(); }
    QStringList heldBackKeys() const { return m_heldBack.keys(); }
    ContactSelectionWidget* view() const { return m_view; }

Q_SIGNALS:
    // The size of the selected set, after every change of that set.
    void selectedContactsChanged(int count);

public Q_SLOTS:
    void on_buttonAddContact_clicked();
    void on_buttonRemoveContact_clicked();
    void on_listAvailableContacts_itemSelectionChanged();
    void on_listSelectedContacts_itemSelectionChanged();
    void on_contact_presenceUpdated(const shared::ContactBase& contact);
    void onAddContact(QListWidgetItem* item);
    void onRemoveContact(QListWidgetItem* item);
    void onContactAddedToRoster(std::shared_ptr<roster::Contact> contact);
    void onContactRemovedFromRoster(std::shared_ptr<object_library::JabberId> jid);

private:
    static QString keyOf(const shared::ContactBase& contact);
    QIcon presenceIcon(const shared::ContactBase& contact);
    QListWidgetItem* createItem(const ContactPtr& contact);
    void follow(const ContactPtr& contact);
    bool offered(const ContactPtr& contact) const;
    void addNewContact(const ContactPtr& contact);
    void insertNewContactInOrder(const ContactPtr& contact);
    ContactList sortContact(const ContactList& contacts) const;
    QListWidgetItem* getJabberIdItem(QListWidget* list, const QString& key) const;
    QListWidgetItem* takeJabberIdItem(QListWidget* list, const QString& key);
    void placeRow(QListWidget* list, QListWidgetItem* item, int row);
    void deleteRow(QListWidget* list, const QString& key);
    bool isHeldBack(int show) const;
    void announceSelection(int before);

    QPointer<ContactSelectionWidget> m_view;
    QMap<QString, ContactPtr> m_available;
    QMap<QString, ContactPtr> m_selected;
    QMap<QString, ContactPtr> m_heldBack;
    // Each list's rows by key, beside the rows' own order.
    QHash<QString, QListWidgetItem*> m_availableRows;
    QHash<QString, QListWidgetItem*> m_selectedRows;
    PresenceList m_heldBackPresences;
    QHash<QString, QIcon> m_icons;
    int m_upperLimit = DEFAULT_UPPER_LIMIT;
    bool m_gatewayIcons = false;
    unsigned long m_capabilities = 0;
    bool m_rosterConnected = false;
};

} // namespace desktop_ui
