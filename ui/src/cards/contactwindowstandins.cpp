#include "ui/cards/contactwindowstandins.h"

#include "object_library/jabberid.h"
#include "ui/linux/platform.h"
#include "ui/toolkit/displaytoolkit.h"

#include <QLabel>
#include <QVBoxLayout>

namespace desktop_ui {

AddContactWindow::AddContactWindow(QWidget* parent)
    : StandInWindow(QStringLiteral("Add contact"), parent)
{
}

AddContactWindowController::AddContactWindowController(AddContactWindow* window)
    : StandInWindowController(window)
{
}

ConfirmFriendDialog::ConfirmFriendDialog(std::shared_ptr<object_library::JabberId> jid, const QString& name,
                                         QWidget* parent)
    : StandInDialog(QStringLiteral("Contact request"), parent)
{
    // The opener deletes the dialog after closed().
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("requests"));
    m_label->setTextFormat(Qt::PlainText);
    layout->addWidget(m_label);
    addFriend(std::move(jid), name);
}

void ConfirmFriendDialog::addFriend(std::shared_ptr<object_library::JabberId> jid, const QString& name)
{
    m_requests.append(DisplayToolKit::isolated(name) + QStringLiteral(" <") + (jid ? jid->getBareJabberId() : QString()) + QLatin1Char('>'));
    m_label->setText(m_requests.join(QLatin1Char('\n')));
}

void ConfirmFriendDialog::done(int result)
{
    QDialog::done(result);
    Q_EMIT closed();
}

ReceiveContactsDialog::ReceiveContactsDialog(QWidget* parent)
    : StandInDialog(QStringLiteral("Received contacts"), parent)
{
}

ReceiveContactsDialogController::ReceiveContactsDialogController(ReceiveContactsDialog* dialog,
                                                                 std::shared_ptr<roster::Contact>,
                                                                 QMap<QString, QString>, QString)
    : QObject(dialog)
{
}

ProfileWindowController* ProfileWindowController::getInstance()
{
    static ProfileWindowController instance;
    return &instance;
}

void ProfileWindowController::show(const QString& what)
{
    m_lastShown = what;
    if (!m_window)
        m_window = new StandInWindow(QStringLiteral("Profile"), nullptr);
    Platform::getInstance()->Focus(m_window);
}

void ProfileWindowController::ShowNewProfileWindow(const QString& number)
{
    show(QStringLiteral("new:") + number);
}

void ProfileWindowController::ShowProfileWindow(std::shared_ptr<object_library::JabberId> jid)
{
    show(QStringLiteral("jid:") + (jid ? jid->getBareJabberId() : QString()));
}

void ProfileWindowController::ShowProfileWindow(std::shared_ptr<object_library::PhonebookEntry>, bool editable)
{
    show(editable ? QStringLiteral("entry:editable") : QStringLiteral("entry:read-only"));
}

GetLocationWindowsController* GetLocationWindowsController::getInstance()
{
    static GetLocationWindowsController instance;
    return &instance;
}

void GetLocationWindowsController::ShowLocationWindow(std::shared_ptr<shared::ContactBase> contact)
{
    if (contact)
        ++m_shown;
}

} // namespace desktop_ui
