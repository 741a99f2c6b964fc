// The phone's road to the network: each request, result and error the phone
// (or its ICE partner) sends becomes a Jingle command on the command bus,
// and the outcome of each request comes back into the phone as an
// acknowledgement, an error answer or a time-out.
#pragma once

#include "command_library/transaction.h"
#include "jingle/JingleP2PPhone.h"

#include <QObject>

#include <memory>

namespace calling {

class JingleXMPPSender : public QObject, public MJingleXmppInterface
{
    Q_OBJECT
public:
    JingleXMPPSender();
    ~JingleXMPPSender() override;

    // The phone the outcomes go to; empty while no phone runs.
    void setPhone(const std::shared_ptr<CJingleP2PPhone>& phone);
    // How long a request waits for its answer; tests shorten it.
    void setRequestTimeout(int milliseconds) { m_requestTimeout = milliseconds; }

    int SendJingleStanza(CJingleStanza& stanza) override;
    int SendIqResult(const QString& iqId, const QString& to) override;
    int SendIqError(const QString& iqId, const QString& to, TJingleXmppErrorCode code,
                    TJingleErrorCondition condition) override;

private Q_SLOTS:
    void onResponseReady(command_library::Transaction::TransactionResult result);

private:
    std::shared_ptr<CJingleP2PPhone> m_phone;
    int m_requestTimeout;
};

} // namespace calling
