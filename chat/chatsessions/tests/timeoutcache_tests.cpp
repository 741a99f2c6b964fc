// The receipt ids that wait for an acknowledgement: which ids a tick reports
// and in what order, which entry an acknowledgement ends when an id waits
// more than once, and the timer that runs only while ids wait.
#include "chatsessions/notificationtimeoutcache.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

using chatsessions::NotificationTimeoutCache;

namespace {

// Drives the real timer: short tick, clock moved by the test.
class TimeoutCache : public testing::Test
{
protected:
    void SetUp() override
    {
        cache.setClock([this] { return now; });
        cache.setIntervals(1000, 5);
    }
    // Moves the clock and waits for the tick that reports the expired ids.
    QStringList advanceTo(qint64 when, int expected)
    {
        now = when;
        QStringList ids;
        QSignalSpy spy(&cache, &NotificationTimeoutCache::notifyTimeout);
        if (expected > 0) {
            while (spy.count() < expected && spy.wait(test_support::scaled(1000))) {
            }
        } else {
            spy.wait(test_support::scaled(30));
        }
        for (const QList<QVariant>& args : spy)
            ids << args.at(0).toString();
        return ids;
    }
    qint64 now = 0;
    NotificationTimeoutCache cache;
};

TEST_F(TimeoutCache, ReportsExpiredIdsOnceInTheOrderTheyCameAndKeepsTheOthers)
{
    cache.addNotification("a");
    now = 100;
    cache.addNotification("b");
    now = 200;
    cache.addNotification("c");
    EXPECT_EQ(advanceTo(1150, 2), (QStringList{"a", "b"}));
    EXPECT_EQ(cache.size(), 1);
    EXPECT_TRUE(cache.contains("c"));
    EXPECT_FALSE(cache.contains("a"));
    EXPECT_EQ(advanceTo(5000, 1), (QStringList{"c"}));
    EXPECT_EQ(cache.size(), 0);
    EXPECT_FALSE(cache.isTimerRunning());
}

TEST_F(TimeoutCache, AShorterWaitSetLaterStillReportsInArrivalOrder)
{
    cache.addNotification("long");
    cache.setIntervals(100, 5);
    cache.addNotification("short");
    // Only the later id has passed its deadline.
    EXPECT_EQ(advanceTo(150, 1), (QStringList{"short"}));
    EXPECT_TRUE(cache.contains("long"));
    // Both due at once: arrival order, whatever the deadlines.
    cache.addNotification("later");
    EXPECT_EQ(advanceTo(5000, 2), (QStringList{"long", "later"}));
}

TEST_F(TimeoutCache, AnAcknowledgementEndsTheOldestWaitOfItsId)
{
    cache.addNotification("x");
    now = 500;
    cache.addNotification("x");
    cache.addNotification("y");
    EXPECT_TRUE(cache.removeNotification("x"));
    EXPECT_TRUE(cache.contains("x"));
    // The first wait of "x" was ended: nothing is due at its deadline.
    EXPECT_EQ(advanceTo(1200, 0), QStringList());
    EXPECT_EQ(advanceTo(1600, 2), (QStringList{"x", "y"}));
    EXPECT_FALSE(cache.removeNotification("x"));
    EXPECT_FALSE(cache.removeNotification("never"));
}

TEST_F(TimeoutCache, EmptyingForgetsEverythingAndStopsTheTimer)
{
    for (int i = 0; i < 100; ++i)
        cache.addNotification(QString::number(i % 10));
    ASSERT_TRUE(cache.isTimerRunning());
    cache.emptyCache();
    EXPECT_EQ(cache.size(), 0);
    EXPECT_FALSE(cache.contains("3"));
    EXPECT_FALSE(cache.isTimerRunning());
    EXPECT_EQ(advanceTo(5000, 0), QStringList());
    cache.addNotification("again");
    EXPECT_TRUE(cache.isTimerRunning());
    EXPECT_EQ(advanceTo(7000, 1), (QStringList{"again"}));
}

// Many waits, removed in an order unlike their arrival, some twice under one
// id: the cache ends exactly the entries it is asked to and reports the rest.
TEST_F(TimeoutCache, ManyWaitsRemovedOutOfOrderLeaveExactlyTheRest)
{
    const int count = 5000;
    for (int i = 0; i < count; ++i)
        cache.addNotification(QStringLiteral("id-%1").arg(i % (count / 2)));  // each id twice
    ASSERT_EQ(cache.size(), count);
    // Ends one wait of every id whose number is a multiple of 3, newest ids first.
    int ended = 0;
    for (int i = count / 2 - 1; i >= 0; --i) {
        if (i % 3 == 0) {
            ASSERT_TRUE(cache.removeNotification(QStringLiteral("id-%1").arg(i)));
            ++ended;
        }
    }
    EXPECT_EQ(cache.size(), count - ended);
    const QStringList expired = advanceTo(5000, count - ended);
    ASSERT_EQ(expired.size(), count - ended);
    // The ended waits were the first ones of their ids: their second waits
    // remain, in arrival order after every first wait left.
    EXPECT_EQ(expired.first(), "id-1");
    EXPECT_EQ(expired.last(), QStringLiteral("id-%1").arg(count / 2 - 1));
    EXPECT_EQ(expired.count("id-3"), 1);
    EXPECT_EQ(expired.count("id-4"), 2);
    EXPECT_EQ(cache.size(), 0);
}

} // namespace
