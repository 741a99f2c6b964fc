// The current call server belongs to the call manager, which sits above the
// translators: it registers this hook when it starts, and the request
// translator tells it through here which server a received call came
// through. Without a hook nothing happens.
#pragma once

#include <functional>

namespace calling {

class CallServerHook
{
public:
    enum CallServer {
        JINGLE_SERVER = 0,  // the service's Jingle component
        SIP_SERVER = 1,     // the SIP gateway
    };
    using Hook = std::function<void(CallServer)>;

    static void setHook(Hook hook);
    static void setSipServer();
    static void setJingleServer();
};

} // namespace calling
