/*
 * Checks the dispatcher's removal and delivery rules using counting receivers, and checks the
 * cache's offering, expiry and size bound using short timings.
 */
#include "command_processor/commandcache.h"
#include "command_processor/commanddispatcher.h"

#include <gtest/gtest.h>
#include "testsupport.h"

#include <functional>

using namespace command_library;
using command_processor::CommandCache;
using command_processor::CommandDispatcher;

namespace {

const int ANY_JID = -1;
const int USER = object_library::JabberId::JID_USER_WITH_RESOURCE;

// Counts its calls and runs an optional action, which can change registrations from inside a
// delivery.
class Receiver : public command_processor::ProcessCommandFunctor
{
public:
    explicit Receiver(std::function<void()> action = {}) : action(std::move(action)) {}
    void operator()(std::shared_ptr<Command>) override
    {
        ++calls;
        if (action)
            action();
    }
    int calls = 0;
    std::function<void()> action;
};

TEST(CommandDispatcher, UnregisterRemovesOnlyThatReceiverUnderThatKey)
{
    CommandDispatcher dispatcher;
    auto receiver = std::make_shared<Receiver>();
    // On an empty map the call returns false without trying to remove anything.
    EXPECT_FALSE(dispatcher.unregisterFunctor(receiver, CHAT_MESSAGE, USER));
    dispatcher.registerFunctor(receiver, CHAT_MESSAGE, USER);
    // Registered twice under one key: delivery calls it twice, and a single unregister removes
    // both.
    dispatcher.registerFunctor(receiver, CHAT_MESSAGE, USER);
    // Neither the same receiver under another key nor another receiver under this key matches, so
    // nothing is removed.
    EXPECT_FALSE(dispatcher.unregisterFunctor(receiver, CHAT_MESSAGE, ANY_JID));
    EXPECT_FALSE(dispatcher.unregisterFunctor(std::make_shared<Receiver>(), CHAT_MESSAGE, USER));
    dispatcher.dispatchCommand(CommandDispatcher::RegistrationRule{CHAT_MESSAGE, USER}, std::make_shared<Command>(CHAT_MESSAGE));
    EXPECT_EQ(receiver->calls, 2);
    EXPECT_TRUE(dispatcher.unregisterFunctor(receiver, CHAT_MESSAGE, USER));
    // Both registrations went in the one unregister, so nobody is left to call.
    EXPECT_FALSE(dispatcher.dispatchCommand(CommandDispatcher::RegistrationRule{CHAT_MESSAGE, USER},
                                            std::make_shared<Command>(CHAT_MESSAGE)));
}

TEST(CommandDispatcher, AReceiverThatLeavesDuringDeliveryDoesNotStopTheOthers)
{
    CommandDispatcher dispatcher;
    auto last = std::make_shared<Receiver>();
    std::shared_ptr<Receiver> leaving;
    leaving = std::make_shared<Receiver>([&] {
        dispatcher.unregisterFunctor(leaving, GET_ROSTER, ANY_JID);
        dispatcher.unregisterFunctor(last, GET_ROSTER, ANY_JID);
    });
    // leaving is registered last and so is called first. It removes itself and last, yet last
    // still runs because delivery uses the copy taken before the calls.
    dispatcher.registerFunctor(last, GET_ROSTER, ANY_JID);
    dispatcher.registerFunctor(leaving, GET_ROSTER, ANY_JID);
    EXPECT_TRUE(dispatcher.dispatchCommand(std::make_shared<Command>(GET_ROSTER)));
    EXPECT_EQ(leaving->calls, 1);
    EXPECT_EQ(last->calls, 1);
    // Both receivers are gone, so the second delivery finds nobody.
    EXPECT_FALSE(dispatcher.dispatchCommand(std::make_shared<Command>(GET_ROSTER)));
}

class CommandCacheTest : public ::testing::Test
{
protected:
    // A command's time in the cache scales: the cases that wait for it to be
    // offered must not see it dropped on a loaded machine.
    CommandCacheTest() { cache.setTiming(10, test_support::scaled(120)); }
    // Declared before the cache, so it exists when the cache takes its reference.
    CommandDispatcher dispatcher;
    CommandCache cache{dispatcher};
};

TEST_F(CommandCacheTest, ALateReceiverGetsTheCommandOnTheNextTick)
{
    cache.addCommand(std::make_shared<Command>(NORMAL_MESSAGE));
    EXPECT_TRUE(cache.isTimerRunning());
    // 30 ms covers several 10 ms ticks but stays under the time to live, so the untaken command is
    // still there.
    test_support::processEventsFor(30);
    EXPECT_EQ(cache.count(), 1);
    auto receiver = std::make_shared<Receiver>();
    dispatcher.registerFunctor(receiver, NORMAL_MESSAGE, ANY_JID);
    // The next tick offers the command to the new receiver, and the test expects the emptied cache
    // to stop its timer.
    ASSERT_TRUE(test_support::waitUntil([&] { return receiver->calls == 1; }, 2000));
    EXPECT_EQ(cache.count(), 0);
    EXPECT_FALSE(cache.isTimerRunning());
}

TEST_F(CommandCacheTest, ACommandNobodyTakesIsDroppedAfterItsTime)
{
    cache.addCommand(std::make_shared<Command>(NORMAL_MESSAGE));
    // With nobody registered, the command expires after its time to live and the timer stops.
    ASSERT_TRUE(test_support::waitUntil([&] { return cache.count() == 0; }, 2000));
    EXPECT_FALSE(cache.isTimerRunning());
}

TEST_F(CommandCacheTest, IsBoundedAndEmptiesWithoutOffering)
{
    auto receiver = std::make_shared<Receiver>();
    // Five more than the bound are added; the cache keeps only MAX_PENDING_COMMANDS.
    for (int i = 0; i < CommandCache::MAX_PENDING_COMMANDS + 5; ++i)
        cache.addCommand(std::make_shared<Command>(NORMAL_MESSAGE));
    EXPECT_EQ(cache.count(), CommandCache::MAX_PENDING_COMMANDS);
    cache.emptyCache();
    EXPECT_EQ(cache.count(), 0);
    EXPECT_FALSE(cache.isTimerRunning());
    dispatcher.registerFunctor(receiver, NORMAL_MESSAGE, ANY_JID);
    // Several ticks pass with a receiver present, and it gets nothing because emptying dropped the
    // commands without offering them.
    test_support::waitPeriod(30);
    EXPECT_EQ(receiver->calls, 0);
    cache.emptyCache();
}

} // namespace
