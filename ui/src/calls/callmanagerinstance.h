// Which call manager the call windows talk to: the process's own, or one a
// tool or test registers in its place.
#pragma once

namespace calling {
class CallManager;
}

namespace desktop_ui {

class CallManagerInstance
{
public:
    // The registered manager, else calling::CallManager::getInstance().
    static calling::CallManager* get();
    // Registers a manager in place of the process's own; null undoes it.
    static void set(calling::CallManager* manager);
};

} // namespace desktop_ui
