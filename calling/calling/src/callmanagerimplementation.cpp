/*
 * Runs the client's calling service: a STUN test after sign-in decides the phone's local media
 * port, then the Jingle phone, voice engine and command-bus receiver are brought up together and
 * torn down in reverse. Outgoing calls, dials, echo tests and conferences pass through
 * verifyCallConditions and go to the phone; the phone's listener callbacks come back here and are
 * routed by call id to the single current call. The current call, phone, sound controller and
 * call-server string are shared state, guarded by m_mutex in the entry points that lock it.
 * adoptCall is the one place a call becomes current and gets its release and status signals wired.
 */
#include "calling/callmanagerimplementation.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "calling/call.h"
#include "calling/callserverhook.h"
#include "calling/fakecontact.h"
#include "calling/jingleice.h"
#include "calling/jinglewiretexts.h"
#include "calling/jinglexmppreceiver.h"
#include "calling/jinglexmppsender.h"
#include "calling/outgoingconferencecall.h"
#include "calling/soundcontroller.h"
#include "command_processor/commandprocessor.h"
#include "gateway_manager/gateway.h"
#include "jingle/JingleSession.h"
#include "gateway_manager/gatewaymanager.h"
#include "logging/logmanager.h"
#include "nath/stun_abstractclient.h"
#include "object_library/jabberid.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "services_manager/servicesmanager.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "settings/settingsmanager.h"
#include "shared_holders/contactbase.h"
#include "shared_holders/resource.h"
#include "socket_manager/socketmanager.h"
#include "translator/sessionidentity.h"

#include <QMutexLocker>
#include <QUdpSocket>

namespace calling {

namespace {

// The signed-in account's server domain, through the provider the shell
// sets at start (the session manager's).
QString serverDomain()
{
    // Every fallback server name in this file ("jingle.", "sip.", "vout.", "voicemail.", "rp.") is
    // built as a prefix on this value.
    return translator::SessionIdentity::serverDomain();
}

// A free pair of UDP ports (an even one for RTP and the next for RTCP) as
// the system hands them out; -1 when none was found.
int freeMediaPort()
{
    // Up to 20 tries; each try asks the system for an ephemeral port and checks that the even/odd
    // pair around it is free.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QUdpSocket probe;
        if (!probe.bind(QHostAddress::AnyIPv4, 0))
            continue;
        // Clearing the low bit gives the even port of the pair: a probe port of 50001 becomes
        // 50000, and 50000 and 50001 are then checked.
        const int port = int(probe.localPort()) & ~1;
        probe.close();
        // Privileged ports are skipped; a pair below 1024 costs one attempt.
        if (port < 1024)
            continue;
        QUdpSocket rtp;
        QUdpSocket rtcp;
        // Both sockets are destroyed on return, so the pair is unbound again when the phone binds
        // it.
        if (rtp.bind(QHostAddress::AnyIPv4, quint16(port)) && rtcp.bind(QHostAddress::AnyIPv4, quint16(port + 1)))
            return port;
    }
    return -1;
}

} // namespace

CallManager* CallManager::getInstance()
{
    // Created once on first use; C++ guarantees the static is initialized only once even if
    // several threads call at the same time.
    static CallManagerImplementation* instance = new CallManagerImplementation();
    return instance;
}

void CallManagerImplementation::registerLoginStep()
{
    // The factory hands the login sequence this same singleton, so the step's startup and shutdown
    // act on the shared manager.
    session_manager::LoginSequenceController::registerStepManager(LOGIN_STEP, [] { return getInstance(); });
}

CallManagerImplementation::CallManagerImplementation()
    : m_sender(std::make_shared<JingleXMPPSender>()), m_ice(std::make_shared<JingleICE>())
{
    // The call state is carried by signals that may be queued across threads, which needs the type
    // registered by this name.
    qRegisterMetaType<calling::CallBase::CallState>("calling::CallBase::CallState");
    // Presence changes are forwarded to the current call so that it can end when its peer
    // disappears.
    connect(roster::RosterManager::getInstance(), &roster::RosterManager::notifyPresenceUpdated, this,
            &CallManagerImplementation::onContactPresenceUpdated);
}

CallManagerImplementation::~CallManagerImplementation()
{
    // The voice engine is released explicitly before the other members are destroyed.
    m_soundController.reset();
}

MJingleXmppInterface& CallManagerImplementation::xmppSender()
{
    return *m_sender;
}

MJingleICEInterface& CallManagerImplementation::iceInterface()
{
    return *m_ice;
}

void CallManagerImplementation::startup()
{
    QMutexLocker locker(&m_mutex);
    LOG_ENTRY(INFO) << "CallManager: startup";
    // Stays false until the end of startup, so verifyCallConditions rejects calls made while
    // startup is still running.
    m_started = false;
    // Lets other code switch the call server through this manager's setters without holding a
    // pointer to it.
    CallServerHook::setHook([this](CallServerHook::CallServer server) {
        if (server == CallServerHook::SIP_SERVER)
            setSipServer();
        else
            setJingleServer();
    });
    // Jingle is the default route until a dial or the hook picks another.
    setJingleServer();
    m_currentCall.reset();
    // "concheck." and the domain, or the configured STUN server in its place,
    // as for the candidates of a call.
    const auto stunServer = nath::STUNClientFactory::discoveryServer(serverDomain());
    // The client is bound to localhost on port 0, so the system chooses its local port; on success
    // that port is the one the phone reuses.
    m_stunClient = nath::STUNClientFactory::Create(stunServer.first, stunServer.second,
                                                   QHostAddress(QHostAddress::LocalHost), 0, QAbstractSocket::UdpSocket);
    if (m_stunClient) {
        // Success uses the default connection type; failure is direct, so onStunTestFailed can run
        // on the client's thread.
        connect(m_stunClient.get(), &nath::STUNAbstractClient::notifySTUNSucceded, this,
                &CallManagerImplementation::onStunTestSucceded);
        connect(m_stunClient.get(), &nath::STUNAbstractClient::notifySTUNFailed, this,
                &CallManagerImplementation::onStunTestFailed, Qt::DirectConnection);
        m_stunClient->start();
    } else {
        // With no client the failure path still starts the phone, but isVoipEnabled stays false
        // because m_stunClient is null.
        onStunTestFailed();
    }
    LOG_ENTRY(INFO) << "CallManager: started successfully";
    m_started = true;
    // Emitted whatever the STUN outcome, since that outcome arrives later through the slots.
    Q_EMIT notifyStartupSuccess();
}

void CallManagerImplementation::shutdown()
{
    QMutexLocker locker(&m_mutex);
    LOG_ENTRY(INFO) << "CallManager: Shutdown() ";
    // Hangs up any live call and unregisters the receiver before the phone is dropped.
    stopPhone();
    LOG_ENTRY(INFO) << "CallManager: successfull shutdown ";
}

void CallManagerImplementation::onStunTestSucceded(QHostAddress, uint localPort, QHostAddress publicAddress,
                                                   uint publicPort, QAbstractSocket::SocketType, QHostAddress)
{
    QMutexLocker locker(&m_mutex);
    LOG_ENTRY(INFO) << "onStunTestSucceded" << " Public address = " << publicAddress.toString()
                    << " public port= " << publicPort << " local port = " << localPort;
    // The phone takes the port the STUN test used, so the public address and port the test learned
    // map to the phone's own socket.
    if (startPhone(int(localPort)))
        m_phone->SetPublicIp(publicAddress.toString(), int(publicPort));
    // Set even when startPhone failed; it records the network test result, not the phone's state.
    m_voipEnabled = true;
}

void CallManagerImplementation::onStunTestFailed()
{
    QMutexLocker locker(&m_mutex);
    LOG_ENTRY(INFO) << "onStunTestFailed";
    // Without the test's port the phone takes a free one of the system's, so
    // that another client on this machine or a busy default port does not
    // take its media.
    if (!m_phone && !m_soundController && !startPhone(freeMediaPort()))
        LOG_ENTRY(ERROR) << "onStunTestFailed" << ": could not start phone";
    m_voipEnabled = false;
}

QStringList CallManagerImplementation::serviceJids() const
{
    // Only services and gateways that the services manager knows about are listed, so the list can
    // be empty.
    QStringList jids;
    auto* services = services_manager::ServicesManager::getInstance();
    for (auto kind : {shared::ServiceEnums::JINGLE_SERVICE, shared::ServiceEnums::RP_SERVICE,
                      shared::ServiceEnums::VOUTSERVICE_SERVICE})
        if (const auto jid = services->getServiceJabberId(kind))
            jids << jid->toString();
    if (const auto sip = services->getGatewayJabberId(shared::SIP_GATEWAY))
        jids << sip->toString();
    return jids;
}

bool CallManagerImplementation::startPhone(int localPort)
{
    // Starting twice stops the old phone first, which also hangs up the current call.
    if (m_phone || m_soundController) {
        LOG_ENTRY(WARNING) << "trying to start callManager but the phone was already initialized";
        stopPhone();
    }
    const auto ownJid = session_manager::SessionManager::getInstance()->getJabberId();
    if (!ownJid) {
        LOG_ENTRY(ERROR) << "CallManager::startPhone: Current user jid returned by sessionManager is null!";
        return false;
    }
    const QString jidText = ownJid->toString();
    const QString localIp = socket_manager::SocketManager::getInstance()->getLocalAddress().toString();
    LOG_ENTRY(DEBUG) << "CallManager::startPhone with jid " << jidText << " and ip address " << localIp;

    // The voice engine comes first because the phone's Initialize and the codec setup both take
    // it.
    m_soundController = std::make_shared<SoundController>();
    // The reports come on the engine's thread; the calls live on this one.
    m_soundController->SetMediaReportHandler([this](int channel, bool alive) {
        // The lambda captures this; the report is posted to the manager's thread and handled there
        // by onMediaReport.
        QMetaObject::invokeMethod(
            this, [this, channel, alive] { onMediaReport(channel, alive); }, Qt::QueuedConnection);
    });
    char traceFile[] = "gips.log";
    // On failure the controller is dropped, so later checks in onStunTestFailed and SendDTMFEvent
    // see no engine.
    if (!m_soundController->Initialize(false, traceFile)) {
        m_soundController.reset();
        LOG_ENTRY(FATAL) << "SoundController::initialize: could not initialize gips voiceEngine";
        return false;
    }
    m_phone = std::make_shared<CJingleP2PPhone>(*this, *m_sender, *m_ice);
    // The sender forwards the phone's outgoing Jingle traffic; it needs the phone before any
    // session starts.
    m_sender->setPhone(m_phone);
    m_phone->SetServiceJids(serviceJids());
    const int initialized = m_phone->Initialize(m_soundController.get(), ownJid->getDomain(), jidText, localIp,
                                                localPort);
    // Initialize reports success as 0; any other value is an error code and startPhone returns
    // false.
    if (initialized != 0) {
        LOG_ENTRY(ERROR) << "CallManager::startPhone: CJingleP2PPhone initialize returned an error ="
                         << initialized;
        return false;
    }
    // The receiver is registered only after a successful Initialize, so incoming Jingle requests
    // and errors reach only an initialized phone.
    m_receiver = std::make_shared<JingleXMPPReceiver>(m_phone);
    auto* processor = command_processor::CommandProcessor::getInstance();
    processor->registerFunctor(m_receiver, command_library::JINGLE_ERROR, -1);
    processor->registerFunctor(m_receiver, command_library::JINGLE_REQUEST, -1);

    const QVariant ringtone = settings::SettingsManager::getVoiceSetting(settings::Ringtone);
    // Falls back to "ring.wav" when no ringtone has been saved; a failure here is logged but does
    // not stop the phone.
    if (!setOutgoingRingtone(ringtone.isValid() ? ringtone.toString() : QStringLiteral("ring.wav")))
        LOG_ENTRY(WARNING) << "startPhone" << ": could not set outgoing ringtone";
    if (!m_soundController->InitCodecs(m_phone))
        LOG_ENTRY(ERROR) << "startPhone" << ": could not init codecs";

    const auto user = account_manager::AccountManager::getInstance()->getCurrentUser();
    if (!user) {
        LOG_ENTRY(ERROR) << "startPhone" << " current user is null";
        return false;
    }
    // Advertises Jingle v2 and not the older voice capability; makeCall uses the same two flags on
    // the peer's resource to pick peer-to-peer.
    user->setCapability(shared::JabberUser::VOICE_CAPABILITY, false);
    user->setCapability(shared::JabberUser::JINGLE_V2_CAPABILITY, true);
    return true;
}

void CallManagerImplementation::adoptPhoneForTesting(std::shared_ptr<CJingleP2PPhone> phone)
{
    QMutexLocker locker(&m_mutex);
    // No voice engine, receiver or STUN client is created; isVoipEnabled stays false unless a STUN
    // client already exists.
    m_phone = std::move(phone);
    m_started = true;
    m_voipEnabled = true;
}

bool CallManagerImplementation::setOutgoingRingtone(QString file) const
{
    const int result = m_phone->SetOutgoingRingtone(file);
    if (result == 0) {
        // The setting is saved only when the phone accepted the file (result 0), so a bad file
        // name is never persisted.
        settings::SettingsManager::setVoiceSetting(settings::Ringtone, file);
        return true;
    }
    LOG_ENTRY(ERROR) << "CallManagerImplementation: Error when trying to set outgoing ringtone: " << result;
    return false;
}

void CallManagerImplementation::stopPhone()
{
    // Hangup runs first, while the phone still exists to send the termination.
    if (m_currentCall && m_currentCall->getCallState() != CallBase::Released && !m_currentCall->hangup())
        LOG_ENTRY(ERROR) << "stopPhone" << " could not hangup";
    if (m_receiver) {
        auto* processor = command_processor::CommandProcessor::getInstance();
        // Both unregistrations are attempted even if the first fails; either failure is logged.
        const bool errors = processor->unregisterFunctor(m_receiver, command_library::JINGLE_ERROR, -1);
        const bool requests = processor->unregisterFunctor(m_receiver, command_library::JINGLE_REQUEST, -1);
        if (!errors || !requests)
            LOG_ENTRY(ERROR) << "stopPhone" << " could not unregister functor";
    }
    m_receiver.reset();
    if (m_phone) {
        // Uninitialize runs before the last reference held here goes away, and the sender is
        // detached so it keeps no phone.
        m_phone->Uninitialize();
        m_phone.reset();
        m_sender->setPhone(nullptr);
    }
    // Calls that outlive the phone see the controller gone.
    m_soundController.reset();
}

void CallManagerImplementation::setJingleServer()
{
    if (const auto jid = services_manager::ServicesManager::getInstance()->getServiceJabberId(
            shared::ServiceEnums::JINGLE_SERVICE)) {
        // The service's advertised JID wins; otherwise the name is built from the domain, so
        // domain D gives "jingle.D".
        m_currentCallServer = jid->toString();
        return;
    }
    LOG_ENTRY(ERROR) << "Call: Jingle service does not exist";
    m_currentCallServer = QStringLiteral("jingle.") + serverDomain();
}

void CallManagerImplementation::setSipServer()
{
    // Same order as setJingleServer: gateway JID first, else "sip." plus the domain, with nothing
    // logged.
    if (const auto jid = services_manager::ServicesManager::getInstance()->getGatewayJabberId(shared::SIP_GATEWAY))
        m_currentCallServer = jid->toString();
    else
        m_currentCallServer = QStringLiteral("sip.") + serverDomain();
}

void CallManagerImplementation::setVelmoraOutServer()
{
    // No lookup: always the prefix plus the signed-in domain.
    m_currentCallServer = QStringLiteral("vout.") + serverDomain();
}

bool CallManagerImplementation::isVoipEnabled() const
{
    // True only when a STUN client exists and its test last succeeded.
    return m_stunClient && m_voipEnabled;
}

bool CallManagerImplementation::verifySipGatewayConnected() const
{
    // A missing gateway and a disconnected one both give false, each logged differently.
    const auto gateway = gateway_manager::GatewayManager::getInstance()->getGatewayByType(shared::SIP_GATEWAY);
    if (!gateway) {
        LOG_ENTRY(ERROR) << "CallManager: the sip gateway does not exist";
        return false;
    }
    if (gateway->getState() != gateway_manager::GATEWAY_CONNECTED) {
        LOG_ENTRY(ERROR) << "CallManager: the sip gateway is not connected";
        return false;
    }
    return true;
}

bool CallManagerImplementation::verifyCallConditions() const
{
    // Checked in order: manager started, phone running, no unreleased current call. A Released
    // call does not block a new one.
    if (!m_started) {
        LOG_ENTRY(ERROR) << "CallManager: Trying to call but manager is not started";
        return false;
    }
    if (!m_phone) {
        LOG_ENTRY(ERROR) << "CallManager: The call can not be performed because the phone is not active";
        return false;
    }
    if (m_currentCall && m_currentCall->getCallState() != CallBase::Released) {
        LOG_ENTRY(ERROR) << "CallManager: there is an active call already";
        return false;
    }
    return true;
}

void CallManagerImplementation::adoptCall(std::shared_ptr<Call> call)
{
    // Replaces the previous call; that call keeps any connections still left to it until its own
    // release handler runs.
    m_currentCall = std::move(call);
    connect(m_currentCall.get(), &CallBase::notifyCallReleased, this, &CallManagerImplementation::onCallReleased);
    // Signal-to-signal, so status changes go straight to the manager's listeners without a slot
    // here.
    connect(m_currentCall.get(), &CallBase::notifyCallStatusUpdated, this,
            &CallManager::notifyCallStatusUpdated);
}

void CallManagerImplementation::onCallReleased(int reason, QString description)
{
    QMutexLocker locker(&m_mutex);
    LOG_ENTRY(INFO) << "onCallReleased" << ": currentCall released - reason: " << reason
                    << " description: " << description;
    // m_currentCall is kept after release, so redial can reuse its contact or participants; only
    // its signal links are removed.
    if (m_currentCall) {
        disconnect(m_currentCall.get(), &CallBase::notifyCallReleased, this,
                   &CallManagerImplementation::onCallReleased);
        disconnect(m_currentCall.get(), &CallBase::notifyCallStatusUpdated, this,
                   &CallManager::notifyCallStatusUpdated);
    }
}

void CallManagerImplementation::onMediaReport(int channel, bool alive)
{
    // Negative channels and reports arriving before or after the phone's lifetime are dropped.
    if (!m_currentCall || !m_phone || channel < 0)
        return;
    // The phone maps the engine channel to its call id; reports for any other call, or unknown
    // channels giving a negative id, are ignored.
    const int callId = m_phone->GetCallId(channel);
    if (callId < 0 || callId != m_currentCall->getCallID())
        return;
    m_currentCall->onMediaReport(alive);
}

void CallManagerImplementation::onContactPresenceUpdated(std::shared_ptr<roster::Contact> contact)
{
    // A null contact from the roster signal is ignored.
    if (m_currentCall && contact)
        m_currentCall->onPresenceUpdated(*contact);
}

// Placing calls.

std::shared_ptr<CallBase> CallManagerImplementation::call(std::shared_ptr<shared::ContactBase> contact)
{
    // Forces the Jingle route first; makeCall itself never changes the call server.
    QMutexLocker locker(&m_mutex);
    setJingleServer();
    return makeCall(std::move(contact));
}

std::shared_ptr<CallBase> CallManagerImplementation::makeCall(std::shared_ptr<shared::ContactBase> contact)
{
    if (!verifyCallConditions())
        return nullptr;
    if (!contact) {
        LOG_ENTRY(ERROR) << "CallManager::call can not call to a null contact!";
        return nullptr;
    }
    QString target;
    bool peerToPeer = false;
    // A resource with the voice capability gives the full JID and decides peer-to-peer; without
    // one, the contact's bare JID is used and the call is not peer-to-peer.
    const auto resource = contact->getResourceWithCapability(shared::JabberUser::VOICE_CAPABILITY);
    if (resource && resource->getJabberId()) {
        target = resource->getJabberId()->toString();
        peerToPeer = resource->hasCapability(shared::JabberUser::JINGLE_V2_CAPABILITY);
    } else if (contact->getJabberId()) {
        target = contact->getJabberId()->toString();
    }
    LOG_ENTRY(INFO) << "CallManager::call Calling to: " << target;
    // Only the first label of the server name counts, case-insensitively: "SIP.D" routes over SIP,
    // "jingle.D" or "voicemail.D" do not.
    const bool sip = m_currentCallServer.split(QLatin1Char('.')).value(0).toLower() == QLatin1String("sip");
    int callId = -1;
    int result = 0;
    // SIP beats peer-to-peer: a SIP server sends even a Jingle v2 peer over the SIP gateway with
    // raw UDP.
    if (sip)
        result = m_phone->Call(target, callId, EJingleGatewaySip, EJingleCallRawUdp);
    else if (peerToPeer)
        result = m_phone->Call(target, callId, EJingleGatewayP2P, EJingleCallP2P);
    else
        result = m_phone->Call(target, callId, EJingleGatewayJingle, EJingleCallRawUdp);
    // The phone fills callId only on success; any non-zero result abandons the call with nothing
    // adopted.
    if (result != 0) {
        LOG_ENTRY(ERROR) << "CallManager::call jingle library returned an error when trying to call error= "
                         << result;
        return nullptr;
    }
    adoptCall(std::make_shared<Call>(m_phone, m_soundController, callId, contact, false));
    // SIP callees are treated as not coming from the roster.
    if (sip)
        m_currentCall->setRosterCall(false);
    return m_currentCall;
}

std::shared_ptr<CallBase> CallManagerImplementation::testCall()
{
    QMutexLocker locker(&m_mutex);
    // The call server is changed to the voicemail name and left that way afterwards, so a later
    // redial goes to the same service.
    m_currentCallServer = QStringLiteral("voicemail.") + serverDomain();
    auto jid = std::make_shared<object_library::JabberId>(QStringLiteral("helpbot@") + m_currentCallServer);
    // The callee is "helpbot" at that server, wrapped in a FakeContact named "Echo test"; makeCall
    // then routes it like any non-SIP call.
    return makeCall(std::make_shared<FakeContact>(jid, QStringLiteral("Echo test"), false, false));
}

std::shared_ptr<CallBase> CallManagerImplementation::dial(const QString& number, const QString& name,
                                                          bool velmoraOut)
{
    QMutexLocker locker(&m_mutex);
    if (!verifyCallConditions())
        return nullptr;
    if (number.isEmpty()) {
        LOG_ENTRY(ERROR) << "dial" << " number is empty!";
        return nullptr;
    }
    // VelmoraOut is the default; only the non-VelmoraOut branch requires the SIP gateway to be
    // connected.
    TJingleGateway route = EJingleGatewayVelmoraOut;
    if (velmoraOut) {
        setVelmoraOutServer();
    } else {
        if (!verifySipGatewayConnected()) {
            LOG_ENTRY(ERROR)
                << "CallManager: Sip Gateway is not connected, connect the user with the Sip gateway before dial";
            return nullptr;
        }
        setSipServer();
        route = EJingleGatewaySip;
    }
    LOG_ENTRY(INFO) << "CallManager::dial Calling to: " << number;
    int callId = -1;
    // The number itself is the call target; the route is fixed here and does not depend on the
    // call-server string.
    const int result = m_phone->Call(number, callId, route, EJingleCallRawUdp);
    if (result != 0) {
        LOG_ENTRY(ERROR) << "CallManager::call jingle library returned an error when trying to call error= "
                         << result;
        return nullptr;
    }
    // An empty name falls back to the number, so the call windows always have something to show.
    auto contact = std::make_shared<FakeContact>(number, name.isEmpty() ? number : name, velmoraOut);
    adoptCall(std::make_shared<Call>(m_phone, m_soundController, callId, contact, false));
    return m_currentCall;
}

std::shared_ptr<CallBase> CallManagerImplementation::redial()
{
    // Does not lock the mutex itself; makeCall runs unlocked here, while conferenceCall takes the
    // lock.
    if (!m_currentCall || !verifyCallConditions())
        return nullptr;
    // A conference is redialed by starting a new conference with the same participants, which
    // picks the conference path again.
    if (m_currentCall->isConferenceCall()) {
        const auto conference = std::dynamic_pointer_cast<OutgoingConferenceCall>(m_currentCall);
        if (!conference) {
            LOG_ENTRY(ERROR) << "CallManagerImplementation: convert to conference does not work";
            return nullptr;
        }
        LOG_ENTRY(INFO) << "CallManager::redial a conference";
        return conferenceCall(conference->getParticipants());
    }
    const auto contact = m_currentCall->getContact();
    LOG_ENTRY(INFO) << "CallManager::redial a call to " << (contact ? contact->getName() : QString());
    // Reuses whatever call server is currently set, so a redial keeps the route of the last server
    // choice.
    return makeCall(contact);
}

std::shared_ptr<CallBase> CallManagerImplementation::conferenceCall(
    const QList<std::shared_ptr<shared::ContactBase>>& contacts)
{
    QMutexLocker locker(&m_mutex);
    if (!verifyCallConditions())
        return nullptr;
    // Conferences run through the RP service; without it the request fails before any contacts are
    // checked.
    if (!services_manager::ServicesManager::getInstance()->isServiceAvailable(shared::ServiceEnums::RP_SERVICE)) {
        LOG_ENTRY(ERROR) << "CallManager::conferenceCall Conference Service is not available!";
        return nullptr;
    }
    if (contacts.isEmpty()) {
        LOG_ENTRY(ERROR) << "CallManager::conferenceCall can not call to an empty contact list!";
        return nullptr;
    }
    // One contact plus the caller makes only two parties, so it becomes a plain Jingle call.
    if (contacts.size() == 1) {
        LOG_ENTRY(ERROR) << "CallManager::conferenceCall can not do a conference call with only two participants, "
                            "switching to normal calling";
        return call(contacts.first());
    }
    LOG_ENTRY(INFO) << "CallManager: starting conference call.";
    // No phone call is placed here; the conference keeps a placeholder call id until the service
    // calls back, which HandleIncomingCall handles.
    auto conference = std::make_shared<OutgoingConferenceCall>(contacts, m_phone, m_soundController);
    adoptCall(conference);
    return m_currentCall;
}

void CallManagerImplementation::SendDTMFEvent(calling::CallBase::DTMFEvent event)
{
    // Only an Established call carries the tone to the remote side; in any other state it is
    // played locally as feedback.
    if (m_currentCall && m_currentCall->getCallState() == CallBase::Established) {
        m_currentCall->SendDTMFEvent(event);
        return;
    }
    if (!m_soundController) {
        LOG_ENTRY(ERROR) << "SendDTMFEvent" << ": null soundcontroller pointer while trying to play dtmf tone locally";
        return;
    }
    if (!m_soundController->PlayDTMFTone(event))
        LOG_ENTRY(WARNING) << "SendDTMFEvent" << ": could not play dtmf tone locally";
}

// The phone's listener.

bool CallManagerImplementation::isConferenceService(const QString& jid) const
{
    const object_library::JabberId sender(jid);
    if (!sender.getNode().isEmpty())
        return false;
    const QString domain = sender.getDomain().toLower();
    if (domain.isEmpty())
        return false;
    // "rp." plus the domain is accepted first; otherwise the RP service's advertised JID must also
    // be bare and share the domain, compared case-insensitively.
    if (domain == (QStringLiteral("rp.") + serverDomain()).toLower())
        return true;
    const auto rp =
        services_manager::ServicesManager::getInstance()->getServiceJabberId(shared::ServiceEnums::RP_SERVICE);
    return rp && rp->getNode().isEmpty() && rp->getDomain().toLower() == domain;
}

int CallManagerImplementation::HandleIncomingCall(int callId, const QString& caller, const QString& initiator,
                                                  TJingleGateway route)
{
    QMutexLocker locker(&m_mutex);
    LOG_ENTRY(INFO) << "CallManager: Incoming call from: " << caller << " callId = " << callId;
    // Any unreleased current call makes the line busy, apart from the conference callback below.
    const bool inProgress = m_currentCall && m_currentCall->getCallState() != CallBase::Released;
    // A conference waiting for its call-back takes only a session that the
    // conference service itself sent, whoever the offer names as its
    // initiator; anybody else meanwhile finds the line busy.
    const CJingleSession* session = m_phone ? m_phone->SessionAt(callId) : nullptr;
    // The session's peer is checked, not the initiator argument, so an offer naming someone else
    // as initiator is still matched by who actually sent it.
    const QString sender = session ? session->PeerJid() : QString();
    // A conference still waiting (id equal to the default) takes the incoming session as its own
    // by adopting its call id; no new call or signal is created.
    if (inProgress && m_currentCall->getCallID() == OutgoingConferenceCall::DEFAULT_CONFERENCE_ID
        && isConferenceService(sender)) {
        if (!m_currentCall->setCallID(callId))
            LOG_ENTRY(ERROR) << "HandleIncomingCall" << ": could not set callid";
        return 0;
    }
    if (inProgress) {
        LOG_ENTRY(INFO) << "CallManager::HandleIncomingCall a call was received when another call is in progress! ";
        // Rejected calls end with reason busy; returning 0 tells the phone the event was handled.
        const int released = m_phone ? m_phone->ReleaseCall(callId, EJingleReasonBusy, false) : -1;
        if (released != 0)
            LOG_ENTRY(ERROR) << "HandleIncomingCall" << ": could not release call - error: " << released;
        return 0;
    }
    bool rosterCall = true;
    std::shared_ptr<shared::ContactBase> contact;
    // Callers whose text starts with "Conference from" skip the roster lookup and always get a
    // fake contact.
    if (!caller.startsWith(QLatin1String("Conference from"))) {
        LOG_ENTRY(INFO) << "CallManager: Loooking a contact by jid string in roster jid=" << initiator;
        contact = roster::RosterManager::getInstance()->getContactByJidString(initiator);
        if (contact)
            LOG_ENTRY(INFO) << "CallManager: Roster returned the contact =" << contact->getName();
    }
    if (!contact) {
        LOG_ENTRY(WARNING) << "CallManager::HandleIncomingCall Creating fake contact jid " << initiator;
        auto jid = std::make_shared<object_library::JabberId>(caller);
        // The fake contact's name is the JID's node, or the whole caller text when there is no
        // node; the SIP route marks it as a SIP contact.
        const QString name = jid->getNode().isEmpty() ? caller : jid->getNode();
        contact = std::make_shared<FakeContact>(jid, name, route == EJingleGatewaySip, false);
        rosterCall = false;
    }
    adoptCall(std::make_shared<Call>(m_phone, m_soundController, callId, contact, true));
    // Only contacts found in the roster count as roster calls.
    m_currentCall->setRosterCall(rosterCall);
    Q_EMIT notifyIncomingCall(m_currentCall);
    return 0;
}

int CallManagerImplementation::HandleCallAlerted(int callId)
{
    // Events for any call id other than the current call's are logged and otherwise ignored; the
    // return value is 0 either way.
    if (m_currentCall && m_currentCall->getCallID() == callId) {
        m_currentCall->remoteAlert();
        LOG_ENTRY(INFO) << "CallManager: Remote allerted callId = " << callId;
    } else {
        LOG_ENTRY(ERROR) << "CallManager::HandleCallAlerted: unknown call id!";
    }
    return 0;
}

int CallManagerImplementation::HandleDialInCallAccepted(int callId, const QString& number, bool national)
{
    // The dial-in number is only logged; no call state changes.
    LOG_ENTRY(INFO) << "HandleDialInCallAccepted" << ": Incoming DIAL call from: " << number
                    << " callId = " << callId << " dialinnumberisnational: " << (national ? 1 : 0);
    return 0;
}

int CallManagerImplementation::HandleCallAnswered(int callId)
{
    if (m_currentCall && m_currentCall->getCallID() == callId) {
        LOG_ENTRY(INFO) << "CallManager: Call answered callId = " << callId;
        m_currentCall->remoteAnswer();
    } else {
        LOG_ENTRY(ERROR) << "CallManager::HandleCallAnswered: unknown call id!";
    }
    return 0;
}

int CallManagerImplementation::HandleCallReleased(int callId, TJingleTerminationReason reason, const QString& text)
{
    // Locks, unlike the alert and answer handlers, because the release changes the current call's
    // state.
    QMutexLocker locker(&m_mutex);
    if (m_currentCall && m_currentCall->getCallID() == callId) {
        LOG_ENTRY(INFO) << "CallManager: Call released from the remote side callId = " << callId;
        m_currentCall->remoteRelease(reason, text);
    } else {
        LOG_ENTRY(ERROR) << "CallManager::HandleCallReleased: unknown call id!" << callId;
    }
    return 0;
}

CallBase::CallQuality CallManagerImplementation::qualityOf(TJingleICECandidateType type, const QString& codec,
                                                           int rtt)
{
    // Relay candidates always rank as relayed, whatever the codec or round trip.
    if (type == EJingleIceRelay)
        return CallBase::Quality4Relayed;
    // Worked thresholds: rtt 500 with ISAC gives Quality0; 500 with another codec, or 900 with
    // ISAC, gives Quality1; 1200 gives Quality2; 1600 or more gives Quality3.
    if (rtt < 900 && codec == QLatin1String("ISAC"))
        return CallBase::Quality0;
    if (rtt <= 900)
        return CallBase::Quality1;
    if (rtt >= 1600)
        return CallBase::Quality3;
    return CallBase::Quality2;
}

int CallManagerImplementation::HandleP2PCallEstablished(TJingleICECandidateType type, const QString& codec,
                                                        const int& rtt)
{
    // A report with no current call is dropped.
    if (!m_currentCall)
        return 0;
    // The candidate type is turned into text for the call windows, and the quality class is sent
    // separately from qualityOf.
    m_currentCall->emitPeerConnectionEstablished(translator::JingleICECandidateTypeEnum::GetDescriptionFromEnum(type),
                                                 codec, rtt);
    m_currentCall->emitCallQualityChanged(qualityOf(type, codec, rtt));
    return 0;
}

} // namespace calling
