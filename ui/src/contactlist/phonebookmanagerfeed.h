// The phone-book rows' feed over the account's phone-book manager: the one
// the rows use while no other feed is registered.
#pragma once

#include "ui/contactlist/phonebookfeed.h"

#include <QMetaObject>

namespace desktop_ui {

class PhonebookManagerFeed : public PhonebookFeed
{
    Q_OBJECT
public:
    PhonebookManagerFeed();

    bool isStarted() const override;
    bool hasPhonebook() const override;
    shared::DataContainerStates getPhonebookState() const override;
    QList<EntryPtr> getEntries() const override;

private:
    // Follows the state of the phone book the manager holds now.
    void followPhonebook();

    QMetaObject::Connection m_phonebookState;
    const void* m_followed = nullptr;
};

} // namespace desktop_ui
