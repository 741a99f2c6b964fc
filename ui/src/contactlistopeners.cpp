/*
 * Free functions that the contact list calls to open chats, calls and delete dialogs, each
 * forwarding to a controller singleton. The popout helpers only hide the card.
 */
#include "ui/contactlistopeners.h"

#include "ui/chatwindowcontroller.h"
#include "ui/contactpopoutwidgetcontroller.h"
#include "ui/openwindowscontroller.h"

#include "logging/logmanager.h"

namespace desktop_ui::contact_list_openers {

void openChat(std::shared_ptr<object_library::JabberId> jid)
{
    ChatWindowController::getInstance()->ShowSimpleChatDialog(jid, true, false);
}

void callPhonebookEntry(std::shared_ptr<object_library::PhonebookEntry> entry)
{
    // The phone-book entry is handed to the window controller, which starts the call.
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

// The main window places the card beside itself; until it does, the card
// stays hidden.
void showPopout(ContactPopoutWidgetControllerBase* popout, int)
{
    // A null popout, or one without a widget, is ignored.
    if (popout && popout->getWidget())
        popout->getWidget()->hide();
}

void hidePopout(ContactPopoutWidgetControllerBase* popout)
{
    if (popout && popout->getWidget())
        popout->getWidget()->hide();
}

// Reports that the card fits on the left, whatever width is passed.
bool popoutFitsOnLeftSide(int)
{
    return true;
}

} // namespace desktop_ui::contact_list_openers
