// What the stream negotiation needs of the connection below it: open,
// encrypt and close the connection, write stanzas and stream text, and the
// notifications that drive the negotiation. The client runs it over the
// process-wide XMPP connection; tests run it over a scripted channel.
#pragma once

#include "xmpp_connection/xmppstanza.h"

#include <QObject>
#include <QString>

#include <memory>

namespace stream_manager {

// The connection states as the channel reports them.
enum ChannelState {
    CHANNEL_DISCONNECTED = 0,
    CHANNEL_CONNECTING = 1,
    CHANNEL_CONNECTED = 2,
    CHANNEL_ENCRYPTED = 3,
};

class StreamChannel : public QObject
{
    Q_OBJECT
public:
    ~StreamChannel() override = default;

    virtual bool openConnection(const QString& host, const QString& domain) = 0;
    virtual void encryptConnection() = 0;
    virtual void closeConnection() = 0;
    virtual void sendXmpp(std::shared_ptr<xmpp_connection::XMPPStanza> stanza) = 0;
    virtual void sendStreamXml(const QString& xml) = 0;
    virtual bool isNetworkUp() const = 0;
    // Whether the transport itself is encrypted without STARTTLS (BOSH
    // over HTTPS).
    virtual bool isTransportEncrypted() const = 0;
    // Whether the connection ended because the server's certificate failed
    // the check.
    virtual bool certificateRefused() const { return false; }

Q_SIGNALS:
    void notifyIncomingXMPP(std::shared_ptr<xmpp_connection::XMPPStanza> stanza);
    void notifyIncomingStreamXml(QString xml);
    void notifyStateChanged(int from, int to, QString description);
    void notifySlowConnection();
    void notifyBoshConnection();
};

} // namespace stream_manager
