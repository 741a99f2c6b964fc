/*
 * Owns the singleton registry of transfer sessions keyed by stream id, guarded by one recursive
 * mutex. It also owns the functor through which the command processor delivers peer requests.
 * startup() and shutdown() register and unregister that functor, and startReceiveStream and
 * startSendStream create or look up sessions. A periodic timer calls purge() to cancel idle
 * sessions and drop finished ones. Incoming sessions registered without a peer fall back to the
 * default peer, which registerTranslators wires to the avatar service.
 */
#include "transfermanager.h"

#include "ibbtranslator.h"
#include "media_translators/avatarservice.h"
#include "translator/sessionidentity.h"
#include "translator/translatormanager.h"

#include "command_processor/commandprocessor.h"
#include "ibb/transferfunctor.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "session_manager/loginsequencecontroller.h"

#include <QTimerEvent>
#include <QUuid>

namespace ibb {

using command_library::IBBCommand;

namespace {

const auto ANY_JID_TYPE = static_cast<object_library::JabberId::JidType>(-1);

TransferManager::PeerProvider& peerProvider()
{
    // A function-local static, so the provider is built on first use; while it is empty,
    // defaultPeer returns null.
    static TransferManager::PeerProvider provider;
    return provider;
}

} // namespace

TransferManager* TransferManager::getInstance()
{
    static TransferManager instance;
    return &instance;
}

void TransferManager::registerLoginStep()
{
    session_manager::LoginSequenceController::registerStepManager(2, [] { return getInstance(); });
}

void TransferManager::registerTranslators()
{
    // While no server domain is known the provider yields null, and a session created then expects
    // nobody, so isPeer refuses every sender.
    setDefaultPeerProvider([]() -> JidPtr {
        if (translator::SessionIdentity::serverDomain().isEmpty())
            return nullptr;
        return std::make_shared<object_library::JabberId>(translator::avatarServiceDomain());
    });
    translator::TranslatorLoader::registerGroup(translator::TranslatorLoader::IBB_GROUP,
                                                [](translator::TranslatorLoader& loader) {
                                                    loader.subscribeTypedTranslator<translator::IBBTranslator>(
                                                        command_library::IBB_COMMAND);
                                                });
}

void TransferManager::setDefaultPeerProvider(PeerProvider provider)
{
    peerProvider() = std::move(provider);
}

TransferManager::JidPtr TransferManager::defaultPeer()
{
    // The provider is called each time, so the peer follows the current server domain rather than
    // the one known at registration.
    return peerProvider() ? peerProvider()() : nullptr;
}

TransferManager::TransferManager()
    : m_functor(std::make_shared<TransferFunctor>())
{
    m_timer = startTimer(TIMER_INTERVAL * 1000);
}

TransferManager::~TransferManager()
{
    if (m_timer != 0)
        killTimer(m_timer);
}

void TransferManager::startup()
{
    QMutexLocker locker(&m_sessionsMutex);
    command_processor::CommandProcessor::getInstance()->registerFunctor(m_functor, command_library::IBB_COMMAND,
                                                                       ANY_JID_TYPE);
    LOG_ENTRY(DEBUG) << "startup: registered functor";
    Q_EMIT notifyStartupSuccess();
}

void TransferManager::shutdown()
{
    QMutexLocker locker(&m_sessionsMutex);
    LOG_ENTRY(DEBUG) << "shutdown: unregistered functor";
    if (!command_processor::CommandProcessor::getInstance()->unregisterFunctor(m_functor, command_library::IBB_COMMAND,
                                                                              ANY_JID_TYPE))
        LOG_ENTRY(DEBUG) << "shutdown: command processor unregister functor failed";
}

TransferManager::SessionPtr TransferManager::startReceiveStream(QString uri, QString sid, QString filePath,
                                                                JidPtr peer)
{
    QMutexLocker locker(&m_sessionsMutex);
    if (sid.isEmpty()) {
        LOG_ENTRY(ERROR) << "startReceiveStream: empty SID";
        return nullptr;
    }
    // An existing session is returned for its id whatever its direction, and its folder changes
    // only when a non-empty path is given.
    if (m_sessions.contains(sid)) {
        SessionPtr session = m_sessions.value(sid);
        if (session && !filePath.isEmpty())
            session->setFilePath(filePath);
        return session;
    }
    // Created with the default block size, a file size of 0 and no offered name; nothing is opened
    // on disk until the stream opens.
    auto session = std::make_shared<TransferSession>(uri, TransferSession::READ, sid, filePath,
                                                     TransferSession::DEFAULT_BLOCK_SIZE, 0, QString(),
                                                     QStringLiteral("application/octet-stream"));
    // The fallback peer is evaluated once here, so a later change of the provider does not affect
    // this session.
    session->setExpectedPeer(peer ? peer : defaultPeer());
    m_sessions.insert(sid, session);
    LOG_ENTRY(DEBUG) << "startReceiveStream: New READ in-band bytestream session initiated";
    return session;
}

TransferManager::SessionPtr TransferManager::startSendStream(QString uri, QString filePath, QString fileName,
                                                             JidPtr to, QString mimeType, int blockSize)
{
    QMutexLocker locker(&m_sessionsMutex);
    const QString sid = generateSID();
    if (blockSize <= 0 || blockSize > TransferSession::MAX_BLOCK_SIZE)
        blockSize = static_cast<int>(TransferSession::DEFAULT_BLOCK_SIZE);
    auto session = std::make_shared<TransferSession>(uri, TransferSession::WRITE, sid, filePath, blockSize, 0,
                                                     fileName, mimeType);
    // Inserted before the checks, so that even a failed session stays findable and is later
    // removed by purge.
    m_sessions.insert(sid, session);
    session->setTo(to);
    if (!session->getFile() || !session->getFile()->isOpen() || !to) {
        // Nothing is offered for a file that cannot be read; the end reaches
        // the caller once it had the chance to connect.
        LOG_ENTRY(ERROR) << "startSendStream: could not open '" << fileName << "'; session '" << sid << "' failed";
        session->changeState(TransferSession::ENDED);
        // The session object stays alive in the map, so the queued call still has a live target.
        QMetaObject::invokeMethod(session.get(), &TransferSession::fireSessionEnded, Qt::QueuedConnection);
        return session;
    }
    session->sendRequest(IBBCommand::INITIATE_STREAM);
    // Only a session still in NIL moves to INITIATED, so any state reached during sendRequest is
    // kept.
    if (session->getState() == TransferSession::NIL)
        session->changeState(TransferSession::INITIATED);
    LOG_ENTRY(DEBUG) << "startSendStream: New WRITE in-band bytestream session initiated";
    return session;
}

TransferManager::SessionPtr TransferManager::getTransferSession(QString sid)
{
    QMutexLocker locker(&m_sessionsMutex);
    return m_sessions.value(sid);
}

QString TransferManager::generateSID() const
{
    return QUuid::createUuid().toString();
}

void TransferManager::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer)
        purge();
}

void TransferManager::purge()
{
    QMutexLocker locker(&m_sessionsMutex);
    const qint64 now = TransferSession::now();
    LOG_ENTRY(DEBUG) << "timerEvent: starting cleanup of closed/dead transfer sessions";
    int removed = 0;
    // Iterating over a copy of the values lets entries be removed from the map inside the loop.
    const QList<SessionPtr> sessions = m_sessions.values();
    for (const SessionPtr& session : sessions) {
        if (!session)
            continue;
        // Activity times are in milliseconds; e.g. 310000 ms idle gives 310 s, past
        // TIME_LIMIT_INACTIVE of 300, so an unfinished session is cancelled and removed.
        const qint64 idleSeconds = (now - session->getLastActivity()) / 1000;
        // Finished sessions are kept for 40 seconds of idleness, unfinished ones for 300, before
        // removal; a null entry is skipped and stays in the map.
        if (session->isFinished()) {
            if (idleSeconds < TIME_LIMIT_CLOSED)
                continue;
        } else {
            if (idleSeconds < TIME_LIMIT_INACTIVE)
                continue;
            // cancel fires the end signal unless one was already sent; because the mutex is
            // recursive, a slot on this thread may call back into the manager.
            session->cancel();
        }
        m_sessions.remove(session->getSid());
        ++removed;
    }
    LOG_ENTRY(DEBUG) << "timerEvent: finished cleanup of closed/dead transfer sessions: " << removed
                     << " session(s) removed from map";
}

int TransferManager::sessionCount()
{
    QMutexLocker locker(&m_sessionsMutex);
    return m_sessions.size();
}

} // namespace ibb
