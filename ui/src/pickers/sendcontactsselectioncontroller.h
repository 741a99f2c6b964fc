// The send-contacts wizard: the user picks contacts, types a text, and
// "Send contacts" hands them with the text to the contact manager, which
// sends them to the recipient as one contact-exchange message.
#pragma once

#include "ui/pickers/contactselectionwindowcontroller.h"

namespace roster {
class Contact;
}

namespace desktop_ui {

class SendContactWidget;
class SendContactWidgetController;

class SendContactsSelectionController : public ContactSelectionWindowController
{
    Q_OBJECT
public:
    static constexpr unsigned long CONTACT_EXCHANGE_CAPABILITY = 0x80;

    SendContactsSelectionController(ContactSelectionWindow* window, std::shared_ptr<roster::Contact> recipient,
                                    ContactList preselected);
    ~SendContactsSelectionController() override;

    SendContactWidget* messagePage() const { return m_page; }
    SendContactWidgetController* messageController() const { return m_pageController; }
    std::shared_ptr<roster::Contact> recipient() const { return m_recipient; }

public Q_SLOTS:
    void on_buttonOKClicked() override;
    void on_buttonCancelClicked() override;

private:
    void updateInterface();

    SendContactWidget* m_page = nullptr;
    SendContactWidgetController* m_pageController = nullptr;
    std::shared_ptr<roster::Contact> m_recipient;
};

} // namespace desktop_ui
