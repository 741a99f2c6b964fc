// Before a subscription request from an address outside the roster is shown,
// fetches the requester's profile so that the request carries a nickname. A
// profile that fails or times out still releases its request, with no name.
#pragma once

#include "shared_holders/datacontainer.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <memory>

namespace object_library {
class JabberId;
}
namespace shared {
class ProfileBase;
}

namespace roster {

class SubscriptionRequestHelper : public QObject
{
    Q_OBJECT
public:
    SubscriptionRequestHelper();
    ~SubscriptionRequestHelper() override;

    void getSusbscriptionRequest(std::shared_ptr<object_library::JabberId> jid);
    // Forgets the requests still waiting (at sign-out).
    void clear();
    int pendingCount() const { return m_pending.size(); }

Q_SIGNALS:
    void notifySubscriptionRequestReady(std::shared_ptr<object_library::JabberId> jabberId, QString name);

public Q_SLOTS:
    void onProfileRefresh();
    void onProfileStateChanged(shared::DataContainerStates oldState, shared::DataContainerStates newState);

private:
    void release(shared::ProfileBase* profile);

    QMap<QString, std::shared_ptr<shared::ProfileBase>> m_pending;
    QMap<QString, std::shared_ptr<object_library::JabberId>> m_requesters;
};

} // namespace roster
