// Two velmora-callpeer processes inside the network namespace of
// tests/peers/ice-netns.sh (Prosody, coturn, the scripted relay component),
// with an nftables rule that drops UDP between the two host addresses: the
// only working media path is the relay (the relay component's channel of
// two coturn allocations). alice calls bob, bob accepts; the call reports
// quality 4, both ends chose the relay pair, and each far end hears the
// other's tone through it.
#include "callpeertools.h"
#include "peers.h"
#include "testsupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using callpeer_tools::makeTone;
using callpeer_tools::Peer;
using callpeer_tools::statOf;
using callpeer_tools::ToneStat;

QString turnServer()
{
    return qEnvironmentVariable("VELMORA_TURN_SERVER");
}

int nft(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("nft"), arguments);
}

// UDP between 127.0.0.2 and 127.0.0.3 dropped for the life of the object;
// the table goes with the namespace anyway.
class DirectUdpDropped
{
public:
    DirectUdpDropped()
    {
        m_ok = nft({QStringLiteral("add"), QStringLiteral("table"), QStringLiteral("inet"), QStringLiteral("calltest")}) == 0 &&
               nft({QStringLiteral("add"), QStringLiteral("chain"), QStringLiteral("inet"), QStringLiteral("calltest"),
                    QStringLiteral("out"), QStringLiteral("{ type filter hook output priority 0; }")}) == 0 &&
               nft({QStringLiteral("add"), QStringLiteral("rule"), QStringLiteral("inet"), QStringLiteral("calltest"),
                    QStringLiteral("out"), QStringLiteral("ip"), QStringLiteral("saddr"),
                    QStringLiteral("{ 127.0.0.2, 127.0.0.3 }"), QStringLiteral("ip"), QStringLiteral("daddr"),
                    QStringLiteral("{ 127.0.0.2, 127.0.0.3 }"), QStringLiteral("meta"), QStringLiteral("l4proto"),
                    QStringLiteral("udp"), QStringLiteral("counter"), QStringLiteral("drop")}) == 0;
    }
    ~DirectUdpDropped()
    {
        nft({QStringLiteral("delete"), QStringLiteral("table"), QStringLiteral("inet"), QStringLiteral("calltest")});
    }
    bool ok() const { return m_ok; }
    // Packets the rule dropped so far.
    long dropped() const
    {
        QProcess list;
        list.start(QStringLiteral("nft"), {QStringLiteral("list"), QStringLiteral("table"), QStringLiteral("inet"),
                                           QStringLiteral("calltest")});
        list.waitForFinished(test_support::scaled(10000));
        const auto counter = QRegularExpression(QStringLiteral("counter packets (\\d+)"))
                                 .match(QString::fromUtf8(list.readAllStandardOutput()));
        return counter.captured(1).toLong();
    }

private:
    bool m_ok = false;
};

TEST(CallPeerRelay, WithDirectUdpDroppedTheCallRunsThroughTheRelayAtQualityFour)
{
    VELMORA_REQUIRE_PEER(!turnServer().isEmpty(), "coturn and the namespace of tests/peers/ice-netns.sh");
    peers::Component relay;
    ASSERT_TRUE(relay.start(QStringLiteral("relay_service.py"), QStringLiteral("relay"),
                            {QStringLiteral("--turn"), turnServer(), QStringLiteral("--user"),
                             qEnvironmentVariable("VELMORA_TURN_USER"), QStringLiteral("--password"),
                             qEnvironmentVariable("VELMORA_TURN_PASSWORD")}));
    DirectUdpDropped rule;
    ASSERT_TRUE(rule.ok()) << "nft in the test's namespace";

    QTemporaryDir folder;
    folder.setAutoRemove(qEnvironmentVariableIsEmpty("VELMORA_KEEP_CALL_RECORDINGS"));
    const QString aliceMic = folder.filePath(QStringLiteral("alice-mic.wav"));
    const QString bobMic = folder.filePath(QStringLiteral("bob-mic.wav"));
    const QString aliceSpeaker = folder.filePath(QStringLiteral("alice-speaker.wav"));
    const QString bobSpeaker = folder.filePath(QStringLiteral("bob-speaker.wav"));
    const QString aliceLog = folder.filePath(QStringLiteral("alice.log"));
    const QString bobLog = folder.filePath(QStringLiteral("bob.log"));
    ASSERT_TRUE(makeTone(aliceMic, 1000));
    ASSERT_TRUE(makeTone(bobMic, 600));

    Peer bob;
    bob.start({QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--accept"), QStringLiteral("--mic"),
               bobMic, QStringLiteral("--speaker"), bobSpeaker, QStringLiteral("--stun"), turnServer(),
               QStringLiteral("--wait"), QStringLiteral("90000"), QStringLiteral("--log"), bobLog});
    ASSERT_TRUE(bob.waitFor(QStringLiteral("ready "), 60000)) << bob.report();
    const QString bobJid = QRegularExpression(QStringLiteral("ready (\\S+)")).match(bob.output()).captured(1);

    Peer alice;
    alice.start({QStringLiteral("--user"), QStringLiteral("alice"), QStringLiteral("--call"), bobJid,
                 QStringLiteral("--mic"), aliceMic, QStringLiteral("--speaker"), aliceSpeaker, QStringLiteral("--stun"),
                 turnServer(), QStringLiteral("--hangup-after"), QStringLiteral("5000"), QStringLiteral("--wait"),
                 QStringLiteral("90000"), QStringLiteral("--log"), aliceLog});
    ASSERT_TRUE(alice.process.waitForFinished(test_support::scaled(120000))) << alice.report();
    EXPECT_EQ(alice.process.exitCode(), 0) << alice.report();
    ASSERT_TRUE(bob.process.waitForFinished(test_support::scaled(30000))) << bob.report();
    EXPECT_EQ(bob.process.exitCode(), 0) << bob.report();

    // The call reports the relayed quality, and its log names the relay pair.
    EXPECT_TRUE(alice.output().contains(QStringLiteral("quality 4\n"))) << alice.report();
    EXPECT_TRUE(alice.output().contains(QStringLiteral("peer relay "))) << alice.report();
    EXPECT_TRUE(bob.output().contains(QStringLiteral("quality 4\n"))) << bob.report();
    EXPECT_TRUE(bob.output().contains(QStringLiteral("peer relay "))) << bob.report();
    const QByteArray aliceText = test_support::readFile(aliceLog);
    EXPECT_TRUE(aliceText.contains("Candidate to be used: relay")) << aliceText.right(3000).constData();
    EXPECT_FALSE(aliceText.contains("Candidate to be used: host"));
    // The media went to coturn's relayed address (its ports 49152-49999).
    const auto chosen = QRegularExpression(QStringLiteral("socket info for calling: from ([0-9.]+):(\\d+) to ([0-9.]+):(\\d+)"))
                            .match(QString::fromUtf8(aliceText));
    ASSERT_TRUE(chosen.hasMatch()) << aliceText.right(3000).constData();
    EXPECT_EQ(chosen.captured(3), QStringLiteral("127.0.0.1"));
    EXPECT_GE(chosen.captured(4).toInt(), 49152);
    EXPECT_LE(chosen.captured(4).toInt(), 49999);
    // The rule was needed: the two ends tried their host pairs directly.
    EXPECT_GT(rule.dropped(), 0);
    // The relay component saw both ends send through it.
    EXPECT_FALSE(relay.waitForLine("\"event\": \"latched\", \"peer\": \"127.0.0.2:", 10000).isEmpty());
    EXPECT_FALSE(relay.waitForLine("\"event\": \"latched\", \"peer\": \"127.0.0.3:", 10000).isEmpty());

    // Each end hears the other's tone through the relay.
    const ToneStat atBob = statOf(bobSpeaker);
    EXPECT_NEAR(atBob.frequency, 1000, 20) << "bob hears alice";
    EXPECT_GT(atBob.rms, 0.05);
    const ToneStat atAlice = statOf(aliceSpeaker);
    EXPECT_NEAR(atAlice.frequency, 600, 12) << "alice hears bob";
    EXPECT_GT(atAlice.rms, 0.05);
    if (HasFailure())
        ADD_FAILURE() << "bob's side:\n" << bob.report() << "\nalice's side:\n" << alice.report();
}

} // namespace
