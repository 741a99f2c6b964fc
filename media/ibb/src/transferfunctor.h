// Receives the peers' in-band bytestream requests, already read and checked
// by the translator, moves their session and sends exactly one reply to
// each: a result, or an error naming the condition that refused it. A
// refused request ends its session unless it never reached one.
#pragma once

#include "command_library/sessioncommands.h"
#include "command_processor/processcommandfunctor.h"

#include <QObject>

namespace ibb {

// Marks a request or reply as refused with a stanza error condition, its
// legacy code and its error type.
void refuse(command_library::IBBCommand& command, command_library::ErrorCondition condition);

class TransferFunctor : public QObject, public command_processor::ProcessCommandFunctor
{
    Q_OBJECT
public:
    void operator()(std::shared_ptr<command_library::Command> command) override;

    // CHUNK_ACCEPTED, or the condition that refuses the request.
    int processInitiateStream(std::shared_ptr<command_library::IBBCommand> command) const;
    int processOpenStream(std::shared_ptr<command_library::IBBCommand> command) const;
    int processDataStream(std::shared_ptr<command_library::IBBCommand> command) const;
    int processCloseStream(std::shared_ptr<command_library::IBBCommand> command) const;
};

} // namespace ibb
