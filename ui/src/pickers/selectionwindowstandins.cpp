#include "ui/pickers/selectionwindowstandins.h"

#include "roster/contact.h"

namespace desktop_ui {

// The base class is built before the members, so it receives contacts before m_contacts moves them
// out.
SendMessageSelectionController::SendMessageSelectionController(ContactSelectionWindow* window, ContactList contacts,
                                                               const QString& file)
    : ContactSelectionWindowController(window, SEND_WINDOW, contacts)
    , m_file(file)
    , m_contacts(std::move(contacts))
{
    if (window)
        window->setWindowTitle(QStringLiteral("Send message"));
}

// A null contact yields an empty list and an empty file path.
SendMessageSelectionController::SendMessageSelectionController(ContactSelectionWindow* window,
                                                               std::shared_ptr<roster::Contact> contact)
    : SendMessageSelectionController(window, contact ? ContactList{contact} : ContactList{}, QString())
{
}

} // namespace desktop_ui
