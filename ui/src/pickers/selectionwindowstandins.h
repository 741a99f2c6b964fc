// Stand-ins for the send-file-or-message wizard and the message preview
// until they are built: the operations the window opener uses. The other
// selection wizards and the group windows are real; their headers come in
// here for the opener.
#pragma once

#include "ui/pickers/contactselectionwindow.h"
#include "ui/pickers/contactselectionwindowcontroller.h"
#include "ui/pickers/groupselectioncontrollers.h"
#include "ui/pickers/groupwindow.h"
#include "ui/pickers/groupwindowcontroller.h"
#include "ui/pickers/sendcontactsselectioncontroller.h"

#include <QList>

#include <memory>

namespace filestore_manager {
class FilestoreFile;
}
namespace roster {
class Contact;
}
namespace shared {
class ContactBase;
}

namespace desktop_ui {

using ContactList = QList<std::shared_ptr<shared::ContactBase>>;

// The send-file-or-message wizard on the real selection window: it only
// remembers what it was opened with.
class SendMessageSelectionController : public ContactSelectionWindowController
{
    Q_OBJECT
public:
    SendMessageSelectionController(ContactSelectionWindow* window, ContactList contacts, const QString& file);
    SendMessageSelectionController(ContactSelectionWindow* window, std::shared_ptr<roster::Contact> contact);
    QString file() const { return m_file; }
    ContactList contacts() const { return m_contacts; }

private:
    QString m_file;
    ContactList m_contacts;
};

} // namespace desktop_ui
