// Sign-in by SASL DIGEST-MD5 against a throw-away ejabberd that keeps plain
// passwords (tests/peers/ejabberd), with the server's proof checked.
#include "testsupport.h"
#include "livesession.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace live {

namespace {

// Found through serverPath under the name VELMORA_EJABBERD_DIR; each test reads three things from
// this folder: the account password, the client port and the CA file.
const QString ejabberdDir = test_support::serverPath("VELMORA_EJABBERD_DIR");
const QString ejabberdDomain = QStringLiteral("ejabberd.test");

// SetUp reaches prepare only once alice.password opens. The password is read fresh for each test,
// so the fixture folder can be rebuilt between runs.
class EjabberdSession : public LiveSession
{
protected:
    void SetUp() override
    {
        QFile passwordFile(ejabberdDir + QStringLiteral("/alice.password"));
        VELMORA_REQUIRE_PEER(passwordFile.open(QIODevice::ReadOnly), "the ejabberd fixture did not run");
        // trimmed drops the newline a text file usually ends with; without it the sign-in would
        // send a password the server does not hold.
        alicePassword = QString::fromUtf8(passwordFile.readAll()).trimmed();
        const QString port = QString::fromLatin1(test_support::readFile(ejabberdDir + QStringLiteral("/c2s.port"))).trimmed();
        prepare(QStringLiteral("127.0.0.1:") + port, ejabberdDir + QStringLiteral("/ca.pem"));
    }

    QString alicePassword;
};

TEST_F(EjabberdSession, SignsInByDigestMd5WithTheServerProven)
{
    QTemporaryDir folder;
    const QString logFile = folder.filePath(QStringLiteral("velmora.log"));
    logging::LogManager* logs = logging::LogManager::getInstance();
    // The current threshold is kept so it can be put back afterwards. ENABLE_ALL is what makes the
    // challenge line and the XMPP traffic reach the log file that is searched below.
    const logging::LogLevelEnum threshold = logs->getCurrentLevel();
    logs->addDestination(logging::FILE_DESTINATION, logFile);
    logs->setCurrentLevel(logging::ENABLE_ALL);

    ASSERT_TRUE(signIn(QStringLiteral("alice@") + ejabberdDomain + QStringLiteral("/velmoramac1"), alicePassword));
    const bool up = waitEstablished();

    // Both the level and the file are restored before the first assertion. That way a failed
    // ASSERT_TRUE cannot leave later tests logging everything into a folder that QTemporaryDir
    // deletes.
    logs->setCurrentLevel(threshold);
    logs->removeDestination(logging::FILE_DESTINATION, logFile);
    // settledSignInErrors(0) reads the errors without waiting, so the failure message shows how
    // many arrived.
    ASSERT_TRUE(up) << "errors: " << settledSignInErrors(0).size();
    EXPECT_EQ(session->getJabberId()->toString(), QStringLiteral("alice@ejabberd.test/velmoramac1"));

    const QByteArray log = test_support::readFile(logFile);
    // A challenge only comes with DIGEST-MD5; its proof passed, or the
    // sign-in would have been aborted.
    EXPECT_TRUE(log.contains("Received authentication challenge")) << "DIGEST-MD5 was not used";
    EXPECT_FALSE(log.contains("Authentication aborted"));
    // The password must be absent even with every level on, where the raw traffic is logged too.
    EXPECT_FALSE(log.contains(alicePassword.toUtf8()));

    session->signOut();
    EXPECT_TRUE(waitDisconnected());
}

TEST_F(EjabberdSession, AResourceInUseGivesAConflict)
{
    // A second client holds the resource first.
    const QString port = QString::fromLatin1(test_support::readFile(ejabberdDir + QStringLiteral("/c2s.port"))).trimmed();
    QProcess holder;
    holder.start(QStringLiteral("/usr/bin/python3"),
                 {test_support::sourceDir() + QStringLiteral("/tests/peers/second-client.py"), QStringLiteral("--jid"),
                  QStringLiteral("alice@ejabberd.test/velmoramac7"), QStringLiteral("--password"), alicePassword,
                  QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"), port,
                  QStringLiteral("--ca"), ejabberdDir + QStringLiteral("/ca.pem")});
    QByteArray output;
    // Stops as soon as the holder prints READY or exits. The next assertion tells the two apart
    // and prints the holder's stderr if it ended first.
    ASSERT_TRUE(test_support::waitUntil(
        [&] {
            output += holder.readAllStandardOutput();
            return output.contains("READY") || holder.state() == QProcess::NotRunning;
        },
        20000));
    ASSERT_TRUE(output.contains("READY")) << holder.readAllStandardError().toStdString();

    ASSERT_TRUE(signIn(QStringLiteral("alice@") + ejabberdDomain + QStringLiteral("/velmoramac7"), alicePassword));
    ASSERT_TRUE(test_support::waitUntil([&] { return signInErrors->count() > 0; }, 20000));
    // settledSignInErrors waits its default 500 ms, so a second report of the same failure would
    // show up in the list.
    EXPECT_EQ(settledSignInErrors(), QList<int>{error_codes::CONFLICT_ERROR});
    EXPECT_EQ(session->getState(), SessionManager::ENDED);
    holder.kill();
    holder.waitForFinished(test_support::scaled(3000));
}

TEST_F(EjabberdSession, AWrongPasswordIsRefusedOnce)
{
    ASSERT_TRUE(signIn(QStringLiteral("alice@") + ejabberdDomain + QStringLiteral("/velmoramac2"),
                       QStringLiteral("wrong-") + alicePassword));
    // Only the first error is awaited here; the comparison below, after its 500 ms wait, proves
    // that no second one followed.
    ASSERT_TRUE(test_support::waitUntil([&] { return signInErrors->count() > 0; }, 20000));
    EXPECT_EQ(settledSignInErrors(), QList<int>{error_codes::AUTHENTICATION_ERROR});
}

} // namespace

} // namespace live
