/*
 * Runs a private pulseaudio in the foreground, serving only a Unix socket in the temporary folder,
 * with HOME and XDG_RUNTIME_DIR pointed there and anonymous access. Each named sink is a 48 kHz
 * null sink plus a source remapped from its monitor. ready() is true only once the process has
 * started and a pactl info succeeds; the destructor terminates the server.
 */
#include "pulsefixture.h"

#include "testsupport.h"

namespace voice_testing {

PulseServer::PulseServer(const QStringList& sinks)
{
    const QString socket = m_folder.filePath(QStringLiteral("native"));
    // Set in this process before the server and probes start, so systemEnvironment below, every
    // pactl probe and later children all carry it.
    qputenv("PULSE_SERVER", "unix:" + socket.toUtf8());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_folder.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_folder.path());
    m_server.setProcessEnvironment(env);
    // -n loads no default configuration, so only the modules listed here exist; an idle time of -1
    // keeps the server running with no clients.
    QStringList arguments{QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                          QStringLiteral("--disable-shm=yes"), QStringLiteral("--use-pid-file=no"),
                          QStringLiteral("--load=module-native-protocol-unix socket=") + socket +
                              QStringLiteral(" auth-anonymous=1")};
    // Qt Multimedia lists no monitor sources: each sink's monitor is also a
    // source of its own, "<sink>_mic", that Qt lists as a microphone.
    for (const QString& sink : sinks)
        arguments << QStringLiteral("--load=module-null-sink sink_name=%1 rate=48000").arg(sink)
                  << QStringLiteral("--load=module-remap-source source_name=%1_mic master=%1.monitor").arg(sink);
    m_server.start(QStringLiteral("pulseaudio"), arguments);
    // pactl info is retried through waitUntil, up to 10000, each try bounded by its own scaled
    // 2000 ms wait.
    m_ready = m_server.waitForStarted(test_support::scaled(5000)) && test_support::waitUntil([&] {
        QProcess probe;
        probe.start(QStringLiteral("pactl"), {QStringLiteral("info")});
        return probe.waitForFinished(test_support::scaled(2000)) && probe.exitCode() == 0;
    }, 10000);
}

PulseServer::~PulseServer()
{
    m_server.terminate();
    m_server.waitForFinished(test_support::scaled(3000));
}

QString PulseServer::pactl(const QStringList& arguments) const
{
    QProcess probe;
    probe.start(QStringLiteral("pactl"), arguments);
    // A timeout or nonzero exit gives an empty text, as does a successful run that prints nothing.
    if (!probe.waitForFinished(test_support::scaled(5000)) || probe.exitCode() != 0)
        return {};
    return QString::fromUtf8(probe.readAllStandardOutput());
}

} // namespace voice_testing
