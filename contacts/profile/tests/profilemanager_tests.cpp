// One profile per user for the signed-in period, on the command bus with a
// stand-in connection.
#include "fakechannel.h"
#include "stanzatesting.h"

#include "command_processor/commandprocessor.h"
#include "object_library/jabberid.h"
#include "profile/profilemanager.h"
#include "roster_presence/translatorgroups.h"
#include "shared_holders/profilebase.h"

#include "testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <map>

namespace {

using object_library::JabberId;

class Profiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        translator_testing::signIn(QStringLiteral("alice@velmora.test/desk"));
        translator::registerRosterPresenceTranslators();
        processor()->setChannel(channel);
        processor()->startup();
        profile::ProfileManager::getInstance()->startup();
    }
    void TearDown() override
    {
        profile::ProfileManager::getInstance()->shutdown();
        processor()->shutdown();
        processor()->setChannel(nullptr);
        translator_testing::signIn(QString());
    }
    static command_processor::CommandProcessor* processor() { return command_processor::CommandProcessor::getInstance(); }
    std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
};

TEST_F(Profiles, OneObjectPerUserFirstCallSendsNothing)
{
    auto* manager = profile::ProfileManager::getInstance();
    const auto first = manager->getProfile(std::make_shared<JabberId>(QStringLiteral("bob@velmora.test/phone")));
    EXPECT_EQ(first->getState(), shared::INITIAL_STATE);
    EXPECT_TRUE(channel->sent.isEmpty());
    const auto second = manager->getProfile(std::make_shared<JabberId>(QStringLiteral("bob@velmora.test")));
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->getJabberId()->getResource(), QStringLiteral("phone"));
    EXPECT_EQ(channel->sent.size(), 1);  // the second call refreshes
    manager->getProfile(std::make_shared<JabberId>(QStringLiteral("bob@velmora.test")));
    EXPECT_EQ(channel->sent.size(), 1);  // within the interval
}

TEST_F(Profiles, RemoveUsesTheBareAddressAndKeepsTheEntry)
{
    auto* manager = profile::ProfileManager::getInstance();
    const auto profile = manager->getProfile(std::make_shared<JabberId>(QStringLiteral("bob@velmora.test")));
    manager->removeProfile(std::make_shared<JabberId>(QStringLiteral("bob@velmora.test/phone")));
    EXPECT_EQ(profile->getState(), shared::REMOVED_STATE);
    EXPECT_EQ(manager->getProfile(std::make_shared<JabberId>(QStringLiteral("bob@velmora.test"))), profile);
    manager->removeProfile(std::make_shared<JabberId>(QStringLiteral("nobody@velmora.test")));
}

TEST_F(Profiles, StartupEmptiesTheCacheAndSucceedsAtOnce)
{
    auto* manager = profile::ProfileManager::getInstance();
    const auto before = manager->getProfile(std::make_shared<JabberId>(QStringLiteral("bob@velmora.test")));
    QSignalSpy success(manager, &shared::Manager::notifyStartupSuccess);
    QSignalSpy failure(manager, &shared::Manager::notifyStartupFailure);
    manager->startup();
    EXPECT_EQ(success.count(), 1);
    EXPECT_EQ(failure.count(), 0);
    EXPECT_NE(manager->getProfile(std::make_shared<JabberId>(QStringLiteral("bob@velmora.test"))), before);
}

// ---- refreshes asked for soon: paced batches --------------------------------

struct PacingCase {
    const char* name;
    int profiles;         // users whose refresh is asked for soon, in order
    int refreshedAtOnce;  // of them, the first ones a window then asks for at once
    int removed;          // of them, the last ones removed before their turn
    bool shutDown;        // the manager shuts down before the first turn
    int sentAtOnce;       // requests sent before the event loop turns
    int sentByFirstTurn;  // and by the end of the first turn
    int sentInAll;
};

void PrintTo(const PacingCase& c, std::ostream* os) { *os << c.name; }

class SoonRefreshes : public Profiles, public ::testing::WithParamInterface<PacingCase>
{
};

// What the pacing promises, however fast the machine: the first batch in the
// caller's next turn, later ones each in a turn of its own and never more than
// REFRESH_BATCH, in the order asked for, and each user asked once. How many
// turns a roster takes in a given time is the benchmarks' business.
TEST_P(SoonRefreshes, GoOutOncePerUserInOrderInBatchesOfAHundredATurnAfterTheCallersTurn)
{
    const PacingCase& c = GetParam();
    auto* manager = profile::ProfileManager::getInstance();
    std::vector<std::shared_ptr<shared::ProfileBase>> profiles;
    for (int i = 0; i < c.profiles; ++i) {
        profiles.push_back(manager->getProfile(std::make_shared<JabberId>(QStringLiteral("u%1@velmora.test").arg(i))));
        manager->refreshSoon(profiles.back());
    }
    for (int i = 0; i < c.refreshedAtOnce; ++i)
        profiles.at(i)->refresh();
    for (int i = c.profiles - c.removed; i < c.profiles; ++i)
        manager->removeProfile(profiles.at(i)->getJabberId());
    if (c.shutDown)
        manager->shutdown();
    EXPECT_EQ(channel->sent.size(), c.sentAtOnce);

    // One pass of the event loop at a time, noting what each pass sent: a
    // batch started in one pass is never followed by the next in the same
    // pass, however long it took to send.
    std::vector<int> batches;
    const QDeadlineTimer deadline = test_support::scaledDeadline(5000);
    while ((manager->pendingRefreshCount() > 0 || channel->sent.size() < c.sentInAll) && !deadline.hasExpired()) {
        const int before = channel->sent.size();
        QCoreApplication::processEvents();
        if (channel->sent.size() > before)
            batches.push_back(channel->sent.size() - before);
        QThread::msleep(1);
    }
    if (c.sentByFirstTurn > c.sentAtOnce) {
        ASSERT_FALSE(batches.empty());
        EXPECT_EQ(batches.front(), c.sentByFirstTurn - c.sentAtOnce);
    }
    for (const int batch : batches)
        EXPECT_LE(batch, int(profile::ProfileManager::REFRESH_BATCH));
    // Nothing more follows.
    test_support::waitPeriod(3 * profile::ProfileManager::REFRESH_PAUSE_MS);
    EXPECT_EQ(channel->sent.size(), c.sentInAll);
    EXPECT_EQ(manager->pendingRefreshCount(), 0);

    // The requests of the batches went out in the order the refreshes were
    // asked for (after the ones a window asked for at once), each user once.
    std::map<QString, int> perUser;
    QStringList order;
    for (int i = 0; i < channel->sent.size(); ++i) {
        const QDomElement iq = channel->sent.at(i)->getStanza()->documentElement();
        EXPECT_EQ(iq.attribute(QStringLiteral("type")), QStringLiteral("get"));
        ++perUser[iq.attribute(QStringLiteral("to"))];
        if (i >= c.sentAtOnce)
            order << iq.attribute(QStringLiteral("to"));
    }
    for (const auto& [user, requests] : perUser)
        EXPECT_EQ(requests, 1) << user.toStdString();
    QStringList asked;
    for (int i = c.refreshedAtOnce; i < c.sentInAll; ++i)
        asked << QStringLiteral("u%1@velmora.test").arg(i);
    EXPECT_EQ(order, asked);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, SoonRefreshes,
    ::testing::Values(PacingCase{"AFewGoInOneBatch", 5, 0, 0, false, 0, 5, 5},
                      PacingCase{"ARosterOfThousandsGoesInOrderAtMostAHundredATurn", 2500, 0, 0, false, 0, 100, 2500},
                      PacingCase{"OneMoreThanABatchTakesTwoTurns", 101, 0, 0, false, 0, 100, 101},
                      PacingCase{"OnesAWindowAskedForMeanwhileAreNotAskedAgain", 150, 20, 0, false, 20, 100, 150},
                      PacingCase{"RemovedOnesAreSkipped", 50, 0, 10, false, 0, 40, 40},
                      PacingCase{"ShuttingDownDropsTheWaitingOnes", 50, 0, 0, true, 0, 0, 0}),
    [](const ::testing::TestParamInfo<PacingCase>& info) { return std::string(info.param.name); });

} // namespace
