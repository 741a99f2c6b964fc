/*
 * Constructors and small helpers of the roster commands. Every transaction here passes its kind, a
 * time-out and a true stop flag to Transaction; all use two minutes except RosterHash, which uses
 * its own constant. The push-answer constructor of ChangeRosterItem swaps the generated id for the
 * push's id. Null roster items are dropped when collected, and presence reports no sender when it
 * carries no data.
 */
#include "rostercommands.h"

#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"

namespace command_library {

GetRoster::GetRoster() : Transaction(GET_ROSTER, 120000, true) {}

void GetRoster::addRosterItemData(std::shared_ptr<object_library::RosterItemData> item)
{
    // Only non-null items are stored, so code reading getRosterItems never meets a null entry; the
    // roster test adds nullptr and expects an empty list.
    if (item)
        m_items.append(std::move(item));
}

ChangeRosterItem::ChangeRosterItem(std::shared_ptr<object_library::RosterItemData> item,
                                   std::shared_ptr<object_library::JabberId> contact, ChangeType change)
    : Transaction(CHANGE_ROSTER_ITEM, 120000, true)
    , m_item(std::move(item))
    , m_contact(std::move(contact))
    , m_change(change)
    , m_transactionFlag(true)
{
}

// The answer to a push leaves item and contact null and clears m_transactionFlag, so
// isATransaction reports false; the generated id is then replaced by the push's id.
ChangeRosterItem::ChangeRosterItem(QString pushId)
    : Transaction(CHANGE_ROSTER_ITEM, 120000, true)
    , m_change(SERVER_PUSH)
    , m_transactionFlag(false)
{
    replaceTransactionId(pushId);
}

void ChangeRosterItem::setTransactionId(QString id)
{
    if (!id.isEmpty())
        replaceTransactionId(id);
}

AvailabilityCommand::AvailabilityCommand(std::shared_ptr<object_library::AvailabilityData> availability)
    : Command(AVAILABILITY)
    , m_availability(std::move(availability))
{
}

std::shared_ptr<object_library::JabberId> AvailabilityCommand::getFromJid() const
{
    // Returns null instead of dereferencing when no availability data was given, as with
    // AvailabilityCommand(nullptr) in the tests.
    return m_availability ? m_availability->getFromJid() : nullptr;
}

GetNotifiableRoster::GetNotifiableRoster() : Transaction(GET_NOTIFIABLE_ROSTER, 120000, true) {}

RosterHash::RosterHash() : Transaction(ROSTER_HASH, TIMEOUT, true) {}

GetLastSeen::GetLastSeen(std::shared_ptr<object_library::JabberId> contact)
    : Transaction(GET_LAST_SEEN, 120000, true)
    , m_contact(std::move(contact))
{
}

SearchRequest::SearchRequest(std::shared_ptr<object_library::JabberId> service,
                             std::shared_ptr<object_library::SearchRequestData> request,
                             std::shared_ptr<object_library::SearchResultsData> results)
    : Transaction(SEARCH, 120000, true)
    , m_service(std::move(service))
    , m_request(std::move(request))
    , m_results(std::move(results))
{
}

} // namespace command_library
