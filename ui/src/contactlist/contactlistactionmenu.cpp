/*
 * Builds a pop-up menu of roster contacts that can be added as participants and reports the
 * address of the picked one through onContactSelected. generateContents rebuilds the entries from
 * the roster each time it is called. The triggered connection, made once in the constructor,
 * serves every later set of entries.
 */
#include "ui/contactlist/contactlistactionmenu.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "ui/contactlist/contactactionmenu.h"
#include "ui/toolkit/imagegenerator.h"

#include <QAction>
#include <QCoreApplication>
#include <QIcon>

namespace desktop_ui {

ContactListActionMenu::ContactListActionMenu(QWidget* parent, shared::JabberUser::JabberUserCapabilities capabilities)
    : SafeMenu(QCoreApplication::translate("ContactListActionMenu", "Add Participant"), parent)
    , m_capabilities(capabilities)
{
    LOG_ENTRY(MEMORY) << "ContactListActionMenu()";
    connect(this, &QMenu::triggered, this, &ContactListActionMenu::onActionTriggered);
}

ContactListActionMenu::~ContactListActionMenu()
{
    LOG_ENTRY(MEMORY) << "~ContactListActionMenu()";
}

void ContactListActionMenu::generateContents(QList<QString> excluded)
{
    // Entries are owned by the menu, so clearing deletes them.
    clear();
    QString own;
    if (const auto user = account_manager::AccountManager::getInstance()->getCurrentUser()) {
        if (user->getJabberId())
            own = user->getJabberId()->getBareJabberId();
    }
    // Contacts come from the "All" group, limited to m_capabilities and sorted by name.
    const auto contacts = roster::RosterManager::getInstance()->findContacts(
        QString(), nullptr, m_capabilities, roster::SORT_BY_NAME,
        QLatin1String(roster::RosterManager::ALL_GROUP_NAME));
    for (const auto& contact : contacts) {
        if (!contact || !contact->getJabberId())
            continue;
        const auto jid = contact->getJabberId();
        // Exclusions compare bare addresses; an entry whose full address text equals the current
        // user's bare address is left out too.
        if (excluded.contains(jid->getBareJabberId()) || jid->toString() == own)
            continue;
        const QIcon icon(ImageGenerator::getInstance()->GetPresenceCirclePixmap(contact->getShowDescription(), 8));
        // The name is shown as it is; the address travels as data.
        QAction* entry = addAction(icon, menuEntryText(contact->getName()));
        entry->setData(jid->toString());
    }
    // An empty menu is disabled rather than shown with no entries.
    setEnabled(!actions().isEmpty());
}

void ContactListActionMenu::onActionTriggered(QAction* action)
{
    if (!action)
        return;
    const QString jid = action->data().toString();
    // An action without address data emits nothing.
    if (!jid.isEmpty())
        Q_EMIT onContactSelected(jid);
}

} // namespace desktop_ui
