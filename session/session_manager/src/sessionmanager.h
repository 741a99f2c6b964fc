// The one object through which the system signs a user in and out and
// learns what happens to the session. It drives the authenticator (stream,
// binding, session), the login sequence (the feature managers) and the
// client-information responder, follows the end of the stream, and keeps
// the identity of the last sign-in for signing in again.
//
// Session states: 1 ended (initial), 0 signing in, 3 initializing, 2
// established. Every failed sign-in reports exactly one sign-in error; the
// end of a session, a sign-out included, is reported once with its cause,
// whether the transport reports the close inside the closing call (BOSH) or
// later (TCP).
#pragma once

#include "error_codes/errorcodes.h"
#include "session_manager/authenticator.h"
#include "session_manager/clientinformationfunctor.h"
#include "session_manager/loginsequencecontroller.h"
#include "stream_manager/streammanager.h"

#include <QObject>
#include <QRecursiveMutex>
#include <QString>

#include <memory>

namespace object_library {
class JabberId;
}

namespace session_manager {

class SessionManager : public QObject
{
    Q_OBJECT
public:
    enum SessionState {
        SIGNING_IN = 0,
        ENDED = 1,
        ESTABLISHED = 2,
        INITIALIZING = 3,
    };

    // The process-wide session over the process-wide stream.
    static SessionManager* getInstance();

    // A session over the given stream; the process uses getInstance().
    explicit SessionManager(stream_manager::StreamManager* streams);
    ~SessionManager() override;
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    // Starts a sign-in with a full JID (node and domain are taken in lower
    // case); false while a sign-in or session is under way.
    bool signIn(std::shared_ptr<object_library::JabberId> jid, const QString& password);

    QString getServerDomain() const;
    // The JID of the last sign-in, with the resource the server bound.
    std::shared_ptr<object_library::JabberId> getJabberId() const { return m_jid; }
    int getState() const { return m_state; }
    // The password of the last sign-in (or the one the server last took).
    QString getPassword() const { return m_password; }

    // A new resource "velmoramac" and a random number.
    static QString createNewResouce();

public Q_SLOTS:
    bool reSignIn();
    void signOut();
    void onPasswordChanged(QString password);

Q_SIGNALS:
    void notifySessionEstablished();
    void notifyLoginSequenceEnded();
    void notifySessionEnded(error_codes::SessionEndedCause cause);
    void notifySignInError(error_codes::SignInError error);

private Q_SLOTS:
    void onAuthenticated();
    void onAuthenticationError(error_codes::SignInError error);
    void onLoginReady();
    void onLoginFailure(error_codes::SignInError error);
    void onLoginEnded();
    void onStreamEnded(stream_manager::StreamErrors reason, QString description);

private:
    void shutdown();
    void registerResponder();
    void unregisterResponder();
    static error_codes::SessionEndedCause getEndCause(stream_manager::StreamErrors reason);
    void connectAuthenticationSlots();
    void connectLoginSlots();
    void connectStreamSlots();

    stream_manager::StreamManager* m_streams;
    std::shared_ptr<Authenticator> m_authenticator;
    std::shared_ptr<LoginSequenceController> m_loginSequence;
    int m_state = ENDED;
    QRecursiveMutex m_mutex;
    QString m_password;
    std::shared_ptr<object_library::JabberId> m_jid;
    std::shared_ptr<ClientInformationFunctor> m_responder;
    bool m_responderRegistered = false;
    // Set while shutdown() ends the login steps and the stream.
    bool m_shuttingDown = false;
};

} // namespace session_manager
