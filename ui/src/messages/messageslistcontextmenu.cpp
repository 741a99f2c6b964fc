/*
 * Builds the right-click menu for the messages handed in and carries out the two actions it owns.
 * With exactly one message it offers Open, Reply only when the record is a received one whose
 * sender resolves to a roster contact, and one read mark picked by the record's read flag. With
 * any other count it offers both read marks. Delete is added in every case. Read marks and Delete
 * are wired to the controller's slots, while Open and Reply go through OpenWindowsController from
 * this menu.
 */
#include "ui/messages/messageslistcontextmenu.h"

#include "filestore_manager/filestorefile.h"
#include "object_library/filestorefiledata.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "ui/messages/messagescontainerwidgetcontrollerbase.h"
#include "ui/shell/openwindowscontroller.h"

#include <QAction>
#include <QCoreApplication>

namespace desktop_ui {

namespace {

// Uses the "MessagesContainerWidget" translation context, so these entries share their
// translations with the messages widget.
QString menuTr(const char* text)
{
    return QCoreApplication::translate("MessagesContainerWidget", text);
}

// Returns null when the file or its sender is missing; otherwise it returns whatever the roster
// lookup gives for that sender.
std::shared_ptr<roster::Contact> senderContact(const MessagesListContextMenu::FilePtr& file)
{
    if (!file || !file->getSender())
        return nullptr;
    return roster::RosterManager::getInstance()->getContact(file->getSender());
}

} // namespace

MessagesListContextMenu::MessagesListContextMenu(QWidget* parent, MessagesContainerWidgetControllerBase* controller,
                                                 QList<FilePtr> files)
    : SafeMenu(parent)
    , m_controller(controller)
    , m_files(std::move(files))
{
    using Controller = MessagesContainerWidgetControllerBase;
    // Only exactly one file takes this branch; an empty list falls to the else branch and so gets
    // both marks plus Delete.
    if (m_files.size() == 1) {
        const FilePtr& file = m_files.first();
        // A null file yields a null record: Open is still added, Reply is not, and the mark reads
        // "Mark as read".
        const auto record = file ? file->getFileData() : nullptr;
        QAction* open = addAction(menuTr("Open"));
        connect(open, &QAction::triggered, this, &MessagesListContextMenu::onOpenClicked);
        if (record && record->getReceived() && senderContact(file)) {
            QAction* reply = addAction(menuTr("Reply"));
            connect(reply, &QAction::triggered, this, &MessagesListContextMenu::onReplyClicked);
        }
        addSeparator();
        QAction* mark = nullptr;
        if (record && record->getRead()) {
            mark = addAction(menuTr("Mark as unread"));
            if (m_controller)
                connect(mark, &QAction::triggered, m_controller, &Controller::onMarkUnreadClicked);
        } else {
            mark = addAction(menuTr("Mark as read"));
            if (m_controller)
                connect(mark, &QAction::triggered, m_controller, &Controller::onMarkReadClicked);
        }
        // mark is set on both branches above, so it is never null here; in the sent category the
        // read mark is hidden rather than removed.
        if (m_controller && m_controller->categoryExpression() == Controller::SentExpression)
            mark->setVisible(false);
    } else {
        QAction* unread = addAction(menuTr("Mark as unread"));
        QAction* read = addAction(menuTr("Mark as read"));
        if (m_controller) {
            connect(unread, &QAction::triggered, m_controller, &Controller::onMarkUnreadClicked);
            connect(read, &QAction::triggered, m_controller, &Controller::onMarkReadClicked);
        }
    }
    QAction* remove = addAction(menuTr("Delete"));
    if (m_controller)
        connect(remove, &QAction::triggered, m_controller, &Controller::onDeleteClicked);
}

MessagesListContextMenu::~MessagesListContextMenu() = default;

void MessagesListContextMenu::onOpenClicked()
{
    // The list and its first entry are checked again because the menu keeps whatever list it was
    // given, including empty or null entries.
    if (!m_files.isEmpty() && m_files.first())
        OpenWindowsController::getInstance()->OpenMessagePreviewWindow(m_files.first());
}

void MessagesListContextMenu::onReplyClicked()
{
    if (m_files.isEmpty() || !m_files.first())
        return;
    // The contact is looked up again at click time; if it no longer resolves, nothing opens.
    if (auto contact = senderContact(m_files.first()))
        OpenWindowsController::getInstance()->OpenSendMessageWindow(contact);
}

} // namespace desktop_ui
