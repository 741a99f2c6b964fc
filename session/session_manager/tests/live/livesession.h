// What the live sign-in tests share: a throw-away settings store that
// trusts the test CA, and the process-wide session (over the real XMPP
// connection and command processor) pointed at a test server.
#pragma once

#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "services_manager/servicesmanager.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "settings/settingsmanager.h"
#include "socket_manager/socketmanager.h"
#include "socket_manager/transportsettings.h"
#include "stream_manager/streammanager.h"
#include "xmpp_connection/xmppconnection.h"

#include "testhome.h"

#include "testsupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace live {

// Derived fixtures call prepare from their own SetUp. TearDown signs out any session not yet ENDED
// and waits for the connection to close, so every test starts on a disconnected singleton.
class LiveSession : public testing::Test
{
protected:
    using SessionManager = session_manager::SessionManager;

    // Points the client at host:port, trusting caFile; BOSH off.
    void prepare(const QString& server, const QString& caFile)
    {
        // The settings below go to the program's throw-away home.
        ASSERT_FALSE(settings_test::testHome().isEmpty());
        // TrustAnchors makes the client accept the fixture's CA. Removing BoshServer stops an
        // address left by an earlier BOSH test from being used.
        QSettings& settings = settings::SettingsManager::userSettings();
        settings.setValue(QStringLiteral("Behavior/TrustAnchors"), caFile);
        settings.remove(QStringLiteral("Behavior/BoshServer"));
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy"})
            qunsetenv(name);
        socket_manager::SocketManager::getInstance()->setBosh(false);
        socket_manager::SocketManager::getInstance()->setActivateBosh(false);
        // Reset to defaults first so that a value an earlier test changed does not carry over;
        // only the connect time-out is then shortened, through scaled.
        socket_manager::timeouts() = socket_manager::TransportTimeouts();
        socket_manager::timeouts().connectMs = test_support::scaled(5000);

        translator::registerSessionTranslators();
        // Step registrations are static and outlive a test. After the clear, only the services
        // step is registered, and every other step, having no manager, finishes at once.
        session_manager::LoginSequenceController::clearStepManagers();
        services_manager::ServicesManager::registerLoginStep();
        // These time-outs are static; one test sets TIMEOUT to 1, so each prepare sets both again.
        session_manager::Authenticator::TIMEOUT = test_support::scaled(20000);
        session_manager::Authenticator::BOSH_TIMEOUT = test_support::scaled(120000);

        stream_manager::StreamManager::getInstance()->setTlsEnabled(true);
        stream_manager::StreamManager::getInstance()->setCustomServer(server);
        // The session is the same singleton in every test, but the spies are made anew, so each
        // test's counts start at zero.
        session = SessionManager::getInstance();
        established = std::make_unique<QSignalSpy>(session, &SessionManager::notifySessionEstablished);
        loginEnded = std::make_unique<QSignalSpy>(session, &SessionManager::notifyLoginSequenceEnded);
        sessionEnded = std::make_unique<QSignalSpy>(session, &SessionManager::notifySessionEnded);
        signInErrors = std::make_unique<QSignalSpy>(session, &SessionManager::notifySignInError);
    }

    void TearDown() override
    {
        if (session && session->getState() != SessionManager::ENDED)
            session->signOut();
        waitDisconnected();
        session_manager::LoginSequenceController::clearStepManagers();
    }

    // True once the XMPP connection reports XMPP_DISCONNECTED, false after 10 s.
    static bool waitDisconnected()
    {
        return test_support::waitUntil(
            [] { return xmpp_connection::XMPPConnection::getInstance()->getState() == xmpp_connection::XMPP_DISCONNECTED; },
            10000);
    }

    bool signIn(const QString& jid, const QString& password)
    {
        return session->signIn(std::make_shared<object_library::JabberId>(jid), password);
    }

    // Stops early on the first sign-in error and then returns false; true only when exactly one
    // establishment was reported.
    bool waitEstablished(int timeoutMs = 20000)
    {
        return test_support::waitUntil([&] { return established->count() == 1 || signInErrors->count() > 0; },
                                       timeoutMs)
               && established->count() == 1;
    }

    // The sign-in errors once nothing more can arrive.
    QList<int> settledSignInErrors(int waitMs = 500)
    {
        // Waits the full period first, so reports that arrive late are counted; 0 reads what has
        // already arrived.
        test_support::waitPeriod(waitMs);
        QList<int> errors;
        // The first argument of each report is the SignInError, kept as an int so it compares with
        // QList<int>.
        for (const QList<QVariant>& report : *signInErrors)
            errors << report.at(0).value<error_codes::SignInError>();
        return errors;
    }

    SessionManager* session = nullptr;
    std::unique_ptr<QSignalSpy> established;
    std::unique_ptr<QSignalSpy> loginEnded;
    std::unique_ptr<QSignalSpy> sessionEnded;
    std::unique_ptr<QSignalSpy> signInErrors;
};

} // namespace live
