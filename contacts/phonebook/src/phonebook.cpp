/*
 * Keeps the account's phone-book entries and fetches them with a GetPhonebook transaction through
 * the container's refresh machinery. A successful answer replaces the whole list, so entries added
 * locally are dropped, and moves the container to LOADED.
 */
#include "phonebook.h"

#include "command_library/phonebookcommands.h"
#include "logging/logmanager.h"

namespace phonebook {

Phonebook::Phonebook()
    : shared::DataContainer(true)
{
}

void Phonebook::removeEntry(const std::shared_ptr<object_library::PhonebookEntry>& entry)
{
    // indexOf compares the shared_ptr values, so only the very same entry object matches, never an
    // equal copy.
    const int index = m_entries.indexOf(entry);
    if (index >= 0)
        m_entries.removeAt(index);
}

void Phonebook::refresh()
{
    static const int requestTimeoutEmpty = 30;
    static const int requestTimeout = 300;
    LOG_ENTRY(DEBUG) << "Phonebook::refresh(): Asking refresh of the phonebook";
    refreshImplementation(std::make_shared<command_library::GetPhonebook>(),
                          m_entries.isEmpty() ? requestTimeoutEmpty : requestTimeout);
}

void Phonebook::processSuccessfulResponse()
{
    // A transaction of another type is logged and leaves both the list and the state as they were.
    const auto request = std::dynamic_pointer_cast<command_library::GetPhonebook>(getTransaction());
    if (!request) {
        logCastError();
        return;
    }
    m_entries = request->getPhonebook();
    LOG_ENTRY(DEBUG) << "Phonebook::processSuccessfulResponse(): Phonebook arrived!";
    changeState(shared::LOADED_STATE);
}

} // namespace phonebook
