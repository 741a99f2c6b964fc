/*
 * Carries out what a click on a pop-up asks for, as slots on one shared object. Chat and
 * normal-message clicks look the sender up in the roster and open its one-to-one chat. File clicks
 * either bring the main window forward on its messages view or open the preview of one file-store
 * entry. The notification manager maps each pop-up type to one of these slots, and headline, error
 * and contact-request clicks are accepted and ignored.
 */
#include "ui/notices/notificationclickhandler.h"

#include "filestore_manager/filestorefile.h"
#include "filestore_manager/filestoremanager.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "ui/chat/chatwindowcontroller.h"
#include "ui/shell/mainwindow.h"
#include "ui/shell/mainwindowcontroller.h"
#include "ui/shell/openwindowscontroller.h"

namespace desktop_ui {

// Opened by the notification manager when a pop-up of the home-page type is clicked; it is read as
// Latin-1 text there.
const char* const NotificationClickHandler::homePage = "https://specifications.freedesktop.org/notification-spec/";

// A function-local static, so it is built on the first call and destroyed at exit; every caller
// gets the same object.
NotificationClickHandler* NotificationClickHandler::getInstance()
{
    static NotificationClickHandler instance;
    return &instance;
}

void NotificationClickHandler::handleNewChatMessageClicked(QString jabberIdParam)
{
    LOG_ENTRY(INFO) << "handleNewChatMessageClicked" << " " << jabberIdParam;
    if (jabberIdParam.isEmpty())
        return;
    // The text is parsed only to ask the roster, so a sender who is not a contact, or a contact
    // without a JID, opens nothing.
    auto jid = std::make_shared<object_library::JabberId>(jabberIdParam);
    auto contact = roster::RosterManager::getInstance()->getContact(jid);
    if (!contact || !contact->getJabberId())
        return;
    ChatWindowController::getInstance()->ShowSimpleChatDialog(contact->getJabberId(), true, false);
}

void NotificationClickHandler::handleNewNormalMessageClicked(QString jabberIdParam)
{
    // A normal message opens the same chat as a chat message from that sender.
    handleNewChatMessageClicked(jabberIdParam);
}

void NotificationClickHandler::handleIncomingFileClicked(QString jabberIdParam)
{
    // The notification manager posts "messagelist" when several unread files are waiting at once,
    // so no single file can be shown and the whole list is opened instead.
    if (jabberIdParam == QLatin1String("messagelist")) {
        MainWindowControllerBase* main = MainWindowController::getInstance();
        if (!main)
            return;
        main->changeCurrentView(MainContainerControllerBase::MESSAGES_VIEW);
        // The window is shown, raised and activated in this order so that a hidden or covered
        // window comes to the front and takes focus.
        if (QWidget* window = main->getMainWindow()) {
            window->setVisible(true);
            window->raise();
            window->activateWindow();
        }
        return;
    }
    // Any other text is taken as a file-store key; a key that is no longer in the store opens
    // nothing.
    if (auto file = filestore_manager::FilestoreManager::getInstance()->getFile(jabberIdParam))
        OpenWindowsController::getInstance()->OpenMessagePreviewWindow(file);
}

void NotificationClickHandler::handleHeadlineClicked(QString)
{
}

void NotificationClickHandler::handleErrorClicked(QString)
{
}

void NotificationClickHandler::handleNotifySubscriptionClicked(QString)
{
}

} // namespace desktop_ui
