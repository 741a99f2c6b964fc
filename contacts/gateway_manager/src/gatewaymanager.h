// One gateway object per IM gateway that the server listed at sign-in, the
// receiver of those gateways' presence and errors, and every gateway's state
// changes re-announced with its address. Login step 3 (a key step that never
// fails).
#pragma once

#include "command_processor/processcommandfunctor.h"
#include "gateway_manager/gateway.h"
#include "shared/manager.h"

#include <QList>
#include <QMap>
#include <QString>

#include <memory>

namespace object_library {
// The forward declarations let the signal and slot signatures use these types through shared
// pointers and references without their headers.
class JabberId;
class LoginData;
}
namespace command_library {
class ErrorDescription;
}

namespace gateway_manager {

class FacebookGateway;
class SipGateway;

// Sorts the gateways' presence and presence errors into signals.
class GatewayPresence : public QObject, public command_processor::ProcessCommandFunctor
{
    Q_OBJECT
public:
    // Turns each command the processor hands it into the signals below, whose parameter lists
    // match the manager's onPresenceReceived, onUnavailablePresenceReceived,
    // onErrorPresenceReceived and onGatewayDeprecated slots.
    void operator()(std::shared_ptr<command_library::Command> command) override;

Q_SIGNALS:
    // Carries the login data as well as the address, while the manager's signal of the same name
    // carries only the address.
    void notifyGatewayConnected(std::shared_ptr<object_library::JabberId> jid, const object_library::LoginData& loginData);
    void notifyGatewayDisconnected(std::shared_ptr<object_library::JabberId> jid,
                                   const object_library::LoginData& loginData);
    void notifyErrorPresenceArrived(std::shared_ptr<object_library::JabberId> jid,
                                    std::shared_ptr<command_library::ErrorDescription> errorDescription);
    void notifyGatewayDeprecated(std::shared_ptr<object_library::JabberId> jid);
};

// Its constructor is private, so getInstance is the only way to reach it.
class GatewayManager : public shared::Manager
{
    Q_OBJECT
public:
    static GatewayManager* getInstance();
    static void registerLoginStep();

    void startup() override;
    void shutdown() override;

    // Hands out the Gateway interface type, while find and m_gateways work with
    // GatewayImplementation.
    std::shared_ptr<Gateway> getGateway(std::shared_ptr<object_library::JabberId> jid);
    QList<std::shared_ptr<Gateway>> getGateways();
    std::shared_ptr<Gateway> getGatewayByType(shared::VelmoraGateways kind);
    // Overload that takes the VelmoraGatewaysEnum wrapper instead of the plain VelmoraGateways
    // value.
    std::shared_ptr<Gateway> getGatewayByType(const shared::VelmoraGatewaysEnum& kind);

Q_SIGNALS:
    void notifyGatewayConnected(std::shared_ptr<object_library::JabberId> jid);
    void notifyGatewayDisconnected(std::shared_ptr<object_library::JabberId> jid);
    // Lists newState before oldState, the reverse of the order onGatewayStateChanged receives them
    // in, so connections must keep the two apart.
    void notifyGatewayStateChanged(std::shared_ptr<object_library::JabberId> jid, gateway_manager::GatewayState newState,
                                   gateway_manager::GatewayState oldState, QString message);
    void notifyGatewayConnectionError(std::shared_ptr<object_library::JabberId> jid, QString errorMessage, int errorCode);
    void notifyGatewayDeprecated(std::shared_ptr<object_library::JabberId> jid);

public Q_SLOTS:
    void onPresenceReceived(std::shared_ptr<object_library::JabberId> jid, const object_library::LoginData& loginData);
    void onUnavailablePresenceReceived(std::shared_ptr<object_library::JabberId> jid,
                                       const object_library::LoginData& loginData);
    void onErrorPresenceReceived(std::shared_ptr<object_library::JabberId> jid,
                                 std::shared_ptr<command_library::ErrorDescription> errorDescription);
    // Has no address parameter, unlike notifyGatewayStateChanged which carries one. Its states
    // arrive as old then new.
    void onGatewayStateChanged(gateway_manager::GatewayState oldState, gateway_manager::GatewayState newState,
                               QString message);
    // Like onGatewayStateChanged, it receives no address, while notifyGatewayConnectionError
    // carries one.
    void onGatewayConnectionError(QString errorMessage, int errorCode);
    void onGatewayDeprecated(std::shared_ptr<object_library::JabberId> jid);

private:
    GatewayManager() = default;
    std::shared_ptr<GatewayImplementation> find(const std::shared_ptr<object_library::JabberId>& jid);

    // Its value type is the one find returns.
    QMap<QString, std::shared_ptr<GatewayImplementation>> m_gateways;
    std::shared_ptr<GatewayPresence> m_receiver;
    // Extra references to the gateways of those two kinds, kept after
    // shutdown until the next start-up replaces them.
    std::shared_ptr<SipGateway> m_sipGateway;
    std::shared_ptr<FacebookGateway> m_facebookGateway;
};

} // namespace gateway_manager
