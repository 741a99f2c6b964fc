/*
 * Keeps receivers in a multimap keyed by command kind and sender address kind, and delivers a
 * command by trying up to four keys. Registering and removing only touch the map. Delivery copies
 * a key's receivers before calling any of them, so a receiver may change the map while it is being
 * called.
 */
#include "commanddispatcher.h"

namespace command_processor {

namespace {

// The sender kind that matches any sender; it is the same -1 that callers pass.
const int ANY_JID = -1;

} // namespace

void CommandDispatcher::registerFunctor(FunctorPtr functor, command_library::CommandType type,
                                        int jidType)
{
    m_registrations.insert(RegistrationRule{type, jidType}, std::move(functor));
}

bool CommandDispatcher::unregisterFunctor(FunctorPtr functor, command_library::CommandType type,
                                          int jidType)
{
    if (m_registrations.isEmpty())
        return false;
    // remove(key, value) takes out every pair with that key and that exact pointer, so a receiver
    // registered twice under one key goes in a single call.
    return m_registrations.remove(RegistrationRule{type, jidType}, functor) > 0;
}

bool CommandDispatcher::dispatchCommand(std::shared_ptr<command_library::Command> command)
{
    if (!command)
        return false;
    const command_library::CommandType type = command->getType();
    bool delivered = false;
    // A command without a sender tries only the two keys for any sender.
    if (const auto from = command->getFromJid()) {
        delivered |= dispatchCommand(RegistrationRule{type, static_cast<int>(from->getType())}, command);
        delivered |= dispatchCommand(RegistrationRule{command_library::ANY, static_cast<int>(from->getType())}, command);
    }
    // Every key is tried even after a delivery, so a receiver registered under two matching keys
    // is called once for each key.
    delivered |= dispatchCommand(RegistrationRule{type, ANY_JID}, command);
    delivered |= dispatchCommand(RegistrationRule{command_library::ANY, ANY_JID}, command);
    return delivered;
}

bool CommandDispatcher::dispatchCommand(const RegistrationRule& rule, std::shared_ptr<command_library::Command> command)
{
    // A snapshot: receivers may register or unregister, themselves included,
    // while they are called.
    const QList<FunctorPtr> receivers = m_registrations.values(rule);
    bool delivered = false;
    for (const FunctorPtr& receiver : receivers) {
        // A null registration is skipped and does not count as a delivery.
        if (!receiver)
            continue;
        (*receiver)(command);
        delivered = true;
    }
    return delivered;
}

} // namespace command_processor
