// The time-out of the signed-in user's data requests: each request's own
// unless a test shortens it.
#pragma once

#include "command_library/transaction.h"

namespace account_manager {

class RequestTimeout
{
public:
    // Milliseconds; 0 or less gives back every request's own time-out.
    static void set(int milliseconds) { value() = milliseconds; }
    static void apply(command_library::Transaction& transaction)
    {
        if (value() > 0)
            transaction.setTimeout(value());
    }

private:
    static int& value()
    {
        static int milliseconds = 0;
        return milliseconds;
    }
};

} // namespace account_manager
