// A stand-in for the XMPP connection: records what the processor sends and
// delivers server XML to it through a signal, as the connection does.
#pragma once

#include "command_processor/commandprocessor.h"
#include "xmpp_connection/xmppstanza.h"

#include <QList>
#include <QObject>

class FakeChannel : public QObject, public command_processor::StanzaChannel
{
    Q_OBJECT
public:
    void send(std::shared_ptr<xmpp_connection::XMPPStanza> stanza) override { sent.append(stanza); }
    QMetaObject::Connection connectIncoming(command_processor::CommandProcessor* processor) override
    {
        return connect(this, &FakeChannel::incoming, processor, &command_processor::CommandProcessor::onIncomingXMPP);
    }
    void deliver(const QString& xml) { Q_EMIT incoming(std::make_shared<xmpp_connection::XMPPStanza>(xml)); }

    QList<std::shared_ptr<xmpp_connection::XMPPStanza>> sent;

Q_SIGNALS:
    void incoming(std::shared_ptr<xmpp_connection::XMPPStanza> stanza);
};
