// SIGTERM, carried from the signal handler through a socket pair into the
// event loop as a signal (installed on first use).
#pragma once

#include <QObject>

namespace desktop_ui {

class TerminationRelay : public QObject
{
    Q_OBJECT
public:
    static TerminationRelay* instance();

Q_SIGNALS:
    void terminationRequested();

private:
    TerminationRelay();
    static void onSignal(int);
    static int s_fds[2];
};

} // namespace desktop_ui
