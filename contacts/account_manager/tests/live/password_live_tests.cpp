// A new password through the account data, against the fixture's Prosody
// and a secret service of the test's own: kept only once the server took
// it, good for the next sign-in, and found in no file nor the full log;
// an unanswered change keeps nothing.
#include "livetesting.h"

#include "account_manager/currentuserimplementation.h"
#include "account_manager/velmoraaccount.h"
#include "logging/logmanager.h"
#include "testsupport.h"

#include <QDir>

using namespace own_user_live;

namespace {

// Both tests stage this password. The first test expects no file under the test home or the
// fixture folder to contain it, and the second test expects it never to reach the secret service.
const QString NEW_PASSWORD = QStringLiteral("Fresh-pass-7731-xyz");

// Adds two things to OwnUserLive: alice's current password remembered in the secret service, and a
// log file at every level. Each test can then check what was stored and what was written.
class PasswordLive : public OwnUserLive
{
protected:
    void SetUp() override
    {
        OwnUserLive::SetUp();
        // An ASSERT inside the base SetUp only returns from that function, so the fixture must
        // stop here itself before it relies on the fixture's peers.
        if (HasFatalFailure())
            return;
        // stored() and the setup's setAccountPassword must go through the keyring backend that
        // this variable selects. Any other value ends the test with a fatal failure.
        ASSERT_EQ(qEnvironmentVariable("VELMORA_SECRET_SERVICE"), QStringLiteral("keyring"))
            << "run under run-with-secret-service.sh --keyring";
        // This is alice's password as the fixture knows it. It is remembered at once, so stored()
        // starts at the old value. The first test changes back to it at its end, so the other
        // cases can still sign in.
        oldPassword = peers::prosody().passwords.value(QStringLiteral("alice"));
        // With RememberPassword on, a confirmed change is expected to replace the remembered
        // password. The first test checks this through stored().
        settings::SettingsManager::setApplicationSetting(settings::RememberPassword, true);
        ASSERT_TRUE(settings::SettingsManager::setAccountPassword(account(), oldPassword));
        auto* logs = logging::LogManager::getInstance();
        // ENABLE_ALL sends every level to the file, so the grep in the first test covers the full
        // log. logFile lies under testHome, which is one of the searched folders.
        logs->setCurrentLevel(logging::ENABLE_ALL);
        logs->addDestination(logging::FILE_DESTINATION, logFile());
    }
    void TearDown() override
    {
        OwnUserLive::TearDown();
        // The file destination is removed after the base teardown, so later tests do not keep
        // writing to this log.
        logging::LogManager::getInstance()->removeDestination(logging::FILE_DESTINATION, logFile());
    }
    static QString logFile() { return test_support::testHome() + QStringLiteral("/velmora-full.log"); }

    static QString account() { return peers::prosody().jid(QStringLiteral("alice")); }
    static QString stored()
    {
        // This is the password held for alice's JID. An invalid QVariant turns into an empty
        // string here.
        return settings::SettingsManager::getAccountPassword(account()).toString();
    }

    // Stages a new password, saves and gives the verdict (false on no verdict).
    static bool changePassword(const QString& password, int* bits = nullptr)
    {
        const auto account = user()->getVelmoraAccount();
        // The account data must reach LOADED within 10 s before anything is staged. A false result
        // from this point means no save was tried and bits is untouched.
        if (!test_support::waitUntil([&] { return account->getState() == shared::LOADED_STATE; }, 10000))
            return false;
        // The spy exists before save() is called, so a verdict emitted inside save() is still
        // counted.
        QSignalSpy verdicts(user().get(), &account_manager::CurrentUser::notifySaveCompleted);
        account->setPassword(password);
        // A refused save, or no verdict within 15 s, returns false without writing bits.
        if (!user()->save() || !test_support::waitUntil([&] { return verdicts.count() > 0; }, 15000))
            return false;
        if (bits)
            *bits = verdicts.at(0).at(1).value<error_codes::CurrentUserSaveError>();
        return verdicts.at(0).at(0).toBool();
    }

    void signOut()
    {
        session->signOut();
        // The result of the wait is ignored. The next signIn still expects the old connection to
        // have reached XMPP_DISCONNECTED within 10 s.
        test_support::waitUntil(
            [] {
                return xmpp_connection::XMPPConnection::getInstance()->getState()
                       == xmpp_connection::XMPP_DISCONNECTED;
            },
            10000);
    }

    QString oldPassword;
};

// The files under the folders that hold the text.
QString filesHolding(const QString& text, const QStringList& folders)
{
    QProcess grep;
    // -F makes the password a literal rather than a pattern, and -l prints only the names of
    // matching files. An empty string therefore means that no searched file holds the text.
    grep.start(QStringLiteral("grep"), QStringList{"-r", "-l", "-F", "-e", text} + folders);
    grep.waitForFinished(test_support::scaled(30000));
    return QString::fromUtf8(grep.readAllStandardOutput());
}

TEST_F(PasswordLive, NewPasswordIsKeptOnlyOnceTheServerTookIt)
{
    ASSERT_TRUE(signIn());
    QSignalSpy announced(account_manager::AccountManager::getInstance(),
                         &account_manager::AccountManager::notifyPasswordChanged);
    // The verdict must be true. notifyPasswordChanged must fire exactly once, and the secret
    // service must already hold NEW_PASSWORD by then.
    ASSERT_TRUE(changePassword(NEW_PASSWORD));
    EXPECT_EQ(announced.count(), 1);
    EXPECT_EQ(stored(), NEW_PASSWORD);

    signOut();
    // Signing in again with NEW_PASSWORD shows that the server took it. The result decides whether
    // the restore below must sign in first.
    const bool signedInWithNew = signIn(QStringLiteral("velmoramac"), NEW_PASSWORD);
    EXPECT_TRUE(signedInWithNew);

    // The folder of the fixture's env file is searched along with the test home, which holds the
    // full log.
    const QString fixture = QFileInfo(peers::prosody().envFile).absolutePath();
    EXPECT_EQ(filesHolding(NEW_PASSWORD, {test_support::testHome(), fixture}), QString());
    // The log file must exist, so that the empty grep result covers a real log and not a missing
    // one.
    EXPECT_TRUE(QFile::exists(logFile()));

    // The fixture's account gets its own password back for the other cases.
    if (!signedInWithNew) {
        signOut();
        ASSERT_TRUE(signIn(QStringLiteral("velmoramac"), NEW_PASSWORD)) << "alice's password is lost";
    }
    // This sends oldPassword through the same save path. alice then has her fixture password on
    // the server again and in the secret service.
    ASSERT_TRUE(changePassword(oldPassword));
    EXPECT_EQ(stored(), oldPassword);
}

TEST_F(PasswordLive, UnansweredChangeKeepsNothing)
{
    // A 1.5 s request time-out makes the unanswered change fail well within the 15 s that
    // changePassword waits for a verdict.
    account_manager::RequestTimeout::set(1500);
    ASSERT_TRUE(signIn(QStringLiteral("silentaccount-")));
    QSignalSpy announced(account_manager::AccountManager::getInstance(),
                         &account_manager::AccountManager::notifyPasswordChanged);
    int bits = 0;
    EXPECT_FALSE(changePassword(NEW_PASSWORD, &bits));
    // Only the account-data bit is set, since the password is the only staged change.
    EXPECT_EQ(bits, error_codes::ACCOUNT_DATA_SAVE_ERROR);
    EXPECT_EQ(announced.count(), 0);
    EXPECT_EQ(stored(), oldPassword);
    EXPECT_TRUE(user()->getVelmoraAccount()->isModified()) << "the change stays staged";
    signOut();
    // Signing in with oldPassword shows that the server still holds it.
    EXPECT_TRUE(signIn(QStringLiteral("velmoramac"), oldPassword));
}

} // namespace
