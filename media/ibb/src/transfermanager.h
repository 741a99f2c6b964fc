// Keeps every in-band transfer session by stream id: creates incoming
// (READ) sessions, either registered in advance by a caller that expects a
// stream or for an offer the translator read, and outgoing (WRITE) ones,
// and purges finished and idle sessions every TIMER_INTERVAL seconds on a
// monotonic clock (TransferSession::now()).
//
// A session registered in advance takes requests only from the default
// peer, the avatar service, whose address the translators provide.
#pragma once

#include "ibb/transfersession.h"
#include "shared/manager.h"

#include <QMap>
#include <QRecursiveMutex>
#include <QString>

#include <functional>
#include <memory>

namespace ibb {

class TransferFunctor;

class TransferManager : public shared::Manager
{
    Q_OBJECT
public:
    using SessionPtr = std::shared_ptr<TransferSession>;
    using JidPtr = std::shared_ptr<object_library::JabberId>;
    using PeerProvider = std::function<JidPtr()>;

    static constexpr int TIMER_INTERVAL = 20;
    static constexpr int TIME_LIMIT_CLOSED = 40;
    static constexpr int TIME_LIMIT_INACTIVE = 300;

    static TransferManager* getInstance();
    // Joins login step 2.
    static void registerLoginStep();
    // Registers the in-band transfer translator group on the command bus and
    // makes the avatar service the default peer of streams registered in
    // advance.
    static void registerTranslators();
    // Who may send on a stream registered in advance without a peer.
    static void setDefaultPeerProvider(PeerProvider provider);
    static JidPtr defaultPeer();

    ~TransferManager() override;

    void startup() override;
    void shutdown() override;

    // The READ session of the stream id, created when there is none. A new
    // session expects `peer`, or the default peer when none is given.
    SessionPtr startReceiveStream(QString uri, QString sid, QString filePath, JidPtr peer = nullptr);
    SessionPtr startSendStream(QString uri, QString filePath, QString fileName, JidPtr to, QString mimeType,
                               int blockSize);
    SessionPtr getTransferSession(QString sid);
    QString generateSID() const;

    // One round of the purge; the timer calls it.
    void purge();
    int sessionCount();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    TransferManager();

    QRecursiveMutex m_sessionsMutex;
    QMap<QString, SessionPtr> m_sessions;
    std::shared_ptr<TransferFunctor> m_functor;
    int m_timer = 0;
};

} // namespace ibb
