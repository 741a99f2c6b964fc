/*
 * Owns the gateways listed by the services manager and routes gateway presence to them. startup
 * builds one gateway per listed jid, using SipGateway or FacebookGateway for those two kinds. It
 * also registers a GatewayPresence functor with the command processor for availability and error
 * commands from gateway jids. The functor turns each command into a signal, and the manager's
 * slots find the gateway by jid text and call its presence handler. State and error signals from
 * the gateways are forwarded with their jid attached. m_mutex guards the map.
 */
#include "gatewaymanager.h"

#include "command_library/commandtype.h"
#include "command_library/errorcommand.h"
#include "command_library/rostercommands.h"
#include "command_processor/commandprocessor.h"
#include "gateway_manager/facebookgateway.h"
#include "gateway_manager/sipgateway.h"
#include "logging/logmanager.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "object_library/logindata.h"
#include "service_domains/serviceenums.h"
#include "services_manager/servicesmanager.h"
#include "session_manager/loginsequencecontroller.h"

#include <QMutexLocker>

namespace gateway_manager {

using object_library::JabberId;

void GatewayPresence::operator()(std::shared_ptr<command_library::Command> command)
{
    // A null command, or any type other than availability or error, is logged and dropped.
    if (!command || (command->getType() != command_library::AVAILABILITY
                     && command->getType() != command_library::ERROR_COMMAND)) {
        LOG_ENTRY(WARNING) << "operator()" << ": null pointer to Command or unknown command.";
        return;
    }
    if (command->getType() == command_library::ERROR_COMMAND) {
        const auto error = std::dynamic_pointer_cast<command_library::ErrorCommand>(command);
        if (!error) {
            LOG_ENTRY(ERROR) << "operator()" << ": cannot cast Command into ErrorCommand";
            return;
        }
        // Both are required, because the manager finds the gateway by the sender jid and hands on
        // the description.
        if (error->getFromJid() && error->getErrorDescription())
            Q_EMIT notifyErrorPresenceArrived(error->getFromJid(), error->getErrorDescription());
        else
            LOG_ENTRY(ERROR) << "operator()" << ": ErrorCommand has NULL From Jid or null errorcondition";
        return;
    }
    const auto presenceCommand = std::dynamic_pointer_cast<command_library::AvailabilityCommand>(command);
    if (!presenceCommand) {
        LOG_ENTRY(ERROR) << "operator()" << ": cannot cast Command into AvailabilityCommand";
        return;
    }
    const auto presence = presenceCommand->getAvailabilityData();
    if (!presence) {
        LOG_ENTRY(WARNING) << "operator()" << ": no AvailabilityData for presence";
        return;
    }
    // The presence carries only a username. The empty password means setLoginCredentials keeps any
    // stored password.
    const object_library::LoginData login(presence->getUsername(), QString());
    const auto sender = presence->getFromJid();
    if (!sender)
        return;
    // Only the type "unavailable" disconnects. Any other type, including an empty one, counts as
    // available.
    if (presence->getType() == QLatin1String("unavailable")) {
        Q_EMIT notifyGatewayDisconnected(sender, login);
        return;
    }
    Q_EMIT notifyGatewayConnected(sender, login);
    // Signalled in addition to the connected signal, and after it.
    if (presence->getIsGatewayDeprecated())
        Q_EMIT notifyGatewayDeprecated(sender);
}

GatewayManager* GatewayManager::getInstance()
{
    static GatewayManager instance;
    return &instance;
}

void GatewayManager::registerLoginStep()
{
    // The lambda hands the controller the singleton whenever it asks.
    session_manager::LoginSequenceController::registerStepManager(3, [] { return getInstance(); });
}

void GatewayManager::startup()
{
    QMutexLocker lock(&m_mutex);
    // A second startup without shutdown is logged and starts over from an empty map. The two
    // shortcuts are cleared as well, so they never point at a gateway left out of the new map.
    if (!m_gateways.isEmpty()) {
        LOG_ENTRY(ERROR) << "GatewayManager::startup: Function called in wrong state. ";
        m_gateways.clear();
    }
    m_sipGateway.reset();
    m_facebookGateway.reset();
    // Only the gateways of the server's own service list.
    for (const auto& entry : services_manager::ServicesManager::getInstance()->getGateways()) {
        const auto jid = entry.second;
        // Keyed by jid text. A null jid or one already seen is skipped, so the first entry for a
        // jid wins.
        if (!jid || m_gateways.contains(jid->toString())) {
            LOG_ENTRY(INFO) << "GatewayManager::startup: Gateway " << (jid ? jid->toString() : QStringLiteral("NULL"))
                            << " already added to gateway manager.";
            continue;
        }
        // The kind comes from the jid's domain; the entry's first value only becomes the gateway's
        // name.
        const shared::VelmoraGateways kind = shared::ServiceEnums::getInstance()->getGatewayFromDomain(jid->getDomain());
        std::shared_ptr<GatewayImplementation> gateway;
        // If the list holds several SIP or FB entries, all go into the map, but only the last
        // stays in the shortcut.
        if (kind == shared::SIP_GATEWAY) {
            m_sipGateway = std::make_shared<SipGateway>(entry.first, jid, kind);
            gateway = m_sipGateway;
        } else if (kind == shared::FB_GATEWAY) {
            m_facebookGateway = std::make_shared<FacebookGateway>(entry.first, jid, kind);
            gateway = m_facebookGateway;
        } else {
            gateway = std::make_shared<GatewayImplementation>(entry.first, jid, kind);
        }
        m_gateways.insert(jid->toString(), gateway);
        connect(gateway.get(), &Gateway::notifyUpdateState, this, &GatewayManager::onGatewayStateChanged);
        connect(gateway.get(), &Gateway::notifyConnectionError, this, &GatewayManager::onGatewayConnectionError);
    }
    // Registered only after the map is filled, so routed presences can find every listed gateway.
    m_receiver = std::make_shared<GatewayPresence>();
    connect(m_receiver.get(), &GatewayPresence::notifyGatewayConnected, this, &GatewayManager::onPresenceReceived);
    connect(m_receiver.get(), &GatewayPresence::notifyGatewayDisconnected, this,
            &GatewayManager::onUnavailablePresenceReceived);
    connect(m_receiver.get(), &GatewayPresence::notifyErrorPresenceArrived, this,
            &GatewayManager::onErrorPresenceReceived);
    connect(m_receiver.get(), &GatewayPresence::notifyGatewayDeprecated, this, &GatewayManager::onGatewayDeprecated);
    auto* processor = command_processor::CommandProcessor::getInstance();
    processor->registerFunctor(m_receiver, command_library::AVAILABILITY, JabberId::JID_GATEWAY);
    processor->registerFunctor(m_receiver, command_library::ERROR_COMMAND, JabberId::JID_GATEWAY);
    Q_EMIT notifyStartupSuccess();
}

void GatewayManager::shutdown()
{
    QMutexLocker lock(&m_mutex);
    if (m_receiver) {
        // Signals are cut before the functor is unregistered; a failed unregister is only logged.
        disconnect(m_receiver.get(), nullptr, this, nullptr);
        auto* processor = command_processor::CommandProcessor::getInstance();
        if (!processor->unregisterFunctor(m_receiver, command_library::AVAILABILITY, JabberId::JID_GATEWAY))
            LOG_ENTRY(WARNING) << "shutdown" << ": can't unregister functor AVAILABILITY";
        if (!processor->unregisterFunctor(m_receiver, command_library::ERROR_COMMAND, JabberId::JID_GATEWAY))
            LOG_ENTRY(WARNING) << "shutdown" << ": can't unregister functor ERROR_COMMAND";
    }
    m_receiver.reset();
    // m_sipGateway and m_facebookGateway are kept here; startup is what clears them.
    m_gateways.clear();
}

std::shared_ptr<GatewayImplementation> GatewayManager::find(const std::shared_ptr<JabberId>& jid)
{
    // Takes no lock itself, and every caller shown holds m_mutex first.
    return jid ? m_gateways.value(jid->toString()) : nullptr;
}

std::shared_ptr<Gateway> GatewayManager::getGateway(std::shared_ptr<JabberId> jid)
{
    QMutexLocker lock(&m_mutex);
    return find(jid);
}

QList<std::shared_ptr<Gateway>> GatewayManager::getGateways()
{
    QMutexLocker lock(&m_mutex);
    QList<std::shared_ptr<Gateway>> gateways;
    for (const auto& gateway : m_gateways)
        gateways.append(gateway);
    return gateways;
}

std::shared_ptr<Gateway> GatewayManager::getGatewayByType(shared::VelmoraGateways kind)
{
    QMutexLocker lock(&m_mutex);
    for (const auto& gateway : m_gateways) {
        // The first match in the map's iteration order is returned; the result is null when no
        // gateway has the kind.
        if (gateway->getKind().getValue() == kind)
            return gateway;
    }
    return nullptr;
}

std::shared_ptr<Gateway> GatewayManager::getGatewayByType(const shared::VelmoraGatewaysEnum& kind)
{
    return getGatewayByType(kind.getValue());
}

void GatewayManager::onPresenceReceived(std::shared_ptr<JabberId> jid, const object_library::LoginData& loginData)
{
    QMutexLocker lock(&m_mutex);
    const auto gateway = find(jid);
    if (!gateway)
        return;
    LOG_ENTRY(DEBUG) << "onPresenceReceived(): " << jid->toString();
    // Merged before the state change. setLoginCredentials always creates m_loginData, so the
    // refresh triggered by connected finds it set and sends no settings request.
    gateway->setLoginCredentials(loginData);
    gateway->presenceAvailableArrived();
}

void GatewayManager::onUnavailablePresenceReceived(std::shared_ptr<JabberId> jid,
                                                   const object_library::LoginData& loginData)
{
    QMutexLocker lock(&m_mutex);
    const auto gateway = find(jid);
    if (!gateway)
        return;
    LOG_ENTRY(DEBUG) << "onUnavailablePresenceReceived(): " << jid->toString();
    gateway->setLoginCredentials(loginData);
    gateway->presenceUnavailableArrived();
}

void GatewayManager::onErrorPresenceReceived(std::shared_ptr<JabberId> jid,
                                             std::shared_ptr<command_library::ErrorDescription> errorDescription)
{
    // Checked before locking, so a null description never reaches the gateway.
    if (!errorDescription)
        return;
    QMutexLocker lock(&m_mutex);
    const auto gateway = find(jid);
    if (!gateway)
        return;
    LOG_ENTRY(DEBUG) << "onErrorPresenceReceived(): " << jid->toString();
    gateway->presenceErrorArrived(errorDescription);
}

void GatewayManager::onGatewayStateChanged(GatewayState oldState, GatewayState newState, QString message)
{
    // sender() identifies the gateway that changed, since the signal carries no jid.
    auto* gateway = qobject_cast<Gateway*>(sender());
    if (!gateway)
        return;
    // Only connected and disconnected get their own signals; every change, including these two,
    // also goes out below.
    if (newState == GATEWAY_CONNECTED)
        Q_EMIT notifyGatewayConnected(gateway->getJabberId());
    else if (newState == GATEWAY_DISCONNECTED)
        Q_EMIT notifyGatewayDisconnected(gateway->getJabberId());
    // Here newState comes before oldState, the reverse of the gateway's own signal.
    Q_EMIT notifyGatewayStateChanged(gateway->getJabberId(), newState, oldState, message);
}

void GatewayManager::onGatewayConnectionError(QString errorMessage, int errorCode)
{
    // As above, the jid comes from the sending gateway, not from the signal.
    auto* gateway = qobject_cast<Gateway*>(sender());
    if (!gateway)
        return;
    Q_EMIT notifyGatewayConnectionError(gateway->getJabberId(), errorMessage, errorCode);
}

void GatewayManager::onGatewayDeprecated(std::shared_ptr<JabberId> jid)
{
    // The older Facebook gateway is announced as deprecated only while the
    // user is connected through it and its successor is offered.
    const auto older = getGatewayByType(shared::FACEBOOK_GATEWAY);
    // getGatewayByType takes m_mutex itself, so this slot runs without holding it. The
    // announcement needs the FB-kind gateway to exist and the FACEBOOK-kind one to be connected;
    // otherwise it is dropped.
    if (m_facebookGateway && older && older->getState() == GATEWAY_CONNECTED)
        Q_EMIT notifyGatewayDeprecated(jid);
}

} // namespace gateway_manager
