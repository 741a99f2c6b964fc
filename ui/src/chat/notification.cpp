/*
 * Blinks one widget. setNotification(true) jumps to phase 1 and starts the timer, and each tick
 * moves one phase on. Phase 7 or switching off stops the timer. Each change writes the phase's
 * name to the widget's property and applies the style again to the widget and its children.
 */
#include "ui/chat/notification.h"

#include <QStyle>
#include <QTimerEvent>
#include <QWidget>

#include "logging/logmanager.h"

namespace desktop_ui {

namespace {

// Read when a blink starts, so setStepInterval affects later blinks only.
int g_stepInterval = Notification::NOTIFICATION_TIME;

// Phase 0 gives "none" and 1 gives "bright"; after that even phases give "regular" and odd ones
// "notification", so phase 7 ends lit.
QString phaseValue(int phase)
{
    if (phase <= 0)
        return QStringLiteral("none");
    if (phase == 1)
        return QStringLiteral("bright");
    return phase % 2 == 0 ? QStringLiteral("regular") : QStringLiteral("notification");
}

} // namespace

void applyStyleSheetAgain(QWidget* widget)
{
    if (!widget)
        return;
    QList<QWidget*> widgets{widget};
    widgets << widget->findChildren<QWidget*>();
    // Children are included because style rules may select them through a property of their
    // ancestor.
    for (QWidget* each : std::as_const(widgets)) {
        QStyle* style = each->style();
        style->unpolish(each);
        style->polish(each);
        each->update();
    }
}

Notification::Notification(QWidget* widget)
    : QObject(widget)
    , m_widget(widget)
{
    LOG_ENTRY(MEMORY) << "Notification";
    if (m_widget)
        m_widget->setProperty(NOTIFICATION_PROPERTY, phaseValue(0));
}

Notification::~Notification()
{
    LOG_ENTRY(MEMORY) << "~Notification";
    stopTimer();
}

void Notification::setStepInterval(int ms)
{
    g_stepInterval = ms > 0 ? ms : NOTIFICATION_TIME;
}

int Notification::stepInterval()
{
    return g_stepInterval;
}

bool Notification::setNotification(bool on)
{
    // Switching on twice does not restart the blink.
    if (m_notificationOn == on)
        return false;
    m_notificationOn = on;
    setStep(on ? 1 : 0);
    return true;
}

void Notification::timerEvent(QTimerEvent* event)
{
    // Events from other timers, or one still queued after stopTimer, are ignored.
    if (event->timerId() != m_timerId || m_timerId == -1)
        return;
    setStep(m_step + 1);
}

void Notification::setStep(int phase)
{
    if (phase == m_step)
        return;
    m_step = phase;
    // Phase 0 comes from switching off and phase 7 ends the blink; either one stops the timer.
    if (phase == 0 || phase == NOTIFICATION_PHASES)
        stopTimer();
    if (phase == 1)
        initTimer();
    setNotificationProperty();
}

void Notification::setNotificationProperty()
{
    if (!m_widget)
        return;
    m_widget->setProperty(NOTIFICATION_PROPERTY, phaseValue(m_step));
    applyStyleSheetAgain(m_widget);
}

void Notification::initTimer()
{
    stopTimer();
    // Any running timer is stopped first, so only one timer drives the steps.
    m_timerId = startTimer(g_stepInterval);
}

void Notification::stopTimer()
{
    if (m_timerId == -1)
        return;
    killTimer(m_timerId);
    m_timerId = -1;
}

} // namespace desktop_ui
