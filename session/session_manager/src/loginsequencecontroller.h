// The ordered start of every feature manager once the XMPP session is up.
//
// Fourteen numbered steps run one after another; the managers of one step
// start together and the next step begins when each has reported. A failed
// key step (1, 3, 5, 8) fails the sign-in; any other failed step is passed
// over. When step 9 has finished the session counts as ready while steps 10
// to 13 go on. At sign-out the started steps shut down, last first.
//
// The managers live in layers above this one, so each registers the getter
// of its singleton for its step at start-up (registerStepManager); a step
// nobody registered for finishes at once.
#pragma once

#include "error_codes/errorcodes.h"
#include "shared/manager.h"

#include <QList>
#include <QObject>
#include <QRecursiveMutex>
#include <QVector>

#include <functional>
#include <memory>

namespace session_manager {

// One step: its managers, whether it is a key step, and its time-out.
class LoginStep : public QObject
{
    Q_OBJECT
public:
    LoginStep(int step, bool key);
    LoginStep(int step, bool key, shared::Manager* manager);
    ~LoginStep() override;

    void addManager(shared::Manager& manager);
    void startup();
    void shutdown();

    int getStep() const { return m_step; }
    bool isKey() const { return m_key; }

    // The time one step may take (30000 ms; shorter in tests).
    static int TIMEOUT;

Q_SIGNALS:
    void notifyReady();
    void notifyFailure(error_codes::SignInError error);

private Q_SLOTS:
    void onStartupSuccess();
    void onStartupFailure(error_codes::SignInError error);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void connectSignals(shared::Manager* manager);
    void disconnectSignals(shared::Manager* manager);
    void processResult();
    void stopTimer();

    QList<shared::Manager*> m_managers;
    int m_step;
    bool m_key;
    int m_results = 0;
    bool m_allSucceeded = true;
    int m_timer = 0;
    error_codes::SignInError m_lastError = error_codes::AUTHENTICATION_ERROR;
};

class LoginSequenceController : public QObject
{
    Q_OBJECT
public:
    using ManagerGetter = std::function<shared::Manager*()>;

    LoginSequenceController();
    ~LoginSequenceController() override;

    void login();
    void logout();

    // Adds a manager to a step (0 to 13) of every later sequence, after the
    // ones registered before it. The getter is asked at each login.
    static void registerStepManager(int step, ManagerGetter getter);
    static void clearStepManagers();

    static constexpr int STEP_COUNT = 14;
    static constexpr int READY_STEP = 9;

Q_SIGNALS:
    void notifyLoginReady();
    void notifyLoginFailure(error_codes::SignInError error);
    void notifyLoginEnded();

private Q_SLOTS:
    void onStepReady();
    void onStepFailure(error_codes::SignInError error);

private:
    void initSteps();
    void addLoginStep(int step, bool key);
    void executeNextStep();
    void connectSignals();
    void disconnectSignals();

    int m_current = -1;
    bool m_running = false;
    QRecursiveMutex m_mutex;
    QVector<std::shared_ptr<LoginStep>> m_steps;
};

} // namespace session_manager
