// The registrations of receivers of unsolicited commands, keyed by command
// kind and sender address kind (-1 for any). A command goes to the keys
// (kind, sender kind), (any, sender kind), (kind, any), (any, any) in that
// order; within a key the most recent registration comes first.
#pragma once

#include "command_processor/processcommandfunctor.h"
#include "object_library/jabberid.h"

#include <QMultiMap>

namespace command_processor {

class CommandDispatcher
{
public:
    struct RegistrationRule {
        command_library::CommandType type;
        // An address kind (object_library::JabberId::JidType), or -1 for any.
        int jidType;

        bool operator==(const RegistrationRule& other) const
        {
            return type == other.type && jidType == other.jidType;
        }
        bool operator<(const RegistrationRule& other) const
        {
            if (type != other.type)
                return static_cast<int>(type) < static_cast<int>(other.type);
            return jidType < other.jidType;
        }
    };

    void registerFunctor(FunctorPtr functor, command_library::CommandType type, int jidType);
    // True when at least one registration of that very receiver under that
    // exact key was removed.
    bool unregisterFunctor(FunctorPtr functor, command_library::CommandType type,
                           int jidType);
    // True when at least one receiver was called.
    bool dispatchCommand(std::shared_ptr<command_library::Command> command);
    bool dispatchCommand(const RegistrationRule& rule, std::shared_ptr<command_library::Command> command);

private:
    QMultiMap<RegistrationRule, FunctorPtr> m_registrations;
};

} // namespace command_processor
