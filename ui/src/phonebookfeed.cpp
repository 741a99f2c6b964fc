/*
 * Keeps one process-wide PhonebookFeed pointer for getInstance; because it is held in a QPointer,
 * it reads null once that feed is destroyed.
 */
#include "ui/phonebookfeed.h"

#include <QPointer>

namespace desktop_ui {

namespace {
QPointer<PhonebookFeed>& registered()
{
    static QPointer<PhonebookFeed> feed;
    return feed;
}
} // namespace

PhonebookFeed* PhonebookFeed::getInstance()
{
    return registered().data();
}

void PhonebookFeed::setInstance(PhonebookFeed* feed)
{
    registered() = feed;
}

} // namespace desktop_ui
