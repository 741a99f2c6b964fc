// Base of every service manager: started with startup(), stopped with
// shutdown(), reporting the outcome of its start with one of two signals.
// The login sequence connects both signals of the managers of one step and
// waits for one from each. Each concrete manager is a singleton of its own.
#pragma once

#include "error_codes/errorcodes.h"

#include <QObject>
#include <QRecursiveMutex>
#include <QString>

namespace shared {

class Manager : public QObject
{
    Q_OBJECT
public:
    Manager();

    virtual void startup() = 0;
    virtual void shutdown() = 0;

Q_SIGNALS:
    void notifyStartupSuccess();
    void notifyStartupFailure(error_codes::SignInError error);

protected Q_SLOTS:
    virtual void onSessionInterrupted(QString message);
    virtual void onSessionRestored();

protected:
    // Guards the public operations of the concrete manager; the base never
    // locks it.
    QRecursiveMutex m_mutex;
};

} // namespace shared
