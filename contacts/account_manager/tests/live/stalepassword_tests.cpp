// A confirmed new password that the secret service refuses to keep, while
// it still holds the old one: the old one is removed, so that the next
// sign-in asks for the password instead of failing with a stale one. Run
// under run-with-secret-service.sh --keyring: the old password is stored
// in the keyring's unlocked session collection, and the collection that new
// items go to is locked, so the store fails and the removal can succeed.
#include "../accounttesting.h"

#include "account_manager/currentuserimplementation.h"
#include "account_manager/velmoraaccount.h"
#include "testsupport.h"

#include <QProcess>
#include <QSignalSpy>

using account_manager::CurrentUserImplementation;
using namespace account_testing;

namespace {

const QString OLD_PASSWORD = QStringLiteral("Old-pass-5150");
const QString REFUSED_PASSWORD = QStringLiteral("Refused-pass-8812");
// The account of USER, whose remembered password this is.
const QString ACCOUNT = QStringLiteral("alice@velmora.test");

// One call to the keyring daemon on the test's private session bus.
bool secretService(const QString& method, const QString& arguments)
{
    QProcess call;
    call.start(QStringLiteral("gdbus"),
               QStringList{QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                           QStringLiteral("org.freedesktop.secrets"), QStringLiteral("--object-path"),
                           QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("--method"),
                           QStringLiteral("org.freedesktop.Secret.Service.") + method}
                   + arguments.split(QLatin1Char(' ')));
    if (!call.waitForFinished(test_support::scaled(10000)) || call.exitCode() != 0) {
        ADD_FAILURE() << method.toStdString() << ": " << call.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

class StalePassword : public OnTheBus
{
protected:
    void SetUp() override
    {
        OnTheBus::SetUp();
        ASSERT_EQ(qEnvironmentVariable("VELMORA_SECRET_SERVICE"), QStringLiteral("keyring"))
            << "run under run-with-secret-service.sh --keyring";
        settings::SettingsManager::setSecretServiceTimeout(10000);
        settings::SettingsManager::setApplicationSetting(settings::RememberPassword, true);
    }
};

TEST_F(StalePassword, IsRemovedWhenTheNewOneCannotBeKept)
{
    const QString session = QStringLiteral("/org/freedesktop/secrets/collection/session");
    const QString login = QStringLiteral("/org/freedesktop/secrets/collection/login");
    ASSERT_TRUE(secretService(QStringLiteral("SetAlias"), QStringLiteral("default ") + session));
    ASSERT_TRUE(settings::SettingsManager::setAccountPassword(ACCOUNT, OLD_PASSWORD));
    ASSERT_TRUE(secretService(QStringLiteral("SetAlias"), QStringLiteral("default ") + login));
    ASSERT_TRUE(secretService(QStringLiteral("Lock"), QStringLiteral("['%1']").arg(login)));
    ASSERT_FALSE(settings::SettingsManager::setAccountPassword(ACCOUNT, QStringLiteral("probe")))
        << "the keyring still takes new passwords";
    ASSERT_EQ(settings::SettingsManager::getAccountPassword(ACCOUNT).toString(), OLD_PASSWORD);

    CurrentUserImplementation user(std::make_shared<object_library::JabberId>(USER), "alice");
    user.getVelmoraAccount()->setPassword(REFUSED_PASSWORD);
    QSignalSpy announced(&user, &CurrentUserImplementation::notifyPasswordChanged);
    QSignalSpy verdicts(&user, &CurrentUserImplementation::notifySaveCompleted);
    ASSERT_TRUE(user.save());
    answer(lastSent(QStringLiteral("set velmora.test query")));
    ASSERT_EQ(verdicts.count(), 1);
    EXPECT_TRUE(verdicts.at(0).at(0).toBool()) << "the server took the password";
    ASSERT_EQ(announced.count(), 1);
    EXPECT_EQ(announced.at(0).at(0).toString(), REFUSED_PASSWORD);
    const QVariant stored = settings::SettingsManager::getAccountPassword(ACCOUNT);
    EXPECT_FALSE(stored.isValid()) << "still stored: " << stored.toString().toStdString();
}

} // namespace
