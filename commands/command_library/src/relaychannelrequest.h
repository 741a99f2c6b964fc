// The question for a UDP relay channel (XEP-0278) that ICE candidate
// gathering asks the service's "relay." component, and, once answered, the
// channel's host and its two ports.
#pragma once

#include "command_library/transaction.h"

#include <QString>

namespace command_library {

class RelayChannelRequest : public Transaction
{
    Q_OBJECT
public:
    static constexpr int TIMEOUT = 5000;

    RelayChannelRequest();

    void setHost(const QString& host) { m_host = host; }
    void setLocalPort(const int& port) { m_localPort = port; }
    void setRemotePort(const int& port) { m_remotePort = port; }
    // The relay's address as the answer gave it.
    QString getHost() const { return m_host; }
    // The relay port this client uses itself.
    int getLocalPort() const { return m_localPort; }
    // The relay port offered to the peer.
    int getRemotePort() const { return m_remotePort; }

private:
    QString m_host;
    int m_localPort = 0;
    int m_remotePort = 0;
};

} // namespace command_library
