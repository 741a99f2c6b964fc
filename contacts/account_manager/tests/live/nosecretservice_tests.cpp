// A confirmed new password when the secret service cannot keep it: the
// change is still announced, and no stale password stays behind to fail
// the next sign-in. Run without a reachable secret service.
#include "../accounttesting.h"

#include "account_manager/currentuserimplementation.h"
#include "account_manager/velmoraaccount.h"

#include <QSignalSpy>

using account_manager::CurrentUserImplementation;
using namespace account_testing;

namespace {

class NoSecretService : public OnTheBus
{
};

TEST_F(NoSecretService, NewPasswordIsAnnouncedAndNothingStaleIsKept)
{
    ASSERT_EQ(qEnvironmentVariable("VELMORA_SECRET_SERVICE"), QStringLiteral("none"))
        << "run under run-with-secret-service.sh --no-service";
    settings::SettingsManager::setSecretServiceTimeout(2000);
    settings::SettingsManager::setApplicationSetting(settings::RememberPassword, true);
    CurrentUserImplementation user(std::make_shared<object_library::JabberId>(USER), "alice");
    user.getVelmoraAccount()->setPassword(QStringLiteral("Unkept-pass-42"));
    QSignalSpy announced(&user, &CurrentUserImplementation::notifyPasswordChanged);
    QSignalSpy verdicts(&user, &CurrentUserImplementation::notifySaveCompleted);
    user.save();
    answer(lastSent(QStringLiteral("set velmora.test query")));
    ASSERT_EQ(verdicts.count(), 1);
    EXPECT_TRUE(verdicts.at(0).at(0).toBool());
    ASSERT_EQ(announced.count(), 1);
    EXPECT_FALSE(settings::SettingsManager::getAccountPassword(QStringLiteral("alice@velmora.test")).isValid());
    EXPECT_FALSE(test_support::readFile(settings::SettingsManager::userSettings().fileName()).contains("Unkept-pass-42"));
}

} // namespace
