// Two engines of ours in one process, each with WAV file devices, exchanging
// RTP on 127.0.0.1: a tone goes in at one end and is judged with sox at the
// other, for every codec and with a payload type the peer numbers its own
// way; telephone events; strangers' packets; broken devices.
#include <gtest/gtest.h>

#include "voicetestsupport.h"

#include "testsupport.h"
#include "voice/rtppacket.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <algorithm>

using namespace voice_test;

namespace {

// One row of the codec sweep: with receiveType -1 the receiver keeps its own number for the codec,
// and otherwise it is registered with receiveType, as in AMR sent and registered as 112.
struct ToneCase {
    const char* name;
    const char* codec;
    int sendType;     // the number the sender puts on the packets
    int receiveType;  // the number the receiver registers for the codec (-1: its own)
};

// gtest calls this to print a parameter in failure output, so only the row's name is shown.
void PrintTo(const ToneCase& c, std::ostream* os)
{
    *os << c.name;
}

class ToneAcrossTheLoopback : public ::testing::TestWithParam<ToneCase>
{
protected:
    // The folder outlives the engines' inner scope, so heard.wav still exists when sox reads it
    // after they are deleted.
    QTemporaryDir folder;
};

// A 1000 Hz sine from A's microphone file is heard in B's speaker file.
TEST_P(ToneAcrossTheLoopback, FrequencyIsIntactAtTheFarEnd)
{
    const ToneCase c = GetParam();
    const QString heard = folder.filePath(QStringLiteral("heard.wav"));
    const QString sine = writeTone(folder.filePath(QStringLiteral("sine.wav")), 1000, 5.0);
    // sox's rough frequency of a sampled sine reads low at 8 kHz (974 for
    // 1000 Hz): the far end must read as the tone sent, within 2 % of 1000 Hz.
    const double sent = soxStat(sine, 1, 2).roughFrequency;
    // soxStat leaves roughFrequency at -1 when sox is missing or prints nothing it can parse, so
    // this fails first instead of comparing against -1.
    ASSERT_GT(sent, 950);
    {
        // The braces end the engines' lives, and so their Terminate and Delete, before heard.wav
        // is judged.
        TestEngine a(sine, folder.filePath("a.wav"));
        // An empty input path gives B no microphone file; B only receives and writes what it plays
        // out.
        TestEngine b(QString(), heard);
        const int ca = a.openChannel(), cb = b.openChannel();
        ASSERT_GE(ca, 0);
        ASSERT_GE(cb, 0);
        ASSERT_EQ(a.base->SetSendDestination(ca, b.port(cb), "127.0.0.1"), 0);
        ASSERT_EQ(b.base->SetSendDestination(cb, a.port(ca), "127.0.0.1"), 0);
        auto* codecB = voice::VoiceCodec::GetInterface(b.engine);
        // Rows with receiveType -1 skip the registration and rely on B's own numbering for the
        // codec.
        if (c.receiveType >= 0)
            ASSERT_EQ(codecB->SetRecPayloadType(cb, codecNamed(c.codec, c.receiveType)), 0);
        codecB->Release();
        // B listens and plays out before A starts sending, so A's first packets reach a running
        // channel.
        ASSERT_EQ(b.base->StartListen(cb), 0);
        ASSERT_EQ(b.base->StartPlayout(cb), 0);
        auto* codecA = voice::VoiceCodec::GetInterface(a.engine);
        ASSERT_EQ(codecA->SetSendCodec(ca, codecNamed(c.codec, c.sendType)), 0);
        codecA->Release();
        ASSERT_EQ(a.base->StartListen(ca), 0);
        ASSERT_EQ(a.base->StartSend(ca), 0);
        // wavSeconds counts 16000 bytes a second after a 44-byte header, and 3.3 s covers the
        // window from 1 s to 3 s that is measured below.
        EXPECT_TRUE(test_support::waitUntil([&] { return wavSeconds(heard) >= 3.3; }, 15000));
    }
    const SoxStat stat = soxStat(heard, 1, 2);
    // A tolerance of 20 Hz is the 2 % of 1000 Hz: a reference read of 974 accepts anything from
    // 954 to 994.
    EXPECT_NEAR(stat.roughFrequency, sent, 20) << stat.text.toStdString();
    // The RMS floor rules out a file that is nearly silent but whose few samples still give a
    // plausible frequency.
    EXPECT_GT(stat.rms, 0.05) << stat.text.toStdString();
}

// The first four rows send the codec under the number B already has for it, and the last sends AMR
// as 112 to a B told to expect 112.
INSTANTIATE_TEST_SUITE_P(Codecs, ToneAcrossTheLoopback,
                         ::testing::Values(ToneCase{"PCMU", "PCMU", 0, -1}, ToneCase{"PCMA", "PCMA", 8, -1},
                                           ToneCase{"G729", "G729", 18, -1}, ToneCase{"AMR", "AMR", 97, -1},
                                           ToneCase{"AMR_as_112", "AMR", 112, 112}),
                         [](const auto& info) { return std::string(info.param.name); });

// A payload type the receiver does not know for the codec is not heard.
TEST(Loopback, UnregisteredPayloadTypeIsDropped)
{
    QTemporaryDir folder;
    const QString heard = folder.filePath(QStringLiteral("heard.wav"));
    {
        TestEngine a(writeTone(folder.filePath(QStringLiteral("sine.wav")), 1000, 5.0), folder.filePath("a.wav"));
        TestEngine b(QString(), heard);
        const int ca = a.openChannel(), cb = b.openChannel();
        a.base->SetSendDestination(ca, b.port(cb), "127.0.0.1");
        b.base->SetSendDestination(cb, a.port(ca), "127.0.0.1");
        b.base->StartListen(cb);
        b.base->StartPlayout(cb);
        auto* codecA = voice::VoiceCodec::GetInterface(a.engine);
        // A sends AMR as 112 but B registers nothing for it, unlike the AMR_as_112 row, so B has
        // no decoder for these packets.
        codecA->SetSendCodec(ca, codecNamed("AMR", 112));
        codecA->Release();
        a.base->StartSend(ca);
        // The file keeps growing while nothing is decoded, and 2.2 s covers the one-second window
        // measured from 1 s.
        EXPECT_TRUE(test_support::waitUntil([&] { return wavSeconds(heard) >= 2.2; }, 15000));
    }
    EXPECT_LT(soxStat(heard, 1, 1).rms, 0.001);
}

// RTP from a third socket on the same address is not heard; the stream's
// own remote end is.
TEST(Loopback, PacketsOfAStrangerAreNotHeard)
{
    QTemporaryDir folder;
    const QString heard = folder.filePath(QStringLiteral("heard.wav"));
    // The counter is copied out inside the scope, because the channel is gone once b is destroyed.
    quint64 foreign = 0;
    {
        TestEngine b(QString(), heard);
        const int cb = b.openChannel();
        QUdpSocket peer, stranger;
        ASSERT_TRUE(peer.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        ASSERT_TRUE(stranger.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        // The stream's remote end is peer, and peer never sends; only stranger writes to B.
        b.base->SetSendDestination(cb, peer.localPort(), "127.0.0.1");
        b.base->StartListen(cb);
        b.base->StartPlayout(cb);
        auto encoder = voice::createEncoder(QStringLiteral("PCMU"));
        std::vector<int16_t> tone(160);
        voice::RtpHeader header;
        header.ssrc = 99;
        // 150 packets of 160 samples make 24000 samples, or 3 s at 8 kHz, written as fast as the
        // loop runs with no pacing.
        for (int packet = 0; packet < 150; ++packet) {
            for (int i = 0; i < 160; ++i)
                tone[size_t(i)] = int16_t(16000 * std::sin(2 * M_PI * 1000 * (packet * 160 + i) / 8000.0));
            // Sequence and timestamp advance by 1 and 160 per packet, as a real 20 ms stream
            // would.
            header.sequence = uint16_t(packet);
            header.timestamp = uint32_t(packet * 160);
            stranger.writeDatagram(voice::buildRtp(header, encoder->encode(tone.data())),
                                   QHostAddress(QStringLiteral("127.0.0.1")), quint16(b.port(cb)));
        }
        EXPECT_TRUE(test_support::waitUntil([&] { return wavSeconds(heard) >= 3.2; }, 15000));
        // Channel state is read inside onMedia, the same way every test here reads it.
        b.onMedia([&] { foreign = b.engine->core().channel(cb)->stats.foreignDropped; });
    }
    // Every one of the 150 packets must be counted as foreign, with none played out.
    EXPECT_EQ(foreign, 150u);
    EXPECT_LT(soxStat(heard, 0, 3).rms, 0.001);
}

// Telephone event 5 sent by A is played as its Q.23 pair at B, and B reads
// the event once.
TEST(Loopback, TelephoneEventIsHeardAsItsTonePair)
{
    QTemporaryDir folder;
    const QString heard = folder.filePath(QStringLiteral("heard.wav"));
    std::vector<int> events;
    {
        TestEngine a(QString(), folder.filePath("a.wav"));
        TestEngine b(QString(), heard);
        const int ca = a.openChannel(), cb = b.openChannel();
        a.base->SetSendDestination(ca, b.port(cb), "127.0.0.1");
        b.base->SetSendDestination(cb, a.port(ca), "127.0.0.1");
        auto* dtmfB = voice::VoiceDtmf::GetInterface(b.engine);
        // B must be told to play received events out, otherwise the tone pair would not be in
        // heard.wav.
        ASSERT_EQ(dtmfB->SetDTMFPlayoutStatus(cb, true), 0);
        dtmfB->Release();
        b.base->StartListen(cb);
        b.base->StartPlayout(cb);
        auto* codecA = voice::VoiceCodec::GetInterface(a.engine);
        codecA->SetSendCodec(ca, codecNamed("PCMU", 0));
        codecA->Release();
        a.base->StartListen(ca);
        a.base->StartSend(ca);
        // Half a second of output shows B is playing before the event is sent.
        EXPECT_TRUE(test_support::waitUntil([&] { return wavSeconds(heard) >= 0.5; }, 15000));
        auto* dtmfA = voice::VoiceDtmf::GetInterface(a.engine);
        ASSERT_EQ(dtmfA->SetSendDTMFPayloadType(ca, 101), 0);
        ASSERT_EQ(dtmfA->SendDTMF(ca, 5, false, 400, 10), 0);
        dtmfA->Release();
        // The loop polls receivedEvents through onMedia until B has read at least one event.
        EXPECT_TRUE(test_support::waitUntil([&] {
            bool done = false;
            b.onMedia([&] { done = !b.engine->core().channel(cb)->receivedEvents.empty(); });
            return done;
        }, 15000));
        b.onMedia([&] { events = b.engine->core().channel(cb)->receivedEvents; });
    }
    // The list must hold exactly one 5, so an event read twice fails.
    EXPECT_EQ(events, std::vector<int>{5});
    const auto samples = voice::readWavMono8k(heard);
    ASSERT_TRUE(samples.has_value());
    // The loudest 100 ms window holds 770 and 1336 Hz well above the other
    // DTMF frequencies.
    size_t best = 0;
    double bestPower = 0;
    // An 800-sample window (100 ms) slides in 160-sample (20 ms) steps; the start with the largest
    // summed power at 770 and 1336 Hz is kept.
    for (size_t from = 0; from + 800 < samples->size(); from += 160) {
        const double p = goertzel(*samples, from, 800, 770) + goertzel(*samples, from, 800, 1336);
        if (p > bestPower) {
            bestPower = p;
            best = from;
        }
    }
    const double low = goertzel(*samples, best, 800, 770), high = goertzel(*samples, best, 800, 1336);
    // These are the six other DTMF row and column frequencies, and each must be at least 20 times
    // weaker than both tones of the pair.
    for (double other : {697.0, 852.0, 941.0, 1209.0, 1477.0, 1633.0}) {
        EXPECT_GT(low, 20 * goertzel(*samples, best, 800, other)) << other;
        EXPECT_GT(high, 20 * goertzel(*samples, best, 800, other)) << other;
    }
    // An absolute floor stops a window of faint noise from passing on the ratios alone.
    EXPECT_GT(low, 1e-4);
}

// playoutResult and sendResult are the expected return values, and error is what LastError must
// give after whichever call fails.
struct DeviceFailureCase {
    const char* name;
    bool badInput;
    bool badOutput;
    int playoutResult;
    int sendResult;
    int error;
};

class BrokenWavDevice : public ::testing::TestWithParam<DeviceFailureCase>
{
};

// A microphone file that cannot be read fails StartSend with 10010, a
// speaker file that cannot be written fails StartPlayout with 10004.
TEST_P(BrokenWavDevice, StartFailsWithTheDeviceCode)
{
    const DeviceFailureCase c = GetParam();
    QTemporaryDir folder;
    // missing.wav is never written, and the speaker path lies in a folder that does not exist;
    // with badInput false the engine gets no microphone path at all.
    TestEngine a(c.badInput ? folder.filePath("missing.wav") : QString(),
                 c.badOutput ? folder.filePath("no/such/folder/out.wav") : folder.filePath("out.wav"));
    const int channel = a.openChannel();
    // Port 9 is only a destination; nothing listens there, because only the return codes are
    // checked.
    a.base->SetSendDestination(channel, 9, "127.0.0.1");
    auto* codec = voice::VoiceCodec::GetInterface(a.engine);
    codec->SetSendCodec(channel, codecNamed("PCMU", 0));
    codec->Release();
    // StartListen succeeds in both rows, so a failure shows up only when a device is started.
    EXPECT_EQ(a.base->StartListen(channel), 0);
    EXPECT_EQ(a.base->StartPlayout(channel), c.playoutResult);
    // LastError is checked only after a failing call, since its value after a success is not
    // asserted.
    if (c.playoutResult != 0)
        EXPECT_EQ(a.base->LastError(), c.error);
    EXPECT_EQ(a.base->StartSend(channel), c.sendResult);
    if (c.sendResult != 0)
        EXPECT_EQ(a.base->LastError(), c.error);
}

INSTANTIATE_TEST_SUITE_P(Devices, BrokenWavDevice,
                         ::testing::Values(DeviceFailureCase{"Microphone", true, false, 0, -1, 10010},
                                           DeviceFailureCase{"Speaker", false, true, -1, 0, 10004}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// RTCP on port + 1 for the port form: reports cross between the two
// engines, and a report from a stranger's socket is dropped.
TEST(Loopback, RtcpTravelsOnTheNextPortAndOnlyFromThePeer)
{
    QTemporaryDir folder;
    TestEngine a(QString(), folder.filePath("a.wav"));
    TestEngine b(QString(), folder.filePath("b.wav"));
    // With false, openChannel binds explicit even ports, so RTCP gets a port of its own.
    const int ca = a.openChannel(false), cb = b.openChannel(false);
    int portA = 0, rtcpA = 0, portB = 0, rtcpB = 0;
    ASSERT_EQ(a.base->GetLocalReceiver(ca, portA, rtcpA), 0);
    ASSERT_EQ(b.base->GetLocalReceiver(cb, portB, rtcpB), 0);
    EXPECT_EQ(rtcpA, portA + 1);
    EXPECT_EQ(rtcpB, portB + 1);
    QUdpSocket stranger;
    ASSERT_TRUE(stranger.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    a.base->SetSendDestination(ca, portB, "127.0.0.1");
    b.base->SetSendDestination(cb, portA, "127.0.0.1");
    b.base->StartListen(cb);
    // B listens before the stranger writes and A starts only afterwards, so the stranger's report
    // is on its way before A's first report.
    stranger.writeDatagram(voice::buildRtcpReport(5, true, 1, 2, 3, "stranger"), QHostAddress(QStringLiteral("127.0.0.1")),
                           quint16(rtcpB));
    a.base->StartListen(ca);
    quint64 received = 0, foreign = 0;
    EXPECT_TRUE(test_support::waitUntil([&] {
        b.onMedia([&] {
            received = b.engine->core().channel(cb)->stats.rtcpReceived;
            foreign = b.engine->core().channel(cb)->stats.foreignDropped;
        });
        return received >= 1 && foreign >= 1;
    }, 10000));
    // Both counters must be exactly one: A's report is counted as received, and the stranger's as
    // foreign.
    EXPECT_EQ(received, 1u);
    EXPECT_EQ(foreign, 1u);
}

// The dead-or-alive report: what reaches the channel from the stream's
// remote end, RTP or RTCP alone, keeps it alive; silence and strangers'
// packets leave it dead; a channel without the report says nothing.
class DeadOrAliveRecorder : public voice::VoiceEngineObserver
{
public:
    void CallbackOnError(int, int) override {}
    // Reports may arrive on another thread than the test's, so every access to m_reports takes
    // m_lock.
    void OnPeriodicDeadOrAlive(int channel, bool alive) override
    {
        QMutexLocker lock(&m_lock);
        m_reports.push_back({channel, alive});
    }
    std::vector<std::pair<int, bool>> reports()
    {
        QMutexLocker lock(&m_lock);
        return m_reports;
    }

private:
    QMutex m_lock;
    std::vector<std::pair<int, bool>> m_reports;
};

enum class PeerSends { Nothing, Rtp, RtcpOnly, StrangerRtp };

struct DeadOrAliveCase {
    const char* name;
    PeerSends sends;
    bool reportOn;
    // In the expected field, 1 passes on any alive report, while 0 needs at least two reports, all
    // dead.
    int expected; // the first report: 1 alive, 0 dead, -1 none in two periods
};

class DeadOrAlive : public ::testing::TestWithParam<DeadOrAliveCase>
{
};

TEST_P(DeadOrAlive, TellsWhetherTheRemoteEndIsHeard)
{
    const DeadOrAliveCase& row = GetParam();
    QTemporaryDir folder;
    TestEngine b(QString(), folder.filePath(QStringLiteral("b.wav")));
    DeadOrAliveRecorder recorder;
    // recorder is declared after b, so it is destroyed first; the same call with true at the end
    // of the test comes before that.
    b.base->SetObserver(recorder);
    const int cb = b.openChannel();
    QUdpSocket peer, stranger;
    ASSERT_TRUE(peer.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    ASSERT_TRUE(stranger.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    ASSERT_EQ(b.base->SetSendDestination(cb, peer.localPort(), "127.0.0.1"), 0);
    ASSERT_EQ(b.base->StartListen(cb), 0);
    auto* network = voice::VoiceNetwork::GetInterface(b.engine);
    EXPECT_EQ(network->SetPeriodicDeadOrAliveStatus(cb, row.reportOn, 1), 0);
    network->Release();

    auto encoder = voice::createEncoder(QStringLiteral("PCMU"));
    std::vector<int16_t> silence(160, 0);
    voice::RtpHeader header;
    header.ssrc = 77;
    QElapsedTimer sinceLast;
    // The predicate of waitUntil calls this on every poll, and sinceLast limits it to one packet
    // per 50 ms; the first call sends at once because the timer is not yet valid.
    const auto send = [&] {
        if (sinceLast.isValid() && sinceLast.elapsed() < 50)
            return;
        sinceLast.start();
        const QHostAddress to(QStringLiteral("127.0.0.1"));
        ++header.sequence;
        header.timestamp += 160;
        switch (row.sends) {
        case PeerSends::Nothing:
            break;
        case PeerSends::Rtp:
            peer.writeDatagram(voice::buildRtp(header, encoder->encode(silence.data())), to, quint16(b.port(cb)));
            break;
        case PeerSends::RtcpOnly:
            // The RTCP report goes to the RTP port because the default channel shares one port for
            // RTP and RTCP.
            peer.writeDatagram(voice::buildRtcpReport(77, false, 0, 0, 0, "muted"), to, quint16(b.port(cb)));
            break;
        case PeerSends::StrangerRtp:
            // The stranger sends the same RTP the peer would, but from another socket, so only the
            // source differs from the Rtp row.
            stranger.writeDatagram(voice::buildRtp(header, encoder->encode(silence.data())), to, quint16(b.port(cb)));
            break;
        }
    };
    if (row.expected < 0) {
        // Two whole periods of the report.
        QElapsedTimer waited;
        waited.start();
        // The result is ignored because the predicate only turns true after 2500 ms; the test is
        // that no report came in that time.
        test_support::waitUntil([&] {
            send();
            return waited.elapsed() >= 2500;
        }, 10000);
        EXPECT_TRUE(recorder.reports().empty());
    } else if (row.expected == 1) {
        // However late this thread gets to send, some period hears it.
        EXPECT_TRUE(test_support::waitUntil([&] {
            send();
            const auto reports = recorder.reports();
            return std::any_of(reports.begin(), reports.end(), [](const auto& r) { return r.second; });
        }, 20000));
        for (const auto& report : recorder.reports())
            EXPECT_EQ(report.first, cb);
    } else {
        // Two reports are awaited so that a dead verdict is seen over more than one period.
        EXPECT_TRUE(test_support::waitUntil([&] {
            send();
            return recorder.reports().size() >= 2;
        }, 20000));
        for (const auto& report : recorder.reports()) {
            EXPECT_EQ(report.first, cb);
            EXPECT_FALSE(report.second);
        }
    }
    b.base->SetObserver(recorder, true);
}

INSTANTIATE_TEST_SUITE_P(
    Channel, DeadOrAlive,
    ::testing::Values(DeadOrAliveCase{"RtpKeepsItAlive", PeerSends::Rtp, true, 1},
                      DeadOrAliveCase{"RtcpAloneKeepsAMutedPeerAlive", PeerSends::RtcpOnly, true, 1},
                      DeadOrAliveCase{"SilenceIsDead", PeerSends::Nothing, true, 0},
                      DeadOrAliveCase{"AStrangersPacketsDoNotCount", PeerSends::StrangerRtp, true, 0},
                      DeadOrAliveCase{"NoReportUnlessAsked", PeerSends::Rtp, false, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// A peer that falls silent is reported dead from the next whole period on.
TEST(DeadOrAliveReport, ALivePeerThatFallsSilentIsReportedDead)
{
    QTemporaryDir folder;
    // 30 s of tone keeps A sending for the whole wait for an alive report.
    TestEngine a(writeTone(folder.filePath(QStringLiteral("tone.wav")), 1000, 30), folder.filePath("a.wav"));
    TestEngine b(QString(), folder.filePath(QStringLiteral("b.wav")));
    DeadOrAliveRecorder recorder;
    b.base->SetObserver(recorder);
    const int ca = a.openChannel(), cb = b.openChannel();
    ASSERT_EQ(a.base->SetSendDestination(ca, b.port(cb), "127.0.0.1"), 0);
    ASSERT_EQ(b.base->SetSendDestination(cb, a.port(ca), "127.0.0.1"), 0);
    auto* codec = voice::VoiceCodec::GetInterface(a.engine);
    ASSERT_EQ(codec->SetSendCodec(ca, codecNamed("PCMU", 0)), 0);
    codec->Release();
    auto* network = voice::VoiceNetwork::GetInterface(b.engine);
    ASSERT_EQ(network->SetPeriodicDeadOrAliveStatus(cb, true, 1), 0);
    network->Release();
    ASSERT_EQ(b.base->StartListen(cb), 0);
    ASSERT_EQ(a.base->StartListen(ca), 0);
    ASSERT_EQ(a.base->StartSend(ca), 0);
    // Whether a report of that kind came after the first `from` reports.
    const auto has = [&](bool alive, size_t from) {
        const auto reports = recorder.reports();
        for (size_t i = from; i < reports.size(); ++i)
            if (reports[i].first == cb && reports[i].second == alive)
                return true;
        return false;
    };
    ASSERT_TRUE(test_support::waitUntil([&] { return has(true, 0); }, 20000));
    // The far end goes quiet: no RTP, no RTCP.
    ASSERT_EQ(a.base->StopSend(ca), 0);
    ASSERT_EQ(a.base->StopListen(ca), 0);
    // The report for the period in which A stopped may still say alive, so the test looks for any
    // dead report after this index instead of only the next one.
    const size_t before = recorder.reports().size();
    EXPECT_TRUE(test_support::waitUntil([&] { return has(false, before); }, 20000));
    b.base->SetObserver(recorder, true);
}

} // namespace
