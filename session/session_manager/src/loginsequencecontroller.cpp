/*
 * Runs the login as an ordered list of steps, each a LoginStep that starts its managers and waits
 * for every one to report. LoginSequenceController builds the steps from a process-wide registry
 * of manager getters at each login, starts them one at a time and moves on when a step reports. A
 * failing step whose index isKeyStep accepts ends the sequence; any other failure is passed over.
 * m_running and m_current track the sequence under way and screen out reports that no longer
 * belong to it.
 */
#include "loginsequencecontroller.h"

#include "logging/logmanager.h"

#include <QMap>
#include <QMutexLocker>
#include <QTimerEvent>

namespace session_manager {

// Each step gives its managers 30 s in all to report, counted from startup.
int LoginStep::TIMEOUT = 30000;

LoginStep::LoginStep(int step, bool key)
    : m_step(step)
    , m_key(key)
{
}

LoginStep::LoginStep(int step, bool key, shared::Manager* manager)
    : LoginStep(step, key)
{
    if (manager)
        m_managers.append(manager);
}

LoginStep::~LoginStep()
{
    stopTimer();
}

void LoginStep::addManager(shared::Manager& manager)
{
    m_managers.append(&manager);
}

void LoginStep::stopTimer()
{
    if (m_timer != 0) {
        killTimer(m_timer);
        m_timer = 0;
    }
}

void LoginStep::startup()
{
    LOG_ENTRY(DEBUG) << "LoginStep: starting step: " << m_step;
    // Counters are reset so a step can be started again after an earlier run.
    m_results = 0;
    m_allSucceeded = true;
    stopTimer();
    if (m_managers.isEmpty()) {
        // Nothing to wait for: the step is done at once.
        Q_EMIT notifyReady();
        return;
    }
    m_timer = startTimer(TIMEOUT);
    // A copy: a manager's report may lead to a new sequence replacing this one.
    const QList<shared::Manager*> managers = m_managers;
    for (shared::Manager* manager : managers) {
        connectSignals(manager);
        if (manager)
            manager->startup();
    }
}

void LoginStep::shutdown()
{
    stopTimer();
    for (shared::Manager* manager : m_managers) {
        if (manager)
            manager->shutdown();
    }
}

void LoginStep::connectSignals(shared::Manager* manager)
{
    if (!manager) {
        LOG_ENTRY(ERROR) << "LoginStep::connectSignals: manager is null";
        return;
    }
    connect(manager, &shared::Manager::notifyStartupSuccess, this, &LoginStep::onStartupSuccess,
            Qt::UniqueConnection);
    connect(manager, &shared::Manager::notifyStartupFailure, this, &LoginStep::onStartupFailure,
            Qt::UniqueConnection);
}

void LoginStep::disconnectSignals(shared::Manager* manager)
{
    if (!manager) {
        LOG_ENTRY(ERROR) << "LoginStep::disconnectSignals: manager could not be created, dynamic cast error";
        return;
    }
    disconnect(manager, &shared::Manager::notifyStartupSuccess, this, &LoginStep::onStartupSuccess);
    disconnect(manager, &shared::Manager::notifyStartupFailure, this, &LoginStep::onStartupFailure);
}

// Disconnecting first makes a manager that reports twice count only once toward m_results.
void LoginStep::onStartupSuccess()
{
    shared::Manager* manager = qobject_cast<shared::Manager*>(sender());
    disconnectSignals(manager);
    LOG_ENTRY(INFO) << "onStartupSuccess" << ": Manager "
                    << (manager ? QString::fromLatin1(manager->metaObject()->className()) : QString())
                    << " started successfully";
    processResult();
}

void LoginStep::onStartupFailure(error_codes::SignInError error)
{
    // Only the last failure's error is kept; the step waits for every manager before reporting.
    // With three managers and one failing, notifyFailure carries that error after the third
    // report.
    m_allSucceeded = false;
    m_lastError = error;
    disconnectSignals(qobject_cast<shared::Manager*>(sender()));
    processResult();
}

void LoginStep::processResult()
{
    ++m_results;
    // The step is finished only when the report count reaches the number of managers, successes
    // and failures together.
    if (m_results != m_managers.size())
        return;
    stopTimer();
    if (m_allSucceeded) {
        Q_EMIT notifyReady();
    } else {
        LOG_ENTRY(ERROR) << "LoginStep::processResult step failed to execute step: " << m_step;
        Q_EMIT notifyFailure(m_lastError);
    }
}

void LoginStep::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer)
        return;
    LOG_ENTRY(ERROR) << "LoginStep::timerEvent TIMEOUT WHEN STARTING MANAGER!! step: " << m_step;
    stopTimer();
    // Managers are disconnected but not shut down, so a late report cannot count toward a finished
    // step.
    for (shared::Manager* manager : m_managers)
        disconnectSignals(manager);
    Q_EMIT notifyFailure(error_codes::LOGIN_SEQUENCE_ERROR);
}

// ---- controller -----------------------------------------------------------------

namespace {

// A function-local static: one registry shared by every controller, filled before a login and read
// at each one.
QMap<int, QList<LoginSequenceController::ManagerGetter>>& stepManagers()
{
    static QMap<int, QList<LoginSequenceController::ManagerGetter>> registry;
    return registry;
}

bool isKeyStep(int step)
{
    return step == 1 || step == 3 || step == 5 || step == 8;
}

} // namespace

LoginSequenceController::LoginSequenceController()
{
    qRegisterMetaType<error_codes::SignInError>();
}

LoginSequenceController::~LoginSequenceController() = default;

void LoginSequenceController::registerStepManager(int step, ManagerGetter getter)
{
    // Out-of-range steps and empty getters are rejected, so the registry only holds steps that
    // initSteps will build.
    if (step < 0 || step >= STEP_COUNT || !getter) {
        LOG_ENTRY(ERROR) << "LoginSequenceController: no step " << step << " to register a manager for";
        return;
    }
    stepManagers()[step].append(std::move(getter));
}

void LoginSequenceController::clearStepManagers()
{
    stepManagers().clear();
}

void LoginSequenceController::addLoginStep(int step, bool key)
{
    auto loginStep = std::make_shared<LoginStep>(step, key);
    // Getters run at each login, so a manager that does not exist yet is logged and skipped for
    // this sequence only. A step with no managers becomes ready at once.
    for (const ManagerGetter& getter : stepManagers().value(step)) {
        shared::Manager* manager = getter();
        if (manager)
            loginStep->addManager(*manager);
        else
            LOG_ENTRY(ERROR) << "LoginSequenceController: a manager of step " << step << " does not exist";
    }
    m_steps.append(loginStep);
}

void LoginSequenceController::initSteps()
{
    // One step is made for every index from 0 to STEP_COUNT - 1, whether or not any manager is
    // registered for it.
    m_steps.clear();
    for (int step = 0; step < STEP_COUNT; ++step)
        addLoginStep(step, isKeyStep(step));
}

void LoginSequenceController::login()
{
    QMutexLocker locker(&m_mutex);
    if (m_running) {
        LOG_ENTRY(ERROR) << "LoginSequenceController::login() potential call in the middle of a login sequence";
        return;
    }
    LOG_ENTRY(INFO) << "LoginSequenceController::login() starting login sequence";
    // The steps of the last sequence are gone from here on; keep them alive
    // until this call returns, in case one of them is still reporting.
    const QVector<std::shared_ptr<LoginStep>> previous = m_steps;
    initSteps();
    // executeNextStep increments first, so -1 makes step 0 the first to start.
    m_current = -1;
    m_running = true;
    executeNextStep();
}

void LoginSequenceController::executeNextStep()
{
    // The ready signal goes out after the step at READY_STEP has finished and before the next one
    // starts.
    if (m_current == READY_STEP)
        Q_EMIT notifyLoginReady();
    if (!m_running)
        return;  // a listener of the ready signal ended the sequence
    if (m_current + 1 < m_steps.size()) {
        ++m_current;
        connectSignals();
        // Held here: a listener may start a new sequence from inside.
        const std::shared_ptr<LoginStep> step = m_steps.at(m_current);
        step->startup();
    } else {
        LOG_ENTRY(INFO) << "LoginSequenceController::executeNextStep All managers are started up";
        m_running = false;
        Q_EMIT notifyLoginEnded();
    }
}

void LoginSequenceController::onStepReady()
{
    QMutexLocker locker(&m_mutex);
    // Reports from steps of an earlier sequence, or from a step no longer current, are ignored.
    if (!m_running || sender() != m_steps.value(m_current).get())
        return;
    disconnectSignals();
    executeNextStep();
}

void LoginSequenceController::onStepFailure(error_codes::SignInError error)
{
    QMutexLocker locker(&m_mutex);
    if (!m_running || m_current == -1)
        return;
    disconnectSignals();
    if (m_steps.at(m_current)->isKey()) {
        LOG_ENTRY(ERROR) << "LoginSequenceController::onStepFailure A KEY STEP FAILED starting up!";
        m_running = false;
        Q_EMIT notifyLoginFailure(error);
        return;
    }
    // A non-key step's failure does not stop the sequence; the next step starts as after success.
    executeNextStep();
}

void LoginSequenceController::connectSignals()
{
    // No step is current before the first start or past the end, so there is nothing to connect.
    if (m_current < 0 || m_current >= m_steps.size())
        return;
    LoginStep* step = m_steps.at(m_current).get();
    connect(step, &LoginStep::notifyReady, this, &LoginSequenceController::onStepReady);
    connect(step, &LoginStep::notifyFailure, this, &LoginSequenceController::onStepFailure);
}

void LoginSequenceController::disconnectSignals()
{
    if (m_current < 0 || m_current >= m_steps.size())
        return;
    LoginStep* step = m_steps.at(m_current).get();
    disconnect(step, &LoginStep::notifyReady, this, &LoginSequenceController::onStepReady);
    disconnect(step, &LoginStep::notifyFailure, this, &LoginSequenceController::onStepFailure);
}

void LoginSequenceController::logout()
{
    QMutexLocker locker(&m_mutex);
    LOG_ENTRY(INFO) << "LoginSequenceController::logout() stoping login sequence";
    if (m_running) {
        disconnectSignals();
        m_running = false;
    }
    // Steps shut down in the reverse order of their startup, from the current one back to step 0;
    // steps never started are left alone.
    for (int step = m_current; step >= 0; --step) {
        if (step < m_steps.size())
            m_steps.at(step)->shutdown();
        m_current = step - 1;
    }
    // Leaves the controller with no current step, also when logout runs before any login.
    m_current = -1;
}

} // namespace session_manager
