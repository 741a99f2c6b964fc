// The client's access to the account's phone book on the service: at sign-in
// (login step 12) it checks that the phone-book component exists and whether
// a phone book is stored there, fetches it, and afterwards adds, changes and
// deletes single entries. Every call of an entry operation is answered by
// exactly one outcome signal carrying the entry object passed in.
//
// An add made while the request creating the stored phone book is still
// unanswered waits for that answer and then goes out as a merge (or as the
// next creation when the first failed), so no add replaces the stored phone
// book. An entry the service has not named yet (no guid) cannot be updated
// or deleted: such a call fails at once and sends nothing. Answers to
// requests of an earlier sign-in change nothing.
#pragma once

#include "command_library/transaction.h"
#include "phonebook/phonebook.h"
#include "shared/manager.h"

#include <QList>

#include <memory>

namespace object_library {
class PhonebookEntry;
}

namespace phonebook {

class PhonebookManager : public shared::Manager
{
    Q_OBJECT
public:
    using EntryPtr = std::shared_ptr<object_library::PhonebookEntry>;

    static PhonebookManager* getInstance();
    // Adds the manager to its login step (12).
    static void registerLoginStep();

    void startup() override;
    void shutdown() override;

    void addPhonebookEntry(EntryPtr entry);
    void updatePhonebookEntry(EntryPtr entry);
    void removePhonebookEntry(EntryPtr entry);
    void disablePhonebook();

    std::shared_ptr<Phonebook> getPhonebook() const { return m_phonebook; }
    bool isStarted() const { return m_started; }
    bool isEnabled() const { return m_enabled; }

    // The time-out of every request (their own 120000 ms unless changed).
    void setTransactionTimeout(int milliseconds) { m_timeout = milliseconds; }

Q_SIGNALS:
    void notifyPhonebookEntryAdded(std::shared_ptr<object_library::PhonebookEntry> entry);
    void notifyPhonebookEntryRemoved(std::shared_ptr<object_library::PhonebookEntry> entry);
    void notifyPhonebookEntryUpdated(std::shared_ptr<object_library::PhonebookEntry> entry);
    void notifyPhonebookEntryAddFailed(std::shared_ptr<object_library::PhonebookEntry> entry);
    void notifyPhonebookEntryRemoveFailed(std::shared_ptr<object_library::PhonebookEntry> entry);
    void notifyPhonebookEntryUpdateFailed(std::shared_ptr<object_library::PhonebookEntry> entry);
    void notifyPhonebookStateChanged(bool enabled);

public Q_SLOTS:
    virtual void processAddResponse(command_library::Transaction::TransactionResult result);
    virtual void processRemoveResponse(command_library::Transaction::TransactionResult result);
    virtual void processUpdateResponse(command_library::Transaction::TransactionResult result);
    virtual void processCheckAvailabilityResponse(command_library::Transaction::TransactionResult result);
    virtual void processCreatePhonebookResponse(command_library::Transaction::TransactionResult result);

private:
    PhonebookManager() = default;
    // Stamps the request with this sign-in and sends it.
    void send(const std::shared_ptr<command_library::Transaction>& request);
    // Whether an answer belongs to a request of this sign-in.
    bool isCurrent(const QObject* request) const;
    void sendMerge(const EntryPtr& entry);
    void sendCreation(const EntryPtr& entry);

    std::shared_ptr<Phonebook> m_phonebook;
    bool m_enabled = false;
    bool m_started = false;
    // A creation of the stored phone book is unanswered; adds wait here.
    bool m_creating = false;
    QList<EntryPtr> m_waitingAdds;
    int m_signIn = 0;
    int m_timeout = 0;
};

} // namespace phonebook
