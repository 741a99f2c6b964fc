// The account manager's two start-up steps on a stand-in connection: the
// first presence once account data and profile have each answered, failed
// or timed out; the initial availability; the echo of the user's own
// presence; step two on the phone number and the avatar moved from the
// vCard through a stand-in avatar holder, the vCard's photo emptied after.
#include "accounttesting.h"

#include "session_manager/loginsequencecontroller.h"
#include "translator/sessionidentity.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuserimplementation.h"
#include "account_manager/phonenumber.h"
#include "command_library/avatarcommands.h"
#include "media_translators/transfertranslators.h"
#include "translator/translatormanager.h"
#include "testsupport.h"

#include <QRegularExpression>
#include <QSignalSpy>

using account_manager::AccountManager;
using account_manager::CurrentUser;
using namespace account_testing;

namespace {

const QString PROFILE_FETCH = QStringLiteral("get alice@velmora.test profile");
const QString ACCOUNT_FETCH = QStringLiteral("get velmora.test query");
const QString PHONE_FETCH = QStringLiteral("get validate.velmora.test validate");
// The profile answer. Its nickname and status are what the step-one cases expect as the user's
// name and personal message.
const QString PROFILE_FORM = QStringLiteral(
    "<profile xmlns='http://jabber.org/protocol/profile'><x xmlns='jabber:x:data' type='result'>"
    "<field var='nickname'><value>Ally</value></field><field var='status'><value>on the moon</value></field>"
    "</x></profile>");

class AccountManagerTest : public OnTheBus
{
protected:
    void SetUp() override
    {
        OnTheBus::SetUp();
        // The manager is shut down first, because its single instance outlives each case.
        manager()->shutdown();
    }
    void TearDown() override
    {
        manager()->shutdown();
        OnTheBus::TearDown();
    }
    static AccountManager* manager() { return AccountManager::getInstance(); }

    // How one of the two step-one requests ends.
    void settle(const QString& request, const QString& outcome, const QString& content = QString())
    {
        // "ok" answers with the content, "silent" sends nothing so the request's time-out ends it,
        // and any other text is answered as that error condition.
        if (outcome == QLatin1String("ok"))
            answer(lastSent(request), content);
        else if (outcome != QLatin1String("silent"))
            answer(lastSent(request), QString(), outcome);
    }
    // Keeps only sent lines that start with "available" or "unavailable", in the order they were
    // sent.
    QStringList presences() const { return sent().filter(QRegularExpression("^(available|unavailable)")); }
};

struct StepOneCase {
    const char* name;
    QString account;  // "ok", "silent" (times out) or an error condition
    QString profile;
    // The SignInError values expected from notifyStartupFailure, compared in the order they were
    // reported.
    QList<int> failures;
};

class StepOne : public AccountManagerTest, public ::testing::WithParamInterface<StepOneCase>
{
};

TEST_P(StepOne, SendsTheFirstPresenceOnceBothHaveAnswered)
{
    // A 100 ms time-out lets the silent cases end well within the 5000 ms wait below.
    account_manager::RequestTimeout::set(100);
    QSignalSpy successes(manager(), &AccountManager::notifyStartupSuccess);
    QSignalSpy failures(manager(), &AccountManager::notifyStartupFailure);
    manager()->startup();
    EXPECT_EQ(successes.count(), 1) << "the step is reported started at once";
    ASSERT_TRUE(lastSent(PROFILE_FETCH));
    ASSERT_TRUE(lastSent(ACCOUNT_FETCH));
    settle(ACCOUNT_FETCH, GetParam().account);
    settle(PROFILE_FETCH, GetParam().profile, PROFILE_FORM);
    // The second notifyStartupSuccess marks the end of step one, whatever the two outcomes were.
    ASSERT_TRUE(test_support::waitUntil([&] { return successes.count() == 2; }, 5000));
    EXPECT_EQ(presences(), QStringList{"available:20"});
    QList<int> reported;
    for (const auto& failure : failures)
        reported.append(failure.at(0).value<error_codes::SignInError>());
    EXPECT_EQ(reported, GetParam().failures);
    const auto user = manager()->getCurrentUser();
    const bool profileLoaded = GetParam().profile == QLatin1String("ok");
    // Without a loaded profile, the name falls back to the account's user part, "alice", and the
    // personal message stays empty.
    EXPECT_EQ(user->getName(), profileLoaded ? QStringLiteral("Ally") : QStringLiteral("alice"));
    EXPECT_EQ(user->getPersonalMessage(), profileLoaded ? QStringLiteral("on the moon") : QString());
    // Waiting past the 100 ms time-out proves that no late answer or time-out sends a second
    // presence.
    test_support::waitPeriod(150);
    EXPECT_EQ(presences().size(), 1);
}

// An item-not-found profile counts as an empty profile with no failure. service-unavailable on the
// profile reports 9, and not-allowed on the account data reports 8.
INSTANTIATE_TEST_SUITE_P(
    Table, StepOne,
    ::testing::Values(StepOneCase{"BothLoaded", "ok", "ok", {}},
                      StepOneCase{"ProfileNotFoundIsAnEmptyProfile", "ok", "item-not-found", {}},
                      StepOneCase{"ProfileRefused", "ok", "service-unavailable", {9}},
                      StepOneCase{"AccountDataRefused", "not-allowed", "ok", {8}},
                      StepOneCase{"ProfileUnansweredAccountDataRefused", "not-allowed", "silent", {8, 9}},
                      StepOneCase{"BothUnanswered", "silent", "silent", {9, 8}}),
    [](const ::testing::TestParamInfo<StepOneCase>& info) { return info.param.name; });

struct InitialCase {
    const char* name;
    QVariant setting;
    QStringList expected;
};

class InitialAvailability : public AccountManagerTest, public ::testing::WithParamInterface<InitialCase>
{
};

TEST_P(InitialAvailability, ChoosesTheFirstPresence)
{
    knowLists();
    // An invalid QVariant leaves the setting unwritten, which is the "None" case.
    if (GetParam().setting.isValid())
        settings::SettingsManager::setApplicationSetting(settings::InitialAvailability, GetParam().setting);
    manager()->startup();
    // Only what is sent after startup() is compared, so the step-one requests are left out.
    const int before = channel->sent.size();
    answer(lastSent(ACCOUNT_FETCH));
    answer(lastSent(PROFILE_FETCH), PROFILE_FORM);
    EXPECT_EQ(sent(before), GetParam().expected);
}

// An unknown value such as "sleepy" gives the same presence as no setting, while "offline" sends
// two lines instead of one.
INSTANTIATE_TEST_SUITE_P(
    Table, InitialAvailability,
    ::testing::Values(InitialCase{"None", QVariant(), {"available:20"}},
                      InitialCase{"Away", QStringLiteral("away"), {"available:5"}},
                      InitialCase{"NoStatusMeansChat", QStringLiteral("sleepy"), {"available:20"}},
                      InitialCase{"OfflineIsInvisible", QStringLiteral("offline"),
                                  {"active:invisible", "unavailable+ghost"}}),
    [](const ::testing::TestParamInfo<InitialCase>& info) { return info.param.name; });

// The server's echo of the user's own presence, from one resource or another.
struct EchoCase {
    const char* name;
    QString presence;
    QString alias;
    QString message;
};

class Echoes : public AccountManagerTest, public ::testing::WithParamInterface<EchoCase>
{
};

TEST_P(Echoes, TakeOverOnlyTheUsersOwn)
{
    manager()->startup();
    const auto user = manager()->getCurrentUser();
    // A message set before the echo shows whether the echo replaced it or left it alone.
    user->setSavedPersonalMessage(QStringLiteral("before"));
    const int before = channel->sent.size();
    channel->deliver(GetParam().presence);
    EXPECT_EQ(user->getAlias(), GetParam().alias);
    EXPECT_EQ(user->getPersonalMessage(), GetParam().message);
    // Checked for every case, including the ignored ones.
    EXPECT_EQ(sent(before), QStringList()) << "an echo is never answered with a presence";
}

// Only an available presence from another resource of the same account is taken over, and one
// without a status clears the message. Another account's presence and an unavailable one change
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, Echoes,
    ::testing::Values(
        EchoCase{"OtherResourceOfTheAccount",
                 "<presence from='alice@velmora.test/phone'><status>elsewhere</status>"
                 "<nick xmlns='http://jabber.org/protocol/nick'>Al</nick></presence>",
                 "Al", "elsewhere"},
        EchoCase{"WithoutMessageClearsIt",
                 "<presence from='alice@velmora.test/phone'/>", "", ""},
        EchoCase{"AnotherAccount",
                 "<presence from='bob@velmora.test/desk'><status>mine</status>"
                 "<nick xmlns='http://jabber.org/protocol/nick'>Bob</nick></presence>",
                 "", "before"},
        EchoCase{"Unavailable",
                 "<presence type='unavailable' from='alice@velmora.test/phone'><status>bye</status></presence>",
                 "", "before"}),
    [](const ::testing::TestParamInfo<EchoCase>& info) { return info.param.name; });

TEST_F(AccountManagerTest, StepTwoEndsOnThePhoneNumberWithoutAnAvatarHolder)
{
    // The first startup() runs step one. The second is step two, which reports success once at
    // once and once more when the phone number answers.
    manager()->startup();
    QSignalSpy successes(manager(), &AccountManager::notifyStartupSuccess);
    manager()->startup();
    EXPECT_EQ(successes.count(), 1);
    answer(lastSent(PHONE_FETCH), QStringLiteral("<validate><p>5551234</p><c cc='ES'/></validate>"));
    EXPECT_EQ(successes.count(), 2);
    EXPECT_EQ(manager()->getCurrentUser()->getPhoneNumber()->getPhoneNumber(), QStringLiteral("5551234"));
}

TEST_F(AccountManagerTest, ShutdownKeepsTheUserAndStartsOverAtStepOne)
{
    manager()->startup();
    const auto first = manager()->getCurrentUser();
    manager()->shutdown();
    // Shutdown keeps the user object, and the next startup() replaces it with a new one.
    EXPECT_EQ(manager()->getCurrentUser(), first);
    manager()->startup();
    EXPECT_NE(manager()->getCurrentUser(), first);
}

TEST_F(AccountManagerTest, FriendInvitationsCarryTheSignedInUsersName)
{
    AccountManager::registerLoginSteps();
    session_manager::LoginSequenceController::clearStepManagers();
    // Registering reaches the session manager, which takes over the
    // session's identity: alice signs in again for the case.
    translator_testing::signIn(account_testing::USER);
    manager()->startup();
    ASSERT_TRUE(manager()->getCurrentUser());
    // The session's display name must be set and match the current user's name after startup.
    EXPECT_FALSE(translator::SessionIdentity::displayName().isEmpty());
    EXPECT_EQ(translator::SessionIdentity::displayName(), manager()->getCurrentUser()->getName());
}

// The avatar service has no picture of the user's but the vCard has one:
// it moves to the service, and only once the service holds it is the
// vCard's photo emptied, with the rest of the vCard kept.
struct MoveCase {
    const char* name;
    bool uploaded;
};
// Prints the case name in test output instead of the raw bytes of the struct.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class VCardAvatarMove : public AccountManagerTest, public ::testing::WithParamInterface<MoveCase>
{
protected:
    void SetUp() override
    {
        AccountManagerTest::SetUp();
        translator::registerTransferTranslators();
    }
    void TearDown() override
    {
        // Resets the avatar group to an empty registration, so later cases do not see the
        // translators registered in SetUp.
        translator::TranslatorLoader::registerGroup(translator::TranslatorLoader::AVATAR_GROUP, [](auto&) {});
        AccountManagerTest::TearDown();
    }
};

TEST_P(VCardAvatarMove, EmptiesTheVCardPhotoOnlyOnceTheServiceHoldsIt)
{
    auto avatar = std::make_shared<FakeAvatar>(std::make_shared<object_library::JabberId>(USER));
    shared::ContactBase::setAvatarSource([avatar](auto) { return avatar; });
    manager()->startup();
    QSignalSpy successes(manager(), &AccountManager::notifyStartupSuccess);
    manager()->startup();
    answer(lastSent(PHONE_FETCH), QStringLiteral("<validate><p>5551234</p><c cc='ES'/></validate>"));
    // NOT_FOUND says the avatar service holds no picture of the user, which is the case where the
    // vCard is asked for.
    avatar->setState(shared::NOT_FOUND_STATE);
    const auto vcardRequest = lastSent(QStringLiteral("get alice@velmora.test vCard"));
    ASSERT_TRUE(vcardRequest);
    EXPECT_EQ(successes.count(), 1) << "step two waits for the vCard";
    answer(vcardRequest, QStringLiteral("<vCard xmlns='vcard-temp'><FN>Alice</FN><PHOTO><TYPE>image/png</TYPE>"
                                        "<BINVAL>%1</BINVAL></PHOTO><NICKNAME>Ally</NICKNAME></vCard>")
                             .arg(QString::fromLatin1(QByteArray("png-bytes").toBase64())));
    EXPECT_EQ(successes.count(), 2);
    // The vCard's picture reaches the avatar holder exactly once, with its bytes decoded from
    // base64.
    ASSERT_EQ(avatar->saved.size(), 1);
    EXPECT_EQ(avatar->saved.at(0)->getData(), QByteArray("png-bytes"));
    EXPECT_FALSE(lastSent(QStringLiteral("set  vCard"))) << "the vCard is touched before the service holds the picture";

    Q_EMIT avatar->notifyAvatarSaved(GetParam().uploaded);
    Q_EMIT avatar->notifyAvatarRefreshed();
    const QStringList stores = sent().filter(QStringLiteral("set  vCard"));
    if (!GetParam().uploaded) {
        EXPECT_EQ(stores, QStringList());
        return;
    }
    ASSERT_EQ(stores.size(), 1);
    const QDomElement vcard =
        lastSent(QStringLiteral("set  vCard"))->getStanza()->documentElement().firstChildElement(QStringLiteral("vCard"));
    QStringList children;
    for (QDomElement child = vcard.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        children << child.tagName() + QLatin1Char('=') + child.text();
    // The store keeps the vCard's other fields and carries an empty PHOTO.
    EXPECT_EQ(children, (QStringList{"FN=Alice", "NICKNAME=Ally", "PHOTO="}));
}

INSTANTIATE_TEST_SUITE_P(Table, VCardAvatarMove,
                         ::testing::Values(MoveCase{"Uploaded", true}, MoveCase{"UploadFailed", false}),
                         [](const ::testing::TestParamInfo<MoveCase>& info) { return info.param.name; });

} // namespace
