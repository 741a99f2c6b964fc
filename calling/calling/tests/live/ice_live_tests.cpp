// ICE on loopback inside a network namespace of the test's own (run through
// tests/peers/ice-netns.sh): gathering against coturn and the scripted relay
// component, then alice calling bob with two phone harnesses, each with the
// real ICE partner and media ports of its own; bob runs as a second process
// of this program. With an nftables rule dropping UDP between the host
// addresses the call goes through the relay.
#include "command_library/relaychannelrequest.h"
#include "logging/logmanager.h"
#include "nath/ice_candidategathering.h"
#include "peers.h"
#include "phoneharness.h"
#include "settings/settingsmanager.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QUdpSocket>

#include <cstdio>

namespace {

using phone_harness::PhoneHarness;

// Empty when the namespace script did not export it, which makes SetUp skip the test; the same
// value becomes the StunServer setting in both alice's and bob's processes.
QString turnServer()
{
    return qEnvironmentVariable("VELMORA_TURN_SERVER");
}

// Binding to port 0 lets the system pick an unused port. The socket closes on return, so the port
// is only known to be free at the moment of the probe.
quint16 freeUdpPort(const QHostAddress& address)
{
    QUdpSocket probe;
    probe.bind(address, 0);
    return probe.localPort();
}

// A port free on both host addresses, even, so that the phone's media port
// walk stays on it.
int freeMediaPort()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int port = freeUdpPort(QHostAddress(QStringLiteral("127.0.0.2"))) & ~1;
        QUdpSocket a;
        QUdpSocket b;
        if (a.bind(QHostAddress(QStringLiteral("127.0.0.2")), static_cast<quint16>(port)) &&
            b.bind(QHostAddress(QStringLiteral("127.0.0.3")), static_cast<quint16>(port)))
            return port;
    }
    // Zero when none of the 50 tries found an even port that binds on both host addresses.
    return 0;
}

// Looks at the kind of every event alice's or bob's listener recorded, not at any particular call
// id.
bool established(PhoneHarness& harness)
{
    return harness.listener().kinds().contains(QStringLiteral("established"));
}

// The type of the first "established" event, which tests compare with EJingleIceHost or
// EJingleIceRelay. Returns -1 when the call never reached that event.
int establishedType(PhoneHarness& harness)
{
    for (const auto& event : harness.listener().events)
        if (event.kind == QStringLiteral("established"))
            return event.type;
    return -1;
}

void dropDirectUdp(bool drop)
{
    if (drop) {
        // The table must exist before its chain, and the chain before its rule, so these three
        // commands run in this order.
        QProcess::execute(QStringLiteral("nft"), {QStringLiteral("add"), QStringLiteral("table"), QStringLiteral("inet"),
                                                  QStringLiteral("icetest")});
        QProcess::execute(QStringLiteral("nft"),
                          {QStringLiteral("add"), QStringLiteral("chain"), QStringLiteral("inet"),
                           QStringLiteral("icetest"), QStringLiteral("out"),
                           QStringLiteral("{ type filter hook output priority 0; }")});
        QProcess::execute(QStringLiteral("nft"),
                          {QStringLiteral("add"), QStringLiteral("rule"), QStringLiteral("inet"),
                           QStringLiteral("icetest"), QStringLiteral("out"), QStringLiteral("ip"),
                           QStringLiteral("saddr"), QStringLiteral("{ 127.0.0.2, 127.0.0.3 }"), QStringLiteral("ip"),
                           QStringLiteral("daddr"), QStringLiteral("{ 127.0.0.2, 127.0.0.3 }"),
                           QStringLiteral("meta"), QStringLiteral("l4proto"), QStringLiteral("udp"),
                           QStringLiteral("drop")});
    } else {
        // Deleting the table removes its chain and rule with it.
        QProcess::execute(QStringLiteral("nft"), {QStringLiteral("delete"), QStringLiteral("table"),
                                                  QStringLiteral("inet"), QStringLiteral("icetest")});
    }
}

// Each test runs against coturn, the scripted relay component and alice's harness with real ICE.
// Only the call tests also spawn bob as a second copy of this binary.
class IceLive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skips rather than fails outside the namespace script, where VELMORA_TURN_SERVER is
        // unset.
        VELMORA_REQUIRE_PEER(!turnServer().isEmpty(), "coturn and the namespace of tests/peers/ice-netns.sh");
        // The setting is global to the process; TearDown resets it to an empty QVariant so later
        // tests do not inherit the TURN server.
        settings::SettingsManager::setBehaviorSetting(settings::StunServer, turnServer());
        // The relay component logs in to coturn with the credentials the namespace script
        // exported; its printed lines are read back by the gathering and relay tests.
        ASSERT_TRUE(relay.start(QStringLiteral("relay_service.py"), QStringLiteral("relay"),
                                {QStringLiteral("--turn"), turnServer(), QStringLiteral("--user"),
                                 qEnvironmentVariable("VELMORA_TURN_USER"), QStringLiteral("--password"),
                                 qEnvironmentVariable("VELMORA_TURN_PASSWORD")}));
        // Both log paths sit under the test home; callBob reads them after the call to check the
        // chosen candidate and the absence of passwords.
        aliceLog = test_support::testHome() + QStringLiteral("/alice.log");
        bobLog = test_support::testHome() + QStringLiteral("/bob.log");
        // The harness is configured before start(), which brings alice up with real ICE, an even
        // media port and her XMPP log.
        harness.useRealIce();
        harness.setRtpPort(freeMediaPort());
        harness.logXmppTo(aliceLog);
        ASSERT_TRUE(harness.start(QStringLiteral("alice")));
    }

    void TearDown() override
    {
        // bob is still running when a test failed before he printed BOB RELEASED; he gets a scaled
        // 10 s to exit after terminate().
        if (bob.state() != QProcess::NotRunning) {
            bob.terminate();
            bob.waitForFinished(test_support::scaled(10000));
        }
        // Stopped before the relay, so alice's side of a call goes down before the relay it may be
        // using.
        harness.stop();
        relay.stop();
        // The nft table is deleted only by the test that created it; the relay test sets dropped
        // right after adding it.
        if (dropped)
            dropDirectUdp(false);
        settings::SettingsManager::setBehaviorSetting(settings::StunServer, QVariant());
    }

    // bob's process, signed in and waiting for a call; his full JID.
    QString startBob()
    {
        // Starts from the full system environment, so bob inherits the VELMORA_TURN_* variables
        // and the test home.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // bob's media port is a probed even port plus 40, which keeps it even too; it is passed to
        // him through the environment.
        environment.insert(QStringLiteral("VELMORA_ICE_BOB_PORT"), QString::number(freeMediaPort() + 40));
        environment.insert(QStringLiteral("VELMORA_ICE_BOB_LOG"), bobLog);
        // Without this, an inherited gtest filter variable could also apply to the child; only the
        // command-line filter below should choose bob's test.
        environment.remove(QStringLiteral("GTEST_FILTER"));
        bob.setProcessEnvironment(environment);
        // bob's stderr goes straight to this process's stderr, so only stdout, where the markers
        // are printed, needs reading here.
        bob.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The same binary runs only the disabled bob test, which answers one call and exits.
        bob.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_also_run_disabled_tests"),
                   QStringLiteral("--gtest_filter=IceLiveBob.DISABLED_AnswersOneCall")});
        QString jid;
        // Drains every complete line into bobLines, both for failure messages and for later
        // bobSaid calls. The wait stops when the JID appears or bob exits.
        test_support::waitUntil(
            [&] {
                while (bob.canReadLine()) {
                    const QString line = QString::fromUtf8(bob.readLine()).trimmed();
                    bobLines.append(line);
                    // The log shares the output and may end without a line
                    // break just before.
                    const int at = line.indexOf(QStringLiteral("BOB READY "));
                    // 10 is the length of "BOB READY ", so the mid() call starts right after the
                    // marker.
                    if (at >= 0)
                        jid = line.mid(at + 10).trimmed();
                }
                // If bob exits first, the empty JID is returned and callBob fails with everything
                // bob printed.
                return !jid.isEmpty() || bob.state() == QProcess::NotRunning;
            },
            60000);
        return jid;
    }

    // New lines are appended before scanning, and all lines read so far are searched. A marker
    // read during an earlier wait therefore still counts.
    bool bobSaid(const QString& text, int timeoutMs)
    {
        return test_support::waitUntil(
            [&] {
                while (bob.canReadLine())
                    bobLines.append(QString::fromUtf8(bob.readLine()).trimmed());
                for (const QString& line : bobLines)
                    if (line.contains(text))
                        return true;
                return false;
            },
            timeoutMs);
    }

    // The whole call in order: bob starts and signs in, alice calls him, both sides report
    // establishment, alice releases, bob reports the release and exits. Then both logs are checked
    // for the chosen candidate type and for the absence of either ICE password.
    void callBob(const QString& expectedType)
    {
        const QString bobJid = startBob();
        ASSERT_FALSE(bobJid.isEmpty()) << bobLines.join(QLatin1Char('\n')).toStdString();
        int callId = -1;
        // P2P gateway and P2P call type, so the call runs over real ICE between the two harnesses;
        // 0 is success.
        ASSERT_EQ(harness.phone().Call(bobJid, callId, EJingleGatewayP2P, EJingleCallP2P), 0);
        ASSERT_TRUE(test_support::waitUntil([&] { return established(harness); }, 60000))
            << harness.listener().kinds().join(QLatin1Char(',')).toStdString();
        ASSERT_TRUE(bobSaid(QStringLiteral("BOB ESTABLISHED"), 30000)) << bobLines.join(QLatin1Char('\n')).toStdString();
        // The passwords are read while the call is up. The local one is alice's, and the remote
        // one is bob's as alice received it.
        const QString alicePwd = harness.realIce()->localInformation().pwd;
        const QString bobPwd = harness.realIce()->remoteInformation().pwd;
        EXPECT_FALSE(alicePwd.isEmpty());
        EXPECT_FALSE(bobPwd.isEmpty());
        // bob's test waits for a "released" event and then prints BOB RELEASED.
        EXPECT_EQ(harness.phone().ReleaseCall(callId, EJingleReasonNoError, true), 0);
        EXPECT_TRUE(bobSaid(QStringLiteral("BOB RELEASED"), 30000)) << bobLines.join(QLatin1Char('\n')).toStdString();
        // bob writes his log until his process ends, so the log is only read after he finished.
        bob.waitForFinished(test_support::scaled(30000));
        // The log file is complete once its destination is gone.
        harness.stop();
        const QByteArray aliceText = test_support::readFile(aliceLog);
        const QByteArray bobText = test_support::readFile(bobLog);
        // Only alice's line must name the expected type; bob's log only has to name some chosen
        // candidate.
        EXPECT_TRUE(aliceText.contains("Candidate to be used: " + expectedType.toLatin1()))
            << "alice's log has no line for " << expectedType.toStdString();
        EXPECT_TRUE(bobText.contains("Candidate to be used: "));
        // Both passwords are searched in both logs, since each side sent its own password and
        // received the other's.
        for (const QString& pwd : {alicePwd, bobPwd}) {
            EXPECT_FALSE(aliceText.contains(pwd.toLatin1())) << "a password in alice's log";
            EXPECT_FALSE(bobText.contains(pwd.toLatin1())) << "a password in bob's log";
        }
    }

    // The scripted relay component, which prints JSON-like event lines that the tests search as
    // text.
    peers::Component relay;
    // Set by the relay test so that TearDown deletes the nft table.
    bool dropped = false;
    PhoneHarness harness;
    QProcess bob;
    // Every stdout line of bob's, trimmed, kept for bobSaid and for failure messages.
    QStringList bobLines;
    QString aliceLog;
    QString bobLog;
};

} // namespace

TEST_F(IceLive, GatheringSeesTheHostAddressesNoSrflxAndTheRelayLast)
{
    const quint16 port = static_cast<quint16>(freeMediaPort());
    // Gathers on an even port that was free on both host addresses, using the StunServer setting
    // SetUp made.
    nath::ICECandidateGathering gathering(port, true);
    QList<CJingleTransportCandidateIceUdp> found;
    bool ended = false;
    bool foundAfterEnd = false;
    // Records each candidate, and also whether any candidate arrives after candidateSearchEnded.
    QObject::connect(&gathering, &nath::ICECandidateGathering::candidateFound,
                     [&](const CJingleTransportCandidateIceUdp& candidate) {
                         found.append(candidate);
                         foundAfterEnd = foundAfterEnd || ended;
                     });
    QObject::connect(&gathering, &nath::ICECandidateGathering::candidateSearchEnded, [&] { ended = true; });
    gathering.start();
    // Gathering must report its end within 20 s.
    ASSERT_TRUE(test_support::waitUntil([&] { return ended; }, 20000));
    EXPECT_FALSE(foundAfterEnd);
    QStringList hosts;
    QList<CJingleTransportCandidateIceUdp> relays;
    for (const auto& candidate : found) {
        // Inside the namespace no server-reflexive candidate is expected. Offending entries print
        // their address on failure.
        EXPECT_NE(candidate.iType, EJingleIceSrflx) << candidate.iIpAddress.toStdString();
        if (candidate.iType == EJingleIceHost)
            hosts.append(candidate.iIpAddress);
        if (candidate.iType == EJingleIceRelay)
            relays.append(candidate);
    }
    // Sorted because the order in which host candidates arrive is not part of the check.
    hosts.sort();
    EXPECT_EQ(hosts, (QStringList{QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3")}));
    ASSERT_EQ(relays.size(), 1);
    EXPECT_EQ(relays.first().iIpAddress, QStringLiteral("127.0.0.1"));
    EXPECT_GE(relays.first().iPort, 49152u);
    EXPECT_LE(relays.first().iPort, 49999u);
    EXPECT_GE(relays.first().iRelatedPort, 49152u);
    // The relay component must also have printed a channel event within 1 s.
    EXPECT_FALSE(relay.waitForLine("\"event\": \"channel\"", 1000).isEmpty());
}

TEST_F(IceLive, AliceCallsBobOverTheHostPair)
{
    // Without the nft rule, alice's log must name a host candidate.
    callBob(QStringLiteral("host"));
    EXPECT_EQ(establishedType(harness), EJingleIceHost);
}

TEST_F(IceLive, WithDirectUdpDroppedTheCallGoesThroughTheRelay)
{
    // The table is added before dropped is set, so TearDown deletes it even if callBob fails.
    dropDirectUdp(true);
    dropped = true;
    callBob(QStringLiteral("relay"));
    EXPECT_EQ(establishedType(harness), EJingleIceRelay);
    // The relay carried the checks of both sides. (Whether alice's own check
    // is answered through it or she takes the relay as the last resort
    // depends on which side succeeds first: that side stops its agents.)
    QByteArray printed;
    // Joins every line the relay printed so the search and the failure message see one text.
    for (const QByteArray& line : relay.lines())
        printed += line + '\n';
    // The relay latched a peer on each host address, so both sides' checks went through it.
    EXPECT_TRUE(printed.contains("\"event\": \"latched\", \"peer\": \"127.0.0.2:")) << printed.constData();
    EXPECT_TRUE(printed.contains("\"event\": \"latched\", \"peer\": \"127.0.0.3:")) << printed.constData();
}

// bob's side of the calls above, run only as the second process.
TEST(IceLiveBob, DISABLED_AnswersOneCall)
{
    // bob is a separate process, so he needs his own copy of the global StunServer setting.
    settings::SettingsManager::setBehaviorSetting(settings::StunServer, turnServer());
    PhoneHarness bob;
    bob.useRealIce();
    // Port and log path come from the environment startBob built.
    bob.setRtpPort(qEnvironmentVariableIntValue("VELMORA_ICE_BOB_PORT"));
    bob.logXmppTo(qEnvironmentVariable("VELMORA_ICE_BOB_LOG"));
    ASSERT_TRUE(bob.start(QStringLiteral("bob")));
    // The leading line break keeps the marker at the start of its own line even when log output
    // left a line unfinished. The flush makes it readable before the long wait below.
    std::printf("\nBOB READY %s\n", bob.userJid().toUtf8().constData());
    std::fflush(stdout);
    ASSERT_TRUE(test_support::waitUntil([&] { return bob.listener().kinds().contains(QStringLiteral("incoming")); },
                                        60000));
    // The first recorded event is taken as the incoming call that the wait above saw.
    ASSERT_EQ(bob.phone().AcceptCall(bob.listener().events.first().callId, EJingleCallP2P), 0);
    ASSERT_TRUE(test_support::waitUntil([&] { return established(bob); }, 60000));
    std::printf("\nBOB ESTABLISHED\n");
    std::fflush(stdout);
    // Not asserted: BOB RELEASED is printed even when the wait times out, and callBob's own check
    // decides.
    test_support::waitUntil([&] { return bob.listener().kinds().contains(QStringLiteral("released")); }, 60000);
    std::printf("\nBOB RELEASED\n");
    std::fflush(stdout);
    bob.stop();
}
