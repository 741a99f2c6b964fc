/*
 * Two wizards built on ContactSelectionWindowController: a group chat and a conference call. Each
 * constructor picks a capability mask, fetches the matching roster contacts, fills the picker with
 * a held-back presence list, and then recomputes OK from the real selection and relabels the
 * window. Each overrides enableOkButton with its own count rule. On OK each re-checks the count
 * and either refreshes the button or starts the chat or call, then lets the base close the window.
 */
#include "ui/pickers/groupselectioncontrollers.h"

#include "ui/calls/callwindowmanager.h"
#include "ui/chat/chatwindowcontroller.h"
#include "ui/pickers/contactselectionwindow.h"

#include "logging/logmanager.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "shared_holders/contactbase.h"

#include <QCoreApplication>
#include <QPushButton>

namespace desktop_ui {

namespace {

// Copies every contact the roster returns for the capability mask; an empty result leaves the
// picker empty and OK disabled under both rules.
ContactSelectionWindowController::ContactList offeredContacts(unsigned long capabilities)
{
    ContactSelectionWindowController::ContactList contacts;
    for (const auto& contact :
         roster::RosterManager::getInstance()->findContacts(QString(), nullptr, capabilities, roster::RosterSortOptions(0),
                                                            QString()))
        contacts.append(contact);
    return contacts;
}

// A null window is skipped. The translation context matches the window's own, so these labels
// share its translations; Cancel is set again with the others.
void setTexts(ContactSelectionWindow* window, const char* ok, const char* title)
{
    if (!window)
        return;
    window->buttonOK->setText(QCoreApplication::translate("ContactSelectionWindowClass", ok));
    window->buttonCancel->setText(QCoreApplication::translate("ContactSelectionWindowClass", "Cancel"));
    window->setWindowTitle(QCoreApplication::translate("ContactSelectionWindowClass", title));
}

} // namespace

GroupChatSelectionController::GroupChatSelectionController(ContactSelectionWindow* window, ContactList preselected)
    : ContactSelectionWindowController(window, GROUP_CHAT_WINDOW, preselected)
{
    const unsigned long capabilities = shared::JabberUser::GROUPCHAT_CAPABILITY;
    // The group chat passes four presence statuses as heldBack, while the call passes only
    // offline.
    const ContactSelectionWidgetController::PresenceList heldBack{
        object_library::PresenceStatusEnum(object_library::STATUS_OFFLINE),
        object_library::PresenceStatusEnum(object_library::STATUS_XA),
        object_library::PresenceStatusEnum(object_library::STATUS_NOTIFIABLE),
        object_library::PresenceStatusEnum(object_library::STATUS_UNKNOWN)};
    // Contact-list icons are turned off here; the call passes true.
    initialize(offeredContacts(capabilities), heldBack, preselected, false, capabilities);
    // Counted as chosen: a preselected contact that is not offered is not.
    if (window)
        window->buttonOK->setEnabled(enableOkButton(int(getBaseContactSelectedList().size())));
    setTexts(window, "Start group chat", "Start Group Chat");
}

bool GroupChatSelectionController::enableOkButton(int const& count)
{
    // One contact gives false; two or more give true.
    return count >= 2;
}

void GroupChatSelectionController::on_buttonOKClicked()
{
    // The selection is read again rather than trusting that the button's state is current.
    const ContactList selected = getBaseContactSelectedList();
    if (!enableOkButton(int(selected.size()))) {
        // The selection shrank under the button (a contact went offline).
        LOG_ENTRY(ERROR) << "on_buttonOKClicked" << ": " << QString::number(selected.size())
                         << " contacts are too few for a group chat";
        // Disables OK and moves focus to Cancel; the window stays open and the state is unchanged.
        applyOkRule(int(selected.size()));
        return;
    }
    ChatWindowController::getInstance()->ShowGroupChatDialog(selected);
    // The base call comes last because closing the window deletes this controller; the selection
    // is held in a local copy.
    ContactSelectionWindowController::on_buttonOKClicked();
}

ConferenceCallSelectionController::ConferenceCallSelectionController(ContactSelectionWindow* window,
                                                                     ContactList preselected)
    : ContactSelectionWindowController(window, CONFERENCE_CALL_WINDOW, preselected)
{
    const unsigned long capabilities = shared::JabberUser::VOICE_RELAY_CAPABILITY;
    const ContactSelectionWidgetController::PresenceList heldBack{
        object_library::PresenceStatusEnum(object_library::STATUS_OFFLINE)};
    initialize(offeredContacts(capabilities), heldBack, preselected, true, capabilities);
    // Counted as chosen: a preselected contact that is not offered is not.
    if (window)
        window->buttonOK->setEnabled(enableOkButton(int(getBaseContactSelectedList().size())));
    setTexts(window, "Start group call", "Start Group Call");
    // The picker is capped at the same maximum the OK rule checks.
    if (pickerController())
        pickerController()->setSelectedUpperLimit(MAXIMUM_PARTICIPANTS);
}

bool ConferenceCallSelectionController::enableOkButton(int const& count)
{
    // The call needs from 2 to MAXIMUM_PARTICIPANTS contacts: 1 and 8 give false, 2 and 7 give
    // true.
    return count >= 2 && count <= MAXIMUM_PARTICIPANTS;
}

void ConferenceCallSelectionController::on_buttonOKClicked()
{
    const ContactList selected = getBaseContactSelectedList();
    if (!enableOkButton(int(selected.size()))) {
        LOG_ENTRY(ERROR) << "on_buttonOKClicked" << ": " << QString::number(selected.size())
                         << " contacts do not make a group call";
        applyOkRule(int(selected.size()));
        return;
    }
    // The call is started before the base handler sets CLOSING and closes the window, which
    // deletes this controller.
    CallWindowManager::getInstance()->startConferenceCall(selected);
    ContactSelectionWindowController::on_buttonOKClicked();
}

} // namespace desktop_ui
