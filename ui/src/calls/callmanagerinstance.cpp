/*
 * Keeps a process-wide, self-clearing pointer to a registered call manager: get returns it while
 * it lives, otherwise the process's own instance, so a destroyed one falls back too.
 */
#include "ui/calls/callmanagerinstance.h"

#include "calling/callmanager.h"

#include <QPointer>

namespace desktop_ui {

namespace {
QPointer<calling::CallManager>& registeredCallManager()
{
    static QPointer<calling::CallManager> manager;
    return manager;
}
} // namespace

calling::CallManager* CallManagerInstance::get()
{
    if (calling::CallManager* manager = registeredCallManager().data())
        return manager;
    return calling::CallManager::getInstance();
}

void CallManagerInstance::set(calling::CallManager* manager)
{
    registeredCallManager() = manager;
}

} // namespace desktop_ui
