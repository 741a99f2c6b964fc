/*
 * Adapts the process-wide XMPP connection to the processor's channel interface.
 * makeConnectionChannel builds the default channel that the processor's constructor installs; each
 * call builds a new one.
 */
#include "command_processor/commandprocessor.h"
#include "command_processor/stanzachannel.h"
#include "xmpp_connection/xmppconnection.h"

namespace command_processor {

namespace {

// The process-wide XMPP connection as the processor's channel.
class ConnectionChannel : public StanzaChannel
{
public:
    void send(std::shared_ptr<xmpp_connection::XMPPStanza> stanza) override
    {
        xmpp_connection::XMPPConnection::getInstance()->sendXmpp(std::move(stanza));
    }

    QMetaObject::Connection connectIncoming(CommandProcessor* processor) override
    {
        // The returned connection is what the processor keeps and later disconnects. With Qt's
        // default connection type the slot runs queued when the signal is emitted from another
        // thread.
        return QObject::connect(xmpp_connection::XMPPConnection::getInstance(),
                                &xmpp_connection::XMPPConnection::notifyIncomingXMPP, processor,
                                &CommandProcessor::onIncomingXMPP);
    }
};

} // namespace

std::shared_ptr<StanzaChannel> makeConnectionChannel()
{
    return std::make_shared<ConnectionChannel>();
}

} // namespace command_processor
