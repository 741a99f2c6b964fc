/*
 * Adapts the account's phone-book manager to PhonebookFeed by relaying its startup and entry
 * signals. It also forwards the state changes of whichever phone book the manager currently holds.
 * followPhonebook re-attaches that state connection at construction, after each successful
 * startup, and on each hasPhonebook call.
 */
#include "ui/contactlist/phonebookmanagerfeed.h"

#include "phonebook/phonebookmanager.h"

namespace desktop_ui {

namespace {
phonebook::PhonebookManager* manager()
{
    return phonebook::PhonebookManager::getInstance();
}
} // namespace

PhonebookManagerFeed::PhonebookManagerFeed()
{
    connect(manager(), &shared::Manager::notifyStartupSuccess, this, [this] {
        // The new phone book is followed before the success signal goes out, so listeners that
        // query the state at once also receive its later state changes.
        followPhonebook();
        Q_EMIT notifyStartupSuccess();
    });
    connect(manager(), &shared::Manager::notifyStartupFailure, this, &PhonebookFeed::notifyStartupFailure);
    connect(manager(), &phonebook::PhonebookManager::notifyPhonebookEntryAdded, this,
            &PhonebookFeed::notifyPhonebookEntryAdded);
    connect(manager(), &phonebook::PhonebookManager::notifyPhonebookEntryRemoved, this,
            &PhonebookFeed::notifyPhonebookEntryRemoved);
    followPhonebook();
}

void PhonebookManagerFeed::followPhonebook()
{
    const auto book = manager()->getPhonebook();
    // m_followed holds only the book's address, for comparison. The same book keeps its
    // connection, and a changed book drops the old connection before a new one is made.
    if (book.get() == m_followed)
        return;
    disconnect(m_phonebookState);
    m_followed = book.get();
    if (book)
        m_phonebookState = connect(book.get(), &shared::DataContainer::notifyStateChanged, this,
                                   &PhonebookFeed::notifyPhonebookStateChanged);
}

bool PhonebookManagerFeed::isStarted() const
{
    return manager()->isStarted();
}

bool PhonebookManagerFeed::hasPhonebook() const
{
    const_cast<PhonebookManagerFeed*>(this)->followPhonebook();
    return manager()->getPhonebook() != nullptr;
}

shared::DataContainerStates PhonebookManagerFeed::getPhonebookState() const
{
    const auto book = manager()->getPhonebook();
    // With no phone book, the state reads INITIAL_STATE and the entry list is empty.
    return book ? book->getState() : shared::INITIAL_STATE;
}

QList<PhonebookFeed::EntryPtr> PhonebookManagerFeed::getEntries() const
{
    const auto book = manager()->getPhonebook();
    return book ? book->getEntries() : QList<EntryPtr>();
}

} // namespace desktop_ui
