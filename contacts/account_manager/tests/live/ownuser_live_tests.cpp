// The signed-in user's presence as bob sees it, against the fixture's
// Prosody with its privacy lists: invisible and back, an invisible sign-in
// in every order of events, and the first presence when the service's
// queries fail or stay silent.
#include "livetesting.h"
#include "testsupport.h"

using namespace own_user_live;

namespace {

bool fromThisSession(const QJsonObject& presence, const QString& resourcePrefix)
{
    return presence.value("from").toString().contains(QStringLiteral("/") + resourcePrefix);
}

TEST_F(OwnUserLive, InvisibleAndBackAsBobSeesIt)
{
    prepare(true);
    Watcher bob;
    ASSERT_TRUE(bob.start()) << bob.output().toStdString();
    ASSERT_TRUE(signIn());
    ASSERT_TRUE(bob.waitFor([](const QJsonObject& p) {
        return Watcher::isAvailable(p) && p.value("priority").toString() == "20";
    })) << bob.output().toStdString();
    ASSERT_TRUE(test_support::waitUntil([] { return privacylist::PrivacyListManager::getInstance()->getEnabled(); }, 10000));

    const int seenBefore = bob.presences().size();
    user()->setPresenceStatus(object_library::STATUS_OFFLINE);
    ASSERT_TRUE(bob.waitFor([](const QJsonObject& p) {
        return p.value("type").toString() == "unavailable" && p.value("ghost").toBool();
    })) << bob.output().toStdString();
    // Whatever else sends a presence while invisible, bob sees none.
    user()->setCapability(shared::JabberUser::VOICE_CAPABILITY, true);
    user()->sendUserPresence();
    test_support::waitPeriod(1500);
    const QList<QJsonObject> seen = bob.presences();
    for (int i = seenBefore; i < seen.size(); ++i)
        EXPECT_FALSE(Watcher::isAvailable(seen.at(i))) << bob.output().toStdString();

    // Back: without a default list every list is declined and bob sees dnd.
    user()->setPresenceStatus(object_library::STATUS_DND);
    EXPECT_TRUE(bob.waitFor([](const QJsonObject& p) {
        return Watcher::isAvailable(p) && p.value("show").toString() == "dnd" && p.value("priority").toString() == "1";
    })) << bob.output().toStdString();
}

// An invisible sign-in: the setting says offline, and bob must never see
// alice available, whether she has the list and whatever comes first.
struct InvisibleSignIn {
    const char* name;
    bool invisibleList;
    bool capabilityEarly;  // a capability sent before step one ends
};

class InvisibleSignIns : public OwnUserLive, public ::testing::WithParamInterface<InvisibleSignIn>
{
};

TEST_P(InvisibleSignIns, NeverShowBobAnAvailableAlice)
{
    prepare(GetParam().invisibleList);
    settings::SettingsManager::setApplicationSetting(settings::InitialAvailability, QStringLiteral("offline"));
    Watcher bob;
    ASSERT_TRUE(bob.start()) << bob.output().toStdString();
    auto* accounts = account_manager::AccountManager::getInstance();
    QSignalSpy started(accounts, &account_manager::AccountManager::notifyStartupSuccess);
    QMetaObject::Connection early;
    if (GetParam().capabilityEarly) {
        early = QObject::connect(accounts, &account_manager::AccountManager::notifyStartupSuccess, accounts, [&] {
            QObject::disconnect(early);
            user()->setCapability(shared::JabberUser::VOICE_CAPABILITY, true);
        });
    }
    ASSERT_TRUE(signIn(QStringLiteral("invisible")));
    // Step one's own verdict, the user's first presence with it.
    ASSERT_TRUE(test_support::waitUntil([&] { return started.count() >= 2; }, 10000));
    test_support::waitPeriod(2000);
    EXPECT_EQ(user()->getPresenceStatus().getValue(), object_library::STATUS_OFFLINE);
    EXPECT_FALSE(bob.sawAvailable()) << bob.output().toStdString();
    QObject::disconnect(early);
}

INSTANTIATE_TEST_SUITE_P(Table, InvisibleSignIns,
                         ::testing::Values(InvisibleSignIn{"ListPresent", true, false},
                                           InvisibleSignIn{"ListAbsent", false, false},
                                           InvisibleSignIn{"CapabilityBeforeStepOneEnds", true, true}),
                         [](const ::testing::TestParamInfo<InvisibleSignIn>& info) { return info.param.name; });

TEST_F(OwnUserLive, SilentProfileAndRefusedAccountDataStillBringAliceOnline)
{
    prepare(true);
    settings::SettingsManager::setApplicationSetting(settings::InitialAvailability, QStringLiteral("no-such-status"));
    account_manager::RequestTimeout::set(1500);
    Watcher bob;
    ASSERT_TRUE(bob.start()) << bob.output().toStdString();
    QSignalSpy failures(account_manager::AccountManager::getInstance(), &account_manager::AccountManager::notifyStartupFailure);
    ASSERT_TRUE(signIn(QStringLiteral("silentprofile-refuseaccount-")));
    EXPECT_TRUE(bob.waitFor(
        [](const QJsonObject& p) {
            return Watcher::isAvailable(p) && p.value("priority").toString() == "20"
                   && fromThisSession(p, QStringLiteral("silentprofile"));
        },
        8000))
        << bob.output().toStdString();
    QList<int> reported;
    for (const auto& failure : failures)
        reported.append(failure.at(0).value<error_codes::SignInError>());
    EXPECT_TRUE(reported.contains(error_codes::ACCOUNT_DATA_ERROR));
    EXPECT_TRUE(reported.contains(error_codes::PROFILE_ERROR));
}

} // namespace
