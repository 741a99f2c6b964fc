// The STUN discovery client: against a stub server on loopback whose answers
// the test writes, and against Debian's coturn through the StunServer
// setting.
#include "nath/StunPacket.h"
#include "nath/stun_abstractclient.h"

#include "manualclock.h"
#include "settings/settingsmanager.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUdpSocket>

#include <memory>

namespace {

using nath::STUNAbstractClient;
using nath::STUNClientFactory;

// Every socket in these tests binds to this address: the stub server's, each client's and the
// stray sender's. No datagram leaves the host.
const QHostAddress kLoopback(QStringLiteral("127.0.0.1"));

// A datagram answering the request with a MAPPED-ADDRESS of that address and
// port (class 2, or the error class without one).
QByteArray answer(const QByteArray& request, const QByteArray& mappedAddress, quint16 port, bool error = false)
{
    // Builds a Binding answer in three parts. First comes type 0x0101 for success or 0x0111 for
    // error, then the body length. Next, request bytes 4 to 19 (the magic cookie and the
    // transaction id) are copied, so the client can match the answer to its request. The success
    // body is one MAPPED-ADDRESS of 4 header and 8 value bytes, hence length 12. The error body is
    // an ERROR-CODE with a 4-byte value, hence length 8; there mappedAddress and port are ignored.
    QByteArray bytes;
    bytes.append(error ? "\x01\x11" : "\x01\x01", 2);
    bytes.append(error ? QByteArray("\x00\x08", 2) : QByteArray("\x00\x0c", 2));
    bytes.append(request.mid(4, 16));
    if (error) {
        bytes.append(QByteArray("\x00\x09\x00\x04\x00\x00\x04\x00", 8));
    } else {
        // Attribute type 1, value length 8, a zero byte and family 1 (IPv4). The port follows
        // big-endian, so 40000 (0x9C40) goes out as 0x9C then 0x40, and the four address bytes
        // come last as given.
        bytes.append(QByteArray("\x00\x01\x00\x08\x00\x01", 6));
        bytes.append(static_cast<char>(port >> 8));
        bytes.append(static_cast<char>(port & 0xFF));
        bytes.append(mappedAddress);
    }
    return bytes;
}

// A STUN server on 127.0.0.1 that keeps what it receives and answers only
// when the test says so.
class StubServer
{
public:
    // Port 0 lets the system pick a free port, which port() then reports for the client to aim at.
    StubServer() { EXPECT_TRUE(socket.bind(kLoopback, 0)); }
    quint16 port() const { return socket.localPort(); }
    // count is a total over the server's life, not new arrivals: waitForRequest(2) after one
    // request waits for one more. It polls up to scaled(250) rounds, sleeping 20 ms before every
    // round but the first. Each round drains every queued datagram, and the result is true once
    // enough have come.
    bool waitForRequest(int count = 1)
    {
        // The event loop runs meanwhile: the client's timers must fire.
        for (int i = 0; i < test_support::scaled(250) && requests.size() < count; ++i) {
            if (i > 0)
                QTest::qWait(20);
            while (socket.hasPendingDatagrams()) {
                QByteArray data(static_cast<int>(socket.pendingDatagramSize()), '\0');
                // from and fromPort keep the sender of the latest datagram, which is where reply()
                // sends.
                socket.readDatagram(data.data(), data.size(), &from, &fromPort);
                requests.append(data);
            }
        }
        return requests.size() >= count;
    }
    void reply(const QByteArray& bytes) { socket.writeDatagram(bytes, from, fromPort); }

    QUdpSocket socket;
    QList<QByteArray> requests;
    QHostAddress from;
    quint16 fromPort = 0;
};

// The spies connect before start() in every test, so a signal emitted early or synchronously is
// still counted.
struct Outcome {
    explicit Outcome(STUNAbstractClient* client)
        : succeeded(client, &STUNAbstractClient::notifySTUNSucceded)
        , failed(client, &STUNAbstractClient::notifySTUNFailed)
        , ended(client, &STUNAbstractClient::notifySTUNEnded)
    {
    }
    QSignalSpy succeeded;
    QSignalSpy failed;
    QSignalSpy ended;
};

// The server is named by its dotted address, so the client needs no name lookup. Local port 0
// leaves the client's own port to the system.
std::shared_ptr<STUNAbstractClient> clientFor(quint16 serverPort)
{
    return STUNClientFactory::Create(kLoopback.toString(), serverPort, kLoopback, 0, QAbstractSocket::UdpSocket);
}

} // namespace

TEST(StunDiscovery, LearnsTheMappedAddressFromTheServer)
{
    StubServer server;
    auto client = clientFor(server.port());
    ASSERT_TRUE(client);
    Outcome outcome(client.get());
    client->start();
    ASSERT_TRUE(server.waitForRequest());
    // A Binding request with CHANGE-REQUEST and nothing else.
    const QByteArray& request = server.requests.first();
    // 28 bytes are the 20-byte header plus one 8-byte attribute. The first four bytes are type
    // 0x0001 and body length 8. The attribute is type 3 with a 4-byte all-zero value, so no change
    // of address or port is asked for.
    ASSERT_EQ(request.size(), 28);
    EXPECT_EQ(request.left(4), QByteArray("\x00\x01\x00\x08", 4));
    EXPECT_EQ(request.mid(20), QByteArray("\x00\x03\x00\x04\x00\x00\x00\x00", 8));

    server.reply(answer(request, QByteArray("\xc0\x00\x02\x07", 4), 40000));
    ASSERT_TRUE(outcome.ended.wait(test_support::scaled(5000)));
    ASSERT_EQ(outcome.succeeded.size(), 1);
    EXPECT_EQ(outcome.failed.size(), 0);
    EXPECT_EQ(outcome.ended.size(), 1);
    // Argument 2 is the mapped address, 3 the mapped port, 4 the socket type, and 5 the local
    // address the client was made with.
    const QList<QVariant> args = outcome.succeeded.first();
    EXPECT_EQ(args.at(2).value<QHostAddress>(), QHostAddress(QStringLiteral("192.0.2.7")));
    EXPECT_EQ(args.at(3).toUInt(), 40000u);
    EXPECT_EQ(args.at(4).value<QAbstractSocket::SocketType>(), QAbstractSocket::UdpSocket);
    EXPECT_EQ(args.at(5).value<QHostAddress>(), kLoopback);
    EXPECT_EQ(client->state(), STUNAbstractClient::STUN_SUCCEEDED);
}

// What reaches the client's socket besides the server's own answer.
struct ForeignCase {
    // name labels the instance. fromOtherSocket sends from a fresh socket instead of the server's.
    // otherId alters the transaction id. empty sends zero bytes instead of an answer.
    const char* name;
    bool fromOtherSocket;
    bool otherId;
    bool empty;
};

void PrintTo(const ForeignCase& c, std::ostream* os)
{
    *os << c.name;
}

class StunDiscoveryIgnores : public ::testing::TestWithParam<ForeignCase>
{
};

TEST_P(StunDiscoveryIgnores, WhatDoesNotAnswerOneOfItsRequests)
{
    const ForeignCase& c = GetParam();
    StubServer server;
    auto client = clientFor(server.port());
    Outcome outcome(client.get());
    client->start();
    ASSERT_TRUE(server.waitForRequest());

    // A copy, not a reference, because otherId edits it before the answer is built.
    QByteArray request = server.requests.first();
    if (c.otherId)
        request[19] = static_cast<char>(request[19] ^ 0x55);
    QByteArray datagram = c.empty ? QByteArray() : answer(request, QByteArray("\x0a\x0b\x0c\x0d", 4), 1234);
    if (c.fromOtherSocket) {
        QUdpSocket other;
        ASSERT_TRUE(other.bind(kLoopback, 0));
        // Sent to the client's own address and port as the server saw them, so only the source
        // differs from a real answer.
        other.writeDatagram(datagram, server.from, server.fromPort);
    } else {
        server.reply(datagram);
    }
    // The run goes on: the next retransmission still comes, and the real
    // answer still counts.
    ASSERT_TRUE(server.waitForRequest(2));
    EXPECT_EQ(outcome.ended.size(), 0);
    // Answers the latest request. Success here shows the foreign datagram neither ended nor
    // spoiled the run.
    server.reply(answer(server.requests.last(), QByteArray("\xc6\x33\x64\x05", 4), 5555));
    ASSERT_TRUE(outcome.ended.wait(test_support::scaled(5000)));
    ASSERT_EQ(outcome.succeeded.size(), 1);
    EXPECT_EQ(outcome.succeeded.first().at(2).value<QHostAddress>(), QHostAddress(QStringLiteral("198.51.100.5")));
}

INSTANTIATE_TEST_SUITE_P(Table, StunDiscoveryIgnores,
                         ::testing::Values(ForeignCase{"MappedAddressFromAnotherSocket", true, false, false},
                                           ForeignCase{"UnknownTransactionId", false, true, false},
                                           ForeignCase{"EmptyDatagramFromAnotherSocket", true, false, true},
                                           ForeignCase{"EmptyDatagramFromTheServer", false, false, true}),
                         [](const ::testing::TestParamInfo<ForeignCase>& info) { return std::string(info.param.name); });

TEST(StunDiscovery, AnErrorAnswerEndsTheRunOnceAsFailed)
{
    StubServer server;
    auto client = clientFor(server.port());
    Outcome outcome(client.get());
    client->start();
    ASSERT_TRUE(server.waitForRequest());
    // An error answer: the address is empty and the port 0, both unused in the error form.
    server.reply(answer(server.requests.first(), QByteArray(), 0, true));
    ASSERT_TRUE(outcome.ended.wait(test_support::scaled(5000)));
    // A second answer finds the run over.
    server.reply(answer(server.requests.first(), QByteArray("\x0a\x0b\x0c\x0d", 4), 1234));
    // Gives the late success answer time to arrive. The counts below staying at one show that a
    // finished run ignores it.
    test_support::waitPeriod(100);
    EXPECT_EQ(outcome.failed.size(), 1);
    EXPECT_EQ(outcome.ended.size(), 1);
    EXPECT_EQ(outcome.succeeded.size(), 0);
}

TEST(StunDiscovery, WithoutAnAnswerRetransmitsAt0_100_300_700_1500AndFailsAt3100)
{
    nath_testing::ManualClock clock;
    StubServer silent;
    auto client = clientFor(silent.port());
    Outcome outcome(client.get());
    client->start();
    // Fires the clock's timers one at a time until the run ends or fireNext() reports none fired,
    // so no real time passes.
    while (outcome.ended.isEmpty() && clock.fireNext()) {
    }
    QList<qint64> sent;
    for (const auto& start : clock.starts)
        sent.append(start.first);
    // The gaps double from 100 ms: 100, 200, 400, 800. A final wait of 1600 after the send at 1500
    // gives the failure at 3100.
    EXPECT_EQ(sent, (QList<qint64>{0, 100, 300, 700, 1500}));
    EXPECT_EQ(clock.now(), 3100);
    EXPECT_EQ(outcome.failed.size(), 1);
    EXPECT_EQ(outcome.ended.size(), 1);
    // The five sends really reached the socket: the stub drains all of them.
    EXPECT_TRUE(silent.waitForRequest(5));
    EXPECT_EQ(silent.requests.size(), 5);
}

TEST(StunDiscovery, ANameThatDoesNotResolveFailsTheRun)
{
    // The .invalid top-level domain is reserved and never resolves. The run must still end, once,
    // as a failure.
    auto client = STUNClientFactory::Create(QStringLiteral("concheck.invalid"), 30000, kLoopback, 0,
                                            QAbstractSocket::UdpSocket);
    ASSERT_TRUE(client);
    Outcome outcome(client.get());
    client->start();
    ASSERT_TRUE(outcome.ended.wait(test_support::scaled(10000)));
    EXPECT_EQ(outcome.failed.size(), 1);
    EXPECT_EQ(outcome.ended.size(), 1);
}

TEST(StunDiscovery, OnlyUdpClientsAreMade)
{
    // Both factory calls give a null pointer for TCP. This Create overload takes no server port.
    EXPECT_FALSE(STUNClientFactory::Create(QStringLiteral("127.0.0.1"), kLoopback, 0, QAbstractSocket::TcpSocket));
    EXPECT_FALSE(STUNClientFactory::CreateICE(kLoopback, 0, QAbstractSocket::TcpSocket));
}

TEST(StunDiscovery, TheStunServerSettingReplacesTheComponentWhileItIsSet)
{
    // The setting is process-wide, so each state is set explicitly and cleared at the end for the
    // tests that follow.
    settings::SettingsManager::setBehaviorSetting(settings::StunServer, QVariant());
    // Unset: the host is "concheck." put before the domain, and the port is 30000.
    EXPECT_EQ(STUNClientFactory::discoveryServer(QStringLiteral("velmora.test")),
              std::make_pair(QStringLiteral("concheck.velmora.test"), 30000u));
    settings::SettingsManager::setBehaviorSetting(settings::StunServer, QStringLiteral("127.0.0.1:3478"));
    EXPECT_EQ(STUNClientFactory::discoveryServer(QStringLiteral("velmora.test")),
              std::make_pair(QStringLiteral("127.0.0.1"), 3478u));
    // 99999 does not fit in 16 bits, so the port falls back to 30000. The host is not checked in
    // this case.
    settings::SettingsManager::setBehaviorSetting(settings::StunServer, QStringLiteral("127.0.0.1:99999"));
    EXPECT_EQ(STUNClientFactory::discoveryServer(QStringLiteral("velmora.test")).second, 30000u);
    settings::SettingsManager::setBehaviorSetting(settings::StunServer, QVariant());
}

// ---- coturn -------------------------------------------------------------------

namespace {

quint16 freeUdpPort()
{
    // The probe releases the port when it goes out of scope, so coturn can bind it. Another
    // process could take it in between.
    QUdpSocket probe;
    probe.bind(kLoopback, 0);
    return probe.localPort();
}

} // namespace

TEST(StunDiscoveryCoturn, LearnsItsOwnLoopbackAddressAndPort)
{
    const QString turnserver = QStandardPaths::findExecutable(QStringLiteral("turnserver"));
    VELMORA_REQUIRE_PEER(!turnserver.isEmpty(), "coturn's turnserver");
    const quint16 port = freeUdpPort();
    QProcess coturn;
    // Merged channels put coturn's log and errors into one stream, which is printed if no run
    // succeeds.
    coturn.setProcessChannelMode(QProcess::MergedChannels);
    coturn.start(turnserver,
                 {QStringLiteral("-n"), QStringLiteral("--listening-ip=127.0.0.1"),
                  QStringLiteral("--listening-port=%1").arg(port), QStringLiteral("--no-tls"), QStringLiteral("--no-dtls"),
                  QStringLiteral("--no-cli"), QStringLiteral("--log-file=stdout"),
                  QStringLiteral("--userdb=%1/turndb").arg(test_support::testHome()),
                  QStringLiteral("--pidfile=%1/turnserver.pid").arg(test_support::testHome())});
    // Started only means the process runs; it may not be listening yet, hence the retry loop
    // below.
    ASSERT_TRUE(coturn.waitForStarted(test_support::scaled(10000)));

    settings::SettingsManager::setBehaviorSetting(settings::StunServer, QStringLiteral("127.0.0.1:%1").arg(port));
    const auto server = STUNClientFactory::discoveryServer(QStringLiteral("velmora.test"));
    // coturn may take a moment before it listens: a run that got no answer
    // is tried again.
    std::shared_ptr<STUNAbstractClient> client;
    bool learnt = false;
    QList<QVariant> args;
    // Each attempt makes a new client. A run that ends without success leaves learnt false and
    // tries again, up to scaled(5) times.
    for (int attempt = 0; attempt < test_support::scaled(5) && !learnt; ++attempt) {
        client = STUNClientFactory::Create(server.first, server.second, kLoopback, 0, QAbstractSocket::UdpSocket);
        Outcome outcome(client.get());
        client->start();
        ASSERT_TRUE(outcome.ended.wait(test_support::scaled(10000)));
        if (!outcome.succeeded.isEmpty()) {
            learnt = true;
            args = outcome.succeeded.first();
        }
    }
    // The setting is cleared and coturn stopped before the assertion below, which would otherwise
    // return with both still in place.
    settings::SettingsManager::setBehaviorSetting(settings::StunServer, QVariant());
    coturn.terminate();
    coturn.waitForFinished(test_support::scaled(5000));
    ASSERT_TRUE(learnt) << coturn.readAll().constData();
    // Loopback keeps the mapping: the public address is the socket's own.
    EXPECT_EQ(args.at(2).value<QHostAddress>(), kLoopback);
    EXPECT_NE(args.at(3).toUInt(), 0u);
    // Argument 1 is compared with the mapped port. With no translation on loopback, the two must
    // agree, and neither may be 0.
    EXPECT_EQ(args.at(3).toUInt(), args.at(1).toUInt());
}
