// Carries one sign-in from the opening of the stream to a started XMPP
// session: the stream manager negotiates TLS and SASL, then the command
// processor is started, the resource bound and the session requested. A
// watchdog bounds the whole negotiation (longer over BOSH). Every failure
// ends in the idle state with exactly one authentication error, the command
// processor shut down and the stream ended.
//
// The resource the server bound may differ from the one asked for; the
// address it bound becomes the sign-in's JID.
#pragma once

#include "command_library/transaction.h"
#include "error_codes/errorcodes.h"
#include "stream_manager/streammanager.h"

#include <QObject>
#include <QRecursiveMutex>

#include <memory>

namespace object_library {
class JabberId;
}

namespace session_manager {

class Authenticator : public QObject
{
    Q_OBJECT
public:
    enum State {
        IDLE = 0,
        OPENING_STREAM = 1,
        BINDING_RESOURCE = 2,
        STARTING_SESSION = 3,
        DONE = 4,
    };

    explicit Authenticator(stream_manager::StreamManager* streams);
    ~Authenticator() override;

    bool signIn(std::shared_ptr<object_library::JabberId> jid, const QString& password);
    void signOut();

    int getState() const { return m_state; }
    // The JID of the current sign-in, with the resource the server bound.
    std::shared_ptr<object_library::JabberId> getJabberId() const { return m_jid; }

    // The watchdog: 60000 ms, and 120000 ms from a BOSH connection on.
    static int TIMEOUT;
    static int BOSH_TIMEOUT;

Q_SIGNALS:
    void notifyAuthenticated();
    void notifyAuthenticationError(error_codes::SignInError error);

private Q_SLOTS:
    void onStreamReady();
    void onStreamEnded(stream_manager::StreamErrors reason, QString description);
    void onConnectionSlow();
    void onBindResourceReady(command_library::Transaction::TransactionResult result);
    void onSetSessionIdReady(command_library::Transaction::TransactionResult result);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void stopSignInProcess();
    void endStream();
    void bindResource();
    void setSessionId();
    error_codes::SignInError getErrorCode(command_library::Transaction::TransactionResult result,
                                          command_library::Transaction* transaction);
    void processErrorResponse(command_library::Transaction::TransactionResult result,
                              command_library::Transaction* transaction);
    void startWatchdog(int milliseconds);
    void stopWatchdog();

    stream_manager::StreamManager* m_streams;
    int m_watchdog = 0;
    std::shared_ptr<object_library::JabberId> m_jid;
    int m_state = IDLE;
    bool m_boshSeen = false;
    QRecursiveMutex m_mutex;
    // The transactions under way, kept until they answer.
    std::shared_ptr<command_library::Transaction> m_pending;
};

} // namespace session_manager
