// The check agent and the connectivity checks: two sides in one process on
// 127.0.0.2 and 127.0.0.3, raw sockets playing a peer where a fault must be
// shown, and the pair priorities.
#include "nath/StunPacket.h"
#include "nath/ice_connectivitycheck.h"
#include "nath/stun_abstractclient.h"
#include "nath/stun_udpiceclient.h"

#include "manualclock.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <memory>

namespace {

using nath::ICECandidateCheckListItem;
using nath::ICEConnectivityCheck;
using nath::STUNUdpICEClient;

// Two loopback addresses, so the sides differ by address and not only by port.
const QHostAddress kAlice(QStringLiteral("127.0.0.2"));
const QHostAddress kBob(QStringLiteral("127.0.0.3"));

// Binding to port 0 lets the system pick a free port; the probe is closed on return, leaving the
// port for the caller to bind.
quint16 freeUdpPort(const QHostAddress& address)
{
    QUdpSocket probe;
    probe.bind(address, 0);
    return probe.localPort();
}

// Only the type, address, port and foundation vary between the tests' candidates; foundation
// defaults to 1.
CJingleTransportCandidateIceUdp candidate(TJingleICECandidateType type, const QHostAddress& address,
                                          unsigned int port, unsigned int foundation = 1)
{
    return CJingleTransportCandidateIceUdp(type, 1, foundation, 0, address.toString(), 1, port, EJingleSocketUdp,
                                           QString(), 0);
}

// A raw socket that plays the peer.
struct RawPeer {
    explicit RawPeer(const QHostAddress& address) { EXPECT_TRUE(socket.bind(address, 0)); }
    // Polls every 10 ms up to scaled(250) times and returns an empty array when nothing came;
    // otherwise reads one whole datagram and fills in the sender when asked.
    QByteArray receive(QHostAddress* from = nullptr, quint16* fromPort = nullptr)
    {
        for (int i = 0; i < test_support::scaled(250) && !socket.hasPendingDatagrams(); ++i)
            QTest::qWait(10);
        if (!socket.hasPendingDatagrams())
            return QByteArray();
        QByteArray data(static_cast<int>(socket.pendingDatagramSize()), '\0');
        socket.readDatagram(data.data(), data.size(), from, fromPort);
        return data;
    }
    QUdpSocket socket;
};

// Parses from offset 0; the pointer is empty when the factory yields no packet, which the tests
// assert against.
std::unique_ptr<CStunPacket> parse(const QByteArray& bytes)
{
    unsigned int offset = 0;
    return std::unique_ptr<CStunPacket>(CStunPacketFactory::ParsePacket(
        reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned int>(bytes.size()), offset));
}

// A check request keyed with user and password, carrying priority (77 unless given), returned as
// its wire bytes.
QByteArray checkFrom(const QString& user, const QString& password, unsigned int priority = 77)
{
    std::unique_ptr<CStunPacket> packet(
        CStunPacketFactory::CreateICEConnectivityCheckRequest(priority, true, user, password));
    return packet->ToBytes();
}

// An agent of alice's on 127.0.0.2: she is "ALIC", the peer "BOBB".
std::shared_ptr<STUNUdpICEClient> aliceAgent()
{
    // The agent accepts checks named "ALIC:BOBB" and keyed with alice's password, sends its own as
    // "BOBB:ALIC" keyed with bob's password, and is controlling.
    auto agent = nath::STUNClientFactory::CreateICE(kAlice, freeUdpPort(kAlice), QAbstractSocket::UdpSocket);
    agent->SetValidationData(QStringLiteral("BOBB:ALIC"), QStringLiteral("bob's password"),
                             QStringLiteral("ALIC:BOBB"), QStringLiteral("alice's password"), true);
    return agent;
}

} // namespace

// ---- pair priorities ----------------------------------------------------------------

TEST(PairPriority, HostHostWrapsAndStillEndsHighestThenTheControlledSideIsOneLess)
{
    const unsigned int host = CJingleTransportCandidateIceUdp::CalculatePriority(EJingleIceHost, 1);
    const unsigned int srflx = CJingleTransportCandidateIceUdp::CalculatePriority(EJingleIceSrflx, 1);
    const unsigned int relay = CJingleTransportCandidateIceUdp::CalculatePriority(EJingleIceRelay, 1);
    struct Row {
        unsigned int g, d, expected;
    };
    // The expected value is computed in 64 bits and then cut to its low 32 bits, so the test
    // demands the same wrap; the +1 goes to the row whose first value is larger.
    const auto exact = [](quint64 g, quint64 d) {
        return static_cast<unsigned int>((34 * std::min(g, d) + 2 * std::max(g, d) + (g > d ? 1 : 0)) & 0xFFFFFFFFu);
    };
    // The srflx-host row has the larger value second, so it gets no +1.
    const Row rows[] = {{host, host, exact(host, host)}, {host, srflx, exact(host, srflx)},
                        {host, relay, exact(host, relay)}, {srflx, host, exact(srflx, host)}};
    for (const Row& row : rows)
        EXPECT_EQ(ICEConnectivityCheck::pairPriority(row.g, row.d), row.expected);
    // 36 * host passes 2^32: the value wraps.
    EXPECT_GT(36ull * host, 0xFFFFFFFFull);

    // One local host candidate paired with three remote ones of bob's, with foundations 1 to 3.
    const quint16 port = freeUdpPort(kAlice);
    const QList<CJingleTransportCandidateIceUdp> remotes{candidate(EJingleIceHost, kBob, 5000, 1),
                                                         candidate(EJingleIceSrflx, kBob, 5001, 2),
                                                         candidate(EJingleIceRelay, kBob, 5002, 3)};
    ICEConnectivityCheck controlling({candidate(EJingleIceHost, kAlice, port)}, remotes, true, QStringLiteral("ALIC"),
                                     QStringLiteral("pw1"), QStringLiteral("BOBB"), QStringLiteral("pw2"));
    // The list is sorted by rising pair priority: the relay pair comes first and the host pair
    // last.
    const auto& list = controlling.checkList();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].remoteCandidate.iType, EJingleIceRelay);
    EXPECT_EQ(list[1].remoteCandidate.iType, EJingleIceSrflx);
    EXPECT_EQ(list[2].remoteCandidate.iType, EJingleIceHost);
    EXPECT_LT(list[0].priority, list[1].priority);
    EXPECT_LT(list[1].priority, list[2].priority);
    // The host pair was made first and keeps its id after the sort.
    EXPECT_EQ(list[2].checkId, 0);

    // The controlled side swaps which value comes first: for the srflx pair the controlling side
    // has host first and gets the +1, the controlled side has srflx first and does not, so its
    // priority is one less.
    ICEConnectivityCheck controlled({candidate(EJingleIceHost, kAlice, freeUdpPort(kAlice))}, remotes, false,
                                    QStringLiteral("ALIC"), QStringLiteral("pw1"), QStringLiteral("BOBB"),
                                    QStringLiteral("pw2"));
    EXPECT_EQ(controlled.checkList()[1].priority + 1, list[1].priority);
}

TEST(PairPriority, OnlyLocalHostCandidatesGetAnAgentAndPairs)
{
    // Only srflx and relay locals: no agent is made, so no pair exists either.
    ICEConnectivityCheck checks({candidate(EJingleIceSrflx, kAlice, 4000), candidate(EJingleIceRelay, kAlice, 4001)},
                                {candidate(EJingleIceHost, kBob, 5000)}, true, QStringLiteral("ALIC"),
                                QStringLiteral("pw1"), QStringLiteral("BOBB"), QStringLiteral("pw2"));
    EXPECT_EQ(checks.agentCount(), 0);
    EXPECT_TRUE(checks.checkList().isEmpty());
}

// ---- the agent answering the peer --------------------------------------------------------

struct IncomingCase {
    // name names the test case and is all PrintTo prints.
    const char* name;
    const char* user;
    const char* password;
    // A non-zero code is the error code the answer must carry.
    int code;  // 0: a success answer
};

// gtest prints a failing parameter through this; only the name is shown.
void PrintTo(const IncomingCase& c, std::ostream* os)
{
    *os << c.name;
}

class AgentAnswers : public ::testing::TestWithParam<IncomingCase>
{
};

TEST_P(AgentAnswers, ThePeersCheckByItsCredentials)
{
    const IncomingCase& c = GetParam();
    auto agent = aliceAgent();
    // The raw socket on bob's address sends one check with priority 4242; the answer, success or
    // error, must echo its transaction id.
    QSignalSpy arrived(agent.get(), &STUNUdpICEClient::remoteSTUNArrived);
    RawPeer bob(kBob);
    const QByteArray request = checkFrom(QString::fromLatin1(c.user), QString::fromLatin1(c.password), 4242);
    bob.socket.writeDatagram(request, agent->getLocalAddress(), static_cast<quint16>(agent->getLocalPort()));
    auto reply = parse(bob.receive());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->TransactionId(), parse(request)->TransactionId());
    if (c.code == 0) {
        // 0x0101 is a binding success response.
        EXPECT_EQ(reply->MessageType(), 0x0101u);
        EXPECT_EQ(reply->Length(), 20u);
        ASSERT_EQ(arrived.size(), 1);
        // The signal's arguments 2 to 4 are the sender's address and port and the PRIORITY taken
        // from the check.
        EXPECT_EQ(arrived.first().at(2).value<QHostAddress>(), kBob);
        EXPECT_EQ(arrived.first().at(3).toUInt(), bob.socket.localPort());
        EXPECT_EQ(arrived.first().at(4).toUInt(), 4242u);
    } else {
        // 0x0111 is a binding error response; both failing cases give the reason UNAUTHORIZED.
        EXPECT_EQ(reply->MessageType(), 0x0111u);
        auto* error = static_cast<CStunErrorResponsePacket*>(reply.get());
        EXPECT_EQ(error->GetErrorCode(), c.code);
        QString* reason = error->GetErrorDescription();
        ASSERT_TRUE(reason);
        EXPECT_EQ(*reason, QStringLiteral("UNAUTHORIZED"));
        // The caller owns the returned description and frees it here.
        COsa::StringFree(reason);
        EXPECT_EQ(arrived.size(), 0);
    }
}

// A wrong password makes the MESSAGE-INTEGRITY check fail with 431; a username that isn't the
// expected one gets 401.
INSTANTIATE_TEST_SUITE_P(Table, AgentAnswers,
                         ::testing::Values(IncomingCase{"Valid", "ALIC:BOBB", "alice's password", 0},
                                           IncomingCase{"WrongPassword", "ALIC:BOBB", "bob's password", 431},
                                           IncomingCase{"SwappedUsername", "BOBB:ALIC", "alice's password", 401}),
                         [](const ::testing::TestParamInfo<IncomingCase>& info) { return std::string(info.param.name); });

// ---- the agent's own checks -----------------------------------------------------------------

struct AnswerCase {
    const char* name;
    // The answer comes from a second socket on bob's address with another port.
    bool fromOtherSocket;
    // Four bytes that are not STUN are sent instead of a response.
    bool asMedia;
    // Whether checkSuccess must follow.
    bool counts;
};

void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class AgentTakes : public ::testing::TestWithParam<AnswerCase>
{
};

TEST_P(AgentTakes, AnAnswerOnlyFromWhereItsRequestWent)
{
    const AnswerCase& c = GetParam();
    // Two raw sockets share bob's address on different ports; the agent checks only bob.socket's,
    // with priority 99, id 7 and no delay, so the request goes out at once and the id is returned.
    auto agent = aliceAgent();
    QSignalSpy success(agent.get(), &STUNUdpICEClient::checkSuccess);
    RawPeer bob(kBob);
    RawPeer stranger(kBob);
    ASSERT_EQ(agent->AddCheckingDestination(kBob, bob.socket.localPort(), 99, 7, 0), 7);
    const QByteArray request = bob.receive();
    auto parsed = parse(request);
    ASSERT_TRUE(parsed);
    // The check carries what the peer needs, keyed with the peer's password.
    EXPECT_EQ(CStunValidation::ValidateShortTermICERequest(*parsed, QStringLiteral("BOBB:ALIC"),
                                                           QStringLiteral("bob's password")),
              0);
    // The agent is controlling, and the test expects USE-CANDIDATE on its check as well.
    EXPECT_TRUE(parsed->HasAttribute(EStunAttributeIceControlling));
    EXPECT_TRUE(parsed->HasAttribute(EStunAttributeIceUseCandidate));

    // A success response with the request's transaction id, so only the sending socket decides
    // whether it counts.
    std::unique_ptr<CStunPacket> response(CStunPacketFactory::CreateICEConnectivityCheckResponse(parsed->TransactionId()));
    const QByteArray answer = c.asMedia ? QByteArray("\x80\x00\x00\x01", 4) : response->ToBytes();
    QUdpSocket& from = c.fromOtherSocket ? stranger.socket : bob.socket;
    from.writeDatagram(answer, agent->getLocalAddress(), static_cast<quint16>(agent->getLocalPort()));
    // A counting answer must give checkSuccess with id 7 and a round trip of at least 0; data from
    // the destination that is not STUN is expected to report exactly 100.
    if (c.counts) {
        ASSERT_TRUE(success.wait(test_support::scaled(2000)));
        EXPECT_EQ(success.first().at(0).toInt(), 7);
        EXPECT_EQ(success.first().at(1).toInt() >= 0, true);
        if (c.asMedia) {
            EXPECT_EQ(success.first().at(1).toInt(), 100);
        }
    } else {
        // A shorter wait suffices to show that nothing came.
        EXPECT_FALSE(success.wait(test_support::scaled(300)));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AgentTakes,
                         ::testing::Values(AnswerCase{"ResponseFromTheDestination", false, false, true},
                                           AnswerCase{"ResponseFromAnotherPort", true, false, false},
                                           AnswerCase{"MediaFromTheDestination", false, true, true},
                                           AnswerCase{"MediaFromAnotherPort", true, true, false}),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST(AgentTakes, ANatPunchIsNoAnswer)
{
    auto agent = aliceAgent();
    QSignalSpy success(agent.get(), &STUNUdpICEClient::checkSuccess);
    RawPeer bob(kBob);
    agent->AddCheckingDestination(kBob, bob.socket.localPort(), 99, 3, 0);
    ASSERT_FALSE(bob.receive().isEmpty());
    // A one-byte datagram, the size of a NAT punch, from the destination itself must not end the
    // check.
    bob.socket.writeDatagram(QByteArray("\x01", 1), agent->getLocalAddress(),
                             static_cast<quint16>(agent->getLocalPort()));
    EXPECT_FALSE(success.wait(test_support::scaled(300)));
}

TEST(AgentRetransmits, At0_300_900_2100AndFailsAt4500)
{
    // The clock is made before the agent, so the agent's timers are manual; it is destroyed last,
    // after the agent.
    nath_testing::ManualClock clock;
    auto agent = aliceAgent();
    QSignalSpy failed(agent.get(), &STUNUdpICEClient::checkFailed);
    QSignalSpy ended(agent.get(), &STUNUdpICEClient::checkEnded);
    RawPeer silent(kBob);
    agent->AddCheckingDestination(kBob, silent.socket.localPort(), 99, 0, 0);
    // Fires timers one by one until the check fails or no timer runs, so no real time passes.
    while (failed.isEmpty() && clock.fireNext()) {
    }
    QList<qint64> sent;
    // Sends at 0, 300, 900 and 2100 mean waits of 300, 600 and 1200 from FIRST_RETRY_MS, each
    // double the last; the fourth, 2400, ends at 2100 + 2400 = 4500, after MAX_ATTEMPTS sends.
    for (const auto& start : clock.starts)
        sent.append(start.first);
    EXPECT_EQ(sent, (QList<qint64>{0, 300, 900, 2100}));
    EXPECT_EQ(clock.now(), 4500);
    // The only destination failed, so the end follows at once.
    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(ended.size(), 1);
}

TEST(AgentRetransmits, NothingButAnEndWithoutDestinations)
{
    auto agent = aliceAgent();
    QSignalSpy ended(agent.get(), &STUNUdpICEClient::checkEnded);
    QSignalSpy failed(agent.get(), &STUNUdpICEClient::checkFailed);
    // An address no socket can send to: the first request is not written.
    EXPECT_EQ(agent->AddCheckingDestination(QHostAddress(QStringLiteral("::1")), 9, 1, 5, 0), -1);
    // Both signals came inside the call: the sizes are read without waiting.
    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(ended.size(), 1);
}

// ---- two sides in one process ------------------------------------------------------------------

namespace {

// Each side gets its own free port; checks is made later, once both sides' candidates are known.
struct Side {
    Side(const QHostAddress& address, bool controlling)
        : address(address), port(freeUdpPort(address)), controlling(controlling)
    {
    }
    QHostAddress address;
    quint16 port;
    bool controlling;
    std::unique_ptr<ICEConnectivityCheck> checks;
};

} // namespace

TEST(ConnectivityChecks, TwoSidesAgreeOnTheHostPair)
{
    Side alice(kAlice, true);
    Side bob(kBob, false);
    const auto aliceHost = candidate(EJingleIceHost, alice.address, alice.port);
    const auto bobHost = candidate(EJingleIceHost, bob.address, bob.port);
    // The credentials mirror each other: each side's local name and password are the other's
    // remote ones; alice is controlling.
    alice.checks = std::make_unique<ICEConnectivityCheck>(
        QList<CJingleTransportCandidateIceUdp>{aliceHost}, QList<CJingleTransportCandidateIceUdp>{bobHost}, true,
        QStringLiteral("ALIC"), QStringLiteral("alice's password"), QStringLiteral("BOBB"),
        QStringLiteral("bob's password"));
    bob.checks = std::make_unique<ICEConnectivityCheck>(
        QList<CJingleTransportCandidateIceUdp>{bobHost}, QList<CJingleTransportCandidateIceUdp>{aliceHost}, false,
        QStringLiteral("BOBB"), QStringLiteral("bob's password"), QStringLiteral("ALIC"),
        QStringLiteral("alice's password"));
    QSignalSpy aliceProposed(alice.checks.get(), &ICEConnectivityCheck::proposedConnection);
    QSignalSpy bobProposed(bob.checks.get(), &ICEConnectivityCheck::proposedConnection);
    QSignalSpy bobEnded(bob.checks.get(), &ICEConnectivityCheck::remoteCheckingEnded);
    // Bob punches towards alice before either side starts checking.
    bob.checks->sendNATPunches();
    alice.checks->start();
    bob.checks->start();
    ASSERT_TRUE(test_support::waitUntil([&] { return !aliceProposed.isEmpty() && !bobProposed.isEmpty(); }));

    // proposedConnection gives local address and port, remote address and port, round trip and
    // remote candidate type.
    const QList<QVariant> a = aliceProposed.first();
    EXPECT_EQ(a.at(0).value<QHostAddress>(), kAlice);
    EXPECT_EQ(a.at(1).toUInt(), alice.port);
    EXPECT_EQ(a.at(2).value<QHostAddress>(), kBob);
    EXPECT_EQ(a.at(3).toUInt(), bob.port);
    EXPECT_GE(a.at(4).toInt(), 0);
    EXPECT_EQ(a.at(5).value<TJingleICECandidateType>(), EJingleIceHost);
    const QList<QVariant> b = bobProposed.first();
    EXPECT_EQ(b.at(0).value<QHostAddress>(), kBob);
    EXPECT_EQ(b.at(2).value<QHostAddress>(), kAlice);
    EXPECT_EQ(b.at(3).toUInt(), alice.port);
    // Bob, the controlled side, also reports that the remote checking ended.
    EXPECT_FALSE(bobEnded.isEmpty());
}

TEST(ConnectivityChecks, ARelayOnlyRemoteGivesTheFallbackWithRoundTripMinusOne)
{
    nath_testing::ManualClock clock;
    Side alice(kAlice, true);
    // Bound only so the relay candidate has a real port; it never answers.
    RawPeer relay(kBob);  // never answers
    const auto aliceHost = candidate(EJingleIceHost, alice.address, alice.port);
    ICEConnectivityCheck checks({aliceHost}, {candidate(EJingleIceRelay, kBob, relay.socket.localPort())}, true,
                                QStringLiteral("ALIC"), QStringLiteral("pw1"), QStringLiteral("BOBB"),
                                QStringLiteral("pw2"));
    QSignalSpy proposed(&checks, &ICEConnectivityCheck::proposedConnection);
    QSignalSpy failed(&checks, &ICEConnectivityCheck::connectivityCheckFailed);
    checks.start();
    // The relay pair is checked last of all, and its failure still proposes it.
    for (int i = 0; i < test_support::scaled(50) && proposed.isEmpty() && failed.isEmpty(); ++i) {
        // Each round lets sockets and queued events run, then fires the next manual timer, or
        // waits 10 ms when none runs, for at most scaled(50) rounds.
        QCoreApplication::processEvents();
        if (!clock.fireNext())
            QTest::qWait(10);
    }
    ASSERT_EQ(proposed.size(), 1);
    EXPECT_EQ(failed.size(), 0);
    EXPECT_EQ(proposed.first().at(2).value<QHostAddress>(), kBob);
    EXPECT_EQ(proposed.first().at(3).toUInt(), relay.socket.localPort());
    // The failed relay pair is still proposed, with round trip -1, and no failure is reported.
    EXPECT_EQ(proposed.first().at(4).toInt(), -1);
    EXPECT_EQ(proposed.first().at(5).value<TJingleICECandidateType>(), EJingleIceRelay);
}

TEST(ConnectivityChecks, WithoutARelayEveryFailedCheckEndsInFailure)
{
    nath_testing::ManualClock clock;
    Side alice(kAlice, true);
    RawPeer silent(kBob);
    ICEConnectivityCheck checks({candidate(EJingleIceHost, alice.address, alice.port)},
                                {candidate(EJingleIceHost, kBob, silent.socket.localPort())}, true,
                                QStringLiteral("ALIC"), QStringLiteral("pw1"), QStringLiteral("BOBB"),
                                QStringLiteral("pw2"));
    QSignalSpy proposed(&checks, &ICEConnectivityCheck::proposedConnection);
    QSignalSpy failed(&checks, &ICEConnectivityCheck::connectivityCheckFailed);
    checks.start();
    // Same loop as above; with only a host remote the failed check ends in connectivityCheckFailed
    // and nothing is proposed.
    for (int i = 0; i < test_support::scaled(50) && failed.isEmpty(); ++i) {
        QCoreApplication::processEvents();
        if (!clock.fireNext())
            QTest::qWait(10);
    }
    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(proposed.size(), 0);
}

TEST(ConnectivityChecks, APeersCheckFromANewAddressAddsAPeerReflexivePairCheckedAtOnce)
{
    Side alice(kAlice, true);
    RawPeer bobHost(kBob);
    RawPeer bobElsewhere(kBob);
    ICEConnectivityCheck checks({candidate(EJingleIceHost, alice.address, alice.port)},
                                {candidate(EJingleIceHost, kBob, bobHost.socket.localPort(), 4)}, true,
                                QStringLiteral("ALIC"), QStringLiteral("alice's password"), QStringLiteral("BOBB"),
                                QStringLiteral("bob's password"));
    // Valid credentials with priority 31337, sent from a port alice has no candidate for; start()
    // is never called, yet the agent already answers.
    const QByteArray check = checkFrom(QStringLiteral("ALIC:BOBB"), QStringLiteral("alice's password"), 31337);
    bobElsewhere.socket.writeDatagram(check, alice.address, alice.port);
    // First the check of the new pair, then the answer to the peer's check.
    QByteArray first = bobElsewhere.receive();
    QByteArray second = bobElsewhere.receive();
    auto request = parse(first);
    auto response = parse(second);
    ASSERT_TRUE(request && response);
    EXPECT_EQ(request->MessageType(), 0x0001u);
    EXPECT_EQ(response->MessageType(), 0x0101u);
    const auto& list = checks.checkList();
    ASSERT_EQ(list.size(), 2);
    // The second entry is the new peer-reflexive pair at the sender's port; the test expects
    // foundation 5 after the remote's 4, the check's PRIORITY as pair priority, and the next check
    // id, 1.
    EXPECT_EQ(list[1].remoteCandidate.iType, EJingleIcePrflx);
    EXPECT_EQ(list[1].remoteCandidate.iPort, bobElsewhere.socket.localPort());
    EXPECT_EQ(list[1].remoteCandidate.iFoundation, 5u);
    EXPECT_EQ(list[1].priority, 31337u);
    EXPECT_EQ(list[1].checkId, 1);
    // The new pair's own check carries the PRIORITY it learned from the peer's check.
    auto* priority = static_cast<CStunAttributeICEPriority*>(request->GetAttribute(EStunAttributeIcePriority));
    EXPECT_EQ(priority->GetPriority(), 31337u);
}
