/*
 * Gives the live tests their peers. It reads the Prosody fixture's key=value file once, and it
 * starts stubs, proxies, a second client and service components as child processes on loopback.
 * Each peer class owns a ScriptedPeer, which starts the process, learns or probes its port, and
 * terminates it when stopped or destroyed. Most peer classes also own a QTemporaryDir for port
 * files, ready files, configs and logs. Waits go through test_support::waitUntil, so every timeout
 * is stretched by the run's time scale. Call prosody() only after the fixture has written its
 * file, since the first result is kept for the whole run.
 */
#include "peers.h"

#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QThread>

#include <unistd.h>

namespace peers {

// When the variable is unset, the folder is taken relative to the build tree. Otherwise it is the
// folder that holds the named env file, so the file name in the variable itself is not used.
QString prosodyDir()
{
    const QString envFile = qEnvironmentVariable("VELMORA_PEERS_ENV");
    if (envFile.isEmpty())
        return test_support::buildPath(QStringLiteral(VELMORA_PEERS_DEFAULT_DIR));
    return QFileInfo(envFile).absolutePath();
}

// Probes the port on each VELMORA_TEST_C2S_PORT line of prosody.env. The first port that accepts a
// connection within a scaled two seconds counts as a running server, and started is left as the
// caller set it. Otherwise the fixture script is run with start and the folder, and started is
// true only when the script exits with 0.
bool ensureProsody(const QString& fixtureScript, bool& started)
{
    // Read here, not through prosody(), which keeps what it first finds.
    QFile env(prosodyDir() + QStringLiteral("/prosody.env"));
    if (env.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : env.readAll().split('\n')) {
            if (!line.startsWith("VELMORA_TEST_C2S_PORT="))
                continue;
            QTcpSocket probe;
            // mid(22) skips the 22 characters of "VELMORA_TEST_C2S_PORT=", so
            // "VELMORA_TEST_C2S_PORT=5222" probes port 5222. A value that is not a number gives
            // port 0, which does not connect.
            probe.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(line.mid(22).toInt()));
            if (probe.waitForConnected(test_support::scaled(2000)))
                return true;
        }
    }
    // execute blocks until the script ends. It returns -2 when bash cannot start and -1 on a
    // crash, and both count as failure here.
    started = QProcess::execute(QStringLiteral("bash"), {fixtureScript, QStringLiteral("start"), prosodyDir()}) == 0;
    return started;
}

const ProsodyEnvironment& prosody()
{
    // Built once, on the first call, through a function-local static. A missing file leaves valid
    // false with only envFile set, and that result is kept even if the fixture writes the file
    // later.
    static ProsodyEnvironment environment = [] {
        ProsodyEnvironment env;
        env.envFile = prosodyDir() + QStringLiteral("/prosody.env");
        QFile file(env.envFile);
        if (!file.open(QIODevice::ReadOnly))
            return env;
        QMap<QString, QString> values;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            // Splits at the first '=', so a value may itself contain '='. Lines without '=' or
            // starting with it are skipped, and a repeated key keeps its last value.
            const int equals = line.indexOf(QLatin1Char('='));
            if (equals > 0)
                values.insert(line.left(equals), line.mid(equals + 1));
        }
        env.domain = values.value(QStringLiteral("VELMORA_TEST_DOMAIN"));
        env.host = values.value(QStringLiteral("VELMORA_TEST_HOST"));
        env.c2sPort = values.value(QStringLiteral("VELMORA_TEST_C2S_PORT")).toInt();
        env.httpsPort = values.value(QStringLiteral("VELMORA_TEST_HTTPS_PORT")).toInt();
        env.boshUrl = values.value(QStringLiteral("VELMORA_TEST_BOSH_URL"));
        env.mucDomain = values.value(QStringLiteral("VELMORA_TEST_MUC"));
        env.caFile = values.value(QStringLiteral("VELMORA_TEST_CA"));
        env.certsDir = values.value(QStringLiteral("VELMORA_TEST_CERTS"));
        // Accounts are space-separated user:password pairs, split at the first colon: "alice:a1
        // bob:b:2" gives alice→a1 and bob→b:2. An entry with nothing before the colon, or with no
        // colon, is dropped.
        for (const QString& account : values.value(QStringLiteral("VELMORA_TEST_ACCOUNTS")).split(QLatin1Char(' '))) {
            const int colon = account.indexOf(QLatin1Char(':'));
            if (colon > 0)
                env.passwords.insert(account.left(colon), account.mid(colon + 1));
        }
        env.componentPort = values.value(QStringLiteral("VELMORA_TEST_COMPONENT_PORT")).toInt();
        env.componentLabels = values.value(QStringLiteral("VELMORA_TEST_COMPONENTS")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Only the domain and the client port are required; other keys may be empty or 0 in a
        // valid environment.
        env.valid = !env.domain.isEmpty() && env.c2sPort > 0;
        return env;
    }();
    return environment;
}

QString scriptsDir()
{
    return test_support::sourcePath(QStringLiteral(VELMORA_PEERS_SCRIPTS));
}

// Lets the system pick a free port, reads it, and releases it when the server is destroyed on
// return. When listening fails, serverPort() gives 0.
int freePort()
{
    QTcpServer server;
    server.listen(QHostAddress(QHostAddress::LocalHost), 0);
    return server.serverPort();
}

StunResponder::StunResponder()
{
    // Port 0 asks the system for a free UDP port, which port() reads later.
    m_socket.bind(QHostAddress(QHostAddress::LocalHost), 0);
    connect(&m_socket, &QUdpSocket::readyRead, this, [this] {
        while (m_socket.hasPendingDatagrams()) {
            // The buffer is sized to the pending datagram so readDatagram gets it whole. A
            // negative size becomes an empty buffer, which the size check below drops.
            QByteArray request(static_cast<int>(qMax<qint64>(m_socket.pendingDatagramSize(), 0)), '\0');
            QHostAddress from;
            quint16 fromPort = 0;
            m_socket.readDatagram(request.data(), request.size(), &from, &fromPort);
            // A Binding request: type 0x0001 and a 16-byte transaction id.
            if (silent || request.size() < 20 || request.at(0) != 0 || request.at(1) != 1)
                continue;
            // publicAddress and publicPort are read for each request, so a test can change the
            // mapping while the responder runs.
            const QHostAddress mapped = publicAddress.isNull() ? from : publicAddress;
            const quint16 mappedPort = publicPort ? publicPort : fromPort;
            // A Binding success answer with one MAPPED-ADDRESS (IPv4).
            QByteArray answer("\x01\x01\x00\x0c", 4);
            // Echoes request bytes 4 to 19, the transaction id, so the client can match this
            // answer to its request.
            answer.append(request.mid(4, 16));
            answer.append(QByteArray("\x00\x01\x00\x08\x00\x01", 6));
            answer.append(static_cast<char>(mappedPort >> 8));
            answer.append(static_cast<char>(mappedPort & 0xFF));
            const quint32 ip = mapped.toIPv4Address();
            for (int shift = 24; shift >= 0; shift -= 8)
                answer.append(static_cast<char>((ip >> shift) & 0xFF));
            m_socket.writeDatagram(answer, from, fromPort);
        }
    });
}

QString StunResponder::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

// The responder is made by the first caller and lives until program exit, and its socket belongs
// to that caller's thread.
StunResponder& loopbackStun()
{
    static StunResponder responder;
    return responder;
}

ScriptedPeer::~ScriptedPeer()
{
    // stop() returns at once when nothing runs, so destroying a peer that never started costs
    // nothing.
    stop();
}

// Returns 0 when the process does not start within the scaled timeout, and 1 when it starts and no
// port file is asked for, so callers can treat the result as a boolean. Otherwise it returns the
// port read from the file, or 0 when the process ends or the time runs out before a positive
// number appears.
int ScriptedPeer::start(const QString& program, const QStringList& arguments, const QString& portFile, int timeoutMs)
{
    // Channels are merged, so output() returns stdout and stderr together.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(test_support::scaled(timeoutMs)))
        return 0;
    if (portFile.isEmpty())
        return 1;
    int port = 0;
    // waitUntil scales timeoutMs itself, so the value is passed here unscaled. A missing or partly
    // written file reads as 0, and polling goes on.
    test_support::waitUntil(
        [&] {
            port = QString::fromUtf8(test_support::readFile(portFile)).trimmed().toInt();
            return port > 0 || m_process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    return port;
}

bool ScriptedPeer::waitForPort(int port, int timeoutMs)
{
    // waitUntil also stops when the process has ended, so the state is checked again afterwards: a
    // process that has ended gives false even if the port answered earlier.
    return test_support::waitUntil(
        [&] {
            if (m_process.state() == QProcess::NotRunning)
                return true;
            QTcpSocket probe;
            probe.connectToHost(QHostAddress(QHostAddress::LocalHost), static_cast<quint16>(port));
            // Each probe waits a scaled 200 ms, so the outer deadline is checked between attempts.
            return probe.waitForConnected(test_support::scaled(200));
        },
        timeoutMs)
        && m_process.state() != QProcess::NotRunning;
}

void ScriptedPeer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // terminate() sends SIGTERM. Only a process still running after a scaled three seconds is
    // killed, and the second wait reaps it.
    m_process.terminate();
    if (!m_process.waitForFinished(test_support::scaled(3000))) {
        m_process.kill();
        m_process.waitForFinished(test_support::scaled(3000));
    }
}

QByteArray ScriptedPeer::output()
{
    // Drains what the process printed since the last read; with the merged channels set in
    // start(), that covers both stdout and stderr.
    return m_process.readAll();
}

// Runs the script under python3 with the env file, the label and a ready file, then waits until
// the script writes something to the ready file. It fails, logging the script's stderr, when the
// process does not start, when the file stays empty past the scaled timeout, or when the process
// has ended.
bool Component::start(const QString& script, const QString& label, const QStringList& extraArguments, int timeoutMs)
{
    const QString readyFile = m_dir.filePath(QStringLiteral("ready"));
    QString path = script;
    // Absolute paths are used as given; any other path is taken under scripts/components, so
    // "recorder.py" becomes <scripts>/components/recorder.py.
    if (!path.startsWith(QLatin1Char('/')))
        path = scriptsDir() + QStringLiteral("/components/") + script;
    QStringList arguments = {path, QStringLiteral("--env"), prosody().envFile, QStringLiteral("--label"), label,
                             QStringLiteral("--ready-file"), readyFile};
    arguments << extraArguments;
    // Separate channels keep stdout for the lines() parser, while stderr is held back for the
    // failure warning.
    m_peer.process().setProcessChannelMode(QProcess::SeparateChannels);
    m_peer.process().setProcessEnvironment([] {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PYTHONPATH"), scriptsDir() + QStringLiteral("/components"));
        // Unbuffered output sends each printed line to the pipe at once, so lines() and
        // waitForLine() see it without delay.
        environment.insert(QStringLiteral("PYTHONUNBUFFERED"), QStringLiteral("1"));
        return environment;
    }());
    m_peer.process().start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!m_peer.process().waitForStarted(test_support::scaled(timeoutMs)))
        return false;
    const bool ready = test_support::waitUntil(
        [&] {
            return !test_support::readFile(readyFile).trimmed().isEmpty()
                || m_peer.process().state() == QProcess::NotRunning;
        },
        timeoutMs);
    // Checked again because waitUntil also returns true when the process ended, which can happen
    // even after the ready file was written.
    if (!ready || m_peer.process().state() == QProcess::NotRunning) {
        qWarning("component %s did not start: %s", qPrintable(script),
                 m_peer.process().readAllStandardError().constData());
        return false;
    }
    return true;
}

// m_pending carries a trailing partial line over to the next call, and m_lines holds lines put
// back by waitForLine(). Lines are trimmed, and blank lines and READY are dropped. With pending
// "{a}\n{b", the call returns {a} and keeps "{b".
QList<QByteArray> Component::lines()
{
    m_pending += m_peer.process().readAllStandardOutput();
    int newline;
    while ((newline = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(newline).trimmed();
        m_pending.remove(0, newline + 1);
        if (!line.isEmpty() && line != "READY")
            m_lines.append(line);
    }
    QList<QByteArray> result;
    // The swap hands over the collected lines and leaves m_lines empty, so each line is returned
    // only once.
    result.swap(m_lines);
    return result;
}

// Returns the first line that contains text, or an empty array on time-out. Every other line read
// while waiting is put back, in order, in front of m_lines, so the next lines() still returns it.
QByteArray Component::waitForLine(const QByteArray& text, int timeoutMs)
{
    QByteArray found;
    QList<QByteArray> kept;
    test_support::waitUntil(
        [&] {
            for (const QByteArray& line : lines()) {
                // Only the first match is taken; later matches in the same batch are kept like any
                // other line.
                if (found.isEmpty() && line.contains(text))
                    found = line;
                else
                    kept.append(line);
            }
            return !found.isEmpty();
        },
        timeoutMs);
    m_lines = kept + m_lines;
    return found;
}

bool HandshakeStub::start(const QString& mode)
{
    // The stub writes the port it chose into this file. ScriptedPeer::start returns that port, or
    // 0 when the stub failed.
    const QString portFile = m_dir.filePath(QStringLiteral("port"));
    m_port = m_peer.start(QStringLiteral("/usr/bin/python3"),
                          {scriptsDir() + QStringLiteral("/bosh-handshake-stub.py"), QStringLiteral("--env"),
                           prosody().envFile, QStringLiteral("--port-file"), portFile, QStringLiteral("--mode"), mode},
                          portFile);
    return m_port > 0;
}

bool StartTlsStub::start(const QString& certificate, bool tls10Only)
{
    const QString portFile = m_dir.filePath(QStringLiteral("port"));
    QStringList arguments = {scriptsDir() + QStringLiteral("/starttls-stub.py"), QStringLiteral("--certs"),
                             prosody().certsDir, QStringLiteral("--cert"), certificate,
                             QStringLiteral("--port-file"), portFile};
    if (tls10Only)
        arguments << QStringLiteral("--tls10");
    m_port = m_peer.start(QStringLiteral("/usr/bin/python3"), arguments, portFile);
    return m_port > 0;
}

// Picks a free port first and writes it into a fresh tinyproxy config. That port is then probed
// until it accepts connections, so true means the proxy is listening.
bool HttpProxy::start(bool requireCredentials)
{
    m_port = freePort();
    const QString config = m_dir.filePath(QStringLiteral("tinyproxy.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QTextStream out(&file);
    out << "Port " << m_port << "\nListen 127.0.0.1\nTimeout 60\nMaxClients 20\nAllow 127.0.0.1\n"
        << "LogLevel Info\nLogFile \"" << m_dir.filePath(QStringLiteral("tinyproxy.log")) << "\"\n"
        << "PidFile \"" << m_dir.filePath(QStringLiteral("tinyproxy.pid")) << "\"\n"
        << "DisableViaHeader Yes\n";
    if (geteuid() == 0)
        out << "User root\nGroup root\n";
    if (requireCredentials)
        out << "BasicAuth proxyuser proxy-secret\n";
    file.close();
    // -d keeps tinyproxy in the foreground, so the ScriptedPeer process is the proxy itself and
    // stop() ends it. Without a port file, start() returns 1 on success.
    if (!m_peer.start(QStringLiteral("/usr/bin/tinyproxy"), {QStringLiteral("-d"), QStringLiteral("-c"), config}))
        return false;
    return m_peer.waitForPort(m_port);
}

QByteArray HttpProxy::log() const
{
    // Gives an empty array when the log file cannot be opened.
    QFile file(m_dir.filePath(QStringLiteral("tinyproxy.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool SocksProxy::start()
{
    m_port = freePort();
    const QString config = m_dir.filePath(QStringLiteral("danted.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QTextStream out(&file);
    out << "logoutput: " << m_dir.filePath(QStringLiteral("danted.log")) << "\n"
        << "internal: 127.0.0.1 port = " << m_port << "\nexternal: 127.0.0.1\n"
        << "socksmethod: none\nclientmethod: none\nuser.privileged: root\nuser.unprivileged: nobody\n"
        << "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
        << "socks pass { from: 127.0.0.0/8 to: 127.0.0.0/8 command: connect }\n";
    file.close();
    if (!m_peer.start(QStringLiteral("/usr/sbin/danted"),
                      {QStringLiteral("-f"), config, QStringLiteral("-p"), m_dir.filePath(QStringLiteral("danted.pid"))}))
        return false;
    return m_peer.waitForPort(m_port);
}

bool SecondClient::start(const QString& user)
{
    // Signs in as user with the fixture's host, client port and CA. The password is empty for a
    // user missing from the fixture's accounts.
    const ProsodyEnvironment& env = prosody();
    if (!m_peer.start(QStringLiteral("/usr/bin/python3"),
                      {scriptsDir() + QStringLiteral("/second-client.py"), QStringLiteral("--jid"), env.jid(user),
                       QStringLiteral("--password"), env.passwords.value(user), QStringLiteral("--host"), env.host,
                       QStringLiteral("--port"), QString::number(env.c2sPort), QStringLiteral("--ca"), env.caFile}))
        return false;
    // Collects output until READY appears or the script ends, for up to a scaled 15 seconds.
    // Success needs READY, so a script that exits first gives false.
    return test_support::waitUntil(
        [&] {
            m_output += m_peer.output();
            return m_output.contains("READY") || m_peer.process().state() == QProcess::NotRunning;
        },
        15000)
        && m_output.contains("READY");
}

QStringList SecondClient::bodies()
{
    // Reparses all output since start on each call, so the list holds every body received so far,
    // not only new ones. READY, blank and unfinished lines are not JSON objects and give no body.
    m_output += m_peer.output();
    QStringList result;
    for (const QByteArray& line : m_output.split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.contains(QStringLiteral("body")))
            result << object.value(QStringLiteral("body")).toString();
    }
    return result;
}

} // namespace peers
