// The finished calls of the account, and the recent outgoing calls to SIP
// contacts that the number entry offers.
#pragma once

#include "object_library/callhistoryentrydata.h"

#include <QList>

#include <memory>

namespace persistence {

class CallHistoryContainer
{
public:
    // The newest outgoing SIP-contact call of each contact, newest first, at
    // most count of them; empty when there are none or the read failed.
    virtual QList<std::shared_ptr<object_library::CallHistoryEntryData>> getLastSIPCalls(int count) const = 0;
    // True when the call was stored. Two calls starting in the same second
    // share the key: the second is refused.
    virtual bool saveCall(const object_library::CallHistoryEntryData& entry) const = 0;
    virtual ~CallHistoryContainer() = default;
};

} // namespace persistence
