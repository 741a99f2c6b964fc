/*
 * Runs the phone book's part of sign-in and its entry operations, each sent through the command
 * processor as a transaction whose answer arrives in a connected slot. startup checks that the
 * service offers the phone book, makes a fresh Phonebook and asks whether one is stored; that
 * answer fetches it and announces start-up. Every request is stamped with a sign-in counter that
 * startup and shutdown both raise, so answers to requests of an earlier sign-in are dropped. Adds
 * go out as a merge once a stored phone book exists, otherwise as its creation, with further adds
 * queued until the creation is answered.
 */
#include "phonebookmanager.h"

#include "command_library/phonebookcommands.h"
#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"
#include "object_library/phonebookentry.h"
#include "service_domains/serviceenums.h"
#include "services_manager/servicesmanager.h"
#include "session_manager/loginsequencecontroller.h"

#include <QVariant>

namespace phonebook {

using command_library::Transaction;

namespace {
// Name of the dynamic QObject property that carries the sign-in counter on each request.
constexpr const char* kSignIn = "velmoraPhonebookSignIn";
}

PhonebookManager* PhonebookManager::getInstance()
{
    // A function-local static, so every caller gets the same manager.
    static PhonebookManager instance;
    return &instance;
}

void PhonebookManager::registerLoginStep()
{
    // The login sequence asks this factory for the manager at step 12.
    session_manager::LoginSequenceController::registerStepManager(12, [] { return getInstance(); });
}

void PhonebookManager::send(const std::shared_ptr<Transaction>& request)
{
    // A property name the class does not declare becomes a dynamic property, which isCurrent reads
    // back with property().
    request->setProperty(kSignIn, m_signIn);
    // Zero, the default, leaves the request's own time-out in place.
    if (m_timeout > 0)
        request->setTimeout(m_timeout);
    command_processor::CommandProcessor::getInstance()->addCommand(request);
}

bool PhonebookManager::isCurrent(const QObject* request) const
{
    // A request without the stamp reads 0 from toInt, which never matches a counter that startup
    // has raised; after shutdown m_phonebook is null, so every answer is stale until the next
    // startup.
    return request && m_phonebook && request->property(kSignIn).toInt() == m_signIn;
}

void PhonebookManager::startup()
{
    LOG_ENTRY(DEBUG) << "PhonebookManagerManager STARTING ...";
    // Raising the counter first, for example from 1 to 2, makes the answers still due for requests
    // stamped 1 fail isCurrent.
    ++m_signIn;
    m_started = false;
    m_enabled = false;
    m_creating = false;
    m_waitingAdds.clear();
    if (!services_manager::ServicesManager::getInstance()->isServiceAvailable(
            shared::ServiceEnums::PHONEBOOK_SERVICE)) {
        Q_EMIT notifyStartupFailure(error_codes::PHONEBOOK_ERROR);
        return;
    }
    m_enabled = true;
    // A new Phonebook for each sign-in; a copy still held elsewhere is no longer changed by this
    // manager.
    m_phonebook = std::make_shared<Phonebook>();
    auto request = std::make_shared<command_library::CheckPhonebookAvailability>();
    connect(request.get(), &Transaction::notifyResponseReady, this,
            &PhonebookManager::processCheckAvailabilityResponse);
    send(request);
}

void PhonebookManager::shutdown()
{
    ++m_signIn;
    m_phonebook.reset();
    m_started = false;
    m_enabled = false;
    m_creating = false;
    // Adds that never went out get their outcome.
    const QList<EntryPtr> waiting = m_waitingAdds;
    // Copied and cleared before emitting, so a slot that calls addPhonebookEntry during the loop
    // meets an empty queue and, with m_started false, gets its own failure.
    m_waitingAdds.clear();
    for (const auto& entry : waiting)
        Q_EMIT notifyPhonebookEntryAddFailed(entry);
}

void PhonebookManager::processCheckAvailabilityResponse(Transaction::TransactionResult result)
{
    if (!isCurrent(sender()))
        return;
    const auto* request = dynamic_cast<command_library::CheckPhonebookAvailability*>(sender());
    if (result != Transaction::TRANSACTION_SUCCESS || !request) {
        Q_EMIT notifyStartupFailure(error_codes::PHONEBOOK_ERROR);
        return;
    }
    // When none is stored, nothing is fetched and start-up still succeeds; the first add will then
    // create one.
    m_phonebook->setAvailable(request->getAvailable());
    if (request->getAvailable())
        m_phonebook->refresh();
    m_started = true;
    Q_EMIT notifyStartupSuccess();
}

void PhonebookManager::disablePhonebook()
{
    // Before start-up has finished, this does nothing and emits nothing.
    if (!m_started)
        return;
    m_enabled = false;
    Q_EMIT notifyPhonebookStateChanged(false);
}

void PhonebookManager::addPhonebookEntry(EntryPtr entry)
{
    // Not reset by startup, so luids keep rising across sign-ins: 1 and 2, then 3 after a new
    // sign-in.
    static int luidGenerator = 0;
    if (!m_started || !entry) {
        Q_EMIT notifyPhonebookEntryAddFailed(entry);
        return;
    }
    entry->setLuid(QString::number(++luidGenerator));
    // With no stored phone book, the first add sends a creation and sets m_creating; a second add
    // made before that answer waits in m_waitingAdds and is merged once the creation succeeds.
    if (m_phonebook && m_phonebook->isAvailable())
        sendMerge(entry);
    else if (m_creating)
        m_waitingAdds.append(entry);  // goes out once the stored phone book exists
    else
        sendCreation(entry);
}

void PhonebookManager::sendMerge(const EntryPtr& entry)
{
    auto request = std::make_shared<command_library::UpdatePhoneEntry>(entry);
    connect(request.get(), &Transaction::notifyResponseReady, this, &PhonebookManager::processAddResponse);
    send(request);
}

void PhonebookManager::sendCreation(const EntryPtr& entry)
{
    // A phone book of its own, holding only the new entry, becomes the
    // stored one.
    Phonebook creating;
    // The temporary Phonebook only builds the list for SetPhonebook; the manager's own phone book
    // gets the entry when the answer arrives.
    creating.addEntry(entry);
    auto request = std::make_shared<command_library::SetPhonebook>(creating.getEntries());
    connect(request.get(), &Transaction::notifyResponseReady, this, &PhonebookManager::processCreatePhonebookResponse);
    m_creating = true;
    send(request);
}

void PhonebookManager::processAddResponse(Transaction::TransactionResult result)
{
    // A direct call without a sender skips the sign-in check; the cast then yields null, and the
    // failure carries a null entry.
    if (sender() && !isCurrent(sender()))
        return;
    auto* request = dynamic_cast<command_library::UpdatePhoneEntry*>(sender());
    if (!request) {
        Q_EMIT notifyPhonebookEntryAddFailed(nullptr);
        return;
    }
    if (result != Transaction::TRANSACTION_SUCCESS) {
        Q_EMIT notifyPhonebookEntryAddFailed(request->getEntry());
        return;
    }
    m_phonebook->addEntry(request->getEntry());
    Q_EMIT notifyPhonebookEntryAdded(request->getEntry());
}

void PhonebookManager::processCreatePhonebookResponse(Transaction::TransactionResult result)
{
    auto* request = dynamic_cast<command_library::SetPhonebook*>(sender());
    // A stale or mistyped sender is dropped silently, with no outcome signal.
    if (!request || !isCurrent(request))
        return;
    m_creating = false;
    const auto entries = request->getPhonebook();
    // The created book held one entry, the one whose add started the creation.
    const EntryPtr entry = entries.isEmpty() ? nullptr : entries.first();
    if (result == Transaction::TRANSACTION_SUCCESS) {
        if (entry)
            m_phonebook->addEntry(entry);
        // From now on every add goes out as a merge.
        m_phonebook->setAvailable(true);
        Q_EMIT notifyPhonebookEntryAdded(entry);
        // The adds that waited are merged into the phone book now stored.
        const QList<EntryPtr> waiting = m_waitingAdds;
        m_waitingAdds.clear();
        // Queued adds are merged in the order they were made.
        for (const auto& next : waiting)
            sendMerge(next);
        return;
    }
    // On failure the entry is reported as failed. If more adds wait, the first starts a new
    // creation and the rest keep waiting, because sendCreation sets m_creating again.
    if (entry) {
        m_phonebook->removeEntry(entry);
        Q_EMIT notifyPhonebookEntryAddFailed(entry);
    }
    // Still no stored phone book: the first add that waited creates it.
    if (!m_waitingAdds.isEmpty())
        sendCreation(m_waitingAdds.takeFirst());
}

void PhonebookManager::updatePhonebookEntry(EntryPtr entry)
{
    // An entry the service never named cannot be found there: nothing is
    // sent for it.
    if (!m_started || !entry || entry->getGuid().isEmpty()) {
        Q_EMIT notifyPhonebookEntryUpdateFailed(entry);
        return;
    }
    // The update reuses the merge request type; the local list is left unchanged.
    auto request = std::make_shared<command_library::UpdatePhoneEntry>(entry);
    connect(request.get(), &Transaction::notifyResponseReady, this, &PhonebookManager::processUpdateResponse);
    send(request);
}

void PhonebookManager::processUpdateResponse(Transaction::TransactionResult result)
{
    if (sender() && !isCurrent(sender()))
        return;
    auto* request = dynamic_cast<command_library::UpdatePhoneEntry*>(sender());
    if (!request) {
        Q_EMIT notifyPhonebookEntryUpdateFailed(nullptr);
        return;
    }
    // The outcome carries the entry object held by the request.
    if (result == Transaction::TRANSACTION_SUCCESS)
        Q_EMIT notifyPhonebookEntryUpdated(request->getEntry());
    else
        Q_EMIT notifyPhonebookEntryUpdateFailed(request->getEntry());
}

void PhonebookManager::removePhonebookEntry(EntryPtr entry)
{
    if (!m_started || !entry || entry->getGuid().isEmpty()) {
        Q_EMIT notifyPhonebookEntryRemoveFailed(entry);
        return;
    }
    auto request = std::make_shared<command_library::DeletePhoneEntry>(entry);
    connect(request.get(), &Transaction::notifyResponseReady, this, &PhonebookManager::processRemoveResponse);
    send(request);
}

void PhonebookManager::processRemoveResponse(Transaction::TransactionResult result)
{
    if (sender() && !isCurrent(sender()))
        return;
    auto* request = dynamic_cast<command_library::DeletePhoneEntry*>(sender());
    if (!request) {
        Q_EMIT notifyPhonebookEntryRemoveFailed(nullptr);
        return;
    }
    if (result != Transaction::TRANSACTION_SUCCESS) {
        Q_EMIT notifyPhonebookEntryRemoveFailed(request->getEntry());
        return;
    }
    // Removal is by identity, so the entry disappears locally only when the object passed in is
    // the one held in the list.
    m_phonebook->removeEntry(request->getEntry());
    Q_EMIT notifyPhonebookEntryRemoved(request->getEntry());
}

} // namespace phonebook
