/*
 * Implements the gateway base and its state machine. Gateway holds the identity, login data and
 * error fields. GatewayImplementation moves through the GatewayState values as registration,
 * unregistration and presence events arrive. It queues each request as a command with the command
 * processor and handles the answer in a slot, where sender() is the request. Every state move goes
 * through changeState, which emits notifyUpdateState and asks for the registration settings on
 * reaching connected or disconnected. A single-shot timer calls one profile requester shared by
 * all gateways.
 */
#include "gateway.h"

#include "command_library/accountcommands.h"
#include "command_library/errordescription.h"
#include "command_library/gatewaycommands.h"
#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "object_library/logindata.h"
#include "object_library/velmoralogindata.h"
#include "usersettings.h"

namespace gateway_manager {

using command_library::Transaction;

namespace {

// A function-local static, so it exists before any constructor or setter first uses it. It is
// shared by every gateway and stays empty until setProfileRequester is called.
GatewayImplementation::ProfileRequester& profileRequester()
{
    static GatewayImplementation::ProfileRequester requester;
    return requester;
}

QString jidText(const std::shared_ptr<object_library::JabberId>& jid)
{
    // Used only in log and toString text, so a null jid prints as NULL instead of being
    // dereferenced.
    return jid ? jid->toString() : QStringLiteral("NULL");
}

} // namespace

Gateway::Gateway(const QString& name, std::shared_ptr<object_library::JabberId> jid, const shared::VelmoraGateways& kind)
    : m_jid(std::move(jid))
    , m_name(name)
    , m_kind(kind)
    , m_userSettings(std::make_shared<UserSettings>(m_jid))
{
}

Gateway::~Gateway() = default;

void Gateway::setLoginCredentials(const object_library::LoginData& data)
{
    if (!m_loginData)
        m_loginData = std::make_shared<object_library::LoginData>();
    // Merges rather than replaces: an empty field in data keeps the stored value. A presence that
    // carries only a username therefore keeps a password saved earlier.
    if (!data.getUsername().isEmpty())
        m_loginData->setUsername(data.getUsername());
    if (!data.getPassword().isEmpty())
        m_loginData->setPassword(data.getPassword());
}

QString Gateway::getUsername() const
{
    // Empty before any login data exist, and again after a successful unregistration resets them.
    return m_loginData ? m_loginData->getUsername() : QStringLiteral("");
}

QString Gateway::getPassword() const
{
    return m_loginData ? m_loginData->getPassword() : QStringLiteral("");
}

QString Gateway::toString() const
{
    return QStringLiteral("Gateway %1 (%2) user '%3'").arg(m_name, jidText(m_jid), getUsername());
}

// Milliseconds, read once in each gateway's constructor, so a change only affects gateways built
// afterwards.
int GatewayImplementation::REQUESTPROFILESTIMEOUT = 10000;

void GatewayImplementation::setProfileRequester(ProfileRequester requester)
{
    profileRequester() = std::move(requester);
}

GatewayImplementation::GatewayImplementation(const QString& name, std::shared_ptr<object_library::JabberId> jid,
                                             const shared::VelmoraGateways& kind)
    : Gateway(name, std::move(jid), kind)
{
    connect(&m_profileTimer, &QTimer::timeout, this, &GatewayImplementation::onRequestProfilesTimeout);
    m_profileTimer.setInterval(REQUESTPROFILESTIMEOUT);
    // Single-shot, so each start gives one profile request after the interval unless stopped.
    // Starting it again before it fires pushes the request back.
    m_profileTimer.setSingleShot(true);
    // The bot kind gets one profile request after construction without waiting for an available
    // presence.
    if (kind == shared::BOT_GATEWAY)
        m_profileTimer.start();
}

GatewayImplementation::~GatewayImplementation()
{
    // Stops any pending timeout before the members go away.
    m_profileTimer.stop();
    m_profileTimer.disconnect();
}

void GatewayImplementation::changeState(const GatewayState& newState, const QString& reason)
{
    const GatewayState oldState = m_state;
    LOG_ENTRY(DEBUG) << "Gateway: " << m_name << " Changed state from: " << static_cast<int>(oldState)
                     << " to: " << static_cast<int>(newState) << " reason: " << reason;
    m_state = newState;
    // A stored error message overrides the reason. After a failed registration, listeners see the
    // user-facing text, not "Registration failed".
    const QString message = m_errorMessage.isEmpty() ? reason : m_errorMessage;
    Q_EMIT notifyUpdateState(oldState, newState, message);
    // Reaching either of these states means a registration exists, so its login data are fetched.
    // refreshLoginData returns at once when they are already held.
    if (newState == GATEWAY_CONNECTED || newState == GATEWAY_DISCONNECTED)
        refreshLoginData();
}

void GatewayImplementation::registerGateway(QString username, QString password)
{
    // Ignored while registering or unregistering, that is, while an answer is pending.
    if (m_state != GATEWAY_AVAILABLE && m_state != GATEWAY_CONNECTED && m_state != GATEWAY_DISCONNECTED)
        return;
    // Every error field is cleared before sending, so a retry starts clean. A code of -1 is the
    // value the reset paths use for no error.
    m_loginError = false;
    m_registrationFailed = false;
    m_errorMessage = QStringLiteral("");
    m_errorCode = -1;
    // Replaced, not merged, so a failed attempt keeps exactly what was sent for the next try.
    m_loginData = std::make_shared<object_library::LoginData>(username, password);
    auto request = std::make_shared<command_library::GatewayRegistration>(m_loginData, m_jid);
    connect(request.get(), &Transaction::notifyResponseReady, this, &GatewayImplementation::onGatewayRegistered);
    // The state changes before the command is queued, so it already reads registering whenever the
    // answer slot runs.
    changeState(GATEWAY_REGISTERING, QStringLiteral("Register command sent"));
    command_processor::CommandProcessor::getInstance()->addCommand(request);
}

QString GatewayImplementation::registrationFailure(Transaction::TransactionResult result,
                                                  const command_library::ErrorDescription* error, int& code)
{
    // A timeout is checked first and maps to 504 whatever the error says. Otherwise the condition
    // picks the text. For example, FORBIDDEN gives 401 and the wrong-password text, and a null
    // error gives condition -1 and so the default 500.
    if (result == Transaction::TRANSACTION_TIMEOUT) {
        code = 504;
        return QStringLiteral("We are not able to sign you in. Please try again later.");
    }
    const int condition = error ? error->getCondition().getValue() : -1;
    switch (condition) {
    case command_library::NOT_AUTHORIZED:
    case command_library::FORBIDDEN:
    case command_library::NOT_ACCEPTABLE:
        code = 401;
        return QStringLiteral("Wrong {userid} or password. Please try again.");
    case command_library::SERVICE_UNAVAILABLE:
    case command_library::REMOTE_SERVER_NOT_FOUND:
    case command_library::REMOTE_SERVER_TIMEOUT:
        code = 503;
        return QStringLiteral("The {community} service is not available. Please try again later.");
    default:
        code = 500;
        return QStringLiteral("The {community} service is not working. Please try again later.");
    }
}

// On success, the last gateway presence decides the state: 1, set when an available presence
// arrived, gives connected, and any other value gives disconnected.
void GatewayImplementation::onGatewayRegistered(const Transaction::TransactionResult& result)
{
    if (result != Transaction::TRANSACTION_SUCCESS) {
        // Nothing was added: the user is told why, and what was sent is kept
        // for the next try.
        const auto* request = dynamic_cast<command_library::GatewayRegistration*>(sender());
        // sender() is the request connected in registerGateway. If the cast fails, the error is
        // null and registrationFailure still yields a message.
        const auto error = request ? request->getError() : nullptr;
        int code = 0;
        m_errorMessage = registrationFailure(result, error.get(), code);
        m_errorCode = code;
        m_registrationFailed = true;
        LOG_ENTRY(WARNING) << "Gateway: registration with " << jidText(m_jid) << " failed: "
                           << (error ? error->toString() : QStringLiteral("no answer"));
        // Returns to available wherever registration started; m_registrationFailed and the message
        // set above tell listeners why.
        changeState(GATEWAY_AVAILABLE, QStringLiteral("Registration failed"));
        Q_EMIT notifyConnectionError(m_errorMessage, m_errorCode);
    } else if (m_lastPresence == 1)
        changeState(GATEWAY_CONNECTED, QStringLiteral("Registration ok stanza received, presence available"));
    else
        changeState(GATEWAY_DISCONNECTED,
                    QStringLiteral("Registration ok stanza received, presence  = ") + QString::number(m_lastPresence));
}

void GatewayImplementation::unregisterGateway()
{
    // There is nothing to remove while available, and a second request is ignored while one is
    // pending.
    if (m_state == GATEWAY_AVAILABLE || m_state == GATEWAY_UNREGISTERING)
        return;
    m_loginError = false;
    // Remembered so a failed unregistration restores exactly the previous state, which may even be
    // registering.
    m_stateBeforeUnregistering = m_state;
    auto request = std::make_shared<command_library::GatewayUnregistration>(m_jid);
    connect(request.get(), &Transaction::notifyResponseReady, this, &GatewayImplementation::onGatewayUnregistered);
    changeState(GATEWAY_UNREGISTERING, QStringLiteral("Unregister command sent"));
    command_processor::CommandProcessor::getInstance()->addCommand(request);
}

void GatewayImplementation::onGatewayUnregistered(const Transaction::TransactionResult& result)
{
    if (result != Transaction::TRANSACTION_SUCCESS) {
        // The registration is still there: the gateway stays as it was, with
        // its login data, and the user is told.
        LOG_ENTRY(ERROR) << "There was a problem unregistering gateway " << jidText(m_jid);
        changeState(m_stateBeforeUnregistering, QStringLiteral("Unregistration failed"));
        Q_EMIT notifyConnectionError(QStringLiteral("The gateway could not be unregistered. Please try again later."),
                                     result == Transaction::TRANSACTION_TIMEOUT ? 504 : 0);
        return;
    }
    // Every registration trace is cleared before changeState. The move to available then carries
    // the plain reason, not an old error, and getUsername returns empty.
    m_loginData.reset();
    m_lastPresence = 0;
    m_registrationFailed = false;
    m_errorMessage.clear();
    m_errorCode = -1;
    changeState(GATEWAY_AVAILABLE, QStringLiteral("unregistered gateway."));
    m_userSettings->onGatewayDisconnected();
}

void GatewayImplementation::presenceAvailableArrived()
{
    LOG_ENTRY(DEBUG) << "Gateway: " << m_name << " presence AVAILABLE arrived ";
    // Recorded in every state, so a registration answer or roster item arriving later can choose
    // connected or disconnected from it.
    m_lastPresence = 1;
    // Only a disconnected gateway moves to connected here. In any other state, the stored presence
    // is used later.
    if (m_state != GATEWAY_DISCONNECTED)
        return;
    m_userSettings->loadSettings();
    changeState(GATEWAY_CONNECTED, QStringLiteral("Available presence arrived."));
    // Reset after changeState, so listeners of that change can still read the previous code.
    m_errorCode = -1;
    // Each such transition restarts the single-shot profile timer.
    m_profileTimer.start();
}

void GatewayImplementation::presenceUnavailableArrived()
{
    LOG_ENTRY(DEBUG) << "Gateway: " << m_name << " presence UNAVAILABLE arrived ";
    m_lastPresence = 2;
    // Only connected drops to disconnected, and the timer is stopped so no profile request follows
    // the lost connection.
    if (m_state != GATEWAY_CONNECTED)
        return;
    changeState(GATEWAY_DISCONNECTED, QStringLiteral("Unavailable presence arrived."));
    m_profileTimer.stop();
}

void GatewayImplementation::presenceErrorArrived(std::shared_ptr<command_library::ErrorDescription> description)
{
    // The generic text and -2 are the fallback. They remain when the description is null, or when
    // its code is not a number and its text is empty.
    m_lastPresence = 3;
    m_errorMessage = QStringLiteral("Unknown error.");
    m_errorCode = -2;
    if (!description) {
        LOG_ENTRY(ERROR) << "Gateway: PresenceErrorArrived error Description is null";
        if (m_state == GATEWAY_CONNECTED)
            changeState(GATEWAY_DISCONNECTED, QStringLiteral("Error presence arrived. error description is null"));
        return;
    }
    LOG_ENTRY(DEBUG) << "Gateway: " << m_name << " presence ERROR arrived " << description->toString();
    bool numeric = false;
    // Parsed as decimal. A non-numeric code leaves value at 0, so only the description's text, if
    // any, replaces the generic message.
    const int code = description->getCode().toInt(&numeric, 10);
    QString message = m_errorMessage;
    int value = 0;
    if (numeric) {
        value = code;
        const QString tryLater = QStringLiteral("We are not able to sign you in. Please try again later.");
        switch (code) {
        case 400: message = tryLater; break;
        case 401: message = QStringLiteral("Wrong {userid} or password. Please try again."); break;
        case 404: message = QStringLiteral("Remote server not found"); break;
        case 405: message = QStringLiteral("The service is not available"); break;
        case 406: message = QStringLiteral("Please use a correct {userid} to sign in"); break;
        case 409:
            message = QStringLiteral("You have been disconnected, because you signed in at another location");
            break;
        case 500:
            // Code 500 splits on the condition: RESOURCE_CONSTRAINT gets the try-later text, and
            // any other condition the service-not-working text.
            message = description->getCondition().getValue() == command_library::RESOURCE_CONSTRAINT
                          ? tryLater
                          : QStringLiteral("The {community} service is not working. Please try again later.");
            break;
        case 503: message = QStringLiteral("We had to disconnect you from {community}. Please try again later."); break;
        case 504: message = tryLater; break;
        default: message = QString(); break;
        }
        // An unmapped numeric code leaves message null, so m_errorCode stays -2. The null message
        // is still stored and emitted, with value holding the raw code.
        if (!message.isNull())
            m_errorCode = code;
    } else if (!description->getText().isEmpty()) {
        message = description->getText();
    }
    m_errorMessage = message;
    m_loginError = false;
    // 401, 405 and 406 set the login error and force disconnected from any state, even available
    // or registering. Other errors only take down a connected gateway. A 409 that arrives while
    // registering leaves the state alone but is still emitted.
    if (value == 401 || value == 405 || value == 406) {
        m_loginError = true;
        changeState(GATEWAY_DISCONNECTED, QStringLiteral("Error presence arrived"));
    } else if (m_state == GATEWAY_CONNECTED) {
        changeState(GATEWAY_DISCONNECTED, QStringLiteral("Error presence arrived"));
    }
    Q_EMIT notifyConnectionError(message, value);
}

void GatewayImplementation::rosterItemArrived()
{
    // Accepted only while available. Then m_lastPresence 1 gives connected, and any other value
    // disconnected.
    if (m_state != GATEWAY_AVAILABLE) {
        LOG_ENTRY(ERROR) << "GatewayImplementation: roster item received, but state is not Available";
        return;
    }
    if (m_lastPresence == 1)
        changeState(GATEWAY_CONNECTED, QStringLiteral("Roster item arrived, presence is available"));
    else
        changeState(GATEWAY_DISCONNECTED, QStringLiteral("Roster item arrived, presence is not available"));
}

void GatewayImplementation::refreshLoginData() const
{
    // Returns when login data are held. Until an answer arrives, each call sends another request.
    if (m_loginData)
        return;
    LOG_ENTRY(DEBUG) << "Gateway: Refreshing logindata for jid:" << jidText(m_jid);
    auto request = std::make_shared<command_library::GetRegistrationSettings>(m_jid);
    connect(request.get(), &Transaction::notifyResponseReady, this, &GatewayImplementation::onLoginCredentialsReceived);
    command_processor::CommandProcessor::getInstance()->addCommand(request);
}

void GatewayImplementation::onLoginCredentialsReceived(const Transaction::TransactionResult& result)
{
    auto* request = dynamic_cast<command_library::GetRegistrationSettings*>(sender());
    // A failure or an answer without login data is dropped. m_loginData stays null, so the next
    // move to connected or disconnected asks again.
    if (result != Transaction::TRANSACTION_SUCCESS || !request || !request->getLoginData())
        return;
    LOG_ENTRY(DEBUG) << "Login data arrived" << request->getLoginData()->getUsername();
    m_loginData = std::make_shared<object_library::LoginData>(request->getLoginData()->getUsername(),
                                                              request->getLoginData()->getPassword());
    Q_EMIT notifyGatewayRegistrationSettingsArrived();
}

void GatewayImplementation::onRequestProfilesTimeout()
{
    // The requester may be unset, in which case the timeout does nothing. It is given only the
    // gateway kind.
    if (profileRequester())
        profileRequester()(m_kind);
}

} // namespace gateway_manager
