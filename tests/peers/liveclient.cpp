/*
 * Prepares the client side of the live tests against the Prosody fixture. prepareClientForProsody
 * probes the fixture's c2s port, then calls pointClientAtProsody, which writes the transport
 * choices into user settings and process-wide singletons. useScratchStorage makes the persistence
 * manager the first login step. signInAndWait and signOutAndWait bracket a session, and
 * becomeAvailable queues a presence command. These settings persist for later code in the same
 * process.
 */
#include "liveclient.h"

#include "command_library/rostercommands.h"
#include "command_processor/commandprocessor.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "peers.h"
#include "persistence/persistencemanager.h"
#include "persistence/persistencemanagerimplementation.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "settings/settingsmanager.h"
#include "socket_manager/socketmanager.h"
#include "socket_manager/transportsettings.h"
#include "stream_manager/streammanager.h"
#include "testsupport.h"
#include "xmpp_connection/xmppconnection.h"

#include <QSignalSpy>
#include <QTcpSocket>

#include <memory>

namespace peers {

::testing::AssertionResult prepareClientForProsody()
{
    const ProsodyEnvironment& env = prosody();
    QTcpSocket probe;
    probe.connectToHost(env.host, static_cast<quint16>(env.c2sPort));
    // The probe only shows the port answers; the socket closes when the function returns.
    if (!env.valid || !probe.waitForConnected(test_support::scaled(2000)))
        return ::testing::AssertionFailure() << "the prosody fixture is not running";
    pointClientAtProsody();
    return ::testing::AssertionSuccess();
}

void pointClientAtProsody()
{
    const ProsodyEnvironment& env = prosody();
    QSettings& settings = settings::SettingsManager::userSettings();
    settings.setValue(QStringLiteral("Behavior/TrustAnchors"), env.caFile);
    settings.remove(QStringLiteral("Behavior/BoshServer"));
    // Proxy variables are removed so the connection goes straight to the fixture.
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy"})
        qunsetenv(name);
    socket_manager::SocketManager::getInstance()->setBosh(false);
    socket_manager::SocketManager::getInstance()->setActivateBosh(false);
    // timeouts() is changed in place, so the 5 s connect limit (scaled) holds for later
    // connections.
    socket_manager::timeouts().connectMs = test_support::scaled(5000);
    stream_manager::StreamManager::getInstance()->setTlsEnabled(true);
    stream_manager::StreamManager::getInstance()->setCustomServer(env.hostAndPort());
    // The call manager's STUN test and the candidates of calls ask the
    // loopback responder, not the test domain's "concheck." host, whose name
    // would go to the system's resolver. A test that chose a server keeps it.
    if (settings::SettingsManager::getBehaviorSetting(settings::StunServer).toString().isEmpty())
        settings::SettingsManager::setBehaviorSetting(settings::StunServer, loopbackStun().hostAndPort());
}

void useScratchStorage(const QString& folder, const QString& user)
{
    auto* storage =
        static_cast<persistence::PersistenceManagerImplementation*>(persistence::PersistenceManager::getInstance());
    // The lambdas capture copies of folder and user, so they stay valid after this call returns.
    storage->setDataFolderProvider([folder] { return folder; });
    storage->setAccountJidProvider([user] { return prosody().jid(user); });
    // Registering the storage at index 0 makes it the first login step.
    session_manager::LoginSequenceController::registerStepManager(0, [storage] { return storage; });
}

::testing::AssertionResult signInAndWait(session_manager::SessionManager* session, const QString& user,
                                         const QString& resource, int timeoutMs, const QString& password)
{
    const ProsodyEnvironment& env = prosody();
    // The spies exist before signIn, so a signal emitted during signIn itself is still counted.
    QSignalSpy established(session, &session_manager::SessionManager::notifySessionEstablished);
    QSignalSpy errors(session, &session_manager::SessionManager::notifySignInError);
    if (!session->signIn(std::make_shared<object_library::JabberId>(env.jid(user) + QLatin1Char('/') + resource),
                         password.isEmpty() ? env.passwords.value(user) : password))
        return ::testing::AssertionFailure() << user.toStdString() << " could not start signing in";
    if (!test_support::waitUntil([&] { return established.count() > 0 || errors.count() > 0; }, timeoutMs))
        return ::testing::AssertionFailure() << user.toStdString() << " was neither signed in nor refused in time";
    // Exactly one established signal means success. Otherwise the failure message includes the
    // number of sign-in errors.
    if (established.count() != 1)
        return ::testing::AssertionFailure() << user.toStdString() << " was not signed in (" << errors.count() << " sign-in error)";
    return ::testing::AssertionSuccess();
}

void becomeAvailable(unsigned long capabilities)
{
    // Presence goes through the command processor with STATUS_CHAT, priority 1 and empty texts.
    command_processor::CommandProcessor::getInstance()->addCommand(
        std::make_shared<command_library::AvailabilityCommand>(std::make_shared<object_library::AvailabilityData>(
            object_library::STATUS_CHAT, QString(), capabilities, 1, QString())));
}

void signOutAndWait(session_manager::SessionManager* session)
{
    // A null or already ended session is not signed out, but the wait for the disconnected state
    // still runs. Its result is ignored.
    if (session && session->getState() != session_manager::SessionManager::ENDED)
        session->signOut();
    test_support::waitUntil(
        [] { return xmpp_connection::XMPPConnection::getInstance()->getState() == xmpp_connection::XMPP_DISCONNECTED; },
        30000);
}

}  // namespace peers
