/*
 * Forwards the contact list's requests to singleton controllers: chats, calls and deletions go to
 * the chat and window controllers, and the side card's placement goes to the main window
 * controller. Where there is no main window controller, the card is hidden by hand, and it is
 * always reported to fit on the left.
 */
#include "ui/contactlist/contactlistopeners.h"

#include "ui/chat/chatwindowcontroller.h"
#include "ui/contactlist/contactpopoutwidgetcontroller.h"
#include "ui/shell/mainwindowcontroller.h"
#include "ui/shell/openwindowscontroller.h"

#include "logging/logmanager.h"

namespace desktop_ui::contact_list_openers {

void openChat(std::shared_ptr<object_library::JabberId> jid)
{
    ChatWindowController::getInstance()->ShowSimpleChatDialog(jid, true, false);
}

void callPhonebookEntry(std::shared_ptr<object_library::PhonebookEntry> entry)
{
    OpenWindowsController::getInstance()->startSipCall(entry);
}

void deleteContact(std::shared_ptr<roster::Contact> contact)
{
    OpenWindowsController::getInstance()->OpenDeleteContact(contact);
}

void deletePhonebookEntry(std::shared_ptr<object_library::PhonebookEntry> entry)
{
    OpenWindowsController::getInstance()->OpenDeletePhone(entry);
}

// The main window places the card beside itself; without a main window
// controller the card stays hidden.
void showPopout(ContactPopoutWidgetControllerBase* popout, int y)
{
    if (auto* main = MainWindowController::getInstance()) {
        main->showPopout(popout, y);
        return;
    }
    if (popout && popout->getWidget())
        popout->getWidget()->hide();
}

void hidePopout(ContactPopoutWidgetControllerBase* popout)
{
    if (auto* main = MainWindowController::getInstance()) {
        main->hidePopout();
        return;
    }
    // Without a main window controller the card's own widget is hidden, as in showPopout.
    if (popout && popout->getWidget())
        popout->getWidget()->hide();
}

bool popoutFitsOnLeftSide(int width)
{
    if (auto* main = MainWindowController::getInstance())
        return main->popoutFitsOnLeftSide(width);
    // With no main window to measure, the left side is taken to fit.
    return true;
}

} // namespace desktop_ui::contact_list_openers
