#include "ui/pickers/selectionwindowstandins.h"

#include "roster/contact.h"

namespace desktop_ui {

ContactSelectionWindow::ContactSelectionWindow(QWidget* parent)
    : StandInWindow(QStringLiteral("Contact selection"), parent)
{
}

ContactSelectionWindowController::ContactSelectionWindowController(ContactSelectionWindow* window, WindowType type,
                                                                   const QString& kind, ContactList contacts)
    : StandInWindowController(window)
    , m_type(type)
    , m_contacts(std::move(contacts))
{
    if (window)
        window->setWindowTitle(kind);
}

ContactSelectionWindowController::~ContactSelectionWindowController()
{
    Q_EMIT notifyControllerDeleted(m_type);
}

GroupChatSelectionController::GroupChatSelectionController(ContactSelectionWindow* window, ContactList contacts)
    : ContactSelectionWindowController(window, GROUP_CHAT_WINDOW, QStringLiteral("Group chat"), std::move(contacts))
{
}

ConferenceCallSelectionController::ConferenceCallSelectionController(ContactSelectionWindow* window,
                                                                     ContactList contacts)
    : ContactSelectionWindowController(window, CONFERENCE_CALL_WINDOW, QStringLiteral("Group call"),
                                       std::move(contacts))
{
}

SendMessageSelectionController::SendMessageSelectionController(ContactSelectionWindow* window, ContactList contacts,
                                                               const QString& file)
    : ContactSelectionWindowController(window, SEND_WINDOW, QStringLiteral("Send message"), std::move(contacts))
    , m_file(file)
{
}

SendMessageSelectionController::SendMessageSelectionController(ContactSelectionWindow* window,
                                                               std::shared_ptr<roster::Contact> contact)
    : ContactSelectionWindowController(window, SEND_WINDOW, QStringLiteral("Send message"),
                                       contact ? ContactList{contact} : ContactList{})
{
}

SendContactsSelectionController::SendContactsSelectionController(ContactSelectionWindow* window,
                                                                 std::shared_ptr<roster::Contact> recipient,
                                                                 ContactList)
    : ContactSelectionWindowController(window, SEND_WINDOW, QStringLiteral("Send contacts"),
                                       recipient ? ContactList{recipient} : ContactList{})
{
}

GroupWindow::GroupWindow(QWidget* parent)
    : StandInWindow(QStringLiteral("Group"), parent)
{
}

GroupWindowController::GroupWindowController(GroupWindow* window, WindowType type, const QString& kind)
    : StandInWindowController(window)
    , m_type(type)
{
    if (window)
        window->setWindowTitle(kind);
}

GroupWindowController::~GroupWindowController()
{
    Q_EMIT notifyControllerDeleted(m_type);
}

CreateGroupController::CreateGroupController(GroupWindow* window, ContactList)
    : GroupWindowController(window, CREATE_GROUP_WINDOW, QStringLiteral("Create group"))
{
}

EditGroupController::EditGroupController(GroupWindow* window, QString name, ContactList)
    : GroupWindowController(window, EDIT_GROUP_WINDOW, QStringLiteral("Edit group ") + name)
{
}

MessagePreviewWidgetManager* MessagePreviewWidgetManager::getInstance()
{
    static MessagePreviewWidgetManager instance;
    return &instance;
}

void MessagePreviewWidgetManager::OpenMessagePreviewWindow(std::shared_ptr<filestore_manager::FilestoreFile> file)
{
    if (file)
        ++m_opened;
}

} // namespace desktop_ui
