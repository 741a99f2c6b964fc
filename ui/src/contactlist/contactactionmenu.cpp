/*
 * Implements the contact context menu and its handler. The menu builds one action per type from a
 * table, plus the "Copy to" and "Move to" submenus, and wires each to the handler object it owns.
 * It then disables the entries the contact's capabilities, status or gateway rule out, and fills
 * the submenus with the roster groups the contact is not in. Last, it adds to itself, in a fixed
 * order with separators, only the types its flags allow. The handler keeps the contact and group
 * and passes each action to the chat, call, window or roster singletons; most handler slots do
 * nothing without a contact.
 */
#include "ui/contactlist/contactactionmenu.h"

#include "logging/logmanager.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "roster/contact.h"
#include "roster/contactgroup.h"
#include "roster/roster.h"
#include "roster/rostermanager.h"
#include "ui/chat/chatwindowcontroller.h"
#include "ui/calls/callwindowmanager.h"
#include "ui/shell/openwindowscontroller.h"

#include <QAction>
#include <QCoreApplication>
#include <QMessageBox>

namespace desktop_ui {

namespace {

// This must match the context given to QT_TRANSLATE_NOOP in createActions, or the marked texts
// would not be found when translated.
const char* const kContext = "ContactListTreeViewClass";

// The capability bits the entries need.
constexpr unsigned long kChat = 0x1;
constexpr unsigned long kCalls = 0x8;
constexpr unsigned long kFilesAndMessages = 0x40;
constexpr unsigned long kReceivingContacts = 0x80;

QString translated(const char* source)
{
    return QCoreApplication::translate(kContext, source);
}

// Only contacts of the service who are online, away or busy can join a
// group chat.
bool canJoinGroupchat(const roster::Contact& contact)
{
    // Contacts on any other gateway are refused whatever their status.
    if (contact.getGateway().getValue() != shared::VELMORA_GATEWAY)
        return false;
    const int show = contact.getShowValue();
    return show == object_library::STATUS_CHAT || show == object_library::STATUS_AWAY
           || show == object_library::STATUS_DND;
}

std::shared_ptr<roster::ContactGroup> groupNamed(const QString& name)
{
    roster::Roster* roster = roster::RosterManager::getInstance()->getRoster();
    // Null when there is no roster or the name is empty, so callers need only one check.
    return roster && !name.isEmpty() ? roster->getGroup(name) : nullptr;
}

// The group an item of a group submenu stands for: its data, whatever its
// text has become.
QString targetGroup(const QAction* item)
{
    return item ? item->data().toString() : QString();
}

} // namespace

QString menuEntryText(const QString& outsideText)
{
    // Copied because replace works in place; "R&D" becomes "R&&D", which the menu shows as "R&D".
    QString doubled = outsideText;
    return doubled.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

ContactActionMenuHandler::ContactActionMenuHandler(std::shared_ptr<roster::Contact> contact, const QString& group,
                                                   QObject* parent)
    : QObject(parent)
    , m_contact(std::move(contact))
    , m_group(group)
{
    // Paired with the destructor's entry in the memory log.
    LOG_ENTRY(MEMORY) << "ContactActionMenuHandler()";
}

ContactActionMenuHandler::~ContactActionMenuHandler()
{
    LOG_ENTRY(MEMORY) << "~ContactActionMenuHandler()";
}

void ContactActionMenuHandler::setContact(std::shared_ptr<roster::Contact> contact)
{
    // A null contact leaves the current one in place.
    if (contact)
        m_contact = std::move(contact);
}

void ContactActionMenuHandler::setGroupName(const QString& group)
{
    m_group = group;
}

void ContactActionMenuHandler::onChatTriggered()
{
    LOG_ENTRY(INFO) << "ContactActionMenuHandler::onChatTriggered()";
    if (m_contact)
        ChatWindowController::getInstance()->ShowSimpleChatDialog(m_contact->getJabberId(), true, false);
}

void ContactActionMenuHandler::onCallTriggered()
{
    LOG_ENTRY(INFO) << "ContactActionMenuHandler::onCallTriggered()";
    if (m_contact)
        CallWindowManager::getInstance()->startNewSingleCall(m_contact);
}

void ContactActionMenuHandler::onSendMessageTriggered()
{
    LOG_ENTRY(INFO) << "ContactActionMenuHandler::onSendMessageTriggered()";
    if (m_contact)
        OpenWindowsController::getInstance()->OpenSendMessageWindow(m_contact);
}

void ContactActionMenuHandler::onViewProfileTriggered()
{
    LOG_ENTRY(INFO) << "ContactActionMenuHandler::onViewProfileTriggered()";
    if (m_contact)
        OpenWindowsController::getInstance()->OpenProfileWindow(m_contact);
}

void ContactActionMenuHandler::onRemoveFromGroupTriggered()
{
    LOG_ENTRY(INFO) << "ContactActionMenuHandler::onRemoveFromGroupTriggered()";
    if (!m_contact)
        return;
    // Nothing happens when the group name is empty, there is no roster or the group is not found.
    if (const auto group = groupNamed(m_group))
        group->removeContact(m_contact);
}

void ContactActionMenuHandler::onDeleteContactTriggered()
{
    LOG_ENTRY(INFO) << "ContactActionMenuHandler::onDeleteContactTriggered()";
    if (m_contact)
        OpenWindowsController::getInstance()->OpenDeleteContact(m_contact);
}

void ContactActionMenuHandler::onStartGroupchatTriggered()
{
    if (!m_contact) {
        LOG_ENTRY(DEBUG) << "onStartGroupchatTriggered" << ": contact is null";
        return;
    }
    if (!canJoinGroupchat(*m_contact)) {
        // The message box has no parent, so it is shown on its own and blocks until dismissed.
        QMessageBox::information(nullptr, QString(),
                                 QCoreApplication::translate(
                                     "ContactList", "Only online, busy and away velmora contacts can be added to a groupchat."),
                                 QMessageBox::Ok);
        return;
    }
    // The braces make a one-element list holding this contact.
    OpenWindowsController::getInstance()->OpenStartGroupChatWindow({m_contact});
}

void ContactActionMenuHandler::onSendContactsTriggered()
{
    OpenWindowsController::getInstance()->OpenSendContactsWindow(m_contact);
}

void ContactActionMenuHandler::onCopyToGroupTriggered(QAction* item)
{
    // The item's data, not its text, names the group; an unknown name changes nothing.
    if (const auto group = groupNamed(targetGroup(item)))
        group->appendContact(m_contact);
}

void ContactActionMenuHandler::onMoveToGroupTriggered(QAction* item)
{
    // A contact cannot be moved out of "All" or out of no group, and without a contact nothing
    // moves.
    if (!m_contact || m_group.isEmpty() || m_group == QLatin1String(roster::RosterManager::ALL_GROUP_NAME))
        return;
    const QString target = targetGroup(item);
    // A target group that no longer exists in the roster stops the move.
    if (!groupNamed(target))
        return;
    roster::RosterManager::getInstance()->moveContact(m_contact, m_group, target);
}

// The handler is a plain member with no QObject parent, so it lives exactly as long as the menu
// and starts with the same contact and group.
ContactActionMenu::ContactActionMenu(QWidget* parent, std::shared_ptr<roster::Contact> contact, const QString& group,
                                     SafeMenu::ActionTypes flags)
    : SafeMenu(parent)
    , m_handler(contact, group, nullptr)
    , m_flags(flags)
{
    LOG_ENTRY(MEMORY) << "ContactActionMenu()";
    initMenu(std::move(contact), group);
}

ContactActionMenu::ContactActionMenu(QWidget* parent, std::shared_ptr<roster::Contact> contact, const QString& group,
                                     unsigned int flags)
    : ContactActionMenu(parent, std::move(contact), group, SafeMenu::ActionTypes(static_cast<int>(flags)))
{
}

ContactActionMenu::ContactActionMenu(QWidget* parent, std::shared_ptr<shared::ContactBase> contact,
                                     const QString& group, SafeMenu::ActionTypes flags)
    : SafeMenu(parent)
    , m_handler(nullptr, QString(), nullptr)
    , m_flags(flags)
{
    LOG_ENTRY(MEMORY) << "ContactActionMenu()";
    std::shared_ptr<roster::Contact> member;
    if (contact && contact->getJabberId())
        member = roster::RosterManager::getInstance()->getContact(contact->getJabberId());
    if (member) {
        m_handler.setContact(member);
        m_handler.setGroupName(group);
        initMenu(member, group);
    } else {
        // With no contact and no group, no entry is disabled, the submenus stay empty and
        // addActions stops after the first block.
        initMenu(nullptr, QString());
    }
}

ContactActionMenu::~ContactActionMenu()
{
    LOG_ENTRY(MEMORY) << "~ContactActionMenu()";
}

void ContactActionMenu::initMenu(std::shared_ptr<roster::Contact> contact, const QString& group)
{
    // Stored before the steps below, which read m_contact and m_group.
    m_contact = std::move(contact);
    m_group = group;
    // Must run first: the capability and group steps use the actions and submenus it creates.
    createActions();
    if (m_contact)
        applyCapabilities();
    if (!m_group.isEmpty())
        fillGroupMenus();
    addActions();
}

void ContactActionMenu::createActions()
{
    struct Entry {
        SafeMenu::ActionType type;
        const char* text;
        // A handler slot taking no arguments, connected to QAction::triggered.
        void (ContactActionMenuHandler::*slot)();
    };
    // Static, so the table is built once and shared by every menu.
    static const Entry entries[] = {
        {ACTION_CHAT, QT_TRANSLATE_NOOP("ContactListTreeViewClass", "Start Chat"),
         &ContactActionMenuHandler::onChatTriggered},
        {ACTION_CALL, QT_TRANSLATE_NOOP("ContactListTreeViewClass", "Call"),
         &ContactActionMenuHandler::onCallTriggered},
        {ACTION_SEND_MESSAGE, QT_TRANSLATE_NOOP("ContactListTreeViewClass", "Send File/Message..."),
         &ContactActionMenuHandler::onSendMessageTriggered},
        {ACTION_SEND_FILE, QT_TRANSLATE_NOOP("ContactListTreeViewClass", "Send File..."),
         &ContactActionMenuHandler::onSendMessageTriggered},
        {ACTION_VIEW_PROFILE, QT_TRANSLATE_NOOP("ContactListTreeViewClass", "View Profile"),
         &ContactActionMenuHandler::onViewProfileTriggered},
        {ACTION_REMOVE_FROM_GROUP, QT_TRANSLATE_NOOP("ContactListTreeViewClass", "Delete From Group"),
         &ContactActionMenuHandler::onRemoveFromGroupTriggered},
        {ACTION_DELETE, QT_TRANSLATE_NOOP("ContactListTreeViewClass", "Delete"),
         &ContactActionMenuHandler::onDeleteContactTriggered},
        {ACTION_SEND_CONTACTS, QT_TRANSLATE_NOOP("ContactListTreeViewClass", "Send Contacts..."),
         &ContactActionMenuHandler::onSendContactsTriggered},
        {ACTION_START_GROUPCHAT, QT_TRANSLATE_NOOP("ContactListTreeViewClass", "Start Groupchat"),
         &ContactActionMenuHandler::onStartGroupchatTriggered},
    };
    for (const Entry& entry : entries) {
        auto* action = new QAction(translated(entry.text), this);
        // Connected to the member handler, so the slots act on the handler's contact and group.
        connect(action, &QAction::triggered, &m_handler, entry.slot);
        m_actions.insert(entry.type, action);
    }
    m_copyMenu = new SafeMenu(translated(QT_TRANSLATE_NOOP("ContactListTreeViewClass", "Copy to")), this);
    // The submenu's own action is stored under its type, so testAndAddAction adds it like any
    // other entry.
    m_actions.insert(ACTION_COPY_TO_GROUP, m_copyMenu->menuAction());
    // QMenu::triggered passes the clicked item, whose data names the target group.
    connect(m_copyMenu, &QMenu::triggered, &m_handler, &ContactActionMenuHandler::onCopyToGroupTriggered);
    m_moveMenu = new SafeMenu(translated(QT_TRANSLATE_NOOP("ContactListTreeViewClass", "Move to")), this);
    m_actions.insert(ACTION_MOVE_TO_GROUP, m_moveMenu->menuAction());
    connect(m_moveMenu, &QMenu::triggered, &m_handler, &ContactActionMenuHandler::onMoveToGroupTriggered);
}

void ContactActionMenu::applyCapabilities()
{
    // Every type used here was inserted by createActions, so the lookup finds an action.
    const auto disable = [this](SafeMenu::ActionType type) { m_actions.value(type)->setEnabled(false); };
    const roster::Contact& contact = *m_contact;
    if (!contact.hasCapability(kCalls))
        disable(ACTION_CALL);
    if (!contact.hasCapability(kChat))
        disable(ACTION_CHAT);
    if (!contact.hasCapability(kFilesAndMessages)) {
        disable(ACTION_SEND_MESSAGE);
        disable(ACTION_SEND_FILE);
    }
    const int show = contact.getShowValue();
    // Sending contacts needs the capability and a status other than offline or notifiable.
    if (!contact.hasCapability(kReceivingContacts) || show == object_library::STATUS_OFFLINE
        || show == object_library::STATUS_NOTIFIABLE)
        disable(ACTION_SEND_CONTACTS);
    const shared::VelmoraGateways kind = contact.getGateway().getValue();
    // Only contacts of the service's own gateway or the bot gateway can be deleted from here.
    if (kind != shared::VELMORA_GATEWAY && kind != shared::BOT_GATEWAY)
        disable(ACTION_DELETE);
    if (!contact.isGroupchatSupported())
        disable(ACTION_START_GROUPCHAT);
}

// One entry per roster group the contact is not in yet ("All" apart), in
// the order of the names, in "Copy to" and in "Move to". The entry's text
// shows the name; its data names the group.
void ContactActionMenu::fillGroupMenus()
{
    // The submenus are left as they are when neither group entry is wanted.
    if (!m_flags.testFlag(ACTION_MOVE_TO_GROUP) && !m_flags.testFlag(ACTION_COPY_TO_GROUP))
        return;
    // Both submenus and the count are cleared, so a second fill does not duplicate entries.
    m_copyMenu->clear();
    m_moveMenu->clear();
    m_otherGroups = 0;
    roster::Roster* roster = roster::RosterManager::getInstance()->getRoster();
    if (!roster)
        return;
    // Without a contact, every group except "All" is offered.
    const QList<QString> own = m_contact ? m_contact->getGroupList() : QList<QString>();
    const auto groups = roster->getGroups();
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
        const QString& name = it.key();
        if (own.contains(name) || name == QLatin1String(roster::RosterManager::ALL_GROUP_NAME))
            continue;
        m_copyMenu->addAction(menuEntryText(name))->setData(name);
        m_moveMenu->addAction(menuEntryText(name))->setData(name);
        // addActions reads this count to decide whether the group submenus appear.
        ++m_otherGroups;
    }
}

void ContactActionMenu::addActions()
{
    // Taken out, not deleted: the actions stay for remAction.
    for (QAction* shown : actions())
        removeAction(shown);
    // Each entry appears only if its type is in m_flags; disabled entries are still shown.
    testAndAddAction(ACTION_CHAT);
    testAndAddAction(ACTION_CALL);
    addSeparator();
    testAndAddAction(ACTION_SEND_MESSAGE);
    testAndAddAction(ACTION_SEND_FILE);
    testAndAddAction(ACTION_SEND_CONTACTS);
    testAndAddAction(ACTION_VIEW_PROFILE);
    testAndAddAction(ACTION_START_GROUPCHAT);
    // Without a group, neither the group entries nor "Delete" are offered.
    if (m_group.isEmpty())
        return;
    addSeparator();
    const bool inNamedGroup = m_group != QLatin1String(roster::RosterManager::ALL_GROUP_NAME);
    // The submenus appear only when there is at least one group to offer.
    if (m_otherGroups > 0) {
        testAndAddAction(ACTION_COPY_TO_GROUP);
        // Out of "All" nobody moves: every contact stays in it.
        if (inNamedGroup)
            testAndAddAction(ACTION_MOVE_TO_GROUP);
    }
    // Removing from a group is offered only for a named group, never for "All".
    if (inNamedGroup)
        testAndAddAction(ACTION_REMOVE_FROM_GROUP);
    testAndAddAction(ACTION_DELETE);
}

bool ContactActionMenu::testAction(const SafeMenu::ActionType& type) const
{
    // Answers from the flags, whether or not the action is currently in the menu.
    return m_flags.testFlag(type);
}

void ContactActionMenu::testAndAddAction(SafeMenu::ActionType type)
{
    // Checks the flags first, so types taken away with remAction are never added back by this
    // call.
    if (testAction(type))
        addAction(m_actions.value(type));
}

void ContactActionMenu::remAction(const SafeMenu::ActionType& type)
{
    // XOR flips the type's bit; for a type the menu was built with, testAction reports false
    // afterwards.
    m_flags ^= type;
    // The action itself is kept in m_actions, so action() can still return it.
    if (QAction* action = m_actions.value(type))
        removeAction(action);
}

} // namespace desktop_ui
