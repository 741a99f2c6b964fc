#include "sessionmanager.h"

#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "service_domains/serviceenums.h"
#include "translator/sessionidentity.h"

#include <QMutexLocker>
#include <QScopedValueRollback>
#include <QRandomGenerator>

namespace session_manager {

namespace {

const auto anySender = static_cast<object_library::JabberId::JidType>(-1);

// The typed address with node and domain in lower case, so the server's
// replies match it and one account keeps one database.
std::shared_ptr<object_library::JabberId> normalised(const std::shared_ptr<object_library::JabberId>& jid)
{
    if (!jid)
        return nullptr;
    QString text = jid->getBareJabberId().toLower();
    if (!jid->getResource().isEmpty())
        text += QLatin1Char('/') + jid->getResource();
    return std::make_shared<object_library::JabberId>(text);
}

} // namespace

SessionManager* SessionManager::getInstance()
{
    static SessionManager instance(stream_manager::StreamManager::getInstance());
    return &instance;
}

SessionManager::SessionManager(stream_manager::StreamManager* streams)
    : m_streams(streams)
    , m_authenticator(std::make_shared<Authenticator>(streams))
    , m_loginSequence(std::make_shared<LoginSequenceController>())
{
    qRegisterMetaType<error_codes::SignInError>();
    qRegisterMetaType<error_codes::SessionEndedCause>();
    connectAuthenticationSlots();
    connectLoginSlots();
    connectStreamSlots();
    m_responder = std::make_shared<ClientInformationFunctor>();
    // The destructor takes the responder back from the command processor.
    // Made before this object is complete, the processor is destroyed after
    // it at exit, also when exit() comes from deep inside the event loop
    // (a library that ends the process) while a session is established.
    command_processor::CommandProcessor::getInstance();
    // The command bus below learns who is signed in from here.
    translator::SessionIdentity::setProviders([this] { return getServerDomain(); }, [this] { return getJabberId(); });
}

SessionManager::~SessionManager()
{
    translator::SessionIdentity::setProviders(nullptr, nullptr);
    unregisterResponder();
}

void SessionManager::connectAuthenticationSlots()
{
    connect(m_authenticator.get(), &Authenticator::notifyAuthenticated, this, &SessionManager::onAuthenticated);
    connect(m_authenticator.get(), &Authenticator::notifyAuthenticationError, this,
            &SessionManager::onAuthenticationError);
}

void SessionManager::connectLoginSlots()
{
    connect(m_loginSequence.get(), &LoginSequenceController::notifyLoginReady, this, &SessionManager::onLoginReady);
    connect(m_loginSequence.get(), &LoginSequenceController::notifyLoginFailure, this,
            &SessionManager::onLoginFailure);
    connect(m_loginSequence.get(), &LoginSequenceController::notifyLoginEnded, this, &SessionManager::onLoginEnded);
}

void SessionManager::connectStreamSlots()
{
    // Connected before the authenticator's own slot, so this one runs first.
    connect(m_streams, &stream_manager::StreamManager::notifyStreamEnded, this, &SessionManager::onStreamEnded);
}

void SessionManager::registerResponder()
{
    if (m_responderRegistered)
        return;
    command_processor::CommandProcessor* processor = command_processor::CommandProcessor::getInstance();
    processor->registerFunctor(m_responder, command_library::GET_CLIENT_VERSION, anySender);
    processor->registerFunctor(m_responder, command_library::GET_CLIENT_INFO, anySender);
    m_responderRegistered = true;
}

void SessionManager::unregisterResponder()
{
    if (!m_responderRegistered)
        return;
    command_processor::CommandProcessor* processor = command_processor::CommandProcessor::getInstance();
    processor->unregisterFunctor(m_responder, command_library::GET_CLIENT_VERSION, anySender);
    processor->unregisterFunctor(m_responder, command_library::GET_CLIENT_INFO, anySender);
    m_responderRegistered = false;
}

bool SessionManager::signIn(std::shared_ptr<object_library::JabberId> jid, const QString& password)
{
    QMutexLocker locker(&m_mutex);
    if (m_state != ENDED) {
        LOG_ENTRY(ERROR) << "Trying to sign in but session manager is in an invalid state " << m_state;
        return false;
    }
    jid = normalised(jid);
    LOG_ENTRY(INFO) << "**** Signing In user=" << (jid ? jid->toString() : QString());
    m_state = SIGNING_IN;
    m_jid = jid;
    m_password = password;
    // Components and gateways count only under the server's own domain.
    shared::ServiceEnums::getInstance()->setServerDomain(jid ? jid->getDomain() : QString());
    registerResponder();
    return m_authenticator->signIn(jid, password);
}

bool SessionManager::reSignIn()
{
    if (!m_jid || m_password.isEmpty())
        return false;
    const QString text = m_jid->getBareJabberId() + QLatin1Char('/') + createNewResouce();
    return signIn(std::make_shared<object_library::JabberId>(text), m_password);
}

QString SessionManager::createNewResouce()
{
    const quint32 number = QRandomGenerator::system()->generate() & 0x7fffffffu;
    return QStringLiteral("velmoramac%1").arg(number);
}

void SessionManager::signOut()
{
    QMutexLocker locker(&m_mutex);
    if (m_state == ENDED) {
        LOG_ENTRY(ERROR) << "Trying to sign out but session is already ENDED " << m_state;
        return;
    }
    LOG_ENTRY(INFO) << "**** Signing Out user: " << (m_jid ? m_jid->toString() : QString());
    Q_EMIT notifySessionEnded(error_codes::SIGNED_OUT);
    // Ended before the stream is closed: a transport that reports the close
    // inside the closing call (BOSH) must find the end reported already.
    m_state = ENDED;
    shutdown();
    unregisterResponder();
    LOG_ENTRY(INFO) << ".- Sign Out Done";
}

void SessionManager::shutdown()
{
    QScopedValueRollback<bool> rollback(m_shuttingDown, true);
    m_loginSequence->logout();
    m_authenticator->signOut();
}

QString SessionManager::getServerDomain() const
{
    if (!m_jid) {
        LOG_ENTRY(ERROR) << "Server domain requested but jabber Id is null " << m_state;
        return QString();
    }
    return m_jid->getDomain();
}

void SessionManager::onAuthenticated()
{
    QMutexLocker locker(&m_mutex);
    if (m_state != SIGNING_IN) {
        LOG_ENTRY(ERROR) << "SessionManager::onAuthenticated when sesion is not signing in";
        return;
    }
    // The address the server bound is the user's own from now on.
    if (m_authenticator->getJabberId())
        m_jid = m_authenticator->getJabberId();
    m_state = INITIALIZING;
    m_loginSequence->login();
}

void SessionManager::onAuthenticationError(error_codes::SignInError error)
{
    QMutexLocker locker(&m_mutex);
    m_state = ENDED;
    unregisterResponder();
    Q_EMIT notifySignInError(error);
}

void SessionManager::onLoginReady()
{
    QMutexLocker locker(&m_mutex);
    if (m_state != INITIALIZING) {
        LOG_ENTRY(ERROR) << "SessionManager::onLoginReady but state is not initializing";
        return;
    }
    m_state = ESTABLISHED;
    LOG_ENTRY(DEBUG) << "SessionManager: Session is established! user:" << (m_jid ? m_jid->toString() : QString());
    Q_EMIT notifySessionEstablished();
}

void SessionManager::onLoginFailure(error_codes::SignInError error)
{
    QMutexLocker locker(&m_mutex);
    if (m_state != INITIALIZING)
        LOG_ENTRY(ERROR) << "SessionManager::onLoginFailure but state is not initializing";
    LOG_ENTRY(ERROR) << "SessionManager: sign in error when initializing managers";
    // The attempt ends here with its one error: ended before the stream is
    // closed, so that its report, inside the closing call or later, finds the
    // session ended and adds none.
    m_state = ENDED;
    shutdown();
    unregisterResponder();
    Q_EMIT notifySignInError(error);
}

void SessionManager::onLoginEnded()
{
    QMutexLocker locker(&m_mutex);
    if (m_state != ESTABLISHED) {
        LOG_ENTRY(ERROR) << "SessionManager::onLoginEnded but state is not Session Established";
        return;
    }
    LOG_ENTRY(INFO) << "SessionManager: emit Login Sequence Ended";
    Q_EMIT notifyLoginSequenceEnded();
}

error_codes::SessionEndedCause SessionManager::getEndCause(stream_manager::StreamErrors reason)
{
    switch (reason) {
    case stream_manager::STREAM_ENDED:
        return error_codes::SIGNED_OUT;
    case stream_manager::STREAM_ERROR:
        return error_codes::SERVER_STREAM_ERROR;
    case stream_manager::CONNECTION_LOST:
        return error_codes::CONNECTION_LOST;
    default:
        return error_codes::OTHER_CAUSE;
    }
}

void SessionManager::onStreamEnded(stream_manager::StreamErrors reason, QString description)
{
    QMutexLocker locker(&m_mutex);
    if (m_state == ENDED) {
        if (m_shuttingDown)
            LOG_ENTRY(DEBUG) << "SessionManager::onStreamEnded: the stream the session closed has ended";
        else
            LOG_ENTRY(ERROR) << "SessionManager::onStreamEnded when sesion is ENDED error:" << description;
        return;
    }
    LOG_ENTRY(INFO) << "SessionManager::onStreamEnded cause: " << static_cast<int>(reason)
                    << " description: " << description;
    const int state = m_state;
    // Ended first, so that what shutdown() sets off finds the session over.
    m_state = ENDED;
    if (state == ESTABLISHED) {
        // Announced before the login sequence shuts down, as a sign-out is:
        // whoever keeps something of the session (the open chats) still
        // finds the roster and the account's storage open.
        Q_EMIT notifySessionEnded(getEndCause(reason));
        shutdown();
        unregisterResponder();
        return;
    }
    if (state == INITIALIZING)
        shutdown();
    unregisterResponder();
    if (state == INITIALIZING) {
        error_codes::SignInError error = error_codes::LOGIN_SEQUENCE_ERROR;
        if (reason == stream_manager::AUTHENTICATION_ERROR)
            error = error_codes::AUTHENTICATION_ERROR;
        else if (reason == stream_manager::CONNECTION_LOST)
            error = error_codes::STREAM_ENDED_ERROR;
        Q_EMIT notifySignInError(error);
    }
}

void SessionManager::onPasswordChanged(QString password)
{
    m_password = password;
}

} // namespace session_manager
