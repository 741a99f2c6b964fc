// What live tests need of their peers: where the fixture's Prosody runs
// (host, ports, domain, test CA, accounts) and helpers that start the
// scripted stubs and proxies on free loopback ports and stop them again.
#pragma once

#include <QHostAddress>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <memory>

namespace peers {

struct ProsodyEnvironment {
    bool valid = false;
    QString domain;         // velmora.test
    QString host;           // 127.0.0.1
    int c2sPort = 0;
    int httpsPort = 0;
    QString boshUrl;        // Prosody's own BOSH endpoint
    QString mucDomain;      // conference.<domain>
    QString caFile;         // the test CA: the extra trust anchor
    QString certsDir;       // server, wronghost, expired, selfsigned (.crt/.key)
    QString envFile;
    QMap<QString, QString> passwords;  // alice, bob, carol
    int componentPort = 0;  // XEP-0114 port for the scripted service components
    QStringList componentLabels;  // "avatar", "saf", ...: each <label>.<domain> is declared

    QString componentDomain(const QString& label) const { return label + QLatin1Char('.') + domain; }

    QString hostAndPort() const { return host + QLatin1Char(':') + QString::number(c2sPort); }
    QString jid(const QString& user) const { return user + QLatin1Char('@') + domain; }
};

// Reads the file the fixture wrote; invalid when the fixture did not run.
const ProsodyEnvironment& prosody();

// The folder of the program's Prosody: that of $VELMORA_PEERS_ENV, which
// ctest sets for a program with a server of its own, else the build's
// tests/peers/prosody (where a benchmark started by hand starts one).
QString prosodyDir();

// A benchmark's Prosody in prosodyDir(): the running one when its client
// port answers (ctest's fixture started it), otherwise one started here with
// the fixture script; `started` then tells the caller to stop it with the
// same script. False when none answers and none could be started.
bool ensureProsody(const QString& fixtureScript, bool& started);

// The folder of the peer scripts.
QString scriptsDir();

// A free TCP port on 127.0.0.1 (nothing listens on it when returned).
int freePort();

// A STUN server on 127.0.0.1 for the clients of the tests: it answers every
// Binding request with the mapping set here, by default the sender's own
// address and port, as a server on the same host does. It answers in the
// thread that made it, while that thread's event loop runs.
class StunResponder : public QObject
{
public:
    StunResponder();
    quint16 port() const { return m_socket.localPort(); }
    // "127.0.0.1:<port>", the form of the StunServer setting.
    QString hostAndPort() const;

    QHostAddress publicAddress;  // null: the sender's own address
    quint16 publicPort = 0;      // 0: the sender's own port
    bool silent = false;         // reads requests and answers none

private:
    QUdpSocket m_socket;
};

// The program's own StunResponder, made on first use in the calling thread.
// The live clients use it in place of the test domain's STUN host, whose name
// would otherwise be asked of the system's resolver.
StunResponder& loopbackStun();

// A child process started for one test and stopped with it.
class ScriptedPeer
{
public:
    ScriptedPeer() = default;
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    // Starts program with arguments; when portFile is given, waits until
    // the program writes its port there and returns it (0 on failure).
    int start(const QString& program, const QStringList& arguments, const QString& portFile = QString(),
              int timeoutMs = 10000);
    // Waits until 127.0.0.1:port accepts connections.
    bool waitForPort(int port, int timeoutMs = 10000);
    void stop();
    QProcess& process() { return m_process; }
    QByteArray output();

private:
    QProcess m_process;
};

// A scripted service component (a python3-slixmpp ComponentXMPP script under
// tests/peers/components/ built on component_base.py) connected to the
// fixture's Prosody as <label>.<domain>. start() returns once it is
// connected; every JSON line it prints is available from lines().
class Component
{
public:
    bool start(const QString& script, const QString& label, const QStringList& extraArguments = {},
               int timeoutMs = 20000);
    void stop() { m_peer.stop(); }
    // Lines printed since the last call (without "READY").
    QList<QByteArray> lines();
    // Waits until a printed line contains text; the line, or empty on time-out.
    QByteArray waitForLine(const QByteArray& text, int timeoutMs = 10000);
    ScriptedPeer& peer() { return m_peer; }

private:
    QTemporaryDir m_dir;
    ScriptedPeer m_peer;
    QByteArray m_pending;
    QList<QByteArray> m_lines;
};

// The service's BOSH handshake in front of Prosody's BOSH endpoint. Modes:
// "normal", "refuse", "hang", "terminate".
class HandshakeStub
{
public:
    bool start(const QString& mode = QStringLiteral("normal"));
    int port() const { return m_port; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

private:
    QTemporaryDir m_dir;
    ScriptedPeer m_peer;
    int m_port = 0;
};

// A scripted XMPP server that offers STARTTLS and then speaks TLS with the
// given certificate (server, wronghost, expired, selfsigned), optionally
// TLS 1.0 only. Enough to see whether the client accepts the handshake.
class StartTlsStub
{
public:
    bool start(const QString& certificate, bool tls10Only = false);
    int port() const { return m_port; }
    QByteArray output() { return m_peer.output(); }

private:
    QTemporaryDir m_dir;
    ScriptedPeer m_peer;
    int m_port = 0;
};

// tinyproxy as an HTTP CONNECT proxy, optionally asking for credentials.
class HttpProxy
{
public:
    bool start(bool requireCredentials = false);
    int port() const { return m_port; }
    // What the proxy logged so far (one line per request it was asked).
    QByteArray log() const;

private:
    QTemporaryDir m_dir;
    ScriptedPeer m_peer;
    int m_port = 0;
};

// dante as a SOCKS5 proxy without authentication.
class SocksProxy
{
public:
    bool start();
    int port() const { return m_port; }

private:
    QTemporaryDir m_dir;
    ScriptedPeer m_peer;
    int m_port = 0;
};

// A second client (slixmpp) signed in as user that prints every chat body it
// receives as one line of JSON ({"from": ..., "body": ...}), after "READY".
class SecondClient
{
public:
    bool start(const QString& user);
    // The bodies received so far.
    QStringList bodies();
    QByteArray output() { return m_output; }

private:
    ScriptedPeer m_peer;
    QByteArray m_output;
};

} // namespace peers
