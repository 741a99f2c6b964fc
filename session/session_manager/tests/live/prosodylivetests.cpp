// Sign-in against the fixture's Prosody (PLAIN over STARTTLS, and BOSH
// through the service's handshake stub).
#include "testsupport.h"
#include "livesession.h"

#include "peers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace live {

namespace {

// Each test needs a valid prosody environment. env and password read that shared environment, so
// every test uses the same host, CA and accounts.
class ProsodySession : public LiveSession
{
protected:
    void SetUp() override
    {
        VELMORA_REQUIRE_PEER(peers::prosody().valid, "the prosody fixture did not run");
        prepare(peers::prosody().hostAndPort(), peers::prosody().caFile);
    }

    const peers::ProsodyEnvironment& env() const { return peers::prosody(); }
    QString password(const QString& user) const { return env().passwords.value(user); }
};

// Asks a full JID for its version from a second client signed in as bob.
QJsonObject askVersion(const QString& target)
{
    // Runs a helper script signed in as bob on the same server and waits up to 20 s for it to
    // exit. It returns the first stdout line that parses as a non-empty JSON object, or an empty
    // object if none does.
    const peers::ProsodyEnvironment& env = peers::prosody();
    QProcess asker;
    asker.start(QStringLiteral("/usr/bin/python3"),
                {test_support::sourceDir() + QStringLiteral("/tests/peers/sessionpeers/ask-version.py"),
                 QStringLiteral("--jid"), env.jid(QStringLiteral("bob")), QStringLiteral("--password"),
                 env.passwords.value(QStringLiteral("bob")), QStringLiteral("--host"), env.host,
                 QStringLiteral("--port"), QString::number(env.c2sPort), QStringLiteral("--ca"), env.caFile,
                 QStringLiteral("--target"), target});
    // The event loop runs meanwhile: the client under test must answer.
    test_support::waitUntil([&] { return asker.state() == QProcess::NotRunning; }, 20000);
    // Lines that are not JSON parse to an empty object and are passed over.
    for (const QByteArray& line : asker.readAllStandardOutput().split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (!object.isEmpty())
            return object;
    }
    return {};
}

TEST_F(ProsodySession, SignsInToEstablishedAnswersItsVersionAndSignsOut)
{
    ASSERT_TRUE(signIn(env().jid(QStringLiteral("alice")) + QStringLiteral("/velmoramac1"), password(QStringLiteral("alice"))));
    ASSERT_TRUE(waitEstablished()) << "errors: " << settledSignInErrors(0).size();
    // The login-ended report follows establishment once the later login steps finish, so it gets a
    // wait of its own.
    EXPECT_TRUE(test_support::waitUntil([&] { return loginEnded->count() == 1; }));
    EXPECT_EQ(session->getJabberId()->toString(), env().jid(QStringLiteral("alice")) + QStringLiteral("/velmoramac1"));
    // The service list came from the server in login step 1.
    EXPECT_TRUE(services_manager::ServicesManager::getInstance()->isServiceAvailable(
        shared::ServiceEnums::CONFERENCE_SERVICE));

    // The request goes through the server to the bound full JID. The answer comes from the
    // responder that signIn registered.
    const QJsonObject version = askVersion(session->getJabberId()->toString());
    EXPECT_EQ(version.value(QStringLiteral("name")).toString(), QStringLiteral("RE Duvoro"));
    EXPECT_EQ(version.value(QStringLiteral("version")).toString(),
              session_manager::ClientInformationFunctor::clientVersion());
    EXPECT_TRUE(version.value(QStringLiteral("os")).toString().contains(QSysInfo::prettyProductName()));

    // signOut reports the end inside the call: the state and the single SIGNED_OUT report are
    // checked at once, before the connection has closed.
    session->signOut();
    EXPECT_EQ(session->getState(), SessionManager::ENDED);
    ASSERT_EQ(sessionEnded->count(), 1);
    EXPECT_EQ(sessionEnded->at(0).at(0).value<error_codes::SessionEndedCause>(), error_codes::SIGNED_OUT);
    EXPECT_TRUE(waitDisconnected());
    // A clean sign-out must not add a sign-in error, even 200 ms later.
    EXPECT_TRUE(settledSignInErrors(200).isEmpty());
}

TEST_F(ProsodySession, AWrongPasswordGivesExactlyOneAuthenticationError)
{
    // Only the first error is awaited; the settled comparison then rules out a second one, and the
    // zero establishment count shows the login sequence never finished.
    ASSERT_TRUE(signIn(env().jid(QStringLiteral("alice")) + QStringLiteral("/velmoramac2"), QStringLiteral("not-her-password")));
    ASSERT_TRUE(test_support::waitUntil([&] { return signInErrors->count() > 0; }, 20000));
    EXPECT_EQ(settledSignInErrors(), QList<int>{error_codes::AUTHENTICATION_ERROR});
    EXPECT_EQ(session->getState(), SessionManager::ENDED);
    EXPECT_EQ(established->count(), 0);
}

TEST_F(ProsodySession, TakesTheResourceTheServerChose)
{
    // No resource asked for: the server makes one up.
    ASSERT_TRUE(signIn(env().jid(QStringLiteral("alice")), password(QStringLiteral("alice"))));
    // The JID that signIn was given had no resource; the one read back is the one the server
    // bound.
    ASSERT_TRUE(waitEstablished());
    const QString bound = session->getJabberId()->getResource();
    ASSERT_FALSE(bound.isEmpty());
    // The server routes to that full JID, and accepts our answer from it.
    const QJsonObject version = askVersion(session->getJabberId()->toString());
    EXPECT_EQ(version.value(QStringLiteral("name")).toString(), QStringLiteral("RE Duvoro"));
}

// reSignIn keeps the stored bare JID and password but makes a new random resource with the same
// prefix, which the last two checks rely on.
TEST_F(ProsodySession, SignsInAgainAfterSigningOutUnderANewResource)
{
    ASSERT_TRUE(signIn(env().jid(QStringLiteral("alice")) + QStringLiteral("/velmoramac3"), password(QStringLiteral("alice"))));
    ASSERT_TRUE(waitEstablished());
    session->signOut();
    // The old connection is allowed to close before reSignIn opens a new one over the same stream
    // singleton.
    ASSERT_TRUE(waitDisconnected());
    ASSERT_TRUE(session->reSignIn());
    // The count reaches 2 because the spy still holds the first establishment.
    ASSERT_TRUE(test_support::waitUntil([&] { return established->count() == 2; }, 20000));
    EXPECT_NE(session->getJabberId()->getResource(), QStringLiteral("velmoramac3"));
    EXPECT_TRUE(session->getJabberId()->getResource().startsWith(QLatin1String("velmoramac")));
}

TEST_F(ProsodySession, TheLogHoldsNeitherThePasswordNorItsPlainMessage)
{
    // An account whose password is not Latin-1, made for this test.
    const QString user = QStringLiteral("dora");
    const QString secret = QStringLiteral("\u043F\u0430\u0440\u043E\u043B\u044C-\u00FC-\u20AC");
    // The server's configuration file is taken from the folder that holds the certificates folder.
    const QString config = QFileInfo(env().certsDir).dir().filePath(QStringLiteral("prosody.cfg.lua"));
    QProcess::execute(QStringLiteral("prosodyctl"),
                      {QStringLiteral("--config"), config, QStringLiteral("register"), user, env().domain, secret});

    QTemporaryDir folder;
    const QString logFile = folder.filePath(QStringLiteral("velmora.log"));
    logging::LogManager* logs = logging::LogManager::getInstance();
    const logging::LogLevelEnum threshold = logs->getCurrentLevel();
    logs->addDestination(logging::FILE_DESTINATION, logFile);
    logs->setCurrentLevel(logging::ENABLE_ALL);

    // Both accounts sign in in turn under the same resource. The establishment count is cleared
    // after each, so the next waitEstablished can see exactly one.
    for (const QString& account : {QStringLiteral("alice"), user}) {
        const QString accountPassword = account == user ? secret : password(account);
        ASSERT_TRUE(signIn(env().jid(account) + QStringLiteral("/velmoramac4"), accountPassword));
        ASSERT_TRUE(waitEstablished()) << account.toStdString();
        session->signOut();
        ASSERT_TRUE(waitDisconnected());
        established->clear();
    }

    logs->setCurrentLevel(threshold);
    logs->removeDestination(logging::FILE_DESTINATION, logFile);
    const QByteArray log = test_support::readFile(logFile);
    // Proves the traffic was logged at all, so the absence checks below are meaningful.
    EXPECT_TRUE(log.contains("sendXmpp")) << "the XMPP traffic was not logged";
    for (const QString& account : {QStringLiteral("alice"), user}) {
        const QString accountPassword = account == user ? secret : password(account);
        // The PLAIN message is the JID, NUL, the user name, NUL and the password; its base64 form
        // is what would appear in the auth element.
        const QByteArray plain = (env().jid(account).toUtf8() + '\0' + account.toUtf8() + '\0' + accountPassword.toUtf8());
        EXPECT_FALSE(log.contains(accountPassword.toUtf8())) << account.toStdString();
        EXPECT_FALSE(log.contains(plain.toBase64())) << account.toStdString();
        // For a password outside Latin-1, the Latin-1 bytes differ from the UTF-8 ones, so this
        // form is checked as well.
        EXPECT_FALSE(log.contains(accountPassword.toLatin1())) << account.toStdString();
    }
}

TEST_F(ProsodySession, AServerWithoutStartTlsNeverSeesTheCredentials)
{
    QProcess stub;
    stub.start(QStringLiteral("/usr/bin/python3"),
               {test_support::sourceDir() + QStringLiteral("/tests/peers/sessionpeers/no-starttls-server.py")});
    ASSERT_TRUE(test_support::waitUntil([&] { return stub.canReadLine(); }, 10000));
    // The stub's first line is "PORT n"; mid(5) takes the number after the space.
    const QByteArray first = stub.readLine().trimmed();
    ASSERT_TRUE(first.startsWith("PORT "));
    stream_manager::StreamManager::getInstance()->setCustomServer(QStringLiteral("127.0.0.1:") + QString::fromLatin1(first.mid(5)));

    ASSERT_TRUE(signIn(env().jid(QStringLiteral("alice")) + QStringLiteral("/velmoramac5"), password(QStringLiteral("alice"))));
    ASSERT_TRUE(test_support::waitUntil([&] { return signInErrors->count() > 0; }, 20000));
    // The stub offers no STARTTLS, so the sign-in ends with a single stream-ended error.
    EXPECT_EQ(settledSignInErrors(), QList<int>{error_codes::STREAM_ENDED_ERROR});
    QByteArray seen;
    // The stub's output is collected until the stream header appears, then for 300 ms more, so
    // anything sent after it would also be seen.
    test_support::waitUntil([&] {
        seen += stub.readAll();
        return seen.contains("stream:stream");
    }, 5000);
    test_support::waitPeriod(300);
    seen += stub.readAll();
    EXPECT_TRUE(seen.contains("stream:stream")) << seen.toStdString();
    // No auth element reached the stub: the client stopped before SASL.
    EXPECT_FALSE(seen.contains("<auth")) << seen.toStdString();
    EXPECT_FALSE(seen.contains(password(QStringLiteral("alice")).toUtf8()));
    stub.closeWriteChannel();
    stub.waitForFinished(test_support::scaled(3000));
}

// A server whose certificate fails the check is reported as a certificate
// problem, once, and the credentials never leave; a server that merely
// speaks too old a TLS stays a failure of the connection.
struct RefusedCertificateCase {
    // A name used for the test, the certificate the stub serves, whether it offers only TLS 1.0,
    // and the single error expected.
    const char* name;
    const char* certificate;
    bool tls10Only;
    error_codes::SignInError error;
};
// gtest prints a case by its name instead of its raw bytes.
void PrintTo(const RefusedCertificateCase& c, std::ostream* os) { *os << c.name; }

class RefusedServer : public ProsodySession, public ::testing::WithParamInterface<RefusedCertificateCase>
{
};

TEST_P(RefusedServer, TheSignInErrorNamesWhatWasRefused)
{
    const RefusedCertificateCase& c = GetParam();
    peers::StartTlsStub server;
    ASSERT_TRUE(server.start(QString::fromLatin1(c.certificate), c.tls10Only));
    // The client is pointed at the stub's port, which replaces the server that prepare set.
    stream_manager::StreamManager::getInstance()->setCustomServer(QStringLiteral("127.0.0.1:%1").arg(server.port()));

    ASSERT_TRUE(signIn(env().jid(QStringLiteral("alice")) + QStringLiteral("/velmoramac7"), password(QStringLiteral("alice"))));
    ASSERT_TRUE(test_support::waitUntil([&] { return signInErrors->count() > 0; }, 20000)) << server.output().toStdString();
    EXPECT_EQ(settledSignInErrors(), QList<int>{c.error});
    EXPECT_EQ(established->count(), 0);
    // Nothing went over the refused connection, the credentials least of all.
    EXPECT_FALSE(server.output().contains("AFTER:b'<")) << server.output().toStdString();
}

// The first three certificates fail the check and give CERTIFICATE_ERROR. The last one is trusted,
// but with TLS 1.0 only it gives STREAM_ENDED_ERROR instead.
const RefusedCertificateCase refusedCertificateCases[] = {
    {"SelfSigned", "selfsigned", false, error_codes::CERTIFICATE_ERROR},
    {"MadeOutToAnotherName", "wronghost", false, error_codes::CERTIFICATE_ERROR},
    {"Expired", "expired", false, error_codes::CERTIFICATE_ERROR},
    {"TrustedButTls10Only", "server", true, error_codes::STREAM_ENDED_ERROR},
};
// The name generator makes each case's name part of the test name.
INSTANTIATE_TEST_SUITE_P(ProsodySession, RefusedServer, ::testing::ValuesIn(refusedCertificateCases),
                         [](const ::testing::TestParamInfo<RefusedCertificateCase>& info) { return info.param.name; });

TEST_F(ProsodySession, SignsInOverBoshThroughTheServiceHandshake)
{
    peers::HandshakeStub handshake;
    ASSERT_TRUE(handshake.start());
    // With the custom server cleared, the BOSH address set here decides where the client connects.
    settings::SettingsManager::userSettings().setValue(QStringLiteral("Behavior/BoshServer"), handshake.address());
    socket_manager::SocketManager::getInstance()->setBosh(true);
    stream_manager::StreamManager::getInstance()->setCustomServer(QString());
    // Far too short for BOSH: the BOSH notice must lengthen it.
    session_manager::Authenticator::TIMEOUT = 1;

    ASSERT_TRUE(signIn(env().jid(QStringLiteral("alice")) + QStringLiteral("/velmoramac6"), password(QStringLiteral("alice"))));
    // The longer 30 s wait allows for BOSH_TIMEOUT, which prepare set to a scaled 120 s.
    EXPECT_TRUE(waitEstablished(30000)) << "errors: " << settledSignInErrors(0).size();
    EXPECT_EQ(session->getJabberId()->toString(), env().jid(QStringLiteral("alice")) + QStringLiteral("/velmoramac6"));
    session->signOut();
    waitDisconnected();
    // BOSH reports its close inside the closing call: still one report.
    test_support::waitPeriod(200);
    ASSERT_EQ(sessionEnded->count(), 1);
    EXPECT_EQ(sessionEnded->at(0).at(0).value<error_codes::SessionEndedCause>(), error_codes::SIGNED_OUT);
    EXPECT_TRUE(signInErrors->isEmpty());
    // BOSH and its address are reset only when the assertions above pass; the next prepare removes
    // the address and turns BOSH off in any case.
    socket_manager::SocketManager::getInstance()->setBosh(false);
    settings::SettingsManager::userSettings().remove(QStringLiteral("Behavior/BoshServer"));
}

TEST_F(ProsodySession, ASignInElsewhereUnderTheSameResourceEndsTheSessionWithAStreamError)
{
    const QString jid = env().jid(QStringLiteral("alice")) + QStringLiteral("/velmoramac7");
    ASSERT_TRUE(signIn(jid, password(QStringLiteral("alice"))));
    ASSERT_TRUE(waitEstablished()) << "errors: " << settledSignInErrors(0).size();

    // The server replaces the session: a conflict stream error, the closing
    // tag and the close, all at once.
    QProcess other;
    other.start(QStringLiteral("/usr/bin/python3"),
                {test_support::sourceDir() + QStringLiteral("/tests/peers/second-client.py"), QStringLiteral("--jid"),
                 jid, QStringLiteral("--password"), password(QStringLiteral("alice")), QStringLiteral("--host"),
                 env().host, QStringLiteral("--port"), QString::number(env().c2sPort), QStringLiteral("--ca"),
                 env().caFile});
    // Waits for the first end report, then 300 ms more, so a duplicate report would be counted.
    EXPECT_TRUE(test_support::waitUntil([&] { return sessionEnded->count() > 0; }, 20000));
    test_support::waitPeriod(300);
    QList<int> causes;
    for (const QList<QVariant>& report : *sessionEnded)
        causes << report.at(0).value<error_codes::SessionEndedCause>();
    // The cause must be the server's stream error, not a lost connection, even though the close
    // arrives together with it.
    EXPECT_EQ(causes, QList<int>{error_codes::SERVER_STREAM_ERROR});
    EXPECT_EQ(session->getState(), SessionManager::ENDED);
    // The second client is stopped and awaited for at most a scaled 3 s, so it does not outlive
    // the test.
    other.kill();
    other.waitForFinished(test_support::scaled(3000));
}

} // namespace

} // namespace live
