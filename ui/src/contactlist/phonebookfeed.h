// What the phone-book rows of the contact tree read of the phone book: its
// manager's start, the phone book's state and entries, and the entries added
// and removed. The account's phone-book manager is the feed unless another
// one is registered (setInstance; tools and tests feed their own).
#pragma once

#include "error_codes/errorcodes.h"
#include "shared_holders/datacontainer.h"

#include <QList>
#include <QObject>

#include <memory>

namespace object_library {
class PhonebookEntry;
}

namespace desktop_ui {

class PhonebookFeed : public QObject
{
    Q_OBJECT
public:
    using EntryPtr = std::shared_ptr<object_library::PhonebookEntry>;

    // The registered feed, else the one over the phone-book manager.
    static PhonebookFeed* getInstance();
    static void setInstance(PhonebookFeed* feed);

    // True after the manager's start succeeded, false again after its shutdown.
    virtual bool isStarted() const = 0;
    // Whether the manager holds a phone book at all.
    virtual bool hasPhonebook() const = 0;
    virtual shared::DataContainerStates getPhonebookState() const = 0;
    // The phone book's entries in its order.
    virtual QList<EntryPtr> getEntries() const = 0;

Q_SIGNALS:
    void notifyStartupSuccess();
    void notifyStartupFailure(error_codes::SignInError error);
    void notifyPhonebookStateChanged(shared::DataContainerStates oldState, shared::DataContainerStates newState);
    void notifyPhonebookEntryAdded(std::shared_ptr<object_library::PhonebookEntry> entry);
    void notifyPhonebookEntryRemoved(std::shared_ptr<object_library::PhonebookEntry> entry);
};

} // namespace desktop_ui
