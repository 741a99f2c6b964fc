// Hands the phone every unsolicited Jingle request and IQ error that reaches
// the client. Registered by whoever runs the phone, for both kinds from
// senders of any address type; it keeps the phone alive while registered.
#pragma once

#include "command_processor/processcommandfunctor.h"
#include "jingle/JingleP2PPhone.h"

#include <memory>

namespace calling {

class JingleXMPPReceiver : public command_processor::ProcessCommandFunctor
{
public:
    explicit JingleXMPPReceiver(std::shared_ptr<CJingleP2PPhone> phone);
    ~JingleXMPPReceiver() override;

    void operator()(std::shared_ptr<command_library::Command> command) override;

private:
    std::shared_ptr<CJingleP2PPhone> m_phone;
};

} // namespace calling
