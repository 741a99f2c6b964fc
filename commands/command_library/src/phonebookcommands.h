// The user's server-side phone book: fetching it, storing it whole, storing
// or deleting one entry, and asking whether one is stored. The commands
// carry the phone book's own entries, not copies.
#pragma once

#include "command_library/transaction.h"

#include <QList>

#include <memory>

namespace object_library {
class PhonebookEntry;
}

namespace command_library {

using PhonebookEntries = QList<std::shared_ptr<object_library::PhonebookEntry>>;

class PhonebookRequest : public Transaction
{
public:
    void addPhonebookEntry(std::shared_ptr<object_library::PhonebookEntry> entry) { m_entries.append(entry); }
    // The list itself: translators and the phone book work on the same one.
    PhonebookEntries& getPhonebook() { return m_entries; }

protected:
    explicit PhonebookRequest(CommandType type);

private:
    PhonebookEntries m_entries;
};

class GetPhonebook : public PhonebookRequest
{
public:
    GetPhonebook();
};

class SetPhonebook : public PhonebookRequest
{
public:
    // The phone book's entries in its order; entries added to the phone book
    // later are not in the command.
    explicit SetPhonebook(const PhonebookEntries& entries);
};

class PhoneEntryRequest : public Transaction
{
public:
    std::shared_ptr<object_library::PhonebookEntry> getEntry() const { return m_entry; }

protected:
    PhoneEntryRequest(CommandType type, std::shared_ptr<object_library::PhonebookEntry> entry);

private:
    std::shared_ptr<object_library::PhonebookEntry> m_entry;
};

class UpdatePhoneEntry : public PhoneEntryRequest
{
public:
    explicit UpdatePhoneEntry(std::shared_ptr<object_library::PhonebookEntry> entry);
};

class DeletePhoneEntry : public PhoneEntryRequest
{
public:
    explicit DeletePhoneEntry(std::shared_ptr<object_library::PhonebookEntry> entry);
};

class CheckPhonebookAvailability : public Transaction
{
public:
    CheckPhonebookAvailability();
    bool getAvailable() const { return m_available; }
    int getCount() const { return m_count; }
    void setAvailable(const bool& available) { m_available = available; }
    void setCount(const int& count) { m_count = count; }

private:
    bool m_available = false;
    int m_count = 0;
};

} // namespace command_library
