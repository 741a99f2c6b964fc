// Two velmora-callpeer processes signed in at the fixture's Prosody: alice
// calls bob, bob accepts, each microphone plays a tone of its own, alice
// sends a DTMF key and hangs up after 5 s; each far end recorded the other's
// tone, and bob the key.
#include "callpeertools.h"
#include "jinglepeer.h"
#include "testsupport.h"
#include "voice/wavfile.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using callpeer_tools::goertzel;
using callpeer_tools::makeTone;
using callpeer_tools::Peer;
using callpeer_tools::statOf;
using callpeer_tools::ToneStat;

// The key "5" (770 and 1336 Hz) in the recording: in its loudest 50 ms
// window both of its frequencies stand well above the other six of the
// keypad, and the tone is loud enough to be heard.
void expectKeyFiveIn(const QString& file)
{
    const auto samples = voice::readWavMono8k(file);
    ASSERT_TRUE(samples.has_value()) << file.toStdString();
    constexpr size_t window = 400;
    size_t best = 0;
    double bestPower = 0;
    for (size_t from = 0; from + window < samples->size(); from += 80) {
        const double p = goertzel(*samples, from, window, 770) + goertzel(*samples, from, window, 1336);
        if (p > bestPower) {
            bestPower = p;
            best = from;
        }
    }
    const double low = goertzel(*samples, best, window, 770), high = goertzel(*samples, best, window, 1336);
    for (double other : {697.0, 852.0, 941.0, 1209.0, 1477.0, 1633.0}) {
        EXPECT_GT(low, 20 * goertzel(*samples, best, window, other)) << other << " Hz at " << best / 8000.0 << " s";
        EXPECT_GT(high, 20 * goertzel(*samples, best, window, other)) << other << " Hz at " << best / 8000.0 << " s";
    }
    EXPECT_GT(low, 1e-4) << "the key is heard, at " << best / 8000.0 << " s";
    EXPECT_GT(high, 1e-4);
}

// dumpcap on the loopback interface for the time of the call.
class LoopbackCapture
{
public:
    explicit LoopbackCapture(const QString& file) : m_file(file)
    {
        m_dumpcap.setProcessChannelMode(QProcess::MergedChannels);
        m_dumpcap.start(QStringLiteral("dumpcap"), {QStringLiteral("-i"), QStringLiteral("lo"), QStringLiteral("-f"),
                                                    QStringLiteral("udp"), QStringLiteral("-w"), file});
    }
    ~LoopbackCapture() { stop(); }
    bool started()
    {
        return test_support::waitUntil(
            [&] {
                m_output += QString::fromUtf8(m_dumpcap.readAll());
                return m_output.contains(QStringLiteral("Capturing on"));
            },
            15000);
    }
    void stop()
    {
        if (m_dumpcap.state() == QProcess::NotRunning)
            return;
        m_dumpcap.terminate();
        if (!m_dumpcap.waitForFinished(test_support::scaled(10000))) {
            m_dumpcap.kill();
            m_dumpcap.waitForFinished(test_support::scaled(5000));
        }
    }
    // "source destination payload-type" of each RTP packet to or from the
    // UDP port.
    QStringList rtpPackets(int port)
    {
        stop();
        QProcess tshark;
        tshark.start(QStringLiteral("tshark"),
                     {QStringLiteral("-r"), m_file, QStringLiteral("-d"),
                      QStringLiteral("udp.port==%1,rtp").arg(port), QStringLiteral("-Y"),
                      QStringLiteral("rtp.version==2 && udp.port==%1").arg(port), QStringLiteral("-T"),
                      QStringLiteral("fields"), QStringLiteral("-e"), QStringLiteral("ip.src"),
                      QStringLiteral("-e"), QStringLiteral("ip.dst"), QStringLiteral("-e"), QStringLiteral("rtp.p_type"),
                      QStringLiteral("-E"), QStringLiteral("separator=/s")});
        tshark.waitForFinished(test_support::scaled(60000));
        return QString::fromUtf8(tshark.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QString output() const { return m_output; }

private:
    QString m_file;
    QProcess m_dumpcap;
    QString m_output;
};

QString str(const QJsonObject& object, const char* key)
{
    return object.value(QString::fromLatin1(key)).toString();
}

TEST(CallPeerLive, AliceAndBobHearEachOthersTone)
{
    QTemporaryDir folder;
    folder.setAutoRemove(qEnvironmentVariableIsEmpty("VELMORA_KEEP_CALL_RECORDINGS"));
    const QString aliceMic = folder.filePath(QStringLiteral("alice-mic.wav"));
    const QString bobMic = folder.filePath(QStringLiteral("bob-mic.wav"));
    const QString aliceSpeaker = folder.filePath(QStringLiteral("alice-speaker.wav"));
    const QString bobSpeaker = folder.filePath(QStringLiteral("bob-speaker.wav"));
    const QString aliceStats = folder.filePath(QStringLiteral("alice-callstats.txt"));
    ASSERT_TRUE(makeTone(aliceMic, 1000));
    ASSERT_TRUE(makeTone(bobMic, 600));

    const QString aliceLog = folder.filePath(QStringLiteral("alice.log"));
    const QString bobLog = folder.filePath(QStringLiteral("bob.log"));
    LoopbackCapture capture(folder.filePath(QStringLiteral("call.pcapng")));
    ASSERT_TRUE(capture.started()) << capture.output().toStdString();

    Peer bob;
    bob.start({QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--accept"), QStringLiteral("--mic"),
               bobMic, QStringLiteral("--speaker"), bobSpeaker, QStringLiteral("--wait"), QStringLiteral("60000"),
               QStringLiteral("--log"), bobLog});
    ASSERT_TRUE(bob.waitFor(QStringLiteral("ready "), 40000)) << bob.output().toStdString();
    const QString bobJid = QRegularExpression(QStringLiteral("ready (\\S+)")).match(bob.output()).captured(1);

    // The call lasts a scaled five seconds after the answer: the checks below
    // read bob's recording from its first sound to four seconds later, and on
    // a loaded machine the media may start well after the answer.
    Peer alice;
    alice.start({QStringLiteral("--user"), QStringLiteral("alice"), QStringLiteral("--call"), bobJid,
                 QStringLiteral("--mic"), aliceMic, QStringLiteral("--speaker"), aliceSpeaker, QStringLiteral("--dtmf"),
                 QStringLiteral("5"), QStringLiteral("--dtmf-after"), QStringLiteral("2000"),
                 QStringLiteral("--hangup-after"), QString::number(test_support::scaled(5000)), QStringLiteral("--wait"),
                 QStringLiteral("60000"), QStringLiteral("--callstats"), aliceStats, QStringLiteral("--log"), aliceLog});
    // carol, a user of the same server, forges requests of the call and an
    // error for bob's last request: all refused, the call goes on.
    phone_harness::JinglePeer carol;
    ASSERT_TRUE(carol.start(QStringLiteral("carol")));
    ASSERT_TRUE(bob.waitFor(QStringLiteral("sid "), 30000)) << bob.report();
    const auto ids = QRegularExpression(QStringLiteral("sid (\\S+) lastiq (\\S*)")).match(bob.output());
    const QString sid = ids.captured(1);
    const QString lastIq = ids.captured(2);
    const QStringList forgeries = {
        QStringLiteral("<iq to='%1' id='f1' type='set'><jingle xmlns='urn:xmpp:tmp:jingle' action='session-terminate' "
                       "sid='%2'><reason><condition><decline/></condition></reason></jingle></iq>"),
        QStringLiteral("<iq to='%1' id='f2' type='set'><jingle xmlns='urn:xmpp:tmp:jingle' action='session-accept' "
                       "sid='%2'/></iq>"),
        QStringLiteral("<iq to='%1' id='f3' type='set'><jingle xmlns='urn:xmpp:tmp:jingle' action='transport-info' "
                       "sid='%2'><content creator='initiator' name='x'><transport "
                       "xmlns='urn:xmpp:jingle:transports:ice-udp:1'><remote-candidate component='1' ip='127.0.0.9' "
                       "port='9999'/></transport></content></jingle></iq>"),
    };
    for (const QString& forgery : forgeries)
        ASSERT_TRUE(carol.send(forgery.arg(bobJid, sid)));
    ASSERT_FALSE(lastIq.isEmpty()) << bob.report();
    ASSERT_TRUE(carol.send(QStringLiteral("<iq to='%1' id='%2' type='error'><error type='cancel'>"
                                              "<item-not-found xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
                                          "</error></iq>")
                               .arg(bobJid, lastIq)));
    for (const char* id : {"f1", "f2", "f3"}) {
        const QJsonObject answer = carol.waitForAnswer(QString::fromLatin1(id));
        EXPECT_EQ(str(answer, "type"), QStringLiteral("error")) << id << carol.output().toStdString();
    }
    EXPECT_FALSE(bob.output().contains(QStringLiteral("state 4"))) << "the forgeries ended nothing";

    ASSERT_TRUE(alice.process.waitForFinished(test_support::scaled(90000))) << alice.output().toStdString();
    EXPECT_EQ(alice.process.exitCode(), 0) << alice.report();
    ASSERT_TRUE(bob.process.waitForFinished(test_support::scaled(30000))) << bob.output().toStdString();
    EXPECT_EQ(bob.process.exitCode(), 0) << bob.report();
    EXPECT_TRUE(alice.output().contains(QStringLiteral("dtmf sent")));
    EXPECT_GT(QFileInfo(aliceStats).size(), 0) << "the call's statistics reach the report file";
    // One established call in each account's history: outgoing at alice's,
    // incoming at bob's.
    EXPECT_EQ(alice.output().count(QStringLiteral("history ")), 1) << alice.output().toStdString();
    EXPECT_TRUE(alice.output().contains(QStringLiteral("history 1|1\n")));
    EXPECT_EQ(bob.output().count(QStringLiteral("history ")), 1) << bob.output().toStdString();
    EXPECT_TRUE(bob.output().contains(QStringLiteral("history 1|0\n")));

    // Both ends chose their host candidates; neither log holds an ICE
    // password, and the two ends' credentials differ.
    const QString aliceText = QString::fromUtf8(test_support::readFile(aliceLog));
    const QString bobText = QString::fromUtf8(test_support::readFile(bobLog));
    EXPECT_TRUE(aliceText.contains(QStringLiteral("Candidate to be used: host"))) << aliceText.right(3000).toStdString();
    EXPECT_TRUE(bobText.contains(QStringLiteral("Candidate to be used: host"))) << bobText.right(3000).toStdString();
    const QRegularExpression credentials(QStringLiteral("peer \\S+ \\S+ ice ufrag (\\S+) pwd (\\S+)"));
    const auto aliceIce = credentials.match(alice.output());
    const auto bobIce = credentials.match(bob.output());
    ASSERT_TRUE(aliceIce.hasMatch() && bobIce.hasMatch()) << alice.output().toStdString() << bob.output().toStdString();
    EXPECT_NE(aliceIce.captured(1), bobIce.captured(1));
    EXPECT_NE(aliceIce.captured(2), bobIce.captured(2));
    for (const QString& pwd : {aliceIce.captured(2), bobIce.captured(2)}) {
        EXPECT_FALSE(aliceText.contains(pwd)) << "alice's log holds " << pwd.toStdString();
        EXPECT_FALSE(bobText.contains(pwd)) << "bob's log holds " << pwd.toStdString();
    }
    EXPECT_TRUE(aliceText.contains(aliceIce.captured(1))) << "the log names the ufrag";
    // The media went between the host candidates, through the loopback
    // interface, on the port the ICE check chose: the AMR voice (97) and
    // alice's key (101).
    const auto chosen = QRegularExpression(QStringLiteral("socket info for calling: from ([0-9.]+):(\\d+) to ([0-9.]+):(\\d+)"))
                            .match(aliceText);
    ASSERT_TRUE(chosen.hasMatch()) << aliceText.right(3000).toStdString();
    const QStringList packets = capture.rtpPackets(chosen.captured(2).toInt());
    QSet<QString> types;
    for (const QString& packet : packets) {
        const QStringList fields = packet.split(QLatin1Char(' '));
        ASSERT_EQ(fields.size(), 3) << packet.toStdString();
        // The host candidates' own addresses, on this machine.
        const QStringList hosts = {chosen.captured(1), chosen.captured(3)};
        EXPECT_TRUE(hosts.contains(fields[0]) && hosts.contains(fields[1])) << packet.toStdString();
        types.insert(fields[2]);
    }
    EXPECT_TRUE(types.contains(QStringLiteral("97"))) << packets.size() << " packets";
    EXPECT_TRUE(types.contains(QStringLiteral("101"))) << packets.size() << " packets";

    const ToneStat atBob = statOf(bobSpeaker);
    EXPECT_NEAR(atBob.frequency, 1000, 20) << "bob hears alice";
    EXPECT_GT(atBob.rms, 0.05);
    // The tone kept arriving after carol's forgeries.
    const ToneStat lateAtBob = statOf(bobSpeaker, QStringLiteral("3"), QStringLiteral("1"));
    EXPECT_NEAR(lateAtBob.frequency, 1000, 20);
    EXPECT_GT(lateAtBob.rms, 0.05);
    // alice's key reaches bob as a telephone event, played at his end.
    expectKeyFiveIn(bobSpeaker);
    const ToneStat atAlice = statOf(aliceSpeaker);
    EXPECT_NEAR(atAlice.frequency, 600, 12) << "alice hears bob";
    EXPECT_GT(atAlice.rms, 0.05);
    if (HasFailure())
        ADD_FAILURE() << "bob's side:\n" << bob.report();
}

} // namespace
