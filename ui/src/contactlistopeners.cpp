#include "ui/contactlistopeners.h"

#include "ui/contactpopoutwidgetcontroller.h"

namespace desktop_ui::contact_list_openers {

void openChat(std::shared_ptr<object_library::JabberId>) {}
void callPhonebookEntry(std::shared_ptr<object_library::PhonebookEntry>) {}
void deleteContact(std::shared_ptr<roster::Contact>) {}
void deletePhonebookEntry(std::shared_ptr<object_library::PhonebookEntry>) {}

void showPopout(ContactPopoutWidgetControllerBase* popout, int y)
{
    if (popout && popout->getWidget())
        popout->getWidget()->hide();
}

void hidePopout(ContactPopoutWidgetControllerBase* popout)
{
    if (popout && popout->getWidget())
        popout->getWidget()->hide();
}

bool popoutFitsOnLeftSide(int)
{
    return true;
}

} // namespace desktop_ui::contact_list_openers
