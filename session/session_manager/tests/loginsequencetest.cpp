#include "session_manager/loginsequencecontroller.h"

#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>
#include "testsupport.h"

using session_manager::LoginSequenceController;
using session_manager::LoginStep;

namespace {

// A manager standing in for a feature manager: it reports its start as told,
// at once or later, and writes what happens to it in a shared journal.
class StandInManager : public shared::Manager
{
public:
    // AT_ONCE emits from inside startup(), so the controller gets the report before startup() has
    // returned. LATER reports after m_delayMs through a timer, and NEVER_REPORT leaves the step to
    // end by its time-out.
    enum Behaviour { SUCCEED_AT_ONCE, FAIL_AT_ONCE, SUCCEED_LATER, FAIL_LATER, NEVER_REPORT };

    // The journal is not owned. It belongs to the fixture, which declares it before its managers,
    // so it is destroyed after them and stays valid for every call.
    StandInManager(QString name, QStringList* journal, Behaviour behaviour = SUCCEED_AT_ONCE,
                   error_codes::SignInError error = error_codes::OTHER_REFUSAL_ERROR, int delayMs = 5)
        : m_name(std::move(name))
        , m_journal(journal)
        , m_behaviour(behaviour)
        , m_error(error)
        , m_delayMs(delayMs)
    {
    }

    void startup() override
    {
        // The entry is written before any report is emitted, so the journal shows starts in call
        // order even when an at-once report moves the controller straight on to the next step.
        m_journal->append(QStringLiteral("start ") + m_name);
        switch (m_behaviour) {
        case SUCCEED_AT_ONCE:
            Q_EMIT notifyStartupSuccess();
            break;
        case FAIL_AT_ONCE:
            Q_EMIT notifyStartupFailure(m_error);
            break;
        case SUCCEED_LATER:
            // The manager is the timer's context, so a manager destroyed before the delay runs out
            // never emits.
            QTimer::singleShot(m_delayMs, this, [this] { Q_EMIT notifyStartupSuccess(); });
            break;
        case FAIL_LATER:
            QTimer::singleShot(m_delayMs, this, [this] { Q_EMIT notifyStartupFailure(m_error); });
            break;
        case NEVER_REPORT:
            break;
        }
    }
    // Only logging happens here, so the stop entries show the order in which the controller shuts
    // managers down.
    void shutdown() override { m_journal->append(QStringLiteral("stop ") + m_name); }

    // Lets a test change how a manager reacts between two logins without registering it again.
    void setBehaviour(Behaviour behaviour) { m_behaviour = behaviour; }

private:
    QString m_name;
    QStringList* m_journal;
    Behaviour m_behaviour;
    error_codes::SignInError m_error;
    int m_delayMs;
};

class LoginSequence : public testing::Test
{
protected:
    void SetUp() override
    {
        // The registry is static and lives for the whole process, so clearing it here and in
        // TearDown keeps each test's registrations out of the others.
        LoginSequenceController::clearStepManagers();
        // Scaled: stand-ins that report a few milliseconds later must beat
        // it on a loaded machine too.
        LoginStep::TIMEOUT = test_support::scaled(100);
    }
    void TearDown() override
    {
        LoginSequenceController::clearStepManagers();
        // Puts the static back to 30000 ms, so the shortened time-out does not carry over to later
        // suites in the same process.
        LoginStep::TIMEOUT = 30000;
    }

    // One manager per step, named after it; the account manager serves
    // steps 6 and 10 as in the real sequence.
    StandInManager* addManager(int step, StandInManager::Behaviour behaviour = StandInManager::SUCCEED_AT_ONCE,
                               error_codes::SignInError error = error_codes::OTHER_REFUSAL_ERROR,
                               const QString& name = QString(), int delayMs = 5)
    {
        // The name defaults to the step number, giving entries such as "start 5". A custom name
        // tells apart several managers on one step, or the account manager. The fixture's vector
        // owns the manager, and the factory only hands out the raw pointer.
        managers.push_back(std::make_unique<StandInManager>(name.isEmpty() ? QString::number(step) : name, &journal,
                                                            behaviour, error, delayMs));
        StandInManager* manager = managers.back().get();
        // Registering on a step that already has a manager adds another one. The test with four
        // managers on step 3 relies on this.
        LoginSequenceController::registerStepManager(step, [manager] { return manager; });
        return manager;
    }

    // except leaves one step without a manager; the default -1 skips none.
    void addFullSequence(int except = -1)
    {
        for (int step = 0; step < LoginSequenceController::STEP_COUNT; ++step) {
            if (step == except)
                continue;
            // The loop reaches step 6 before step 10, so by then account is set. The lambda reads
            // it when it is called, which gives both steps the same object, started twice.
            if (step == 10)
                LoginSequenceController::registerStepManager(10, [this] { return account; });
            else if (step == 6)
                account = addManager(6, StandInManager::SUCCEED_AT_ONCE, error_codes::OTHER_REFUSAL_ERROR,
                                     QStringLiteral("account"));
            else
                addManager(step);
        }
    }

    // filter keeps the matching entries in journal order, so the start and stop sequences can be
    // compared directly.
    QStringList starts() const { return journal.filter(QStringLiteral("start ")); }
    QStringList stops() const { return journal.filter(QStringLiteral("stop ")); }

    QStringList journal;
    std::vector<std::unique_ptr<StandInManager>> managers;
    StandInManager* account = nullptr;
};

TEST_F(LoginSequence, ManagersReportingAtOnceRunTheWholeSequenceInOneCall)
{
    addFullSequence();
    LoginSequenceController controller;
    QSignalSpy ready(&controller, &LoginSequenceController::notifyLoginReady);
    QSignalSpy ended(&controller, &LoginSequenceController::notifyLoginEnded);
    QSignalSpy failed(&controller, &LoginSequenceController::notifyLoginFailure);
    int startsWhenReady = -1;
    // Counts the starts at the moment notifyLoginReady fires, which shows where the ready signal
    // falls in the sequence.
    QObject::connect(&controller, &LoginSequenceController::notifyLoginReady,
                     [&] { startsWhenReady = starts().size(); });
    // Every manager reports at once, so the whole sequence, up to and including notifyLoginEnded,
    // finishes inside this call and no waiting is needed.
    controller.login();
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(startsWhenReady, 10);  // steps 0 to 9, before step 10 begins
    EXPECT_EQ(starts(), (QStringList{"start 0", "start 1", "start 2", "start 3", "start 4", "start 5",
                                     "start account", "start 7", "start 8", "start 9", "start account",
                                     "start 11", "start 12", "start 13"}));

    // Sign-out shuts everything down, last step first; the account manager twice.
    controller.logout();
    // Shutdown runs in reverse step order, so the account manager appears once for step 10 and
    // once for step 6.
    EXPECT_EQ(stops(), (QStringList{"stop 13", "stop 12", "stop 11", "stop account", "stop 9", "stop 8", "stop 7",
                                    "stop account", "stop 5", "stop 4", "stop 3", "stop 2", "stop 1", "stop 0"}));
}

// Only step 5 has a manager, so the other steps must finish on their own for notifyLoginEnded to
// come out of a single login() call.
TEST_F(LoginSequence, StepsWithoutManagersFinishAtOnce)
{
    addManager(5);
    LoginSequenceController controller;
    QSignalSpy ended(&controller, &LoginSequenceController::notifyLoginEnded);
    controller.login();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(starts(), QStringList{"start 5"});
}

// One row of the parameterized table. signInFails says whether a failure or time-out on this step
// should fail the whole sign-in.
struct StepCase {
    const char* name;
    int step;
    StandInManager::Behaviour behaviour;
    error_codes::SignInError expectedError;  // of the sign-in when the step is a key step
    bool signInFails;
};

// googletest uses this to print the case by its name and not as raw bytes.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class LoginStepOutcome : public LoginSequence, public testing::WithParamInterface<StepCase> {};

// The other steps report later, so the sequence runs through the event loop. The chosen step's
// manager is given ROSTER_ERROR, which is what a reported failure should carry.
TEST_P(LoginStepOutcome, FailsTheSignInOnlyForKeySteps)
{
    const StepCase& c = GetParam();
    for (int step = 0; step < LoginSequenceController::STEP_COUNT; ++step) {
        if (step == c.step)
            addManager(step, c.behaviour, error_codes::ROSTER_ERROR);
        else
            addManager(step, StandInManager::SUCCEED_LATER);
    }
    LoginSequenceController controller;
    QSignalSpy ready(&controller, &LoginSequenceController::notifyLoginReady);
    QSignalSpy ended(&controller, &LoginSequenceController::notifyLoginEnded);
    QSignalSpy failed(&controller, &LoginSequenceController::notifyLoginFailure);
    controller.login();
    // Waits for either outcome, because which one arrives depends on the case.
    ASSERT_TRUE(test_support::waitUntil([&] { return ended.count() + failed.count() > 0; }));
    if (c.signInFails) {
        ASSERT_EQ(failed.count(), 1);
        // A failing manager's error comes through unchanged, while a step that times out gives
        // LOGIN_SEQUENCE_ERROR.
        EXPECT_EQ(failed.at(0).at(0).value<error_codes::SignInError>(), c.expectedError);
        EXPECT_EQ(ready.count(), 0);
        // Each step from 0 has one manager, so a failure at step 5 leaves six starts: 0 through 5.
        EXPECT_EQ(starts().size(), c.step + 1);  // nothing after the failed step starts
        // Gives a late notifyLoginEnded time to show up before the check that none came.
        test_support::waitPeriod(50);
        EXPECT_EQ(ended.count(), 0);
        controller.logout();
        QStringList expected;
        // The failed step is shut down too, followed by every earlier step in reverse. For step 5
        // that gives stop 5 down to stop 0.
        for (int step = c.step; step >= 0; --step)
            expected << QStringLiteral("stop %1").arg(step);
        EXPECT_EQ(stops(), expected);
    } else {
        EXPECT_EQ(failed.count(), 0);
        EXPECT_EQ(ready.count(), 1);
        EXPECT_EQ(ended.count(), 1);
        EXPECT_EQ(starts().size(), LoginSequenceController::STEP_COUNT);
    }
}

// In these cases, failures or time-outs on steps 1, 5 and 8 fail the sign-in, while those on steps
// 2, 4, 9 and 13 let it end normally.
INSTANTIATE_TEST_SUITE_P(
    Steps, LoginStepOutcome,
    testing::Values(StepCase{"key_step_fails", 5, StandInManager::FAIL_LATER, error_codes::ROSTER_ERROR, true},
                    StepCase{"key_step_fails_at_once", 1, StandInManager::FAIL_AT_ONCE, error_codes::ROSTER_ERROR, true},
                    StepCase{"key_step_times_out", 8, StandInManager::NEVER_REPORT,
                             error_codes::LOGIN_SEQUENCE_ERROR, true},
                    StepCase{"ordinary_step_fails", 4, StandInManager::FAIL_LATER, error_codes::ROSTER_ERROR, false},
                    StepCase{"ordinary_step_times_out", 2, StandInManager::NEVER_REPORT,
                             error_codes::LOGIN_SEQUENCE_ERROR, false},
                    StepCase{"ready_step_fails", 9, StandInManager::FAIL_AT_ONCE, error_codes::ROSTER_ERROR, false},
                    StepCase{"late_step_fails", 13, StandInManager::FAIL_LATER, error_codes::ROSTER_ERROR, false}),
    [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// Step 3 has four managers reporting at 5, 10, 20 and 40 ms. The sign-in fails only after "d"
// reports at 40 ms, and it carries PROFILE_ERROR from "c", the last failure to arrive, not
// ACCOUNT_DATA_ERROR from "b".
TEST_F(LoginSequence, AStepWaitsForAllItsManagersAndReportsTheLastFailureAfterTheLastReport)
{
    addManager(3, StandInManager::SUCCEED_LATER, error_codes::OTHER_REFUSAL_ERROR, QStringLiteral("a"), 5);
    addManager(3, StandInManager::FAIL_LATER, error_codes::ACCOUNT_DATA_ERROR, QStringLiteral("b"), 10);
    addManager(3, StandInManager::FAIL_LATER, error_codes::PROFILE_ERROR, QStringLiteral("c"), 20);
    StandInManager* last =
        addManager(3, StandInManager::SUCCEED_LATER, error_codes::OTHER_REFUSAL_ERROR, QStringLiteral("d"), 40);
    // Created before login(), so the count also covers a report from "d" that lands before the
    // failure.
    QSignalSpy lastReported(last, &shared::Manager::notifyStartupSuccess);
    LoginSequenceController controller;
    QSignalSpy failed(&controller, &LoginSequenceController::notifyLoginFailure);
    int reportsWhenFailed = -1;
    // Records how many reports "d" had made when the failure fired; 1 means the controller waited
    // for it.
    QObject::connect(&controller, &LoginSequenceController::notifyLoginFailure,
                     [&] { reportsWhenFailed = int(lastReported.count()); });
    controller.login();
    ASSERT_TRUE(test_support::waitUntil([&] { return failed.count() == 1; }));
    EXPECT_EQ(reportsWhenFailed, 1);  // not before "d" reported
    EXPECT_EQ(failed.at(0).at(0).value<error_codes::SignInError>(), error_codes::PROFILE_ERROR);
}

TEST_F(LoginSequence, AReportAfterTheTimeOutIsNotCounted)
{
    StandInManager* slow = addManager(2, StandInManager::SUCCEED_LATER, error_codes::OTHER_REFUSAL_ERROR,
                                      QStringLiteral("slow"), 2 * LoginStep::TIMEOUT);
    QSignalSpy lateReport(slow, &shared::Manager::notifyStartupSuccess);
    addManager(3);
    LoginSequenceController controller;
    QSignalSpy ended(&controller, &LoginSequenceController::notifyLoginEnded);
    controller.login();
    ASSERT_TRUE(test_support::waitUntil([&] { return ended.count() == 1; }));
    // The step has already timed out and step 3 has run. This report must not end the sequence
    // again or restart anything.
    ASSERT_TRUE(test_support::waitUntil([&] { return lateReport.count() == 1; }));  // the late report arrives
    // Gives any reaction to the late report time to appear before ended is counted again.
    test_support::processEventsFor(20);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(starts(), (QStringList{"start slow", "start 3"}));
}

TEST_F(LoginSequence, ASecondLoginAfterLogoutStartsAgainAtStepZero)
{
    addManager(0);
    // Never reports, so the first login stays on step 5 and step 7 is never reached.
    StandInManager* roster = addManager(5, StandInManager::NEVER_REPORT);
    addManager(7);
    LoginSequenceController controller;
    QSignalSpy ended(&controller, &LoginSequenceController::notifyLoginEnded);
    controller.login();
    controller.login();  // refused while running
    EXPECT_EQ(starts(), (QStringList{"start 0", "start 5"}));
    controller.logout();
    // Only steps that started are shut down, so step 7 gets no stop.
    EXPECT_EQ(stops(), (QStringList{"stop 5", "stop 0"}));

    journal.clear();
    // On the second run step 5 reports at once, so the new sequence finishes inside login().
    roster->setBehaviour(StandInManager::SUCCEED_AT_ONCE);
    controller.login();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(starts(), (QStringList{"start 0", "start 5", "start 7"}));
    test_support::waitPeriod(150);  // the first sequence's timer is gone with its steps
    EXPECT_EQ(ended.count(), 1);
}

// The listener logs out after steps 0 to 9 have started. Step 10 must never begin and
// notifyLoginEnded must not fire, while each of the ten started managers is stopped once.
TEST_F(LoginSequence, LogoutFromAReadyListenerStopsTheSequence)
{
    addFullSequence();
    LoginSequenceController controller;
    QSignalSpy ended(&controller, &LoginSequenceController::notifyLoginEnded);
    QObject::connect(&controller, &LoginSequenceController::notifyLoginReady, [&] { controller.logout(); });
    controller.login();
    EXPECT_EQ(ended.count(), 0);
    EXPECT_EQ(starts().size(), 10);
    EXPECT_EQ(stops().size(), 10);
}

} // namespace
