// Where the contact tree's controller reaches the windows of other parts:
// the chat windows, the window opener and the main window's side popout.
#pragma once

#include <memory>

namespace object_library {
class JabberId;
class PhonebookEntry;
}
namespace roster {
class Contact;
}

namespace desktop_ui {
class ContactPopoutWidgetControllerBase;

namespace contact_list_openers {

void openChat(std::shared_ptr<object_library::JabberId> jid);
void callPhonebookEntry(std::shared_ptr<object_library::PhonebookEntry> entry);
void deleteContact(std::shared_ptr<roster::Contact> contact);
void deletePhonebookEntry(std::shared_ptr<object_library::PhonebookEntry> entry);
void showPopout(ContactPopoutWidgetControllerBase* popout, int y);
void hidePopout(ContactPopoutWidgetControllerBase* popout);
bool popoutFitsOnLeftSide(int width);

} // namespace contact_list_openers
} // namespace desktop_ui
