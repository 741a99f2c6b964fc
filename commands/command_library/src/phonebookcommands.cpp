/*
 * Constructs the phone book requests, each a Transaction with its command type and a timeout of
 * 120000. The whole-book requests keep a list of entries in their shared base. The single-entry
 * requests keep one entry.
 */
#include "phonebookcommands.h"

namespace command_library {

PhonebookRequest::PhonebookRequest(CommandType type) : Transaction(type, 120000, true) {}

GetPhonebook::GetPhonebook() : PhonebookRequest(GET_PHONEBOOK) {}

SetPhonebook::SetPhonebook(const PhonebookEntries& entries) : PhonebookRequest(SET_PHONEBOOK)
{
    // Appends each entry pointer in order, so the command shares the phone book's entry objects.
    // An empty list gives a command with no entries.
    for (const auto& entry : entries)
        addPhonebookEntry(entry);
}

PhoneEntryRequest::PhoneEntryRequest(CommandType type, std::shared_ptr<object_library::PhonebookEntry> entry)
    : Transaction(type, 120000, true)
    , m_entry(std::move(entry))
{
}

UpdatePhoneEntry::UpdatePhoneEntry(std::shared_ptr<object_library::PhonebookEntry> entry)
    : PhoneEntryRequest(UPDATE_PHONE_ENTRY, std::move(entry))
{
}

DeletePhoneEntry::DeletePhoneEntry(std::shared_ptr<object_library::PhonebookEntry> entry)
    : PhoneEntryRequest(DELETE_PHONE_ENTRY, std::move(entry))
{
}

CheckPhonebookAvailability::CheckPhonebookAvailability() : Transaction(CHECK_PHONEBOOK_AVAILABILITY, 120000, true) {}

} // namespace command_library
