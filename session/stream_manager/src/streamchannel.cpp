/*
 * Supplies the StreamChannel that StreamManager::getInstance passes to its single
 * XmppStreamManager. The channel is built on the first call and kept for the life of the process.
 * Commands and queries are forwarded to the XMPPConnection and SocketManager singletons, and their
 * signals are relayed. Every relay uses a direct connection, so each signal is re-emitted in the
 * emitter's thread during the original emit. The only state is m_bosh: it marks the transport as
 * encrypted once a BOSH connection is reported and is cleared by each new openConnection.
 */
#include "streamchannel.h"

#include "socket_manager/socketmanager.h"
#include "stream_manager/streammanager.h"
#include "xmpp_connection/xmppconnection.h"

namespace stream_manager {

namespace {

// The stream over the process-wide XMPP connection and its transport. BOSH
// always runs over HTTPS, so a BOSH connection counts as encrypted.
class XmppConnectionChannel : public StreamChannel
{
public:
    XmppConnectionChannel()
    {
        xmpp_connection::XMPPConnection* connection = xmpp_connection::XMPPConnection::getInstance();
        socket_manager::SocketManager* sockets = socket_manager::SocketManager::getInstance();
        connect(connection, &xmpp_connection::XMPPConnection::notifyIncomingXMPP, this,
                &StreamChannel::notifyIncomingXMPP, Qt::DirectConnection);
        connect(connection, &xmpp_connection::XMPPConnection::notifyIncomingStreamXml, this,
                &StreamChannel::notifyIncomingStreamXml, Qt::DirectConnection);
        connect(
            connection, &xmpp_connection::XMPPConnection::notifyStateChanged, this,
            [this](xmpp_connection::XMPPConnectionState from, xmpp_connection::XMPPConnectionState to,
                   QString description) { Q_EMIT notifyStateChanged(from, to, description); },
            Qt::DirectConnection);
        connect(sockets, &socket_manager::SocketManager::notifySlowConnection, this,
                &StreamChannel::notifySlowConnection, Qt::DirectConnection);
        connect(
            sockets, &socket_manager::SocketManager::notifyBoshConnection, this,
            [this] {
                // Set before the signal is emitted, so handlers of notifyBoshConnection already
                // see isTransportEncrypted() return true.
                m_bosh = true;
                Q_EMIT notifyBoshConnection();
            },
            Qt::DirectConnection);
    }

    bool openConnection(const QString& host, const QString& domain) override
    {
        // Cleared before each open so that an earlier BOSH session does not mark a new plain
        // connection as encrypted until notifyBoshConnection fires again.
        m_bosh = false;
        return xmpp_connection::XMPPConnection::getInstance()->openConnection(host, domain);
    }
    void encryptConnection() override { xmpp_connection::XMPPConnection::getInstance()->encryptConnection(); }
    void closeConnection() override { xmpp_connection::XMPPConnection::getInstance()->closeConnection(); }
    void sendXmpp(std::shared_ptr<xmpp_connection::XMPPStanza> stanza) override
    {
        xmpp_connection::XMPPConnection::getInstance()->sendXmpp(std::move(stanza));
    }
    void sendStreamXml(const QString& xml) override { xmpp_connection::XMPPConnection::getInstance()->sendStreamXml(xml); }
    bool isNetworkUp() const override { return xmpp_connection::XMPPConnection::getInstance()->isNetworkUp(); }
    bool isTransportEncrypted() const override { return m_bosh; }
    bool certificateRefused() const override
    {
        return socket_manager::SocketManager::getInstance()->certificateRefused();
    }

private:
    bool m_bosh = false;
};

} // namespace

StreamManager* StreamManager::getInstance()
{
    // A function-local static, built on the first call to getInstance; the channel is created
    // once, with it, and shared through the shared_ptr.
    static XmppStreamManager instance(std::make_shared<XmppConnectionChannel>());
    return &instance;
}

} // namespace stream_manager

// The channel's meta-object lives here; its header has no source of its own.
#include "moc_streamchannel.cpp"
