// The cached roster: a copy of the account's contact list, so that the
// roster can be restored without fetching it from the server.
#pragma once

#include "object_library/jabberid.h"
#include "object_library/rosteritemdata.h"

#include <QList>

#include <memory>

namespace persistence {

using RosterItemList = QList<std::shared_ptr<object_library::RosterItemData>>;

class RosterContainer
{
public:
    virtual ~RosterContainer() = default;
    // Replaces the whole cache, or leaves it as it was when that fails;
    // true when the new roster was committed.
    virtual bool saveRoster(const RosterItemList& items) = 0;
    virtual RosterItemList loadRoster() = 0;
    virtual void insertContact(std::shared_ptr<object_library::RosterItemData> item) = 0;
    virtual void updateContact(std::shared_ptr<object_library::RosterItemData> item) = 0;
    virtual void deleteContact(std::shared_ptr<object_library::JabberId> jid) = 0;
};

} // namespace persistence
