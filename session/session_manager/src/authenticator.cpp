/*
 * Drives one sign-in from stream start to a started session, reacting to stream-manager signals
 * and command-processor transaction answers. signIn connects to the stream manager, starts the
 * stream and arms a watchdog timer; onStreamReady then binds the resource, and its answer leads to
 * the session request. m_state and m_pending decide whether a signal or answer still belongs to
 * the sign-in under way. Every path out stops the sign-in (disconnects and stops the watchdog)
 * before anything else. The recursive mutex lets helpers that lock it again run inside slots that
 * already hold it.
 */
#include "authenticator.h"

#include "command_library/sessioncommands.h"
#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"

#include <QMutexLocker>
#include <QTimerEvent>

namespace session_manager {

using command_library::Transaction;

int Authenticator::TIMEOUT = 60000;
int Authenticator::BOSH_TIMEOUT = 120000;

Authenticator::Authenticator(stream_manager::StreamManager* streams)
    : m_streams(streams)
{
    // SignInError travels through a queued or cross-thread signal only once it is a registered
    // meta type.
    qRegisterMetaType<error_codes::SignInError>();
}

Authenticator::~Authenticator()
{
    // Kills a running watchdog so no timer event reaches an object being destroyed.
    stopWatchdog();
}

void Authenticator::startWatchdog(int milliseconds)
{
    // Restarting replaces any running watchdog, so one timer id is tracked at a time.
    stopWatchdog();
    m_watchdog = startTimer(milliseconds);
}

void Authenticator::stopWatchdog()
{
    if (m_watchdog != 0) {
        killTimer(m_watchdog);
        m_watchdog = 0;
    }
}

bool Authenticator::signIn(std::shared_ptr<object_library::JabberId> jid, const QString& password)
{
    QMutexLocker locker(&m_mutex);
    m_jid = std::move(jid);
    // Dropping the previous transaction makes a late answer to it fail the m_pending check in the
    // answer slots.
    m_pending.reset();
    // UniqueConnection keeps repeated sign-ins from stacking duplicate connections, which would
    // run each slot once per sign-in.
    connect(m_streams, &stream_manager::StreamManager::notifyStreamReady, this, &Authenticator::onStreamReady,
            Qt::UniqueConnection);
    connect(m_streams, &stream_manager::StreamManager::notifyStreamEnded, this, &Authenticator::onStreamEnded,
            Qt::UniqueConnection);
    connect(m_streams, &stream_manager::StreamManager::notifyBoshConnection, this, &Authenticator::onConnectionSlow,
            Qt::UniqueConnection);
    LOG_ENTRY(DEBUG) << "Authenticator:SignIn Starting Stream for user: " << (m_jid ? m_jid->toString() : QString());
    m_state = OPENING_STREAM;
    // A transport that goes to BOSH at once says so from inside the start,
    // before the watchdog runs: remember it for the watchdog's length.
    m_boshSeen = false;
    // The flag must be cleared before this call, since onConnectionSlow can set it from inside the
    // start.
    const bool started = m_streams->startStream(m_jid, password);
    // The stream manager may have reported an end from inside the start.
    if (started && m_state == OPENING_STREAM)
        startWatchdog(m_boshSeen ? BOSH_TIMEOUT : TIMEOUT);
    return started;
}

void Authenticator::onConnectionSlow()
{
    QMutexLocker locker(&m_mutex);
    m_boshSeen = true;
    // A running watchdog restarts at the full BOSH length from now: 50 s into a 60 s wait, it next
    // fires 120 s later, not after 70 s. Before the watchdog exists only the flag is kept, and
    // signIn reads it.
    if (m_watchdog != 0)
        startWatchdog(BOSH_TIMEOUT);
}

void Authenticator::timerEvent(QTimerEvent* event)
{
    QMutexLocker locker(&m_mutex);
    // Other timers of this object are ignored; only the current watchdog id counts.
    if (event->timerId() != m_watchdog)
        return;
    LOG_ENTRY(ERROR) << "Authenticator: SignIn timeout when registering user "
                     << (m_jid ? m_jid->toString() : QString());
    // Disconnecting before ending the stream keeps any end report that endStream provokes out of
    // onStreamEnded, so the timeout stays the only error emitted here.
    stopSignInProcess();
    endStream();
    m_state = IDLE;
    Q_EMIT notifyAuthenticationError(error_codes::TIMEOUT_ERROR);
}

void Authenticator::stopSignInProcess()
{
    QMutexLocker locker(&m_mutex);
    disconnect(m_streams, &stream_manager::StreamManager::notifyStreamReady, this, &Authenticator::onStreamReady);
    disconnect(m_streams, &stream_manager::StreamManager::notifyStreamEnded, this, &Authenticator::onStreamEnded);
    disconnect(m_streams, &stream_manager::StreamManager::notifyBoshConnection, this,
               &Authenticator::onConnectionSlow);
    stopWatchdog();
}

void Authenticator::endStream()
{
    QMutexLocker locker(&m_mutex);
    m_pending.reset();
    command_processor::CommandProcessor::getInstance()->shutdown();
    LOG_ENTRY(INFO) << "Authenticator: Sign out ending stream";
    m_streams->endStream();
}

void Authenticator::onStreamReady()
{
    QMutexLocker locker(&m_mutex);
    // The processor starts on every ready report, whatever the state; only the bind depends on
    // OPENING_STREAM.
    command_processor::CommandProcessor::getInstance()->startup();
    if (m_state == OPENING_STREAM)
        bindResource();
    else
        LOG_ENTRY(ERROR) << "Authenticator::onStreamReady in invalid state";
}

// Called with the mutex held from onStreamReady. The answer slot is connected before the command
// is queued so a quick answer is not missed, and m_pending keeps the transaction alive until it
// answers.
void Authenticator::bindResource()
{
    m_state = BINDING_RESOURCE;
    auto bind = std::make_shared<command_library::BindResource>(m_jid ? m_jid->getResource() : QString());
    connect(bind.get(), &Transaction::notifyResponseReady, this, &Authenticator::onBindResourceReady);
    m_pending = bind;
    LOG_ENTRY(DEBUG) << "Authenticator: Binding Resource";
    command_processor::CommandProcessor::getInstance()->addCommand(bind);
}

void Authenticator::onBindResourceReady(Transaction::TransactionResult result)
{
    QMutexLocker locker(&m_mutex);
    auto* transaction = qobject_cast<Transaction*>(sender());
    // Answers from transactions of an earlier or abandoned sign-in are dropped here, since only
    // the transaction stored in m_pending matches.
    if (m_state != BINDING_RESOURCE || transaction != m_pending.get()) {
        LOG_ENTRY(ERROR) << "Authenticator::onBindResourceReady in invalid state";
        return;
    }
    if (result != Transaction::TRANSACTION_SUCCESS) {
        processErrorResponse(result, transaction);
        return;
    }
    // The server may have bound another resource than the one asked for.
    auto* bind = dynamic_cast<command_library::BindResource*>(transaction);
    // A missing or empty bound id, or one equal to the requested resource, leaves m_jid unchanged;
    // otherwise the bare JID plus '/' plus the bound id replaces it.
    if (bind && m_jid && !bind->getResourceId().isEmpty() && bind->getResourceId() != m_jid->getResource()) {
        LOG_ENTRY(INFO) << "Authenticator: the server bound the resource " << bind->getResourceId();
        m_jid = std::make_shared<object_library::JabberId>(m_jid->getBareJabberId() + QLatin1Char('/')
                                                           + bind->getResourceId());
    }
    setSessionId();
}

void Authenticator::setSessionId()
{
    m_state = STARTING_SESSION;
    auto session = std::make_shared<command_library::SetSessionId>();
    connect(session.get(), &Transaction::notifyResponseReady, this, &Authenticator::onSetSessionIdReady);
    m_pending = session;
    LOG_ENTRY(DEBUG) << "Authenticator: Setting session ID ";
    command_processor::CommandProcessor::getInstance()->addCommand(session);
}

void Authenticator::onSetSessionIdReady(Transaction::TransactionResult result)
{
    QMutexLocker locker(&m_mutex);
    auto* transaction = qobject_cast<Transaction*>(sender());
    if (m_state != STARTING_SESSION || transaction != m_pending.get()) {
        LOG_ENTRY(ERROR) << "Authenticator::onSetSessionIdReady in invalid state";
        return;
    }
    if (result != Transaction::TRANSACTION_SUCCESS) {
        processErrorResponse(result, transaction);
        return;
    }
    // Success disconnects the stream signals, so a later end of the stream no longer reaches
    // onStreamEnded as a sign-in error.
    stopSignInProcess();
    m_state = DONE;
    Q_EMIT notifyAuthenticated();
}

void Authenticator::processErrorResponse(Transaction::TransactionResult result, Transaction* transaction)
{
    const error_codes::SignInError error = getErrorCode(result, transaction);
    stopSignInProcess();
    endStream();
    m_state = IDLE;
    Q_EMIT notifyAuthenticationError(error);
}

error_codes::SignInError Authenticator::getErrorCode(Transaction::TransactionResult result, Transaction* transaction)
{
    // A timed-out answer maps to TIMEOUT_ERROR before the transaction or its error description is
    // looked at.
    if (result == Transaction::TRANSACTION_TIMEOUT) {
        LOG_ENTRY(ERROR) << "Authenticator: SignIn timeout in a stanza for the user: "
                         << (m_jid ? m_jid->toString() : QString());
        return error_codes::TIMEOUT_ERROR;
    }
    if (!transaction) {
        LOG_ENTRY(ERROR) << "Authenticator::onBindResourceReady: Error in dynamic cast";
        return error_codes::OTHER_REFUSAL_ERROR;
    }
    const std::shared_ptr<command_library::ErrorDescription> error = transaction->getError();
    if (!error)
        return error_codes::OTHER_REFUSAL_ERROR;
    // FORBIDDEN and NOT_ALLOWED both give NOT_ALLOWED_ERROR; any condition not listed gives
    // OTHER_REFUSAL_ERROR.
    switch (error->getCondition().getValue()) {
    case command_library::CONFLICT:
        return error_codes::CONFLICT_ERROR;
    case command_library::BAD_REQUEST:
        return error_codes::BAD_REQUEST_ERROR;
    case command_library::FORBIDDEN:
    case command_library::NOT_ALLOWED:
        return error_codes::NOT_ALLOWED_ERROR;
    default:
        return error_codes::OTHER_REFUSAL_ERROR;
    }
}

// The stream is already over, so unlike the other failure paths this one only shuts the command
// processor down and does not end the stream. Only authentication and certificate refusals keep
// their own codes; every other reason becomes STREAM_ENDED_ERROR.
void Authenticator::onStreamEnded(stream_manager::StreamErrors reason, QString description)
{
    QMutexLocker locker(&m_mutex);
    stopSignInProcess();
    LOG_ENTRY(ERROR) << "Authenticator: onStreamEnded when signin in user: " << (m_jid ? m_jid->toString() : QString())
                     << " cause: " << static_cast<int>(reason) << " " << description;
    m_pending.reset();
    command_processor::CommandProcessor::getInstance()->shutdown();
    m_state = IDLE;
    error_codes::SignInError error = error_codes::STREAM_ENDED_ERROR;
    if (reason == stream_manager::AUTHENTICATION_ERROR)
        error = error_codes::AUTHENTICATION_ERROR;
    else if (reason == stream_manager::CERTIFICATE_REFUSED)
        error = error_codes::CERTIFICATE_ERROR;
    Q_EMIT notifyAuthenticationError(error);
}

void Authenticator::signOut()
{
    QMutexLocker locker(&m_mutex);
    // Any state but IDLE is ended, including DONE, which is how an established session is closed;
    // no error signal is emitted here.
    if (m_state == IDLE) {
        LOG_ENTRY(WARNING) << "Trying to sign out in an invalid state";
        return;
    }
    stopSignInProcess();
    endStream();
    m_state = IDLE;
}

} // namespace session_manager
