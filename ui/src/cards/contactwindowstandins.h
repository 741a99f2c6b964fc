// Stand-ins for the contact cards, profiles and contact-request windows
// until they are built: plain windows with the operations the window opener
// uses.
#pragma once

#include "ui/toolkit/standinwindow.h"

#include <QMap>
#include <QStringList>

class QLabel;

#include <memory>

namespace object_library {
class JabberId;
class PhonebookEntry;
}
namespace roster {
class Contact;
}
namespace shared {
class ContactBase;
}

namespace desktop_ui {

class AddContactWindow : public StandInWindow
{
    Q_OBJECT
public:
    explicit AddContactWindow(QWidget* parent);
};

class AddContactWindowController : public StandInWindowController
{
    Q_OBJECT
public:
    explicit AddContactWindowController(AddContactWindow* window);
};

// One dialog for the pending contact requests: further requests join it.
class ConfirmFriendDialog : public StandInDialog
{
    Q_OBJECT
public:
    ConfirmFriendDialog(std::shared_ptr<object_library::JabberId> jid, const QString& name, QWidget* parent);
    void addFriend(std::shared_ptr<object_library::JabberId> jid, const QString& name);
    // The requests shown, as "name <jid>" in plain text.
    QStringList requests() const { return m_requests; }

Q_SIGNALS:
    void closed();

protected:
    void done(int result) override;

private:
    QStringList m_requests;
    QLabel* m_label = nullptr;
};

class ReceiveContactsDialog : public StandInDialog
{
    Q_OBJECT
public:
    explicit ReceiveContactsDialog(QWidget* parent);
};

class ReceiveContactsDialogController : public QObject
{
    Q_OBJECT
public:
    ReceiveContactsDialogController(ReceiveContactsDialog* dialog, std::shared_ptr<roster::Contact> sender,
                                    QMap<QString, QString> contacts, QString text);
};

// The registry of profile windows, one per contact or entry.
class ProfileWindowController : public QObject
{
    Q_OBJECT
public:
    static ProfileWindowController* getInstance();
    virtual void ShowNewProfileWindow(const QString& number);
    virtual void ShowProfileWindow(std::shared_ptr<object_library::JabberId> jid);
    virtual void ShowProfileWindow(std::shared_ptr<object_library::PhonebookEntry> entry, bool editable);
    // What the last request showed ("new:", "jid:", "entry:" with its detail).
    QString lastShown() const { return m_lastShown; }

private:
    void show(const QString& what);
    QPointer<StandInWindow> m_window;
    QString m_lastShown;
};

class GetLocationWindowsController : public QObject
{
    Q_OBJECT
public:
    static GetLocationWindowsController* getInstance();
    void ShowLocationWindow(std::shared_ptr<shared::ContactBase> contact);
    int shownCount() const { return m_shown; }

private:
    int m_shown = 0;
};

} // namespace desktop_ui
