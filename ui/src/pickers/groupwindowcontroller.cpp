/*
 * Drives the group window. The base controller wires OK, Cancel, the name editor and the contact
 * picker, and re-evaluates OK whenever the name or the selection changes, so OK is enabled only
 * for a non-empty name with at least one selected contact. OK calls the subclass's groupAction. On
 * success the state becomes ACCEPTED and the window closes; on failure the subclass puts an error
 * on the name editor, sets OPEN, and the window stays. Create adds a group from the trimmed name
 * and the selection; edit updates the group it was opened on, renaming it if the name changed.
 */
#include "ui/pickers/groupwindowcontroller.h"

#include "ui/linux/platform.h"
#include "ui/pickers/contactselectionwidget.h"
#include "ui/pickers/groupnameeditorwidget.h"
#include "ui/pickers/groupwindow.h"
#include "ui/toolkit/validator.h"

#include "logging/logmanager.h"
#include "roster/contact.h"
#include "roster/roster.h"
#include "roster/rostermanager.h"

#include <QCoreApplication>
#include <QPushButton>

namespace desktop_ui {

namespace {

// Uses the window's own translation context, so these texts translate with the rest of the window.
QString groupText(const char* text)
{
    return QCoreApplication::translate("GroupWindowClass", text);
}

// Queries the roster with an empty search string and zero or default values for the other filters,
// then copies the results into a ContactList for the picker.
GroupWindowController::ContactList everyRosterContact()
{
    GroupWindowController::ContactList contacts;
    for (const auto& contact : roster::RosterManager::getInstance()->findContacts(
             QString(), nullptr, 0, roster::RosterSortOptions(0), QString()))
        contacts.append(contact);
    return contacts;
}

// Returns false while no roster is loaded, so the create path then reports the general failure
// rather than a duplicate name.
bool groupExists(const QString& name)
{
    roster::Roster* roster = roster::RosterManager::getInstance()->getRoster();
    return roster && roster->getGroup(name) != nullptr;
}

} // namespace

// With a null window the controller logs and returns early, leaving m_picker and m_name null;
// every later method checks them or the QPointer before use.
GroupWindowController::GroupWindowController(GroupWindow* window, WindowType type)
    : m_type(type)
{
    LOG_ENTRY(MEMORY) << "GroupWindowController";
    m_window = window;
    if (!window) {
        LOG_ENTRY(ERROR) << "GroupWindowController" << ": window is null!!!";
        return;
    }
    // Makes the controller a child of the window, so it is destroyed with it and its destructor
    // runs when the window goes.
    setParent(window);
    connect(window->buttonOK, &QPushButton::clicked, this, &GroupWindowController::onButtonOKClicked);
    connect(window->buttonCancel, &QPushButton::clicked, this, &GroupWindowController::onButtonCancelClicked);
    Platform::getInstance()->setWindowIcon(window, ImageGenerator::ONLINE_WINDOW_ICON);
    // The picker's and the name editor's controllers sit on the window's child widgets, and their
    // change signals feed the OK re-evaluation below.
    m_picker = new ContactSelectionWidgetController(window->contactSelection);
    connect(m_picker, &ContactSelectionWidgetController::selectedContactsChanged, this,
            &GroupWindowController::onSelectedContactsChanged);
    m_name = new GroupNameEditorWidgetController(window->groupNameEdit);
    connect(m_name, &GroupNameEditorWidgetController::notifyGroupNameChanged, this,
            &GroupWindowController::onGroupNameChanged);
    connect(m_name, &GroupNameEditorWidgetController::notifyGroupNameReturnPressed, this,
            &GroupWindowController::onGroupNameReturnPressed);
}

GroupWindowController::~GroupWindowController()
{
    LOG_ENTRY(MEMORY) << "~GroupWindowController() ";
    // Tells listeners which kind of group window has lost its controller.
    Q_EMIT notifyControllerDeleted(m_type);
}

QString GroupWindowController::allGroupDisplayName()
{
    return QCoreApplication::translate("RosterGroups", roster::RosterManager::ALL_GROUP_NAME);
}

// Checks the rules in order and stops at the first one that fails, so only one message shows. For
// example, an empty name gets "Please enter a group name" and is never passed to the Validator.
// The reserved all-contacts name is refused both raw and translated. Existing groups are not
// checked here.
bool GroupWindowController::checkNewGroupName(const QString& name)
{
    auto* editor = nameController();
    auto refuse = [editor](const char* message) {
        if (editor)
            editor->setErrorMessage(groupText(message));
        return false;
    };
    if (name.isEmpty())
        return refuse("Please enter a group name");
    if (!Validator().validateGroupname(name))
        return refuse("The group name is not valid");
    if (name == QLatin1String(roster::RosterManager::ALL_GROUP_NAME) || name == allGroupDisplayName())
        return refuse("The group name already exists");
    return true;
}

// Calls the pure virtual setLabels, so it must be called from a subclass constructor body, not
// from the base constructor. OK is computed from the preselected count because the picker has not
// been filled yet.
void GroupWindowController::initialize(ContactList available, ContactSelectionWidgetController::PresenceList heldBack,
                                       ContactList preselected)
{
    setLabels();
    if (m_window)
        m_window->buttonOK->setEnabled(enableOkButton(int(preselected.size())));
    if (m_picker) {
        m_picker->initialize(std::move(available), std::move(heldBack), true, 0);
        // Preselection is applied only after the picker has been initialized with the available
        // contacts.
        if (!preselected.isEmpty())
            m_picker->selectContacts(std::move(preselected));
    }
}

// The name is not trimmed here, so a name of only spaces with count 1 enables OK. Trimming and
// validation happen in groupAction when OK is pressed.
bool GroupWindowController::enableOkButton(QString name, int count) const
{
    return !name.isEmpty() && count > 0;
}

bool GroupWindowController::enableOkButton(int count) const
{
    // These overloads fill in the missing half from the live name editor or picker. Each returns
    // false if that controller is missing.
    return m_name && enableOkButton(m_name->getGroupName(), count);
}

bool GroupWindowController::enableOkButton(QString name) const
{
    return m_picker && enableOkButton(std::move(name), int(m_picker->getSelectedContacts().size()));
}

void GroupWindowController::flash()
{
    if (m_window)
        Platform::getInstance()->FocusAndFlash(m_window);
}

void GroupWindowController::close()
{
    // CLOSED is set before the window closes, so listeners see the state before the window's
    // self-deletion starts.
    setState(CLOSED, QStringLiteral("GroupWindowController: close"));
    if (m_window)
        m_window->close();
}

GroupWindowController::ContactList GroupWindowController::getBaseContactSelectedList() const
{
    if (!m_picker) {
        LOG_ENTRY(ERROR) << "getBaseContactSelectedList" << ": contactSelectionController is null!";
        return ContactList();
    }
    return m_picker->getSelectedContacts();
}

void GroupWindowController::setState(SelectionState state, QString reason)
{
    const SelectionState old = m_state;
    // Emits even when the state does not change, for example OPEN after each refused OK.
    m_state = state;
    LOG_ENTRY(INFO) << "UI - GroupWindowController: State change : " << QString::number(int(old)) << " to "
                    << QString::number(int(state)) << " " << reason;
    Q_EMIT notifyStateChanged(old, state, reason);
}

void GroupWindowController::onSelectedContactsChanged(int count)
{
    if (m_window)
        m_window->buttonOK->setEnabled(enableOkButton(count));
}

void GroupWindowController::onGroupNameChanged(QString name)
{
    if (m_window)
        m_window->buttonOK->setEnabled(enableOkButton(std::move(name)));
}

void GroupWindowController::onGroupNameReturnPressed()
{
    // Return acts as OK only while the button is enabled, so it obeys the same name and member
    // rule.
    if (m_window && m_window->buttonOK->isEnabled())
        onButtonOKClicked();
}

void GroupWindowController::onButtonOKClicked()
{
    // The members may have gone (offline contacts stay; removed ones go)
    // since the button was last set.
    if (m_name && m_picker && !enableOkButton(m_name->getGroupName())) {
        if (m_window)
            m_window->buttonOK->setEnabled(false);
        return;
    }
    // On failure the subclass has already set OPEN and an error message; the window stays open for
    // a correction.
    if (!groupAction())
        return;
    setState(ACCEPTED, QStringLiteral("GroupWindowController: okClicked"));
    if (m_window)
        m_window->close();
}

void GroupWindowController::onButtonCancelClicked()
{
    setState(CLOSED, QStringLiteral("GroupWindowController: cancelClicked"));
    if (m_window)
        m_window->close();
}

void GroupWindowController::onSessionEnded(error_codes::SessionEndedCause)
{
    // A window already CLOSED is not closed twice. An ACCEPTED one is closed, which moves it to
    // CLOSED.
    if (m_state != CLOSED)
        close();
}

// ------------------------------------------------------------ create

CreateGroupController::CreateGroupController(GroupWindow* window, ContactList preselected)
    : GroupWindowController(window, CREATE_GROUP_WINDOW)
{
    // Offers the whole query result with nothing held back, and clears the name so OK starts from
    // an empty editor.
    initialize(everyRosterContact(), {}, preselected);
    if (nameController())
        nameController()->setGroupName(QString());
}

void CreateGroupController::setLabels()
{
    if (!window())
        return;
    window()->setWindowTitle(groupText("Add Group"));
    window()->buttonOK->setText(groupText("Add"));
}

bool CreateGroupController::validateGroupName(QString name)
{
    return checkNewGroupName(name);
}

// Validates the trimmed name, so "  Work " is stored as "Work".
bool CreateGroupController::groupAction()
{
    if (!nameController()) {
        LOG_ENTRY(ERROR) << "groupAction" << ": groupNameController is null";
        return false;
    }
    if (!pickerController()) {
        LOG_ENTRY(ERROR) << "groupAction" << ": contactSelectionController is null";
        return false;
    }
    const QString name = nameController()->getGroupName().trimmed();
    if (!validateGroupName(name)) {
        setState(OPEN, QStringLiteral("CreateGroupController: Invalid group name"));
        return false;
    }
    // groupExists is asked only after addGroup has refused, to pick which message to show.
    if (!roster::RosterManager::getInstance()->addGroup(name, getBaseContactSelectedList())) {
        // Refused either for the name or because no member could be changed.
        nameController()->setErrorMessage(groupExists(name) ? groupText("The group name already exists")
                                                            : groupText("We were unable to create this group"));
        setState(OPEN, QStringLiteral("CreateGroupController: Unable to update the group"));
        return false;
    }
    return true;
}

// ------------------------------------------------------------ edit

EditGroupController::EditGroupController(GroupWindow* window, QString groupName, ContactList members)
    : GroupWindowController(window, EDIT_GROUP_WINDOW)
    , m_oldName(std::move(groupName))
{
    LOG_ENTRY(MEMORY) << "EditGroupController";
    // m_oldName is already set in the initializer list, so the editor starts on the current name
    // and OK can be enabled at once if there are members.
    initialize(everyRosterContact(), {}, members);
    if (nameController())
        nameController()->setGroupName(m_oldName);
}

EditGroupController::~EditGroupController()
{
    LOG_ENTRY(MEMORY) << "~EditGroupController";
}

void EditGroupController::setLabels()
{
    if (!window())
        return;
    window()->setWindowTitle(groupText("Edit group"));
    window()->buttonOK->setText(groupText("OK"));
}

bool EditGroupController::validateGroupName(QString name)
{
    return checkNewGroupName(name);
}

bool EditGroupController::groupAction()
{
    if (!nameController()) {
        LOG_ENTRY(ERROR) << "groupAction" << ": groupNameController is null";
        return false;
    }
    if (!pickerController()) {
        LOG_ENTRY(ERROR) << "groupAction" << ": contactSelectionController is null";
        return false;
    }
    const QString name = nameController()->getGroupName().trimmed();
    const ContactList members = getBaseContactSelectedList();
    // The name rules apply only when the name changed. Keeping the old name skips both checks,
    // since that group exists by definition.
    if (name != m_oldName) {
        // The raw reserved name is refused as invalid here, while its translated form is refused
        // below as an existing group.
        if (!Validator().validateGroupname(name) || name == QLatin1String(roster::RosterManager::ALL_GROUP_NAME)) {
            nameController()->setErrorMessage(groupText("Please enter a valid groupname"));
            setState(OPEN, QStringLiteral("EditGroupController: Invalid group name"));
            return false;
        }
        if (groupExists(name) || name == allGroupDisplayName()) {
            nameController()->setErrorMessage(groupText("A group with this name already exists"));
            setState(OPEN, QStringLiteral("EditGroupController: Group name already exists"));
            return false;
        }
    }
    // Receives the old name, the selection as it stands, and the possibly unchanged new name in
    // one call.
    if (!roster::RosterManager::getInstance()->updateGroup(m_oldName, members, name)) {
        nameController()->setErrorMessage(groupText("We were unable to update this group"));
        setState(OPEN, QStringLiteral("EditGroupController: Unable to update the group"));
        return false;
    }
    return true;
}

} // namespace desktop_ui
