// The request that asks the service's "rp." component to set up a
// conference: the signed-in user as initiator and the participants; the
// component answers by calling the user back.
#pragma once

#include "command_library/transaction.h"

#include <QList>

#include <memory>

namespace object_library {
class JabberId;
}

namespace command_library {

class ConferenceCall : public Transaction
{
    Q_OBJECT
public:
    static constexpr int TIMEOUT = 30000;

    explicit ConferenceCall(std::shared_ptr<object_library::JabberId> initiator);

    void addDestination(std::shared_ptr<object_library::JabberId> jid) { m_destinations.append(std::move(jid)); }
    std::shared_ptr<object_library::JabberId> getInitiator() const { return m_initiator; }
    QList<std::shared_ptr<object_library::JabberId>> getDestinations() const { return m_destinations; }

private:
    std::shared_ptr<object_library::JabberId> m_initiator;
    QList<std::shared_ptr<object_library::JabberId>> m_destinations;
};

} // namespace command_library
