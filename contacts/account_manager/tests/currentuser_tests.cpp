// The signed-in user's presence: the priority of each status, the
// invisibility transitions with the privacy lists, automatic away, and
// staged nicknames and personal messages on the wire.
#include "accounttesting.h"

#include "account_manager/currentuserimplementation.h"

#include <QSignalSpy>

#include <functional>

using account_manager::CurrentUser;
using account_manager::CurrentUserImplementation;
using namespace account_testing;
using object_library::PresenceStatus;

namespace {

// Each case gets its own user for USER named "alice". The member is built when the fixture is
// constructed, before OnTheBus::SetUp runs, so anything it sends then is cleared along with
// channel->sent. The privacy lists start out asked for but unanswered.
class CurrentUserTest : public OnTheBus
{
protected:
    std::shared_ptr<CurrentUserImplementation> user =
        std::make_shared<CurrentUserImplementation>(std::make_shared<object_library::JabberId>(USER), "alice");
};

// One row of the priority table: the suffix for the test name, the status to set, and the one
// summary expected. For example, STATUS_AWAY gives "available:5".
struct PriorityCase {
    const char* name;
    PresenceStatus status;
    QString expected;
};

class Priorities : public CurrentUserTest, public ::testing::WithParamInterface<PriorityCase>
{
};

// The lists are still unanswered, so a status change sends exactly one presence and nothing for
// the privacy lists.
TEST_P(Priorities, FollowTheStatus)
{
    user->setPresenceStatus(GetParam().status);
    EXPECT_EQ(sent(), QStringList{GetParam().expected});
}

// The name lambda turns each row's name into the test suffix, for example
// Table/Priorities.FollowTheStatus/Xa.
INSTANTIATE_TEST_SUITE_P(Table, Priorities,
                         ::testing::Values(PriorityCase{"Chat", object_library::STATUS_CHAT, "available:20"},
                                           PriorityCase{"Away", object_library::STATUS_AWAY, "available:5"},
                                           PriorityCase{"Xa", object_library::STATUS_XA, "available:3"},
                                           PriorityCase{"Dnd", object_library::STATUS_DND, "available:1"},
                                           PriorityCase{"Notifiable", object_library::STATUS_NOTIFIABLE, "available:0"}),
                         [](const ::testing::TestParamInfo<PriorityCase>& info) { return info.param.name; });

// Passing STATUS_XA with false still gives priority 3, yet no show element goes out. The show is
// not taken from the argument.
TEST_F(CurrentUserTest, ShowFollowsTheMemberPriorityTheArgument)
{
    user->sendUserPresence(object_library::STATUS_XA, false);
    ASSERT_EQ(sent(), QStringList{"available:3"});
    EXPECT_TRUE(channel->sent.last()->getStanza()->documentElement().firstChildElement("show").isNull());
}

// A story of status changes and what goes out, in order.
struct Transition {
    const char* name;
    // When true, knowLists() answers before the steps run, with "work" as the default list plus
    // "invisible".
    bool listsKnown;
    std::function<void(CurrentUser&)> steps;
    // Summaries of only what the steps send, in order.
    QStringList expected;
};

class Transitions : public CurrentUserTest, public ::testing::WithParamInterface<Transition>
{
};

TEST_P(Transitions, SendWhatTheStatusAsks)
{
    if (GetParam().listsKnown)
        knowLists();
    // Counting from here leaves out the "lists?" request and anything knowLists() caused.
    const int before = channel->sent.size();
    GetParam().steps(*user);
    EXPECT_EQ(sent(before), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Transitions,
    ::testing::Values(
        Transition{"AwayThenOffline", true,
                   [](CurrentUser& u) {
                       // Going offline after being available sends the ghost unavailable twice,
                       // once before activating the invisible list and once after. From the
                       // starting state (next row) it goes out only after.
                       u.setPresenceStatus(object_library::STATUS_AWAY);
                       u.setPresenceStatus(object_library::STATUS_OFFLINE);
                   },
                   {"available:5", "unavailable+ghost", "active:invisible", "unavailable+ghost"}},
        Transition{"OfflineFirst", true, [](CurrentUser& u) { u.setPresenceStatus(object_library::STATUS_OFFLINE); },
                   {"active:invisible", "unavailable+ghost"}},
        Transition{"DndWhileOfflineLeavesTheListFirst", true,
                   [](CurrentUser& u) {
                       // Leaving invisibility activates the default list "work" before the dnd
                       // presence (priority 1) goes out.
                       u.setPresenceStatus(object_library::STATUS_OFFLINE);
                       u.setPresenceStatus(object_library::STATUS_DND);
                   },
                   {"active:invisible", "unavailable+ghost", "active:work", "available:1"}},
        Transition{"OfflineAgainRepeatsTheOfflineRow", true,
                   [](CurrentUser& u) {
                       // A second OFFLINE while already offline sends one more ghost unavailable,
                       // then repeats the whole offline row.
                       u.setPresenceStatus(object_library::STATUS_OFFLINE);
                       u.setPresenceStatus(object_library::STATUS_OFFLINE);
                   },
                   {"active:invisible", "unavailable+ghost", "unavailable+ghost", "active:invisible",
                    "unavailable+ghost"}},
        Transition{"OfflineWithoutKnownLists", false,
                   [](CurrentUser& u) { u.setPresenceStatus(object_library::STATUS_OFFLINE); },
                   {"unavailable+ghost"}},
        Transition{"InvisibleSendsNoAvailableWhateverSends", true,
                   [](CurrentUser& u) {
                       // While invisible, the capability change and both sendUserPresence calls
                       // each send a ghost unavailable and never an available presence.
                       // setPersonalMessage sends nothing. save sends the profile set to
                       // uprofile.velmora.test, then one more ghost unavailable.
                       u.setPresenceStatus(object_library::STATUS_OFFLINE);
                       u.setCapability(shared::JabberUser::VOICE_CAPABILITY, true);
                       u.sendUserPresence();
                       u.sendUserPresence(object_library::STATUS_CHAT, false);
                       u.setPersonalMessage(QStringLiteral("gone fishing"));
                       u.save();
                   },
                   {"active:invisible", "unavailable+ghost", "unavailable+ghost", "unavailable+ghost",
                    "unavailable+ghost", "set uprofile.velmora.test profile", "unavailable+ghost"}},
        Transition{"CapabilityWithoutSending", false,
                   [](CurrentUser& u) { u.setCapability(shared::JabberUser::VOICE_CAPABILITY, false); }, {}},
        Transition{"IdleThenActive", false,
                   [](CurrentUser& u) {
                       // From the starting status, idle sends away at priority 5 and returns true.
                       // Coming back sends priority 20, and that call returns false.
                       EXPECT_TRUE(u.onAwayTimerTriggered(true));
                       EXPECT_FALSE(u.onAwayTimerTriggered(false));
                   },
                   {"available:5", "available:20"}},
        Transition{"IdleWhileDndChangesNothing", false,
                   [](CurrentUser& u) {
                       // Idle does not override dnd: the call returns false and only the dnd
                       // presence goes out.
                       u.setPresenceStatus(object_library::STATUS_DND);
                       EXPECT_FALSE(u.onAwayTimerTriggered(true));
                   },
                   {"available:1"}},
        Transition{"PickedXaWhileIdleStays", false,
                   [](CurrentUser& u) {
                       // A status picked while idle survives the return from idle. XA goes out at
                       // 3, and nothing is sent on coming back.
                       u.onAwayTimerTriggered(true);
                       u.setPresenceStatus(object_library::STATUS_XA);
                       u.onAwayTimerTriggered(false);
                   },
                   {"available:5", "available:3"}}),
    [](const ::testing::TestParamInfo<Transition>& info) { return info.param.name; });

TEST_F(CurrentUserTest, InvisibleSignInAsksTheListAndSendsTheUnavailablePresence)
{
    // With InitialAvailability set to "offline", the first sendUserPresence goes invisible and
    // sets the status to offline.
    settings::SettingsManager::setApplicationSetting(settings::InitialAvailability, QStringLiteral("offline"));
    knowLists();
    const int before = channel->sent.size();
    user->sendUserPresence();
    EXPECT_EQ(sent(before), (QStringList{"active:invisible", "unavailable+ghost"}));
    EXPECT_EQ(user->getPresenceStatus().getValue(), object_library::STATUS_OFFLINE);
    // Only the first presence looks at the setting.
    user->setPresenceStatus(object_library::STATUS_CHAT);
    user->sendUserPresence();
    // before + 2 skips the two invisible stanzas. CHAT reactivates "work" and sends 20, and the
    // second sendUserPresence sends 20 again instead of going invisible.
    EXPECT_EQ(sent(before + 2), (QStringList{"active:work", "available:20", "available:20"}));
}

TEST_F(CurrentUserTest, InvisibleSignInBeforeTheListsArriveActivatesThemOnArrival)
{
    settings::SettingsManager::setApplicationSetting(settings::InitialAvailability, QStringLiteral("offline"));
    // The lists are requested here but left unanswered until after the presences, so nothing can
    // be activated yet.
    privacylist::PrivacyListManager::getInstance()->startup();
    const auto request = channel->sent.last();
    user->sendUserPresence();
    user->setCapability(shared::JabberUser::VOICE_CAPABILITY, true);
    answer(request, QStringLiteral("<query xmlns='jabber:iq:privacy'><list name='invisible'/></query>"));
    // Before the answer, both the sign-in and the capability send only ghost unavailables. The
    // activation goes out once the reply with "invisible" arrives, and no presence is repeated.
    EXPECT_EQ(sent(), (QStringList{"lists?", "unavailable+ghost", "unavailable+ghost", "active:invisible"}));
}

// The alias and personal message are set without a save. The alias goes out as the nick in the
// next presence, while the status element stays empty. getName keeps "alice".
TEST_F(CurrentUserTest, StagedAliasTravelsStagedMessageWaits)
{
    user->setAlias(QStringLiteral("Ally"));
    user->setPersonalMessage(QStringLiteral("busy"));
    EXPECT_EQ(user->getAlias(), QStringLiteral("Ally"));
    EXPECT_EQ(user->getPersonalMessage(), QStringLiteral("busy"));
    EXPECT_EQ(user->getName(), QStringLiteral("alice"));
    user->sendUserPresence();
    const QDomElement presence = channel->sent.last()->getStanza()->documentElement();
    EXPECT_EQ(presence.firstChildElement("nick").text(), QStringLiteral("Ally"));
    EXPECT_EQ(presence.firstChildElement("status").text(), QString());
}

TEST_F(CurrentUserTest, NameOfAGatewayAddressIsItsUserPart)
{
    // For an address whose user part holds '%', the expected name is the text before the '%'. The
    // "x" passed as the name is not what getName returns.
    CurrentUserImplementation gatewayUser(std::make_shared<object_library::JabberId>(
                                              QStringLiteral("bob%example.org@velmora.test/desk")),
                                          "x");
    EXPECT_EQ(gatewayUser.getName(), QStringLiteral("bob"));
}

TEST_F(CurrentUserTest, RemovalIsAStagedEmptyAvatar)
{
    // The avatar source is set only for this case (SetUp and TearDown reset it). withAvatar is
    // built after it is set, so it gets this FakeAvatar, which uploads by default.
    auto avatar = std::make_shared<FakeAvatar>(user->getJabberId());
    shared::ContactBase::setAvatarSource([avatar](auto) { return avatar; });
    CurrentUserImplementation withAvatar(user->getJabberId(), "alice");
    withAvatar.setAvatar(std::make_shared<object_library::AvatarData>(QByteArray("png"), "image/png", 1, 1, ""));
    withAvatar.removeAvatar();
    // Setting a picture and then removing it stages an empty avatar. Saving it calls
    // removeFromServer once and never save.
    withAvatar.saveOnlyAvatar();
    EXPECT_EQ(avatar->removals, 1);
    EXPECT_TRUE(avatar->saved.isEmpty());
}

} // namespace
