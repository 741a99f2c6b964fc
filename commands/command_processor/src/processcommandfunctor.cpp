/*
 * Holds the receiver base class's out-of-line destructor and the shared log entry for a command of
 * the wrong subclass.
 */
#include "processcommandfunctor.h"

#include "logging/logmanager.h"

namespace command_processor {

ProcessCommandFunctor::~ProcessCommandFunctor() = default;

void ProcessCommandFunctor::logCastError()
{
    // Writes one fixed error entry that names neither of the two types.
    logging::LogManager::getInstance()->getLogger(logging::ERROR, __LINE__, QStringLiteral("src/processcommandfunctor"))
        << "Error when converting command from base type: to subtype: ";
}

} // namespace command_processor
