/*
 * Runs a private D-Bus daemon and a Python stub on it. start launches the daemon, reads its
 * address, exports it as the system bus address, then starts the stub and waits for its "ready"
 * line. events parses the stub's JSON output lines. stop, also called by the destructor, ends both
 * processes.
 */
#include "login1bus.h"

#include <QJsonDocument>

#include "peers.h"
#include "testsupport.h"

namespace peers {

Login1Bus::~Login1Bus()
{
    stop();
}

bool Login1Bus::start(int timeoutMs)
{
    // --print-address=1 writes the bus address as the first line of standard output.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(test_support::scaled(timeoutMs)))
        return false;
    // The wait also ends if the daemon exits; the line is then empty and start fails.
    test_support::waitUntil([this] { return m_daemon.canReadLine() || m_daemon.state() != QProcess::Running; },
                            timeoutMs);
    m_address = m_daemon.readLine().trimmed();
    if (m_address.isEmpty())
        return false;
    // Code in this process that uses the system bus now reaches this daemon.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address);
    // The stub's errors go to this process's stderr, so its stdout carries only the ready line and
    // events.
    m_stub.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_stub.start(QStringLiteral("/usr/bin/python3"),
                 {scriptsDir() + QStringLiteral("/login1-stub.py"), QStringLiteral("--address"),
                  QString::fromUtf8(m_address)});
    if (!m_stub.waitForStarted(test_support::scaled(timeoutMs)))
        return false;
    test_support::waitUntil([this] { return m_stub.canReadLine() || m_stub.state() != QProcess::Running; },
                            timeoutMs);
    return m_stub.readLine().trimmed() == "ready";
}

void Login1Bus::stop()
{
    // The stub is stopped before the daemon it is connected to; a process that does not end after
    // terminate is killed.
    for (QProcess* process : {&m_stub, &m_daemon}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(test_support::scaled(3000))) {
            process->kill();
            process->waitForFinished(test_support::scaled(3000));
        }
    }
}

QList<QJsonObject> Login1Bus::events()
{
    m_pending += m_stub.readAllStandardOutput();
    QList<QJsonObject> list;
    // Only complete lines are parsed. A trailing partial line stays in m_pending for the next
    // call, and lines that are not JSON objects are skipped.
    const int end = m_pending.lastIndexOf('\n');
    if (end < 0)
        return list;
    for (const QByteArray& line : m_pending.left(end).split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (!object.isEmpty())
            list.append(object);
    }
    m_pending.remove(0, end + 1);
    return list;
}

} // namespace peers
