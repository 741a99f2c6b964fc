// The road between the command processor and the XMPP connection: stanzas
// go out through send(), and received stanzas come in through the
// processor's onIncomingXMPP slot once connectIncoming has joined them. The
// connection's own channel is installed at start-up; tests install a fake.
#pragma once

#include <QMetaObject>

#include <memory>

namespace xmpp_connection {
class XMPPStanza;
}

namespace command_processor {

class CommandProcessor;

class StanzaChannel
{
public:
    virtual ~StanzaChannel();
    virtual void send(std::shared_ptr<xmpp_connection::XMPPStanza> stanza) = 0;
    // Joins the channel's incoming stanzas to the processor's slot.
    virtual QMetaObject::Connection connectIncoming(CommandProcessor* processor) = 0;
};

} // namespace command_processor
