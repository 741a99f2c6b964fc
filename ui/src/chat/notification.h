// Makes one widget blink to draw the user's attention: a dynamic property of
// the widget ("notification") steps through "bright", then "regular" and
// "notification" by turns on a timer, and the widget's style is applied
// again after every step so that style-sheet rules keyed on the value give
// each phase its look. The blink ends lit ("notification") and stays so
// until the notification is switched off ("none").
#pragma once

#include <QObject>
#include <QPointer>

class QTimerEvent;
class QWidget;

namespace desktop_ui {

// Applies the style sheet again to the widget and everything inside it, so
// that rules on a property it just changed (on it or on an ancestor) hold.
void applyStyleSheetAgain(QWidget* widget);

class Notification : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* NOTIFICATION_PROPERTY = "notification";
    // The last phase: reaching it stops the timer.
    static constexpr int NOTIFICATION_PHASES = 7;
    // Milliseconds from one phase to the next.
    static constexpr int NOTIFICATION_TIME = 500;

    // A child of the widget, destroyed with it.
    explicit Notification(QWidget* widget);
    ~Notification() override;

    // False, changing nothing, when the notification already is in that state.
    bool setNotification(bool on);
    bool startNotification() { return setNotification(true); }
    bool stopNotification() { return setNotification(false); }
    bool isNotificationOn() const { return m_notificationOn; }

    // The step interval of the notifications started from now on (for tests).
    static void setStepInterval(int ms);
    static int stepInterval();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void setStep(int phase);
    void setNotificationProperty();
    void initTimer();
    void stopTimer();

    int m_timerId = -1;
    int m_step = 0;
    bool m_notificationOn = false;
    QPointer<QWidget> m_widget;
};

} // namespace desktop_ui
