/*
 * Keeps each contact in one of three key-ordered maps (offered, chosen, held back) and mirrors the
 * first two as rows of the view's two lists. Each list also has a hash from key to row, so rows
 * are found without scanning. initialize fills the maps and joins the roster signals. Button
 * clicks and double-clicks move rows and map entries together, while roster and presence signals
 * add, drop, move or refresh rows. Changes to the chosen set are reported through
 * selectedContactsChanged.
 */
#include "ui/pickers/contactselectionwidgetcontroller.h"

#include "ui/pickers/contactselectionwidget.h"
#include "ui/toolkit/imagegenerator.h"

#include "gateway_manager/gateway.h"
#include "gateway_manager/gatewaymanager.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "shared_holders/contactbase.h"

#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace desktop_ui {

// A null view leaves the controller unparented and unconnected, and every other method then
// returns early through its m_view check. Otherwise the view becomes the Qt parent, so the
// controller is deleted with it. The four list and button signals are routed here, and
// double-clicks reuse the button paths.
ContactSelectionWidgetController::ContactSelectionWidgetController(ContactSelectionWidget* view)
    : m_view(view)
{
    LOG_ENTRY(MEMORY) << "ContactSelectionWidgetController()";
    if (!view)
        return;
    setParent(view);
    connect(view->buttonAddContact, &QPushButton::clicked, this,
            &ContactSelectionWidgetController::on_buttonAddContact_clicked);
    connect(view->listAvailableContacts, &QListWidget::itemDoubleClicked, this,
            &ContactSelectionWidgetController::onAddContact);
    connect(view->buttonRemoveContact, &QPushButton::clicked, this,
            &ContactSelectionWidgetController::on_buttonRemoveContact_clicked);
    connect(view->listSelectedContacts, &QListWidget::itemDoubleClicked, this,
            &ContactSelectionWidgetController::onRemoveContact);
    connect(view->listAvailableContacts, &QListWidget::itemSelectionChanged, this,
            &ContactSelectionWidgetController::on_listAvailableContacts_itemSelectionChanged);
    connect(view->listSelectedContacts, &QListWidget::itemSelectionChanged, this,
            &ContactSelectionWidgetController::on_listSelectedContacts_itemSelectionChanged);
}

ContactSelectionWidgetController::~ContactSelectionWidgetController()
{
    LOG_ENTRY(MEMORY) << "~ContactSelectionWidgetController()";
}

// The bare address string is the key used in all three maps, in both row hashes and in each row's
// Qt::UserRole data. A contact without an address yields an empty key, which is why callers check
// getJabberId first.
QString ContactSelectionWidgetController::keyOf(const shared::ContactBase& contact)
{
    const auto jid = contact.getJabberId();
    return jid ? jid->getBareJabberId() : QString();
}

// Icons are cached per network description and presence text. Without gateway icons the network
// part is left out of the key, so all networks share one 8-pixel presence circle per presence. The
// newline separator keeps the two parts of the key apart. initialize empties m_icons because the
// same key maps to a different icon when m_gatewayIcons changes.
QIcon ContactSelectionWidgetController::presenceIcon(const shared::ContactBase& contact)
{
    const QString show = contact.getShowDescription();
    const QString gateway = contact.getGateway().getDescription();
    const QString cacheKey = (m_gatewayIcons ? gateway : QString()) + QLatin1Char('\n') + show;
    auto found = m_icons.constFind(cacheKey);
    if (found != m_icons.constEnd())
        return found.value();
    const QIcon icon = m_gatewayIcons ? ImageGenerator::getInstance()->GetPresenceIcon(gateway, show)
                                      : QIcon(ImageGenerator::getInstance()->GetPresenceCirclePixmap(show, 8));
    m_icons.insert(cacheKey, icon);
    return icon;
}

// Builds a row that can be selected but not edited and carries the key in Qt::UserRole for the
// click handlers. A contact without an address gives nullptr. The caller takes ownership of the
// row.
QListWidgetItem* ContactSelectionWidgetController::createItem(const ContactPtr& contact)
{
    if (!contact || !contact->getJabberId())
        return nullptr;
    auto* item = new QListWidgetItem(contact->getName());
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setData(Qt::UserRole, keyOf(*contact));
    item->setIcon(presenceIcon(*contact));
    return item;
}

// Name and presence changes both go to one slot. Qt::UniqueConnection lets this run again for a
// contact that is already followed, as insertNewContactInOrder does on every call, without the
// slot firing twice.
void ContactSelectionWidgetController::follow(const ContactPtr& contact)
{
    connect(contact.get(), &shared::ContactBase::notifyPresenceUpdated, this,
            &ContactSelectionWidgetController::on_contact_presenceUpdated, Qt::UniqueConnection);
    connect(contact.get(), &shared::ContactBase::notifyNameUpdated, this,
            &ContactSelectionWidgetController::on_contact_presenceUpdated, Qt::UniqueConnection);
}

// Consulted only for contacts placed by insertNewContactInOrder; the initial fill in addNewContact
// does not check it.
bool ContactSelectionWidgetController::offered(const ContactPtr& contact) const
{
    return m_capabilities == 0 || contact->hasCapability(m_capabilities);
}

// Compares the raw presence value with each held-back presence in turn; with an empty list, no
// contact is held back.
bool ContactSelectionWidgetController::isHeldBack(int show) const
{
    for (const auto& presence : m_heldBackPresences) {
        if (presence.getValue() == show)
            return true;
    }
    return false;
}

// Any row outside 0..count-1, including -1, appends. The row is also recorded under its key in the
// hash of the list it lands in.
void ContactSelectionWidgetController::placeRow(QListWidget* list, QListWidgetItem* item, int row)
{
    if (row < 0 || row >= list->count())
        list->addItem(item);
    else
        list->insertItem(row, item);
    (list == m_view->listAvailableContacts ? m_availableRows : m_selectedRows)
        .insert(item->data(Qt::UserRole).toString(), item);
}

// The icon cache is dropped before cleanup because the gateway-icon choice may differ from the
// last fill. cleanup also empties the held-back presences, so the new ones are stored after it.
// Updates are paused on the offered list while rows are appended one by one. The initial contacts
// go through addNewContact, which applies the held-back presences but not the capability mask.
void ContactSelectionWidgetController::initialize(ContactList contacts, PresenceList heldBack, bool gatewayIcons,
                                                  unsigned long capabilities)
{
    m_gatewayIcons = gatewayIcons;
    m_icons.clear();
    cleanup();
    m_heldBackPresences = std::move(heldBack);
    m_capabilities = capabilities;
    if (m_view)
        m_view->listAvailableContacts->setUpdatesEnabled(false);
    for (const auto& contact : sortContact(contacts))
        addNewContact(contact);
    if (m_view)
        m_view->listAvailableContacts->setUpdatesEnabled(true);
    auto* roster = roster::RosterManager::getInstance();
    connect(roster, &roster::RosterManager::notifyContactAdded, this,
            &ContactSelectionWidgetController::onContactAddedToRoster, Qt::UniqueConnection);
    connect(roster, &roster::RosterManager::notifyContactRemoved, this,
            &ContactSelectionWidgetController::onContactRemovedFromRoster, Qt::UniqueConnection);
    m_rosterConnected = true;
}

// Groups contacts by network: the home network kind comes first, then each further kind in the
// order the gateway manager lists them. Input order is kept within a group. A null entry, or a
// contact whose network matches none of these kinds, is left out. Example: kinds [home, A, B] and
// input [b1, h1, a1, h2] give [h1, h2, a1, b1].
ContactSelectionWidgetController::ContactList
ContactSelectionWidgetController::sortContact(const ContactList& contacts) const
{
    QList<int> kinds{shared::VELMORA_GATEWAY};
    for (const auto& gateway : gateway_manager::GatewayManager::getInstance()->getGateways()) {
        if (gateway && !kinds.contains(gateway->getKind().getValue()))
            kinds.append(gateway->getKind().getValue());
    }
    QHash<int, int> place;
    for (int i = 0; i < kinds.size(); ++i)
        place.insert(kinds.at(i), i);
    QList<ContactList> buckets(kinds.size());
    for (const auto& contact : contacts) {
        if (!contact)
            continue;
        const auto found = place.constFind(contact->getGateway().getValue());
        if (found != place.constEnd())
            buckets[found.value()].append(contact);
    }
    ContactList ordered;
    ordered.reserve(contacts.size());
    for (const auto& bucket : buckets)
        ordered.append(bucket);
    return ordered;
}

// A key already known in any set is ignored. A held-back presence parks the contact out of sight;
// otherwise it is appended at the end, relying on sortContact's order. The contact is followed in
// both cases, so a later presence change can bring it in.
void ContactSelectionWidgetController::addNewContact(const ContactPtr& contact)
{
    if (!contact || !contact->getJabberId() || !m_view)
        return;
    const QString key = keyOf(*contact);
    if (m_available.contains(key) || m_selected.contains(key) || m_heldBack.contains(key))
        return;
    if (isHeldBack(contact->getShowValue())) {
        m_heldBack.insert(key, contact);
    } else {
        placeRow(m_view->listAvailableContacts, createItem(contact), -1);
        m_available.insert(key, contact);
    }
    follow(contact);
}

// Places a contact that arrives later. A stale held-back entry is dropped first, then re-added if
// the contact is still in a held-back presence or lacks the capabilities. The scan looks for the
// first row of the same network whose name does not sort before this one, ignoring case. Failing
// that, it takes the first row of another network after the last row of its own; failing both, the
// row is appended.
void ContactSelectionWidgetController::insertNewContactInOrder(const ContactPtr& contact)
{
    if (!contact || !contact->getJabberId() || !m_view)
        return;
    const QString key = keyOf(*contact);
    if (m_available.contains(key) || m_selected.contains(key))
        return;
    m_heldBack.remove(key);
    follow(contact);
    if (isHeldBack(contact->getShowValue()) || !offered(contact)) {
        m_heldBack.insert(key, contact);
        return;
    }
    QListWidget* list = m_view->listAvailableContacts;
    const int kind = contact->getGateway().getValue();
    const QString name = contact->getName();
    bool passedOwnNetwork = false;
    int at = -1;
    // Example: rows are Bob(N1), Dan(N1), Eve(N2). Carl of N1 passes Bob and stops at Dan, giving
    // row 1. Zed of N1 passes Bob and Dan and stops at Eve, giving row 2. A contact of a network
    // with no rows never sets passedOwnNetwork and is appended.
    for (int row = 0; row < list->count() && at < 0; ++row) {
        // Rows are matched back to contacts through their key; a row with no entry in m_available
        // is skipped.
        const ContactPtr shown = m_available.value(list->item(row)->data(Qt::UserRole).toString());
        if (!shown)
            continue;
        if (shown->getGateway().getValue() == kind) {
            if (QString::compare(name, shown->getName(), Qt::CaseInsensitive) <= 0)
                at = row;
            else
                passedOwnNetwork = true;
        } else if (passedOwnNetwork) {
            at = row;
        }
    }
    placeRow(list, createItem(contact), at);
    m_available.insert(key, contact);
}

// Only keys currently offered move; chosen, held-back and unknown contacts are skipped. The upper
// limit is not checked here. The signal is sent once, and only if the chosen count changed.
void ContactSelectionWidgetController::selectContacts(ContactList contacts)
{
    if (!m_view)
        return;
    const int before = m_selected.size();
    for (const auto& contact : contacts) {
        if (!contact || !contact->getJabberId())
            continue;
        const QString key = keyOf(*contact);
        if (!m_available.contains(key))
            continue;
        if (QListWidgetItem* item = takeJabberIdItem(m_view->listAvailableContacts, key)) {
            placeRow(m_view->listSelectedContacts, item, -1);
            m_selected.insert(key, contact);
        }
        m_available.remove(key);
    }
    if (m_selected.size() != before)
        Q_EMIT selectedContactsChanged(int(m_selected.size()));
}

ContactSelectionWidgetController::ContactList ContactSelectionWidgetController::getSelectedContacts() const
{
    // QMap keeps its keys in ascending order.
    return m_selected.values();
}

void ContactSelectionWidgetController::setSelectedUpperLimit(int limit)
{
    m_upperLimit = limit;
}

void ContactSelectionWidgetController::clearFocus()
{
    if (!m_view)
        return;
    m_view->listAvailableContacts->clearFocus();
    m_view->listSelectedContacts->clearFocus();
}

// The row hashes are emptied right after the lists free their rows. Every connection from any
// known contact to this controller is cut, which covers both followed signals. The roster is
// disconnected only when initialize joined it. No selectedContactsChanged is sent.
void ContactSelectionWidgetController::cleanup()
{
    if (m_view) {
        m_view->listAvailableContacts->clear();
        m_view->listSelectedContacts->clear();
        m_view->buttonAddContact->setEnabled(false);
        m_view->buttonRemoveContact->setEnabled(false);
    }
    m_availableRows.clear();
    m_selectedRows.clear();
    for (const auto* set : {&m_available, &m_selected, &m_heldBack}) {
        for (const auto& contact : *set) {
            if (contact)
                disconnect(contact.get(), nullptr, this, nullptr);
        }
    }
    if (m_rosterConnected) {
        auto* roster = roster::RosterManager::getInstance();
        disconnect(roster, &roster::RosterManager::notifyContactAdded, this,
                   &ContactSelectionWidgetController::onContactAddedToRoster);
        disconnect(roster, &roster::RosterManager::notifyContactRemoved, this,
                   &ContactSelectionWidgetController::onContactRemovedFromRoster);
        m_rosterConnected = false;
    }
    m_available.clear();
    m_selected.clear();
    m_heldBack.clear();
    m_heldBackPresences.clear();
}

// Looks the row up in the hash of the given list; any list other than the offered one uses the
// chosen-list hash.
QListWidgetItem* ContactSelectionWidgetController::getJabberIdItem(QListWidget* list, const QString& key) const
{
    if (!list || !m_view)
        return nullptr;
    return (list == m_view->listAvailableContacts ? m_availableRows : m_selectedRows).value(key, nullptr);
}

// Removes the key from the row hash and the row from the list, handing the item to the caller. A
// key with no row gives nullptr and leaves the list untouched.
QListWidgetItem* ContactSelectionWidgetController::takeJabberIdItem(QListWidget* list, const QString& key)
{
    if (!list || !m_view)
        return nullptr;
    QListWidgetItem* item = (list == m_view->listAvailableContacts ? m_availableRows : m_selectedRows).take(key);
    if (!item)
        return nullptr;
    return list->takeItem(list->row(item));
}

// An unknown key gives nullptr, so nothing is deleted.
void ContactSelectionWidgetController::deleteRow(QListWidget* list, const QString& key)
{
    delete takeJabberIdItem(list, key);
}

// Sends the signal only when the chosen count differs from the count taken before the change.
void ContactSelectionWidgetController::announceSelection(int before)
{
    if (m_selected.size() != before)
        Q_EMIT selectedContactsChanged(int(m_selected.size()));
}

// Moves every highlighted offered row, with its map entry, to the end of the chosen list and
// clears its highlight there. The signal is sent even when nothing moved. The upper limit is
// enforced only through the button's enabled state.
void ContactSelectionWidgetController::on_buttonAddContact_clicked()
{
    if (!m_view)
        return;
    QListWidget* from = m_view->listAvailableContacts;
    for (QListWidgetItem* item : from->selectedItems()) {
        const QString key = item->data(Qt::UserRole).toString();
        QListWidgetItem* taken = takeJabberIdItem(from, key);
        if (!taken)
            continue;
        taken->setSelected(false);
        placeRow(m_view->listSelectedContacts, taken, -1);
        m_selected.insert(key, m_available.take(key));
    }
    Q_EMIT selectedContactsChanged(int(m_selected.size()));
    m_view->repaint();
}

// The reverse move: returned rows are appended to the end of the offered list, not put back in
// network and name order.
void ContactSelectionWidgetController::on_buttonRemoveContact_clicked()
{
    if (!m_view)
        return;
    QListWidget* from = m_view->listSelectedContacts;
    for (QListWidgetItem* item : from->selectedItems()) {
        const QString key = item->data(Qt::UserRole).toString();
        QListWidgetItem* taken = takeJabberIdItem(from, key);
        if (!taken)
            continue;
        taken->setSelected(false);
        placeRow(m_view->listAvailableContacts, taken, -1);
        m_available.insert(key, m_selected.take(key));
    }
    m_view->repaint();
    Q_EMIT selectedContactsChanged(int(m_selected.size()));
}

// Double-clicks obey the button's enabled state, so the upper limit holds for them too.
void ContactSelectionWidgetController::onAddContact(QListWidgetItem*)
{
    if (m_view && m_view->buttonAddContact->isEnabled())
        on_buttonAddContact_clicked();
}

void ContactSelectionWidgetController::onRemoveContact(QListWidgetItem*)
{
    if (m_view && m_view->buttonRemoveContact->isEnabled())
        on_buttonRemoveContact_clicked();
}

// Add is enabled only while at least one row is highlighted and the highlighted rows plus the
// chosen ones fit the limit. Example: with a limit of 5 and 3 chosen, 2 highlighted rows keep Add
// enabled and 3 disable it.
void ContactSelectionWidgetController::on_listAvailableContacts_itemSelectionChanged()
{
    if (!m_view)
        return;
    const int highlighted = int(m_view->listAvailableContacts->selectedItems().size());
    m_view->buttonAddContact->setEnabled(highlighted > 0 && highlighted + m_selected.size() <= m_upperLimit);
}

// Remove needs only one highlighted chosen row; there is no lower limit.
void ContactSelectionWidgetController::on_listSelectedContacts_itemSelectionChanged()
{
    if (!m_view)
        return;
    m_view->buttonRemoveContact->setEnabled(!m_view->listSelectedContacts->selectedItems().isEmpty());
}

// A contact new to the roster is placed in order, subject to the held-back presences and the
// capability mask.
void ContactSelectionWidgetController::onContactAddedToRoster(std::shared_ptr<roster::Contact> contact)
{
    insertNewContactInOrder(contact);
}

// The row is deleted from whichever list holds the key, and the entry is dropped. Only a removal
// from the chosen set can send the signal. A key in none of the sets changes nothing.
void ContactSelectionWidgetController::onContactRemovedFromRoster(std::shared_ptr<object_library::JabberId> jid)
{
    if (!jid || !m_view)
        return;
    const QString key = jid->getBareJabberId();
    if (m_available.contains(key)) {
        deleteRow(m_view->listAvailableContacts, key);
        m_available.remove(key);
    } else if (m_selected.contains(key)) {
        const int before = m_selected.size();
        deleteRow(m_view->listSelectedContacts, key);
        m_selected.remove(key);
        announceSelection(before);
    } else {
        m_heldBack.remove(key);
    }
}

// Handles both presence and name changes. Entering a held-back presence moves the contact out of
// either list into m_heldBack. Leaving one re-inserts the contact in order, preferring the
// roster's current object for the address. Otherwise the row is refreshed in place.
void ContactSelectionWidgetController::on_contact_presenceUpdated(const shared::ContactBase& contact)
{
    const auto jid = contact.getJabberId();
    if (!jid) {
        LOG_ENTRY(ERROR) << "ContactSelectionWidgetController: contact without jabber id on_contact_presenceUpdated";
        return;
    }
    if (!m_view)
        return;
    const QString key = jid->getBareJabberId();
    const int show = contact.getShowValue();

    if (isHeldBack(show)) {
        if (m_available.contains(key)) {
            deleteRow(m_view->listAvailableContacts, key);
            m_heldBack.insert(key, m_available.take(key));
        }
        if (m_selected.contains(key)) {
            const int before = m_selected.size();
            deleteRow(m_view->listSelectedContacts, key);
            m_heldBack.insert(key, m_selected.take(key));
            announceSelection(before);
        }
        return;
    }

    if (m_heldBack.contains(key)) {
        const ContactPtr kept = m_heldBack.take(key);
        ContactPtr fresh = roster::RosterManager::getInstance()->getContact(jid);
        insertNewContactInOrder(fresh ? fresh : kept);
        return;
    }

    const bool available = m_available.contains(key);
    if (!available && !m_selected.contains(key))
        return;
    QListWidget* list = available ? m_view->listAvailableContacts : m_view->listSelectedContacts;
    QListWidgetItem* row = getJabberIdItem(list, key);
    if (!row)
        return;
    const QString name = contact.getName();
    // The name comparison ignores case, so a change of case alone keeps the old text and position.
    if (row->text().compare(name, Qt::CaseInsensitive) != 0) {
        if (available) {
            // A new name: the contact moves to its place under it.
            const ContactPtr kept = m_available.take(key);
            deleteRow(list, key);
            ContactPtr fresh = roster::RosterManager::getInstance()->getContact(jid);
            insertNewContactInOrder(fresh ? fresh : kept);
            return;
        }
        // A chosen contact stays chosen, under its new name.
        row->setText(name);
    }
    // The icon is refreshed for every change that reaches this point, including a renamed chosen
    // row.
    row->setIcon(presenceIcon(contact));
}

} // namespace desktop_ui
