// Answers the requests for this client's information and version that
// arrive while a sign-in or session is under way: it fills the request's
// command with the client's name, version, operating system and interface
// language and sends it back through the command processor. The system is
// described as it is (kernel, distribution and its release name).
#pragma once

#include "command_processor/processcommandfunctor.h"

#include <QString>

namespace session_manager {

class ClientInformationFunctor : public command_processor::ProcessCommandFunctor
{
public:
    ~ClientInformationFunctor() override;
    void operator()(std::shared_ptr<command_library::Command> command) override;

    static const QString CLIENT_NAME;

    // The three system texts: family, maker and release.
    static QString osBranch();
    static QString osBrand();
    static QString osModel();
    // "major.minor.build" of the application version.
    static QString clientVersion();
};

} // namespace session_manager
