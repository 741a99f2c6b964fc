// Sleep and wake from logind: PrepareForSleep(true) before the machine
// sleeps, PrepareForSleep(false) after it wakes. Only the signal of the
// name's owner counts. A delay lock, taken at start and again after each
// wake, holds the sleep back until the owner says the sign-out is done.
#pragma once

#include <QDBusUnixFileDescriptor>
#include <QObject>

namespace desktop_ui {

class SleepWatcher : public QObject
{
    Q_OBJECT
public:
    explicit SleepWatcher(QObject* parent = nullptr);
    ~SleepWatcher() override;

    // Whether the system bus answered and the signal is connected.
    bool isWatching() const { return m_watching; }
    bool holdsDelayLock() const { return m_lock.isValid(); }

    // Lets the sleep go on (closes the delay lock), once the work before
    // sleeping is done.
    void releaseDelayLock();

Q_SIGNALS:
    void aboutToSleep();
    void wokenUp();

private Q_SLOTS:
    void onPrepareForSleep(bool start);

private:
    void takeDelayLock();

    bool m_watching = false;
    QDBusUnixFileDescriptor m_lock;
};

} // namespace desktop_ui
