/*
 * Runs a private dbus-daemon from a generated session configuration, points
 * DBUS_SESSION_BUS_ADDRESS at it, and then launches the Python desktop stub on that bus. All state
 * lives in three file-scope pointers, so start must come before any other call, and stop releases
 * everything. The test and the stub talk through two files in one temporary folder: the stub
 * appends JSON lines to the record file, and the test appends one-line text commands to the
 * control file. Commands that must take effect before the test goes on count the matching records
 * first, then poll until a new one appears.
 */
#include "desktopbus.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include "testsupport.h"

namespace platform_test {

namespace {
// Null until start creates it, and it is also the guard that turns a second start into a plain
// running() check.
QProcess* g_daemon = nullptr;
QProcess* g_stub = nullptr;
// Owns the folder that holds the bus config, the service directory, the record file and the
// control file, so deleting it in stop removes them all.
QTemporaryDir* g_folder = nullptr;

// One JSON object per line, written by the stub; records() reads and parses the whole file on
// every call.
QString recordPath()
{
    return g_folder->filePath(QStringLiteral("records.jsonl"));
}

// The stub gets this path through --control and reads commands from it, one per line.
QString controlPath()
{
    return g_folder->filePath(QStringLiteral("control"));
}
} // namespace

bool DesktopBus::start(int idleMs)
{
    // Only the first call starts anything; later calls just report whether the earlier start still
    // runs, even when idleMs differs.
    if (g_daemon)
        return running();
    g_folder = new QTemporaryDir;
    // A session bus that starts no service of the machine's own (a
    // notification daemon installed here would otherwise be activatable).
    const QString services = g_folder->filePath(QStringLiteral("services"));
    QDir().mkpath(services);
    const QString config = g_folder->filePath(QStringLiteral("bus.conf"));
    QFile configFile(config);
    if (!configFile.open(QIODevice::WriteOnly))
        return false;
    configFile.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                    "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                                    "<auth>EXTERNAL</auth><servicedir>%1</servicedir>"
                                    "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                    "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                         .arg(services)
                         .toUtf8());
    configFile.close();
    g_daemon = new QProcess;
    // --print-address=1 makes the daemon write its address to stdout, which is read as the first
    // line below; --nofork keeps the daemon as the child that stop can terminate.
    g_daemon->start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config,
                                                    QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!g_daemon->waitForStarted(test_support::scaled(5000))
        || !g_daemon->waitForReadyRead(test_support::scaled(5000)))
        return false;
    const QByteArray address = g_daemon->readLine().trimmed();
    if (address.isEmpty())
        return false;
    // Set before the stub starts so the child inherits the private bus, and before anything in
    // this process opens the session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    g_stub = new QProcess;
    // The stub's stderr shows in the test output, while stdout stays free for the readiness line.
    g_stub->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    g_stub->start(QStringLiteral("/usr/bin/python3"),
                  {test_support::sourceDir() + QStringLiteral("/tests/peers/desktop-dbus-stub.py"), recordPath(),
                   QStringLiteral("--idle-ms"), QString::number(idleMs), QStringLiteral("--control"), controlPath()});
    if (!g_stub->waitForStarted(test_support::scaled(5000)))
        return false;
    // Waits until a full line has arrived or the stub has exited; after an exit readLine gives
    // nothing, so start returns false.
    while (g_stub->state() == QProcess::Running && !g_stub->canReadLine())
        g_stub->waitForReadyRead(test_support::scaled(10000));
    return g_stub->readLine().trimmed() == "ready";
}

void DesktopBus::stop()
{
    // The stub goes first so it leaves the bus before the daemon ends; each process gets
    // terminate, then kill if it has not finished in time.
    for (QProcess* process : {g_stub, g_daemon}) {
        if (!process)
            continue;
        process->terminate();
        if (!process->waitForFinished(test_support::scaled(3000)))
            process->kill();
        process->waitForFinished(test_support::scaled(3000));
        delete process;
    }
    // Cleared pointers let a later start run again from the beginning.
    g_stub = g_daemon = nullptr;
    delete g_folder;
    g_folder = nullptr;
}

bool DesktopBus::running()
{
    // Only the stub's process state is checked; the daemon counts as long as its object exists.
    return g_daemon && g_stub && g_stub->state() == QProcess::Running;
}

QList<QJsonObject> DesktopBus::records(const QString& kind)
{
    QList<QJsonObject> result;
    // Before start or after stop there is no folder, so every kind yields an empty list.
    if (!g_folder)
        return result;
    const QList<QByteArray> lines = test_support::readFile(recordPath()).split('\n');
    for (const QByteArray& line : lines) {
        // Blank or unparsable lines become an empty object with no kind, so they are dropped for
        // any non-empty kind.
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.value(QStringLiteral("kind")).toString() == kind)
            result.append(object);
    }
    return result;
}

void DesktopBus::clearRecords()
{
    // Removing the file makes records() return an empty list for every kind until the stub writes
    // again.
    if (g_folder)
        QFile::remove(recordPath());
}

void DesktopBus::activateTrayItems()
{
    QFile control(controlPath());
    // Append mode keeps any commands the stub has not read yet; nothing waits for the stub to act
    // on this one.
    if (control.open(QIODevice::Append))
        control.write("activate\n");
}

void DesktopBus::invokeNotificationAction(uint id, const QString& action)
{
    QFile control(controlPath());
    if (control.open(QIODevice::Append))
        control.write(QStringLiteral("invoke %1 %2\n").arg(id).arg(action).toUtf8());
}

void DesktopBus::closeNotification(uint id, uint reason)
{
    QFile control(controlPath());
    // Example: id 3 with reason 2 writes the line "close 3 2".
    if (control.open(QIODevice::Append))
        control.write(QStringLiteral("close %1 %2\n").arg(id).arg(reason).toUtf8());
}

bool DesktopBus::setNotificationMarkup(bool on)
{
    // Counting before the command is sent lets the wait below recognise the stub's new
    // acknowledgement even when older MarkupSet records exist.
    const qsizetype before = records(QStringLiteral("MarkupSet")).size();
    QFile control(controlPath());
    if (!control.open(QIODevice::Append))
        return false;
    control.write(on ? "markup on\n" : "markup off\n");
    // Closing flushes the line to disk before the wait begins, so the stub can see it.
    control.close();
    return test_support::waitUntil([&] { return records(QStringLiteral("MarkupSet")).size() > before; });
}

bool DesktopBus::ownNotificationsName(bool own)
{
    // The record kind that the stub writes once it has taken or dropped the name serves as the
    // acknowledgement to wait for.
    const QString done = own ? QStringLiteral("NotificationsNameTaken") : QStringLiteral("NotificationsNameDropped");
    const qsizetype before = records(done).size();
    QFile control(controlPath());
    if (!control.open(QIODevice::Append))
        return false;
    control.write(own ? "take-notifications-name\n" : "drop-notifications-name\n");
    control.close();
    // True only once a record newer than the earlier count has appeared.
    return test_support::waitUntil([&] { return records(done).size() > before; });
}

void DesktopBus::holdNotifyAnswers(bool hold)
{
    QFile control(controlPath());
    // Sends no acknowledgement, so the caller cannot tell when the stub has read the command.
    if (control.open(QIODevice::Append))
        control.write(hold ? "hold-notify\n" : "release-notify\n");
}

} // namespace platform_test
