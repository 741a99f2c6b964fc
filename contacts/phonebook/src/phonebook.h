// The local copy of the account's phone book: the entries in the server's
// order, then those added here. Entries are told apart by object identity.
#pragma once

#include "shared_holders/datacontainer.h"

#include <QList>

#include <memory>

namespace object_library {
class PhonebookEntry;
}

namespace phonebook {

using PhonebookEntries = QList<std::shared_ptr<object_library::PhonebookEntry>>;

class Phonebook : public shared::DataContainer
{
    Q_OBJECT
public:
    Phonebook();

    // Whether the service holds a stored phone book for the account.
    void setAvailable(const bool& available) { m_available = available; }
    bool isAvailable() const { return m_available; }
    void setEntries(PhonebookEntries& entries) { m_entries = entries; }
    void addEntry(std::shared_ptr<object_library::PhonebookEntry> entry) { m_entries.append(entry); }
    // Drops the first element holding this very entry object, if any.
    void removeEntry(const std::shared_ptr<object_library::PhonebookEntry>& entry);
    PhonebookEntries getEntries() const { return m_entries; }

    // Fetches the stored phone book, at most every 30 s while the copy is
    // empty and every 300 s otherwise.
    void refresh() override;

protected:
    void processSuccessfulResponse() override;

private:
    bool m_available = false;
    PhonebookEntries m_entries;
};

} // namespace phonebook
