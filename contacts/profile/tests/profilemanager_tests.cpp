// One profile per user for the signed-in period, on the command bus with a
// stand-in connection.
#include "fakechannel.h"
#include "stanzatesting.h"

#include "command_processor/commandprocessor.h"
#include "object_library/jabberid.h"
#include "profile/profilemanager.h"
#include "roster_presence/translatorgroups.h"
#include "shared_holders/profilebase.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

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

} // namespace
