/*
 * Checks that a manager reports a failed start by signal after startup() has returned, and that
 * the SignInError argument survives a queued connection, which depends on the meta-type
 * registration in the Manager constructor. The test manager takes its recursive mutex twice within
 * one call, which a non-recursive mutex would deadlock on. It fails from a 1 ms timer, so no
 * signal can arrive while startup() runs.
 */
#include "shared/manager.h"

#include <QMutexLocker>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>
#include "testsupport.h"

namespace {

// A manager that fails its start later, from a timer, as a real one does
// when its first request is answered.
class LateFailingManager : public shared::Manager
{
public:
    void startup() override
    {
        QMutexLocker outer(&m_mutex);
        QMutexLocker inner(&m_mutex);  // recursive: a public operation may call another
        QTimer::singleShot(1, this, [this] { Q_EMIT notifyStartupFailure(error_codes::ROSTER_ERROR); });
    }
    void shutdown() override { ++shutdowns; }
    int shutdowns = 0;
};

TEST(Manager, ReportsStartOutcomeBySignalAcrossQueuedConnections)
{
    LateFailingManager manager;
    EXPECT_EQ(manager.parent(), nullptr);
    // The class name is the base's because the test class has no Q_OBJECT of its own.
    EXPECT_STREQ(manager.metaObject()->className(), "shared::Manager");
    QSignalSpy failures(&manager, &shared::Manager::notifyStartupFailure);
    QSignalSpy successes(&manager, &shared::Manager::notifyStartupSuccess);
    error_codes::SignInError received = error_codes::AUTHENTICATION_ERROR;
    QObject receiver;
    QObject::connect(&manager, &shared::Manager::notifyStartupFailure, &receiver,
                     [&](error_codes::SignInError error) { received = error; }, Qt::QueuedConnection);
    manager.startup();
    // The code is stored only by the queued lambda, so success here means the argument crossed the
    // queue intact.
    ASSERT_TRUE(test_support::waitUntil([&] { return received == error_codes::ROSTER_ERROR; }));
    EXPECT_EQ(failures.count(), 1);
    EXPECT_EQ(successes.count(), 0);
    EXPECT_EQ(failures.at(0).at(0).value<error_codes::SignInError>(), error_codes::ROSTER_ERROR);
    manager.shutdown();
    EXPECT_EQ(manager.shutdowns, 1);
}

} // namespace
