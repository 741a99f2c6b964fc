/*
 * Resolves the phone-book feed: a registered feed while it is alive, otherwise one
 * PhonebookManagerFeed built on first need.
 */
#include "ui/contactlist/phonebookfeed.h"

#include "ui/contactlist/phonebookmanagerfeed.h"

#include <QPointer>

namespace desktop_ui {

namespace {
QPointer<PhonebookFeed>& registered()
{
    // The QPointer reads null once the registered feed is destroyed, so getInstance falls back.
    // Passing nullptr to setInstance has the same effect.
    static QPointer<PhonebookFeed> feed;
    return feed;
}
} // namespace

PhonebookFeed* PhonebookFeed::getInstance()
{
    if (registered())
        return registered().data();
    static PhonebookManagerFeed managerFeed;
    return &managerFeed;
}

void PhonebookFeed::setInstance(PhonebookFeed* feed)
{
    registered() = feed;
}

} // namespace desktop_ui
