// The two one-step wizards on the contact-selection window: a group chat
// with two or more contacts able to chat in groups, and a group call with
// two to seven contacts able to take voice calls.
#pragma once

#include "ui/pickers/contactselectionwindowcontroller.h"

namespace desktop_ui {

class GroupChatSelectionController : public ContactSelectionWindowController
{
    Q_OBJECT
public:
    GroupChatSelectionController(ContactSelectionWindow* window, ContactList preselected);

    bool enableOkButton(int const& count) override;

public Q_SLOTS:
    void on_buttonOKClicked() override;
};

class ConferenceCallSelectionController : public ContactSelectionWindowController
{
    Q_OBJECT
public:
    static constexpr int MAXIMUM_PARTICIPANTS = 7;

    ConferenceCallSelectionController(ContactSelectionWindow* window, ContactList preselected);

    bool enableOkButton(int const& count) override;

public Q_SLOTS:
    void on_buttonOKClicked() override;
};

} // namespace desktop_ui
