/*
 * Builds the contact list's context menus and carries out their entries: one for a roster group,
 * one for a phone-book entry, one for the list itself and one for a multiple selection. The group
 * and phone menus hand their actions to a separate handler that keeps the group or entry; the
 * other two menus handle their own actions. Most entries open windows through
 * OpenWindowsController or start chats and calls. The selection menu also copies contacts into a
 * group, and removes them from the roster after asking.
 */
#include "ui/contactlist/contactlistmenus.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "logging/logmanager.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "object_library/phonebookentry.h"
#include "roster/contact.h"
#include "roster/contactgroup.h"
#include "roster/roster.h"
#include "roster/rostermanager.h"
#include "ui/chat/chatwindowcontroller.h"
#include "ui/calls/callwindowmanager.h"
#include "ui/shell/openwindowscontroller.h"
#include "ui/toolkit/displaytoolkit.h"

#include <QAction>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPushButton>

namespace desktop_ui {

namespace {

// Capability masks. They are passed as the capability argument of findContacts, and the conference
// one to the current user's hasCapability.
constexpr unsigned long kGroupchatCapability = 0x4;
constexpr unsigned long kFilesAndMessagesCapability = 0x40;
constexpr unsigned long kConferenceCallCapability = 0x10;
// More members than this go to the selection window first.
constexpr int kDirectGroupchatMembers = 5;

// Looks a text up at run time in the given translation context. The texts marked with
// QT_TRANSLATE_NOOP below are translated through it.
QString translated(const char* context, const char* source)
{
    return QCoreApplication::translate(context, source);
}

// The roster's catch-all group is recognised by its name; a null group never matches. Its menu
// offers Add Contact but cannot edit or delete the group.
bool isAllGroup(const std::shared_ptr<roster::ContactGroup>& group)
{
    return group && group->getName() == QLatin1String(roster::RosterManager::ALL_GROUP_NAME);
}

// Service contacts are those whose gateway is the service's own. Only they can be deleted, sent
// files from the selection menu, or joined to a group chat.
bool isServiceContact(const roster::Contact& contact)
{
    return contact.getGateway().getValue() == shared::VELMORA_GATEWAY;
}

// A contact can join a group chat only as a service contact showing chat, away or busy. Any other
// show leaves it out.
bool canJoinGroupchat(const roster::Contact& contact)
{
    const int show = contact.getShowValue();
    return isServiceContact(contact)
           && (show == object_library::STATUS_CHAT || show == object_library::STATUS_AWAY
               || show == object_library::STATUS_DND);
}

// Blocking information box with no parent window and no title.
void inform(const char* text)
{
    QMessageBox::information(nullptr, QString(), translated("ContactList", text), QMessageBox::Ok);
}

} // namespace

// The group menu

GroupActionMenuHandler::GroupActionMenuHandler(QObject* parent)
    : QObject(parent)
{
    LOG_ENTRY(MEMORY) << "GroupActionMenuHandler()";
}

GroupActionMenuHandler::~GroupActionMenuHandler()
{
    LOG_ENTRY(MEMORY) << "~GroupActionMenuHandler()";
}

// A null group is ignored, so the handler keeps the group it already had.
void GroupActionMenuHandler::setContactGroup(std::shared_ptr<roster::ContactGroup> group)
{
    if (group)
        m_group = std::move(group);
}

// Asks the roster manager for this group's contacts with the given capability, sorted by name and
// not narrowed by search text. They are widened to ContactBase for the chat, call and message
// windows. Without a group the result is empty.
QList<std::shared_ptr<shared::ContactBase>> GroupActionMenuHandler::members(unsigned long capabilities) const
{
    QList<std::shared_ptr<shared::ContactBase>> found;
    if (!m_group)
        return found;
    for (const auto& contact : roster::RosterManager::getInstance()->findContacts(
             QString(), nullptr, capabilities, roster::SORT_BY_NAME, m_group->getName()))
        found.append(contact);
    return found;
}

void GroupActionMenuHandler::onCallTriggered()
{
    // Nothing starts when no member qualifies.
    const auto able = members(kGroupchatCapability);
    if (!able.isEmpty())
        CallWindowManager::getInstance()->startConferenceCall(able);
}

void GroupActionMenuHandler::onChatTriggered()
{
    const auto able = members(kGroupchatCapability);
    if (able.isEmpty())
        return;
    // Up to five members open the group chat dialog directly. Six or more open a window where the
    // user picks members first. Example: a group with 8 able members opens the selection window.
    if (able.size() <= kDirectGroupchatMembers)
        ChatWindowController::getInstance()->ShowGroupChatDialog(able);
    else
        OpenWindowsController::getInstance()->OpenNewStartGroupChatWindow(able);
}

void GroupActionMenuHandler::onMessageTriggered()
{
    OpenWindowsController::getInstance()->OpenSendMessageWindow(members(kFilesAndMessagesCapability), QString());
}

void GroupActionMenuHandler::onCreateGroupTriggered()
{
    if (m_group)
        OpenWindowsController::getInstance()->OpenCreateGroupWindow();
}

void GroupActionMenuHandler::onRemoveGroupTriggered()
{
    // The delete window is given the group object itself, not its name.
    if (m_group)
        OpenWindowsController::getInstance()->OpenDeleteGroup(m_group);
}

void GroupActionMenuHandler::onEditGroupTriggered()
{
    if (m_group)
        OpenWindowsController::getInstance()->OpenEditGroupWindow(m_group);
}

void GroupActionMenuHandler::onAddInviteTriggered()
{
    OpenWindowsController::getInstance()->OpenAddContactWindow();
}

GroupActionMenu::GroupActionMenu(QWidget* parent, GroupActionMenuHandler* handler,
                                 std::shared_ptr<roster::ContactGroup> group)
    : SafeMenu(parent)
    , m_group(std::move(group))
    , m_handler(handler)
{
    LOG_ENTRY(MEMORY) << "GroupActionMenu()";
    // Without a handler or a group the menu stays empty; build() relies on both being set.
    if (m_handler && m_group)
        build();
}

GroupActionMenu::~GroupActionMenu()
{
    LOG_ENTRY(MEMORY) << "~GroupActionMenu()";
}

void GroupActionMenu::build()
{
    const char* context = "ContactListTreeViewClass";
    // Every action gets the menu as parent, including any that end up not shown, so all of them go
    // away with the menu.
    auto* chat = new QAction(translated(context, "Start Group Chat..."), this);
    auto* call = new QAction(translated(context, "Start Conference Call..."), this);
    auto* addContact = new QAction(translated(context, "Add Contact..."), this);
    auto* sendFile = new QAction(translated(context, "Send File..."), this);
    auto* newGroup = new QAction(translated(context, "New Group..."), this);
    auto* editGroup = new QAction(translated(context, "Edit Group"), this);
    auto* remove = new QAction(translated(context, "Delete"), this);

    const auto user = account_manager::AccountManager::getInstance()->getCurrentUser();
    // The conference entry is shown and connected only when the signed-in user has the conference
    // capability. With no current user it is left out.
    const bool conference = user && user->hasCapability(kConferenceCallCapability);
    const bool all = isAllGroup(m_group);

    addAction(chat);
    if (conference)
        addAction(call);
    addAction(sendFile);
    addSeparator();
    // In the catch-all group Add Contact appears and Send File is shown but disabled.
    if (all) {
        addAction(addContact);
        addSeparator();
        sendFile->setEnabled(false);
    }
    addAction(newGroup);
    addAction(editGroup);
    addAction(remove);

    // Chat and conference need at least two able members in this group. With one or none, both
    // entries are greyed out.
    const int able = roster::RosterManager::getInstance()
                         ->findContacts(QString(), nullptr, kGroupchatCapability, roster::SORT_BY_NAME,
                                        m_group->getName())
                         .size();
    chat->setEnabled(able >= 2);
    call->setEnabled(able >= 2);
    // The catch-all group can be neither edited nor deleted.
    if (all) {
        remove->setEnabled(false);
        editGroup->setEnabled(false);
    }

    // The handler receives the group before any entry can fire, because each of its slots reads
    // it.
    m_handler->setContactGroup(m_group);
    connect(chat, &QAction::triggered, m_handler, &GroupActionMenuHandler::onChatTriggered);
    if (conference)
        connect(call, &QAction::triggered, m_handler, &GroupActionMenuHandler::onCallTriggered);
    connect(sendFile, &QAction::triggered, m_handler, &GroupActionMenuHandler::onMessageTriggered);
    connect(newGroup, &QAction::triggered, m_handler, &GroupActionMenuHandler::onCreateGroupTriggered);
    connect(editGroup, &QAction::triggered, m_handler, &GroupActionMenuHandler::onEditGroupTriggered);
    // Add Contact is connected only in the catch-all group. Delete is connected only outside it;
    // there it is disabled and left unconnected.
    if (all)
        connect(addContact, &QAction::triggered, m_handler, &GroupActionMenuHandler::onAddInviteTriggered);
    else
        connect(remove, &QAction::triggered, m_handler, &GroupActionMenuHandler::onRemoveGroupTriggered);
}

// The phone-entry menu

PhoneItemActionMenuHandler::PhoneItemActionMenuHandler(QObject* parent,
                                                       std::shared_ptr<object_library::PhonebookEntry> entry)
    : QObject(parent)
    , m_entry(std::move(entry))
{
    LOG_ENTRY(MEMORY) << "PhoneItemActionMenuHandler()";
}

PhoneItemActionMenuHandler::~PhoneItemActionMenuHandler()
{
    LOG_ENTRY(MEMORY) << "~PhoneItemActionMenuHandler()";
}

void PhoneItemActionMenuHandler::onEditPhoneItem()
{
    OpenWindowsController::getInstance()->OpenEditPhonebookEntry(m_entry);
}

void PhoneItemActionMenuHandler::onDeletePhoneItem()
{
    OpenWindowsController::getInstance()->OpenDeletePhone(m_entry);
}

void PhoneItemActionMenuHandler::onCallPhoneItem()
{
    OpenWindowsController::getInstance()->startSipCall(m_entry);
}

void PhoneItemActionMenuHandler::onViewPhoneItem()
{
    OpenWindowsController::getInstance()->OpenPreviewPhonebookEntry(m_entry);
}

// The handler lives with the menu: built without a parent widget the menu
// would otherwise leave it behind, and a widget that builds many menus (the
// hover card's More button) would gather one per menu.
PhoneItemActionMenu::PhoneItemActionMenu(QWidget* parent, std::shared_ptr<object_library::PhonebookEntry> entry)
    : SafeMenu(parent)
    , m_entry(std::move(entry))
    , m_handler(new PhoneItemActionMenuHandler(this, m_entry))
{
    LOG_ENTRY(MEMORY) << "PhoneItemActionMenu()";
    // Without an entry the menu stays empty, though its handler has already been made.
    if (!m_entry)
        return;
    const char* context = "PhoneItemActionMenu";
    struct Entry {
        SafeMenu::ActionType type;
        const char* text;
        void (PhoneItemActionMenuHandler::*slot)();
    };
    // Each entry pairs an action type with its text and slot. The texts are marked for extraction
    // and translated below in the same context.
    const Entry entries[] = {
        {ACTION_CALL, QT_TRANSLATE_NOOP("PhoneItemActionMenu", "Call"), &PhoneItemActionMenuHandler::onCallPhoneItem},
        {ACTION_VIEW_PROFILE, QT_TRANSLATE_NOOP("PhoneItemActionMenu", "View Profile"),
         &PhoneItemActionMenuHandler::onViewPhoneItem},
        {ACTION_EDIT, QT_TRANSLATE_NOOP("PhoneItemActionMenu", "Edit Contact"),
         &PhoneItemActionMenuHandler::onEditPhoneItem},
        {ACTION_DELETE, QT_TRANSLATE_NOOP("PhoneItemActionMenu", "Delete"),
         &PhoneItemActionMenuHandler::onDeletePhoneItem},
    };
    for (const Entry& entry : entries) {
        auto* action = new QAction(translated(context, entry.text), this);
        connect(action, &QAction::triggered, m_handler, entry.slot);
        // Actions are kept by type so remAction can take a single one out later.
        m_actions.insert(entry.type, action);
    }
    // Call comes first, set apart by a separator from the profile, edit and delete entries.
    addAction(m_actions.value(ACTION_CALL));
    addSeparator();
    addAction(m_actions.value(ACTION_VIEW_PROFILE));
    addAction(m_actions.value(ACTION_EDIT));
    addAction(m_actions.value(ACTION_DELETE));
}

PhoneItemActionMenu::~PhoneItemActionMenu()
{
    LOG_ENTRY(MEMORY) << "~PhoneItemActionMenu()";
}

void PhoneItemActionMenu::remAction(const SafeMenu::ActionType& type)
{
    m_flags ^= type;
    // A type with no stored action leaves the menu's entries as they are.
    if (QAction* action = m_actions.value(type))
        removeAction(action);
}

// The list's own menu

ContactListMenu::ContactListMenu(QWidget* parent)
    : SafeMenu(parent)
{
    // The menu shown for the list itself rather than a row. Its three entries are handled by the
    // menu's own slots.
    LOG_ENTRY(MEMORY) << "ContactListMenu()";
    const char* context = "ContactListMenu";
    connect(addAction(translated(context, "Add Contact...")), &QAction::triggered, this,
            &ContactListMenu::onAddInviteContactTriggered);
    connect(addAction(translated(context, "Add Phone Contact...")), &QAction::triggered, this,
            &ContactListMenu::onAddPhoneContactTriggered);
    addSeparator();
    connect(addAction(translated(context, "New Group...")), &QAction::triggered, this, &ContactListMenu::onNewGroupTriggered);
}

ContactListMenu::~ContactListMenu()
{
    LOG_ENTRY(MEMORY) << "~ContactListMenu()";
}

void ContactListMenu::onAddInviteContactTriggered()
{
    OpenWindowsController::getInstance()->OpenAddContactWindow();
}

void ContactListMenu::onAddPhoneContactTriggered()
{
    OpenWindowsController::getInstance()->OpenAddPhonebookEntry(QString());
}

void ContactListMenu::onNewGroupTriggered()
{
    OpenWindowsController::getInstance()->OpenCreateGroupWindow();
}

// The selection's menu

ContactListMultipleSelectionMenu::ContactListMultipleSelectionMenu(const QStringList& jids,
                                                                   QItemSelectionModel* selection)
    : SafeMenu(nullptr)
    , m_jids(jids)
    , m_selection(selection)
{
    // The menu has no parent widget. It keeps the selected JIDs from when it was made, and the
    // selection model so that a finished copy or delete can clear it.
    LOG_ENTRY(MEMORY) << "ContactListMultipleSelectionMenu()";
    const char* context = "ContactListMenu";
    connect(addAction(translated(context, "Start groupchat...")), &QAction::triggered, this,
            &ContactListMultipleSelectionMenu::onGroupchatTriggered);
    connect(addAction(translated(context, "Send File/Message...")), &QAction::triggered, this,
            &ContactListMultipleSelectionMenu::onSendFileTriggered);
    addSeparator();

    // The entry's text shows the group's name; its data names the group.
    m_copyMenu = new SafeMenu(translated(context, "Copy to"), this);
    // Without a roster no copy targets are listed.
    if (roster::Roster* roster = roster::RosterManager::getInstance()->getRoster()) {
        const auto groups = roster->getGroups();
        for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
            // The catch-all group is never offered as a copy target.
            if (it.key() == QLatin1String(roster::RosterManager::ALL_GROUP_NAME))
                continue;
            // menuEntryText gives the shown text. The raw group name goes into the data, because
            // onCopyTriggered looks the group up by that name.
            m_copyMenu->addAction(menuEntryText(it.key()))->setData(it.key());
        }
    }
    // With no other group the Copy to submenu is not added at all. Its triggered connection below
    // is made either way.
    if (!m_copyMenu->actions().isEmpty())
        addMenu(m_copyMenu);
    connect(m_copyMenu, &QMenu::triggered, this, &ContactListMultipleSelectionMenu::onCopyTriggered);

    connect(addAction(translated(context, "Delete...")), &QAction::triggered, this,
            &ContactListMultipleSelectionMenu::onDeleteTriggered);
}

ContactListMultipleSelectionMenu::~ContactListMultipleSelectionMenu()
{
    LOG_ENTRY(MEMORY) << "~ContactListMultipleSelectionMenu()";
}

QList<std::shared_ptr<roster::Contact>> ContactListMultipleSelectionMenu::serviceContacts(const QStringList& jids)
{
    QList<std::shared_ptr<roster::Contact>> found;
    for (const QString& jid : jids) {
        // JIDs the roster doesn't know are dropped, and so are contacts of other gateways.
        const auto contact = roster::RosterManager::getInstance()->getContactByJidString(jid);
        if (contact && isServiceContact(*contact))
            found.append(contact);
    }
    return found;
}

void ContactListMultipleSelectionMenu::clearSelection()
{
    // Without a selection model there is nothing to clear.
    if (m_selection)
        m_selection->clear();
}

void ContactListMultipleSelectionMenu::onGroupchatTriggered()
{
    OpenGroupChat(m_jids);
}

void ContactListMultipleSelectionMenu::OpenGroupChat(const QStringList& jids)
{
    QList<std::shared_ptr<shared::ContactBase>> able;
    bool someLeftOut = false;
    for (const QString& jid : jids) {
        const auto contact = roster::RosterManager::getInstance()->getContactByJidString(jid);
        // Unknown JIDs are skipped without counting as left out. A known contact that cannot join
        // sets someLeftOut.
        if (!contact)
            continue;
        if (canJoinGroupchat(*contact))
            able.append(contact);
        else
            someLeftOut = true;
    }
    // Example: three selected, two online service contacts and one offline. The note about who can
    // join shows first, then the dialog opens with the two. With one able contact or none, the
    // user is only informed.
    if (able.size() >= 2) {
        if (someLeftOut)
            inform(QT_TRANSLATE_NOOP("ContactList",
                                     "Only online, busy and away velmora contacts can be added to a groupchat."));
        ChatWindowController::getInstance()->ShowGroupChatDialog(able);
    } else if (able.size() == 1) {
        inform(QT_TRANSLATE_NOOP("ContactList", "Only one of the selected contacts can be added to a groupchat."));
    } else {
        inform(QT_TRANSLATE_NOOP("ContactList", "None of the selected contacts can be added to a groupchat."));
    }
}

void ContactListMultipleSelectionMenu::onCopyTriggered(QAction* item)
{
    roster::Roster* roster = roster::RosterManager::getInstance()->getRoster();
    if (!item || !roster)
        return;
    // The group is found by the name stored in the entry's data. If no group by that name exists
    // any more, nothing is copied.
    const auto group = roster->getGroup(item->data().toString());
    if (!group)
        return;
    for (const QString& jid : m_jids)
        group->appendContact(roster::RosterManager::getInstance()->getContactByJidString(jid));
    clearSelection();
}

void ContactListMultipleSelectionMenu::onDeleteTriggered()
{
    // Only service contacts are offered for deletion. Other selected contacts stay in the roster
    // without a word, unless none qualifies at all.
    const auto contacts = serviceContacts(m_jids);
    if (contacts.isEmpty()) {
        inform(QT_TRANSLATE_NOOP("ContactList", "Only Velmora contacts can be deleted"));
        return;
    }
    // A single contact is named in the question, its name passed through DisplayToolKit::isolated.
    // Several are counted instead, for example "remove 3 Velmora contacts".
    const QString text =
        contacts.size() == 1
            ? translated("ContactList", "Are you sure you want to remove %1 from your contact list ?")
                  .arg(DisplayToolKit::isolated(contacts.first()->getName()))
            : translated("ContactList", "Are you sure you want to remove %1 Velmora contacts from your contact list ?")
                  .arg(contacts.size());
    SafeMessageBox box(nullptr, QMessageBox::NoIcon, translated("ContactList", "Delete contact"), QString(),
                       QMessageBox::NoButton, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.setWindowIcon();
    // The name is shown as it is, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    QPushButton* yes = box.addButton(translated("DialogButtonMessage", "Yes"), QMessageBox::AcceptRole);
    QPushButton* no = box.addButton(translated("DialogButtonMessage", "No"), QMessageBox::RejectRole);
    // No is the default button, so pressing Enter keeps the contacts.
    box.setDefaultButton(no);
    box.exec();
    // Anything but a click on Yes, including closing the box, returns with nothing removed.
    if (!yes || box.clickedButton() != yes)
        return;
    // The selection is cleared before the removals begin. Each contact is then removed by its
    // Jabber ID.
    clearSelection();
    for (const auto& contact : contacts)
        roster::RosterManager::getInstance()->removeContact(contact->getJabberId());
}

void ContactListMultipleSelectionMenu::onSendFileTriggered()
{
    // With no selected JIDs no window opens. With JIDs but no service contacts, the window opens
    // with an empty recipient list.
    if (m_jids.isEmpty())
        return;
    QList<std::shared_ptr<shared::ContactBase>> recipients;
    for (const auto& contact : serviceContacts(m_jids))
        recipients.append(contact);
    OpenWindowsController::getInstance()->OpenSendMessageWindow(recipients, QString());
}

} // namespace desktop_ui
