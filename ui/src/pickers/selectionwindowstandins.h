// Stand-ins for the contact-selection wizards, the group windows and the
// message preview until they are built: plain windows with the operations
// the window opener uses.
#pragma once

#include "ui/toolkit/standinwindow.h"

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

class ContactSelectionWindow : public StandInWindow
{
    Q_OBJECT
public:
    explicit ContactSelectionWindow(QWidget* parent);
};

// The wizards' common controller; its destruction (with its window) is
// reported with the wizard's type.
class ContactSelectionWindowController : public StandInWindowController
{
    Q_OBJECT
public:
    enum WindowType {
        SEND_WINDOW = 1,
        CONFERENCE_CALL_WINDOW = 2,
        GROUP_CHAT_WINDOW = 3,
    };
    ContactSelectionWindowController(ContactSelectionWindow* window, WindowType type, const QString& kind,
                                     ContactList contacts);
    ~ContactSelectionWindowController() override;
    WindowType type() const { return m_type; }
    ContactList contacts() const { return m_contacts; }

Q_SIGNALS:
    void notifyControllerDeleted(const ContactSelectionWindowController::WindowType& type);

private:
    WindowType m_type;
    ContactList m_contacts;
};

class GroupChatSelectionController : public ContactSelectionWindowController
{
    Q_OBJECT
public:
    GroupChatSelectionController(ContactSelectionWindow* window, ContactList contacts);
};

class ConferenceCallSelectionController : public ContactSelectionWindowController
{
    Q_OBJECT
public:
    ConferenceCallSelectionController(ContactSelectionWindow* window, ContactList contacts);
};

class SendMessageSelectionController : public ContactSelectionWindowController
{
    Q_OBJECT
public:
    SendMessageSelectionController(ContactSelectionWindow* window, ContactList contacts, const QString& file);
    SendMessageSelectionController(ContactSelectionWindow* window, std::shared_ptr<roster::Contact> contact);
    QString file() const { return m_file; }

private:
    QString m_file;
};

class SendContactsSelectionController : public ContactSelectionWindowController
{
    Q_OBJECT
public:
    SendContactsSelectionController(ContactSelectionWindow* window, std::shared_ptr<roster::Contact> recipient,
                                    ContactList contacts);
};

class GroupWindow : public StandInWindow
{
    Q_OBJECT
public:
    explicit GroupWindow(QWidget* parent);
};

class GroupWindowController : public StandInWindowController
{
    Q_OBJECT
public:
    enum WindowType {
        CREATE_GROUP_WINDOW = 1,
        EDIT_GROUP_WINDOW = 2,
    };
    GroupWindowController(GroupWindow* window, WindowType type, const QString& kind);
    ~GroupWindowController() override;

Q_SIGNALS:
    void notifyControllerDeleted(GroupWindowController::WindowType type);

private:
    WindowType m_type;
};

class CreateGroupController : public GroupWindowController
{
    Q_OBJECT
public:
    CreateGroupController(GroupWindow* window, ContactList contacts);
};

class EditGroupController : public GroupWindowController
{
    Q_OBJECT
public:
    EditGroupController(GroupWindow* window, QString name, ContactList contacts);
};

class MessagePreviewWidgetManager : public QObject
{
    Q_OBJECT
public:
    static MessagePreviewWidgetManager* getInstance();
    void OpenMessagePreviewWindow(std::shared_ptr<filestore_manager::FilestoreFile> file);
    int openedCount() const { return m_opened; }

private:
    int m_opened = 0;
};

} // namespace desktop_ui
