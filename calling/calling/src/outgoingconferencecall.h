// A conference the user starts: it asks the service's "rp." component to
// call the participants and then takes over the component's call-back as
// its own session, accepting it at once.
#pragma once

#include "calling/call.h"
#include "command_library/transaction.h"

#include <QList>

namespace command_library {
class ConferenceCall;
}

namespace calling {

class OutgoingConferenceCall : public Call
{
    Q_OBJECT
public:
    static constexpr int DEFAULT_CONFERENCE_ID = -100;

    OutgoingConferenceCall(const QList<std::shared_ptr<shared::ContactBase>>& participants,
                           std::shared_ptr<CJingleP2PPhone> phone, std::weak_ptr<SoundController> soundController);
    ~OutgoingConferenceCall() override;

    bool isConferenceCall() const override { return true; }
    bool setCallID(int callId) override;
    QList<std::shared_ptr<shared::ContactBase>> getParticipants() const { return m_participants; }

public Q_SLOTS:
    void onResponseReady(command_library::Transaction::TransactionResult result);

private:
    std::shared_ptr<command_library::ConferenceCall> m_request;
    QList<std::shared_ptr<shared::ContactBase>> m_participants;
};

} // namespace calling
