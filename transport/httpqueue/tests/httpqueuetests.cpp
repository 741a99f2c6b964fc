/*
 * Checks the queue's limit, order, stop and start, type handling, time-out and proxy choice
 * against a loopback server that answers only when told. Every test works on the one shared queue
 * instance, so the fixture stops it before a test and drains it afterwards. The server's held list
 * and recorded paths let a test see which requests reached the wire, and in what order.
 */
#include "httpqueue/httpqueuemanager.h"
#include "socket_manager/transportsettings.h"
#include "settings/settingsmanager.h"
#include "testhome.h"

#include <QSettings>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include "testsupport.h"

using httpqueue::HttpQueueManager;
using httpqueue::HttpRequest;

namespace {

// A loopback HTTP server that holds every request until released, and
// records the paths in the order they arrived.
class HoldingServer : public QObject
{
public:
    HoldingServer()
    {
        // Port 0 lets the system pick a free port; url() reads it back.
        m_server.listen(QHostAddress(QHostAddress::LocalHost), 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    // Bytes are gathered per socket until the header block ends; a request counts
                    // once, however many more reads its socket gets.
                    m_buffers[socket] += socket->readAll();
                    if (!m_buffers[socket].contains("\r\n\r\n") || m_held.contains(socket))
                        return;
                    // The path is the second space-separated word of the request line: "GET /r3
                    // HTTP/1.1" gives "/r3".
                    paths << QString::fromLatin1(m_buffers[socket].split(' ').value(1));
                    m_held << socket;
                    // In answer-at-once mode a request is released as soon as it is recorded,
                    // together with any still held.
                    if (answerAtOnce)
                        releaseAll();
                });
            }
        });
    }
    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    int held() const { return m_held.size(); }
    void releaseOne()
    {
        if (m_held.isEmpty())
            return;
        // The oldest held socket gets a fixed 200 answer with a two-byte body and is closed, so
        // its reply finishes.
        QTcpSocket* socket = m_held.takeFirst();
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
        socket->disconnectFromHost();
    }
    void releaseAll()
    {
        while (!m_held.isEmpty())
            releaseOne();
    }
    QStringList paths;
    bool answerAtOnce = false;

private:
    QTcpServer m_server;
    QList<QTcpSocket*> m_held;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

class HttpQueue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Test programs run side by side: each keeps its settings in its
        // own throw-away home, never in a store another one rewrites.
        ASSERT_TRUE(settings::SettingsManager::userSettings().fileName().startsWith(settings_test::testHome()));
        // Proxy off and default time-outs, since tests change both; the queue is stopped so each
        // test decides when it starts.
        socket_manager::transport_settings::setUseProxy(false);
        socket_manager::timeouts() = socket_manager::TransportTimeouts();
        queue()->shutdown();
    }
    void TearDown() override
    {
        // Replies left held would stay in flight and spill into the next test on the same queue.
        server.releaseAll();
        test_support::waitUntil([] { return queue()->inFlightCount() == 0 && queue()->pendingCount() == 0; }, 5000);
        queue()->shutdown();
    }
    static HttpQueueManager* queue() { return HttpQueueManager::getInstance(); }
    std::shared_ptr<HttpRequest> get(const QString& path)
    {
        return queue()->addRequest(HttpRequest::GET, QNetworkRequest(server.url(path)), QByteArray());
    }

    HoldingServer server;
};

TEST_F(HttpQueue, NeverMoreThanEightInFlightAndTheNinthGoesWhenOneFinishes)
{
    queue()->startup();
    QList<std::shared_ptr<HttpRequest>> requests;
    QList<std::shared_ptr<QSignalSpy>> finished;
    for (int i = 0; i < 9; ++i) {
        requests << get(QStringLiteral("/r%1").arg(i));
        finished << std::make_shared<QSignalSpy>(requests.last().get(), &HttpRequest::notifyFinished);
    }
    // Nine requests against a limit of eight: the ninth stays pending, without a reply.
    EXPECT_EQ(queue()->inFlightCount(), 8);
    EXPECT_EQ(queue()->pendingCount(), 1);
    EXPECT_EQ(requests.at(8)->getReply(), nullptr);
    // Waiting for six, not eight: Qt's access manager opens at most six connections to one host,
    // so two in-flight requests wait inside it and never reach the server while these are held.
    ASSERT_TRUE(test_support::waitUntil([&] { return server.held() >= 6; }));
    // Finishing one reply frees a slot, which the pending ninth request takes.
    server.releaseOne();
    ASSERT_TRUE(test_support::waitUntil([&] { return requests.at(8)->getReply() != nullptr; }));
    EXPECT_LE(queue()->inFlightCount(), 8);
    // Everything left, including requests arriving later, is answered at once, so all nine finish
    // exactly once.
    server.answerAtOnce = true;
    server.releaseAll();
    ASSERT_TRUE(test_support::waitUntil([&] {
        for (const auto& spy : finished)
            if (spy->count() != 1)
                return false;
        return true;
    }));
    EXPECT_EQ(queue()->inFlightCount(), 0);
}

TEST_F(HttpQueue, RequestsAddedWhileStoppedLeaveInOrderAtTheStart)
{
    server.answerAtOnce = true;
    QList<std::shared_ptr<HttpRequest>> requests;
    for (int i = 0; i < 3; ++i)
        requests << get(QStringLiteral("/w%1").arg(i));
    test_support::waitPeriod(50);
    // Nothing may reach the server while the queue is stopped.
    EXPECT_TRUE(server.paths.isEmpty());
    EXPECT_EQ(queue()->pendingCount(), 3);
    QSignalSpy started(queue(), &shared::Manager::notifyStartupSuccess);
    queue()->startup();
    // Start-up reports success during the call, before any request is answered.
    EXPECT_EQ(started.count(), 1);
    ASSERT_TRUE(test_support::waitUntil([&] { return server.paths.size() == 3; }));
    // The waiting requests go out oldest first.
    EXPECT_EQ(server.paths, (QStringList{QStringLiteral("/w0"), QStringLiteral("/w1"), QStringLiteral("/w2")}));
}

TEST_F(HttpQueue, RepliesFinishingWhileStoppedDoNotBlockTheNextStart)
{
    queue()->startup();
    QList<std::shared_ptr<HttpRequest>> requests;
    for (int i = 0; i < 8; ++i)
        requests << get(QStringLiteral("/s%1").arg(i));
    ASSERT_TRUE(test_support::waitUntil([&] { return server.held() >= 6; }));
    // Stopped with eight replies still out; they keep running and finishing.
    queue()->shutdown();
    // The spy is attached after the stop, so a count of one shows the finish is still delivered to
    // a stopped queue.
    QSignalSpy finished(requests.first().get(), &HttpRequest::notifyFinished);
    server.answerAtOnce = true;
    server.releaseAll();
    // Finished replies leave the in-flight set even while stopped, so the count drops to zero and
    // the next start has all eight slots.
    ASSERT_TRUE(test_support::waitUntil([&] { return queue()->inFlightCount() == 0; }));
    EXPECT_EQ(finished.count(), 1);
    // Added while stopped, this one waits for the start and then runs.
    auto later = get(QStringLiteral("/after"));
    queue()->startup();
    QSignalSpy laterFinished(later.get(), &HttpRequest::notifyFinished);
    EXPECT_TRUE(test_support::waitUntil([&] { return laterFinished.count() == 1; }));
}

TEST_F(HttpQueue, UndefinedTypeIsDroppedAndTheNextOneSent)
{
    queue()->startup();
    server.answerAtOnce = true;
    // Four is no defined request type; such a request never gets a finish signal and is never
    // sent, and the queue moves on to the next one.
    auto bad = queue()->addRequest(static_cast<HttpRequest::RequestTypes>(4), QNetworkRequest(server.url(QStringLiteral("/bad"))),
                                   QByteArray());
    QSignalSpy badFinished(bad.get(), &HttpRequest::notifyFinished);
    auto good = get(QStringLiteral("/good"));
    QSignalSpy goodFinished(good.get(), &HttpRequest::notifyFinished);
    ASSERT_TRUE(test_support::waitUntil([&] { return goodFinished.count() == 1; }));
    EXPECT_EQ(badFinished.count(), 0);
    EXPECT_EQ(server.paths, QStringList{QStringLiteral("/good")});
}

TEST_F(HttpQueue, ARequestThatIsNeverAnsweredTimesOut)
{
    // A 300 ms transfer time-out against a server that never answers.
    socket_manager::timeouts().httpTransferMs = 300;
    queue()->startup();
    auto request = get(QStringLiteral("/silent"));
    QSignalSpy errors(request.get(), &HttpRequest::notifyError);
    QSignalSpy finished(request.get(), &HttpRequest::notifyFinished);
    ASSERT_TRUE(test_support::waitUntil([&] { return finished.count() == 1; }, 5000));
    ASSERT_EQ(errors.count(), 1);
    // The time-out surfaces as one cancelled-operation error, then the finish, and frees the slot.
    EXPECT_EQ(errors.first().first().toInt(), static_cast<int>(QNetworkReply::OperationCanceledError));
    EXPECT_EQ(queue()->inFlightCount(), 0);
}

// Qt resolves a default-constructed proxy through the system's settings
// and the environment; anything else is used as given.
QNetworkProxy effectiveProxy(const QNetworkProxy& given, const QUrl& url)
{
    if (given.type() != QNetworkProxy::DefaultProxy)
        return given;
    return QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url)).value(0, QNetworkProxy(QNetworkProxy::NoProxy));
}

TEST_F(HttpQueue, ProxyOffGoesDirectWhateverTheEnvironmentNames)
{
    // Proxy variables are set before the start, when the proxy is chosen; with proxy use off they
    // must be ignored.
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy"})
        qputenv(name, "http://127.0.0.1:3128");
    queue()->startup();
    const QNetworkProxy proxy = effectiveProxy(queue()->proxy(), QUrl(QStringLiteral("https://files.velmora.example/a")));
    // Cleared before the checks, so a failing check does not leave them for later tests.
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy"})
        qunsetenv(name);
    EXPECT_EQ(proxy.type(), QNetworkProxy::NoProxy);
}

TEST_F(HttpQueue, ProxyOnGoesThroughTheProxyTheEnvironmentNames)
{
    // With proxy use on, the default proxy is resolved through the environment, here its
    // https_proxy entry for an https address.
    qputenv("https_proxy", "http://127.0.0.1:3128");
    socket_manager::transport_settings::setUseProxy(true);
    queue()->startup();
    const QNetworkProxy proxy = effectiveProxy(queue()->proxy(), QUrl(QStringLiteral("https://files.velmora.example/a")));
    qunsetenv("https_proxy");
    socket_manager::transport_settings::setUseProxy(false);
    EXPECT_EQ(proxy.type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(proxy.port(), 3128);
}

} // namespace
