/*
 * Holds one process-wide hook in a function-local static and passes it the server a call came
 * through; when unset, both setters do nothing.
 */
#include "calling/callserverhook.h"

namespace calling {

namespace {

CallServerHook::Hook& hook()
{
    static CallServerHook::Hook instance;
    return instance;
}

} // namespace

void CallServerHook::setHook(Hook newHook)
{
    hook() = std::move(newHook);
}

void CallServerHook::setSipServer()
{
    if (hook())
        hook()(SIP_SERVER);
}

void CallServerHook::setJingleServer()
{
    if (hook())
        hook()(JINGLE_SERVER);
}

} // namespace calling
