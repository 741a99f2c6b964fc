// A receiver of unsolicited commands. Each manager derives its own and
// registers it with the command processor for a command kind and a kind of
// sender address.
#pragma once

#include "command_library/command.h"

#include <memory>

namespace command_processor {

class ProcessCommandFunctor
{
public:
    virtual ~ProcessCommandFunctor();
    virtual void operator()(std::shared_ptr<command_library::Command> command) = 0;

protected:
    // For a command that is not of the class the receiver expects.
    void logCastError();
};

using FunctorPtr = std::shared_ptr<ProcessCommandFunctor>;

} // namespace command_processor
