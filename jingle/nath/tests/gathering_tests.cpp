// Candidate gathering with its environment put in place: the interfaces the
// test lists, a STUN stub on 127.0.0.1 through the StunServer setting, and a
// relay question the test answers itself.
#include "nath/ice_candidategathering.h"

#include "command_library/relaychannelrequest.h"
#include "manualclock.h"
#include "peers.h"
#include "settings/settingsmanager.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <memory>

namespace {

using nath::ICECandidateGathering;
using nath::NetworkInterfaceEntry;

const QHostAddress kGatherAlice(QStringLiteral("127.0.0.2"));
const QHostAddress kGatherBob(QStringLiteral("127.0.0.3"));

class Gathering : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Discovery goes to the stub responder on loopback instead of the domain's server.
        settings::SettingsManager::setBehaviorSetting(settings::StunServer,
                                                      QStringLiteral("127.0.0.1:%1").arg(stun.port()));
        nath::GatheringEnvironment environment;
        // Each function reads the fixture at call time, so a test may fill interfaces after SetUp
        // and before run().
        environment.interfaces = [this] { return interfaces; };
        environment.serverDomain = [] { return QStringLiteral("velmora.test"); };
        // This address comes back as the relay candidate's related address.
        environment.xmppLocalAddress = [] { return QHostAddress(QStringLiteral("127.0.0.9")); };
        // Nothing is sent. The command is kept if it is a RelayChannelRequest, so the test can
        // answer it; any other command leaves relay null.
        environment.sendCommand = [this](std::shared_ptr<command_library::Command> command) {
            relay = std::dynamic_pointer_cast<command_library::RelayChannelRequest>(command);
        };
        ICECandidateGathering::setEnvironment(environment);
        // Binding on Alice's address picks a port free there. The probe closes at the end of
        // SetUp, so the gathering can take that port.
        QUdpSocket probe;
        probe.bind(kGatherAlice, 0);
        port = probe.localPort();
    }
    void TearDown() override
    {
        // The environment and the setting are process-wide, so each is reset after every test.
        ICECandidateGathering::setEnvironment({});
        settings::SettingsManager::setBehaviorSetting(settings::StunServer, QVariant());
    }

    // relayWanted asks for a relay channel. whileRunning runs right after start() and before any
    // waiting; the relay tests use it to answer the request.
    QList<CJingleTransportCandidateIceUdp> run(bool relayWanted, const std::function<void()>& whileRunning = {})
    {
        gathering = std::make_unique<ICECandidateGathering>(port, relayWanted);
        QList<CJingleTransportCandidateIceUdp> found;
        QObject::connect(gathering.get(), &ICECandidateGathering::candidateFound,
                         [&found, this](const CJingleTransportCandidateIceUdp& c) {
                             found.append(c);
                             // Becomes true if any candidate arrives after candidateSearchEnded
                             // has fired.
                             endedBeforeLast = endedBeforeLast || ended;
                         });
        QObject::connect(gathering.get(), &ICECandidateGathering::candidateSearchEnded, [this] { ++ended; });
        gathering->start();
        // Read at once, so it tells whether the end came synchronously inside start().
        endedInsideStart = ended > 0;
        if (whileRunning)
            whileRunning();
        // Up to scaled(800) rounds of 10 ms. When a manual clock is set, each round also fires its
        // next timer, so the discovery's retransmissions and time-outs move on without real
        // waiting.
        for (int i = 0; i < test_support::scaled(800) && ended == 0; ++i) {
            QTest::qWait(10);
            if (clock)
                clock->fireNext();
        }
        return found;
    }

    peers::StunResponder stun;
    QList<NetworkInterfaceEntry> interfaces;
    // Null until the gathering sends its relay request through sendCommand.
    std::shared_ptr<command_library::RelayChannelRequest> relay;
    std::unique_ptr<ICECandidateGathering> gathering;
    // The discovery's retransmissions on a clock of the test's own, where set.
    std::unique_ptr<nath_testing::ManualClock> clock;
    quint16 port = 0;
    // Counts candidateSearchEnded; the tests expect exactly one.
    int ended = 0;
    bool endedInsideStart = false;
    bool endedBeforeLast = false;
};

// Type preference 126 times 2^24, plus local preference 65535 times 2^8, plus 256 minus component
// 1. That gives 2113929216 + 16776960 + 255 = 2130706431.
const unsigned int kHostPriority = 126u * (1u << 24) + 65535u * 256u + 255u;

} // namespace

TEST_F(Gathering, OneUsableAddressGivesOneHostCandidateAndNoSrflxWhereTheMappingIsKept)
{
    interfaces = {{QStringLiteral("lo"), true,
                   {QHostAddress(QStringLiteral("127.0.0.1")), QHostAddress(QStringLiteral("::1")), kGatherAlice}}};
    const auto found = run(false);
    EXPECT_EQ(ended, 1);
    ASSERT_EQ(found.size(), 1);
    const CJingleTransportCandidateIceUdp& host = found.first();
    EXPECT_EQ(host.iType, EJingleIceHost);
    EXPECT_EQ(host.iIpAddress, kGatherAlice.toString());
    EXPECT_EQ(host.iPort, port);
    // The first usable interface gets foundation 1 and network 1, and the candidate is component
    // 1.
    EXPECT_EQ(host.iFoundation, 1u);
    EXPECT_EQ(host.iNetwork, 1);
    EXPECT_EQ(host.iComponent, 1);
    EXPECT_EQ(host.iPriority, kHostPriority);
    EXPECT_EQ(host.iRelatedPort, 0u);
}

TEST_F(Gathering, TwoInterfacesInOrderAndAServerReflexiveCandidateForEach)
{
    // The interface marked false gives no candidate and takes no network number, so "two" gets
    // network 2 and foundation 2.
    interfaces = {{QStringLiteral("one"), true, {kGatherAlice}},
                  {QStringLiteral("down"), false, {QHostAddress(QStringLiteral("127.0.0.4"))}},
                  {QStringLiteral("two"), true, {kGatherBob}}};
    // Every server-reflexive candidate then carries this address and port, with the local port as
    // its related port.
    stun.publicAddress = QHostAddress(QStringLiteral("192.0.2.7"));
    stun.publicPort = 40000;
    const auto found = run(false);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(endedBeforeLast);
    ASSERT_EQ(found.size(), 4);
    EXPECT_EQ(found[0].iType, EJingleIceHost);
    EXPECT_EQ(found[0].iFoundation, 1u);
    EXPECT_EQ(found[0].iNetwork, 1);
    EXPECT_EQ(found[1].iType, EJingleIceHost);
    EXPECT_EQ(found[1].iIpAddress, kGatherBob.toString());
    EXPECT_EQ(found[1].iFoundation, 2u);
    EXPECT_EQ(found[1].iNetwork, 2);
    QList<unsigned int> srflxFoundations;
    for (int i = 2; i < 4; ++i) {
        EXPECT_EQ(found[i].iType, EJingleIceSrflx);
        EXPECT_EQ(found[i].iIpAddress, QStringLiteral("192.0.2.7"));
        EXPECT_EQ(found[i].iPort, 40000u);
        EXPECT_EQ(found[i].iRelatedPort, port);
        srflxFoundations.append(found[i].iFoundation);
    }
    // The server-reflexive candidates come in the order the discoveries are answered, so their
    // foundations are compared sorted. They follow the hosts' 1 and 2.
    std::sort(srflxFoundations.begin(), srflxFoundations.end());
    EXPECT_EQ(srflxFoundations, (QList<unsigned int>{3, 4}));
}

TEST_F(Gathering, NoUsableAddressAndNoRelayEndsInsideStart)
{
    interfaces = {{QStringLiteral("lo"), true, {QHostAddress(QStringLiteral("127.0.0.1"))}}};
    const auto found = run(false);
    EXPECT_TRUE(endedInsideStart);
    EXPECT_TRUE(found.isEmpty());
}

struct RelayCase {
    // result is the transaction outcome. host and the two ports are written into the answer before
    // notifyResponse. candidate says whether a relay candidate must follow.
    const char* name;
    command_library::Transaction::TransactionResult result;
    const char* host;
    int localPort;
    int remotePort;
    bool candidate;
};

void PrintTo(const RelayCase& c, std::ostream* os)
{
    *os << c.name;
}

class GatheringRelay : public Gathering, public ::testing::WithParamInterface<RelayCase>
{
};

TEST_P(GatheringRelay, TheAnswerGivesARelayCandidateOnlyWhenItNamesAReachableChannel)
{
    const RelayCase& c = GetParam();
    interfaces = {{QStringLiteral("one"), true, {kGatherAlice}}};
    stun.silent = true;  // the discovery ends only by its time-outs
    // The silent discovery ends only when run() fires this clock's timers, not after real seconds.
    clock = std::make_unique<nath_testing::ManualClock>();
    const auto found = run(true, [&] {
        // The relay request must already have been sent during start().
        ASSERT_TRUE(relay);
        EXPECT_EQ(ended, 0);
        relay->setHost(QString::fromLatin1(c.host));
        relay->setLocalPort(c.localPort);
        relay->setRemotePort(c.remotePort);
        // Delivers the outcome as if the server had answered, with the fields just set.
        relay->notifyResponse(c.result);
        // The discovery still runs: not over yet.
        EXPECT_EQ(ended, 0);
    });
    EXPECT_EQ(ended, 1);
    QList<CJingleTransportCandidateIceUdp> relays;
    for (const auto& candidate : found)
        if (candidate.iType == EJingleIceRelay)
            relays.append(candidate);
    if (!c.candidate) {
        EXPECT_TRUE(relays.isEmpty());
        return;
    }
    ASSERT_EQ(relays.size(), 1);
    // The host and remote port come from the answer. The local port becomes the related port and
    // the XMPP local address the related address, on network 0.
    EXPECT_EQ(relays[0].iIpAddress, QString::fromLatin1(c.host));
    EXPECT_EQ(relays[0].iPort, static_cast<unsigned int>(c.remotePort));
    EXPECT_EQ(relays[0].iRelatedPort, static_cast<unsigned int>(c.localPort));
    EXPECT_EQ(relays[0].iRelatedAddress, QStringLiteral("127.0.0.9"));
    EXPECT_EQ(relays[0].iNetwork, 0);
}

// Only "Answered" gives a candidate. A name for the host, local port 0, remote port above 65535, a
// time-out and an error each give none.
INSTANTIATE_TEST_SUITE_P(
    Table, GatheringRelay,
    ::testing::Values(
        RelayCase{"Answered", command_library::Transaction::TRANSACTION_SUCCESS, "127.0.0.1", 50000, 50002, true},
        RelayCase{"HostIsAName", command_library::Transaction::TRANSACTION_SUCCESS, "relay.velmora.test", 50000,
                  50002, false},
        RelayCase{"PortMissing", command_library::Transaction::TRANSACTION_SUCCESS, "127.0.0.1", 0, 50002, false},
        RelayCase{"PortTooLarge", command_library::Transaction::TRANSACTION_SUCCESS, "127.0.0.1", 50000, 70000,
                  false},
        RelayCase{"TimedOut", command_library::Transaction::TRANSACTION_TIMEOUT, "", 0, 0, false},
        RelayCase{"Refused", command_library::Transaction::TRANSACTION_ERROR, "", 0, 0, false}),
    [](const ::testing::TestParamInfo<RelayCase>& info) { return std::string(info.param.name); });
